#pragma once
// Ctrl+click picking in the 3D view: the nodes whose boxes the mouse ray meets, nearest first,
// and cycling through them by clicking the same spot again.
#include <cstdint>
#include <vector>

#include "editor/select/ManipulatorMath.h"

class TNode;
class TScene;

struct TPickHit {
    TNode* Node = nullptr;
    float Depth = 0;  // view-space z
};

class CScenePicker {
public:
    static constexpr size_t kMaxHits = 100;
    // A click within this of the last one (normalised, both axes) cycles through the hits.
    static constexpr float kSameSpot = 0.01f;
    // Clicks closer together than this after a handled click are ignored (a debounce on the
    // frame clock, never a sleep).
    static constexpr uint32_t kDebounceMs = 200;

    // One Ctrl+click at (x, y): the node to select (null for empty space). Returns false when
    // the click fell inside the debounce time and must be ignored (selection unchanged).
    bool Click(TScene& scene, float x, float y, const Matrix& view, const Matrix& proj, TNode*& picked);

    // The shown, BoxShown objects (never controllers) whose box, moved by the node's position,
    // the ray meets in front of the camera, nearest first; at most kMaxHits, the nearest kept.
    static std::vector<TPickHit> CollectHits(const TScene& scene, const TPickRay& ray, const Matrix& view);

    // A node is going away: forget it (hits and cycling).
    void Forget(const TNode* node);
    void Clear();

    const std::vector<TPickHit>& Hits() const { return HitList; }
    int HitIndex() const { return Index; }

private:
    std::vector<TPickHit> HitList;
    int Index = -1;
    Vec2 LastClick{-1, -1};
    bool HaveHandled = false;
    uint32_t LastHandledMs = 0;
};
