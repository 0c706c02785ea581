/*
 * Supplies a fixed viewpoint to the scene camera. While Viewing is set, each Update derives Yaw
 * and Pitch from Rotation and overwrites Scene->SceneCamera, so the editor's own camera waits in
 * EditorCamera until SetViewing(false) puts it back. Opening the panel, losing the selection and
 * Release all end the view through that same call.
 */
#include "nodes/logic/TNode_StaticCamera.h"

#include <cmath>
#include <utility>

#include "mesh/EditorMesh.h"
#include "nodes/logic/BezierPath.h"
#include "platform/window/KeyCodes.h"
#include "render/Input.h"
#include "render/Math.h"
#include "scene/TScene.h"

void TNode_StaticCamera::DeclareProperties(TPropertyTable<TNode_StaticCamera>& t) {
    t.Float("time", "Properties", &TNode_StaticCamera::Time);
    t.Float("FOV", "Properties", &TNode_StaticCamera::FOV);
}

void TNode_StaticCamera::Init() {
    RenderOrder = 20;
    if (!Scene) return;
    Scene->RegisterRender(this, 20);
    Scene->AddToTypeIndex(this, "StaticCamera");
}

void TNode_StaticCamera::Release() {
    // Comes before the node leaves the scene, or the scene would keep this camera's view after the
    // node is gone.
    SetViewing(false);
    if (!Scene) return;
    Scene->UnregisterRender(this);
    Scene->RemoveFromTypeIndex(this, "StaticCamera");
}

void TNode_StaticCamera::DeriveAngles() {
    Vec3 v = Vec3TransformNormal(Vec3{0, 0, 1}, Rotation);
    // Measuring against the horizontal length keeps Pitch within -90 to 90: direction (0, 0, 1)
    // gives 0 and (0, 1, 0) gives 90.
    Pitch = std::atan2(v.y, std::sqrt(v.z * v.z + v.x * v.x)) * kRadToDeg;
    Yaw = DirectionAngle(v.x, v.z);
}

void TNode_StaticCamera::WriteSceneCamera() {
    if (!Scene) return;
    DeriveAngles();
    Scene->SceneCamera = TSceneCamera{Position.x, Position.y, Position.z, Yaw, Pitch};
}

void TNode_StaticCamera::Update(float dt) {
    if (Dirty > 0) {
        --Dirty;
        // The editor icon's mesh instance follows this matrix once meshes exist.
        World = Rotation * MatrixTranslation(Position.x, Position.y, Position.z);
    }
    if (Viewing) WriteSceneCamera();
    // Stops at zero: 0.01 left and a dt of 0.016 give 0, not a negative time.
    if (Scene && Scene->IsSceneRunning()) TimeLeft = std::max(0.0f, TimeLeft - dt);
}

void TNode_StaticCamera::Render() {
    // The icon belongs to the editor: never while running, and never in the way of the view
    // through the camera itself.
    if (!Scene || Scene->IsSceneRunning() || Viewing) return;
    if (!Selected && !Scene->AreEditorIconsShown()) return;
    DrawEditorMesh(Scene, "camera.EMD", Rotation, Position);
}

void TNode_StaticCamera::ShowPanel(bool show) {
    if (show) SetViewing(false);
}

void TNode_StaticCamera::SetSelected(bool selected) {
    TNode::SetSelected(selected);
    if (!selected) SetViewing(false);
}

void TNode_StaticCamera::OnEditorKeys() {
    const CInput* input = ServicesOf(Scene).Input;
    if (input && input->KeyPressed(DIK_F12)) SetViewing(!Viewing);
}

void TNode_StaticCamera::SetViewing(bool on) {
    // Only a real change may swap cameras. A repeated "on" would store this camera's own view as
    // the editor's, and a repeated "off" would overwrite the scene camera with an old copy.
    if (Scene && on != Viewing) {
        if (on) EditorCamera = Scene->SceneCamera;
        else Scene->SceneCamera = EditorCamera;
    }
    Viewing = on;
    if (on) WriteSceneCamera();
}

void TNode_StaticCamera::SetWritingAuthored(bool writing) {
    // A second swap undoes the first, so a repeated call with the same value must do nothing.
    if (writing == CameraSwapped || !Scene) return;
    if (writing && !Viewing) return;
    CameraSwapped = writing;
    std::swap(Scene->SceneCamera, EditorCamera);
}
