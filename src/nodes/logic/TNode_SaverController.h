#pragma once
// The camera director ("SaverController", a controller-list node): while the scene runs it
// plays every path and fixed camera of the scene in a shuffled order, one after another,
// writing the scene camera and the projection, and cross-fades from one camera to the next.
#include <vector>

#include "platform/gfx/GfxTypes.h"
#include "render/MathTypes.h"
#include "scene/TNode.h"

class TNode_CameraTrack;
class TNode_StaticCamera;
class TScene;

// What a playlist entry follows.
enum TPlaylistKind : int { kPathCamera = 0, kFixedCamera = 1 };

struct TPlaylistEntry {
    TPlaylistKind Kind = kPathCamera;
    TNode_CameraTrack* Path = nullptr;
    TNode_StaticCamera* Fixed = nullptr;
    bool operator==(const TPlaylistEntry&) const = default;
};

class TNode_SaverController : public TNode {
public:
    TNode_SaverController() = default;
    // One director per scene; it is never copied.
    TNode_SaverController& operator=(const TNode_SaverController&) = delete;

    void Init() override;
    void Release() override;
    void OnStart() override;
    void Update(float dt) override;
    // The cross-fade from the previous camera's last frame, while FadeAlpha > 0 (drawn by the
    // device).
    void Render() override;

    // Every path camera, then every fixed camera, shuffled so that the first differs from the
    // previous first where it can; Current = 0.
    void BuildPlaylist();
    // Starts the camera at Current and takes its projection; from the second switch on the
    // cross-fade restarts. Does nothing with an empty playlist.
    void SwitchCamera();
    // The name of the camera being shown; empty before the start, with no cameras, or when the
    // current one was deleted or has no name.
    const char* CurrentCameraName() const;
    // The camera the scene's director shows; empty without a director or a named camera.
    static const char* ShownCameraName(const TScene& scene);

    std::vector<TPlaylistEntry> Playlist;
    int Current = -1;
    // The director's own cursor on the current path camera.
    float Heading = 0, Pitch = 0, Distance = 0;
    int Segment = 0;
    Matrix Projection;
    float FadeAlpha = 0;
    bool FirstSwitch = false;
    // The previous camera's last frame, a render target of the device the scene draws with
    // (reached through the scene's transforms); 0 until the first cross-fade.
    GfxId FadeTexture = 0;

private:
    bool IsLive(const TPlaylistEntry& entry) const;
    void ApplyProjection();
};
