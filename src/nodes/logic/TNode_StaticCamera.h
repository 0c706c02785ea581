#pragma once
// A fixed camera ("StaticCamera"): a position, an orientation (its Rotation), a field of view
// and the time the director shows it for.
#include "scene/TNode.h"
#include "scene/SceneCamera.h"
#include "scene/TValueContainer.h"

class TNode_StaticCamera : public TNode {
public:
    static void DeclareProperties(TPropertyTable<TNode_StaticCamera>& t);

    void Init() override;
    void Release() override;
    // Rebuilds the world matrix while Dirty, writes the scene camera while Viewing, and counts
    // TimeLeft down while the scene runs.
    void Update(float dt) override;
    // The camera icon, in the editor only (drawn by the device).
    void Render() override;
    // Showing the panel stops looking through the camera.
    void ShowPanel(bool show) override;
    // Looking through ends with the selection.
    void SetSelected(bool selected) override;
    // F12 while selected: look through the camera, or stop.
    void OnEditorKeys() override;
    // While looking through, the file gets the editor's camera, not this camera's view.
    void SetWritingAuthored(bool writing) override;

    // Yaw and Pitch from the direction (0, 0, 1) turned by Rotation.
    void DeriveAngles();
    // Copies Position, Yaw and Pitch into the scene camera.
    void WriteSceneCamera();
    // Starting remembers the editor's camera and stopping gives it back.
    void SetViewing(bool on);

    float Time = 3.0f;
    float FOV = 45;
    float Yaw = 0;
    float Pitch = 0;
    bool Viewing = false;
    float TimeLeft = 0;

private:
    TSceneCamera EditorCamera;
    bool CameraSwapped = false;  // EditorCamera is in the scene while it is written
};
