/*
 * Turns a click into a node by casting the mouse ray through the scene and keeping the sorted hits
 * between clicks. Click either steps through the kept list or rebuilds it with CollectHits,
 * depending on how far the mouse moved. The list holds plain node pointers, so Forget must run
 * before a listed node is deleted.
 */
#include "editor/select/CScenePicker.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "render/Math.h"
#include "scene/TNode.h"
#include "scene/TScene.h"

std::vector<TPickHit> CScenePicker::CollectHits(const TScene& scene, const TPickRay& ray, const Matrix& view) {
    std::vector<TPickHit> hits;
    for (const auto& owned : scene.Objects) {
        TNode* node = owned.get();
        if (!node || !node->IsShown() || !node->BoxShown) continue;
        // Sorting uses the depth of the node's position, not the point where the ray enters its
        // box. A node whose position is behind the camera is skipped even if its box reaches into
        // view.
        float depth = Vec3TransformCoord(node->Position, view).z;
        if (!(depth > 0)) continue;
        // The box as drawn around the node: moved, never turned or scaled.
        TBox box = node->Box;
        box.maxX += node->Position.x;
        box.minX += node->Position.x;
        box.maxY += node->Position.y;
        box.minY += node->Position.y;
        box.maxZ += node->Position.z;
        box.minZ += node->Position.z;
        if (!RayHitsBox(box, ray.Origin, ray.Dir)) continue;
        // upper_bound puts a node after those of equal depth, so ties keep scene order and cycling
        // is repeatable.
        auto at = std::upper_bound(hits.begin(), hits.end(), depth,
                                   [](float d, const TPickHit& h) { return d < h.Depth; });
        if (at == hits.end() && hits.size() >= kMaxHits) continue;
        hits.insert(at, TPickHit{node, depth});
        if (hits.size() > kMaxHits) hits.pop_back();
    }
    return hits;
}

bool CScenePicker::Click(TScene& scene, float x, float y, const Matrix& view, const Matrix& proj, TNode*& picked) {
    picked = nullptr;
    const uint32_t now = ClockMilliseconds();
    // Unsigned subtraction stays right when the clock wraps. Ignored clicks do not restart the
    // wait.
    if (HaveHandled && now - LastHandledMs < kDebounceMs) return false;
    HaveHandled = true;
    LastHandledMs = now;
    bool sameSpot = std::fabs(x - LastClick.x) <= kSameSpot && std::fabs(y - LastClick.y) <= kSameSpot;
    if (sameSpot && !HitList.empty()) {
        // With three hits the index runs 0, 1, 2, 0. LastClick stays at the click that built the
        // list, so small drifts do not add up.
        Index = (Index + 1) % static_cast<int>(HitList.size());
        picked = HitList[Index].Node;
        return true;
    }
    HitList = CollectHits(scene, MouseRay(x, y, view, proj), view);
    Index = HitList.empty() ? -1 : 0;
    if (!HitList.empty()) picked = HitList[0].Node;
    LastClick = {x, y};
    return true;
}

void CScenePicker::Forget(const TNode* node) {
    auto gone = std::remove_if(HitList.begin(), HitList.end(), [node](const TPickHit& h) { return h.Node == node; });
    if (gone == HitList.end()) return;
    HitList.erase(gone, HitList.end());
    // The cycle goes on from the nearest again rather than skipping or repeating a node.
    Index = HitList.empty() ? -1 : 0;
}

void CScenePicker::Clear() {
    HitList.clear();
    Index = -1;
    LastClick = {-1, -1};
    HaveHandled = false;
}
