#pragma once
// A path camera ("CameraTrack"): flies along Bézier segments like a track, holding at anchors
// for their freeze times, turning towards look-at targets and steering at each anchor's speed.
// The director plays it; in the editor one can look through it (Viewing) or preview it.
#include "nodes/logic/BezierPath.h"
#include "scene/SceneCamera.h"
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

struct TCameraPoint {
    Vec3 Pos;
    float FreezeTime = 0;  // seconds to hold at this anchor
    bool UseTPoint = false;
    Vec3 Target;           // look-at point while UseTPoint
    float Speed = 2.0f;
    float RotSpeed = 1.0f;  // steering speed
    bool AutoGenTangent = false;
};

// What a click in the view hit on a path camera: a point of the path, or the look-at target of
// an anchor (its index), or neither (both -1).
struct TCameraPathHit {
    int Point = -1;
    int Target = -1;
};

class TNode_CameraTrack : public TNode {
public:
    void Init() override;
    // Looking through the camera ends: the editor camera goes back where it was.
    void Release() override;
    // While Viewing: flies and writes the scene camera. While selected: a preview run.
    void Update(float dt) override;
    // The path, its points and targets, and the camera icon at the cursor (drawn by the device).
    void Render() override;
    // "Loped", "FOV", then the points.
    static void DeclareProperties(TPropertyTable<TNode_CameraTrack>& t);
    // Then rebuilds tangents and lengths and puts the cursor at the start.
    void ReadProperties(const tinyxml2::XMLElement* properties) override;

    // Automatic tangents, then segment lengths.
    void Rebuild();
    void Reset(int segment);
    void Advance(float dt);
    // Copies the cursor into the scene camera.
    void WriteSceneCamera();

    // Editing; each ends with a rebuild and Reset(0). False when refused.
    bool AddAnchor(const Vec3& at);
    bool DeleteSelectedAnchor();
    bool ToggleLoop();
    // Not on the last point.
    bool ToggleUseTarget();
    // Only on an anchor that uses a target.
    bool SetSelectedTarget(const Vec3& at);
    bool ToggleAutoTangent();
    // Switching on needs a segment and remembers the editor camera; switching off puts it back.
    // Other nodes cannot be picked while it is on (TypeFlag).
    bool SetViewing(bool on);
    // Speed and steering speed: 0 becomes 0.01. FOV is kept within 5..120.
    bool SetSelectedSpeed(float speed);
    bool SetSelectedFreeze(float seconds);
    bool SetSelectedRotSpeed(float speed);
    void SetFOV(float fov);
    void MoveSelectedPoint(const Vec3& to);
    void RotateSelectedPoint(const Matrix& rotation);
    // The selected look-at target; false when none is selected.
    bool MoveSelectedTarget(const Vec3& to);
    // SelectedTarget names an anchor whose target is in use.
    bool TargetSelected() const;

    // The editor (TNode_CameraTrackPanel.cpp): panel "IDD_CameraTrack"; keys P add, Y delete,
    // T loop, R look-at target on/off, E target at the editor camera, O automatic tangents, F12
    // look through; a click selects the point or look-at target under the mouse (nearest the
    // eye); the manipulator moves the selected point, or the selected target. Deselecting the
    // node ends looking through it.
    void SetSelected(bool selected) override;
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void OnEditorKeys() override;
    void OnViewportClick(int x, int y) override;
    void PushToManipulator() override;
    void PullFromManipulator() override;
    // Selecting a point drops the target selection; selecting an anchor's target also selects
    // the anchor (its fields are the ones the panel shows).
    void SelectPoint(int i);
    void SelectTarget(int anchor);
    void ToggleViewing();
    // The point or target whose small box holds the pixel (px, py), nearest the eye; targets
    // only of anchors that use them, and not the closing point of a loop (neither is drawn).
    TCameraPathHit Pick(const Matrix& view, const Matrix& projection, float width, float height, float px,
                        float py) const;
    // While looking through, the file gets the editor camera, not the path camera's view.
    void SetWritingAuthored(bool writing) override;

    TBezierPath<TCameraPoint> Path;
    int SelectedPoint = 0;
    int SelectedTarget = -1;
    float FOV = 45;
    float CurrentSpeed = 0;
    float Distance = 0;
    float Freeze = 0;
    int Segment = 0;
    float Heading = 0;
    float Pitch = 0;
    Vec3 CursorPosition;
    bool EndReached = false;
    bool Viewing = false;

private:
    // The editor camera from before looking through.
    TSceneCamera EditorCamera;
    bool CameraSwapped = false;
    void AutoTangents();
    void Edited();
};
