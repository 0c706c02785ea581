#pragma once
// A path of cubic Bézier segments with a speed at every anchor ("Track"). Path modifiers
// (TNode_GFX_Track) make other nodes travel along it: the track holds one travel cursor, and
// each follower loads its own cursor into it, advances it and stores it back.
#include "nodes/logic/BezierPath.h"
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

struct TTrackPoint {
    Vec3 Pos;
    float Speed = 2.0f;  // tenths of a scene unit per second; used on anchors only
};

class TNode_Track : public TNode {
public:
    void Init() override;
    void Release() override;
    // Base behaviour; while selected in the editor, a preview run of the cursor.
    void Update(float dt) override;
    // The curve, its points and the preview cursor, only while selected (drawn by the device).
    void Render() override;
    // "Loped", then the points.
    static void DeclareProperties(TPropertyTable<TNode_Track>& t);
    // Then rebuilds the lengths and puts the cursor at the start.
    void ReadProperties(const tinyxml2::XMLElement* properties) override;

    // Segment count and lengths after the points changed.
    void Rebuild();
    // Cursor to the start of segment a, facing along the curve.
    void Reset(int segment);
    // Moves the cursor dt seconds on at the interpolated speed, steering by TurnRate; sets
    // EndReached when it wrapped from the last segment to the first.
    void Advance(float dt);

    // Editing; each ends with a rebuild and Reset(0). False when refused.
    // A new anchor (speed 2) at `at` after the selected anchor, which is then selected.
    bool AddAnchor(const Vec3& at);
    bool DeleteSelectedAnchor();
    // Needs at least 5 points to close.
    bool ToggleLoop();
    void MoveSelectedPoint(const Vec3& to);
    void RotateSelectedPoint(const Matrix& rotation);
    // The selected anchor's speed; 0 becomes 0.01.
    bool SetSelectedSpeed(float speed);

    // The editor (TNode_TrackPanel.cpp): panel "IDD_Track", keys P (add), Y (delete), T (loop),
    // a click selects the point under the mouse, and the manipulator moves the selected point.
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void OnEditorKeys() override;
    void OnViewportClick(int x, int y) override;
    void PushToManipulator() override;
    void PullFromManipulator() override;
    // Selects point i (-1 none) and puts the manipulator and the panel on it.
    void SelectPoint(int i);

    TBezierPath<TTrackPoint> Path;
    int SelectedPoint = 0;
    float CurrentSpeed = 0;
    float Distance = 0;
    bool EndReached = false;
    float TurnRate = 0.1f;
    int Segment = 0;
    float Heading = 0;
    float Pitch = 0;
    Vec3 CursorPosition;
};
