/*
 * Plays the scene's path cameras and fixed cameras in shuffled order, fading from one to the next.
 * OnStart builds the playlist and switches to its first entry; Update then lets the current camera
 * write the scene camera until its time or path is over, moves on, and shuffles a new list after
 * the last one. SwitchCamera keeps the old picture and sets FadeAlpha to 1, and Render draws that
 * picture with the value as Update lowers it. The path cursor is held here and lent to the camera
 * for each step.
 */
#include "nodes/logic/TNode_SaverController.h"

#include <algorithm>
#include <utility>

#include "nodes/logic/TNode_CameraTrack.h"
#include "nodes/logic/TNode_StaticCamera.h"
#include "platform/Random.h"
#include "render/RenderDevice.h"
#include "render/ScreenFade.h"
#include "render/TransformState.h"
#include "scene/TScene.h"

void TNode_SaverController::Init() {
    RenderOrder = 23;
    if (Scene) Scene->RegisterRender(this, 23);
}

// ---- cross-fade: the render device is the scene's (none headless) ----

static CRenderDevice* FadeDevice(const TScene* scene) { return scene ? scene->RenderDevice : nullptr; }

void TNode_SaverController::Release() {
    if (Scene) Scene->UnregisterRender(this);
    // Only a director that kept a frame looks at the device (headless scenes may hold
    // transforms that are gone by now).
    if (FadeTexture)
        if (CRenderDevice* device = FadeDevice(Scene)) device->ReleaseTexture(FadeTexture, TEXKIND_RENDERTARGET);
    FadeTexture = 0;
}

void TNode_SaverController::Render() {
    if (!Scene || !Scene->IsSceneRunning() || FadeAlpha <= 0) return;
    if (CRenderDevice* device = FadeDevice(Scene)) DrawFadeFrame(*device, FadeTexture, FadeAlpha);
}

void TNode_SaverController::OnStart() {
    FirstSwitch = true;
    Current = -1;
    BuildPlaylist();
    SwitchCamera();
    // Set last, so the run starts clear of any fade left over from an earlier one.
    FadeAlpha = 0;
}

void TNode_SaverController::BuildPlaylist() {
    bool hadFirst = !Playlist.empty();
    TPlaylistEntry previousFirst = hadFirst ? Playlist.front() : TPlaylistEntry{};
    Playlist.clear();
    if (Scene) {
        if (const TTypeEntry* paths = Scene->FindTypeList("CameraTrack"))
            for (TNode* n : paths->Nodes)
                if (auto* cam = dynamic_cast<TNode_CameraTrack*>(n)) Playlist.push_back({0, cam, nullptr});
        if (const TTypeEntry* fixed = Scene->FindTypeList("StaticCamera"))
            for (TNode* n : fixed->Nodes)
                if (auto* cam = dynamic_cast<TNode_StaticCamera*>(n)) Playlist.push_back({1, nullptr, cam});
    }
    // Zero even for an empty list; Update and SwitchCamera test for that themselves.
    Current = 0;
    if (Playlist.empty()) return;

    float count = static_cast<float>(Playlist.size());
    // Gives 25 to 125 swaps.
    int swaps = static_cast<int>(static_cast<float>(Random()) / kRandomMax * 100 + 25);
    for (int i = 0; i < swaps; ++i) {
        // The 0.01 keeps the index inside the list when Random() returns its maximum: for 4
        // entries 3.99 becomes 3, where 4 would be past the end.
        int a = static_cast<int>(static_cast<float>(Random()) / kRandomMax * (count - 0.01f));
        int b = static_cast<int>(static_cast<float>(Random()) / kRandomMax * (count - 0.01f));
        std::swap(Playlist[static_cast<size_t>(a)], Playlist[static_cast<size_t>(b)]);
    }
    // With two or more entries a new round does not open with the same camera as the round before;
    // a single entry is swapped with itself.
    if (hadFirst && Playlist.front() == previousFirst) std::swap(Playlist.front(), Playlist.back());
}

bool TNode_SaverController::IsLive(const TPlaylistEntry& e) const {
    // A camera deleted in the editor since the playlist was built is not followed.
    return Scene && (e.Kind == 0 ? Scene->IsInTypeIndex(e.Path, "CameraTrack")
                                 : Scene->IsInTypeIndex(e.Fixed, "StaticCamera"));
}

void TNode_SaverController::ApplyProjection() {
    if (Scene && Scene->Transforms) Scene->Transforms->SetProjection(Projection);
}

void TNode_SaverController::SwitchCamera() {
    if (Current < 0 || Current >= static_cast<int>(Playlist.size())) return;
    // The previous camera's last frame is still in the back buffer: it is kept for the cross-fade.
    if (FirstSwitch) {
        // The first camera of a run has no previous picture to fade from.
        FirstSwitch = false;
    } else {
        FadeAlpha = 1;
        if (CRenderDevice* device = FadeDevice(Scene)) CaptureFadeFrame(*device, FadeTexture);
    }
    const TPlaylistEntry& e = Playlist[static_cast<size_t>(Current)];
    // A camera that is gone is not read; Projection stays as it was, and the next Update moves on.
    if (!IsLive(e)) return;
    float fov = 45;
    if (e.Kind == 1) {
        e.Fixed->TimeLeft = e.Fixed->Time;
        fov = e.Fixed->FOV;
    } else {
        e.Path->Reset(0);
        Distance = 0;
        Segment = 0;
        Heading = e.Path->Heading;
        Pitch = e.Path->Pitch;
        fov = e.Path->FOV;
    }
    Projection = CameraProjection(fov);
}

void TNode_SaverController::Update(float dt) {
    TNode::Update(dt);
    if (!Scene || !Scene->IsSceneRunning() || Current == -1 || Playlist.empty()) return;
    // A fade of 1 is gone after a total dt of 2.
    FadeAlpha = std::max(0.0f, FadeAlpha - dt * 0.5f);
    if (Current < 0 || Current >= static_cast<int>(Playlist.size())) Current = 0;

    const TPlaylistEntry& e = Playlist[static_cast<size_t>(Current)];
    if (IsLive(e)) {
        if (e.Kind == 1 && e.Fixed->TimeLeft > 0) {
            e.Fixed->WriteSceneCamera();
            ApplyProjection();
            return;
        }
        // A path camera without a segment has nowhere to fly: it counts as finished.
        if (e.Kind == 0 && e.Path->Path.SegmentCount >= 1) {
            TNode_CameraTrack* cam = e.Path;
            cam->Distance = Distance;
            cam->Segment = Segment;
            cam->Heading = Heading;
            cam->Pitch = Pitch;
            cam->EndReached = false;
            cam->Advance(dt);
            // At the end the cursor is not copied back: SwitchCamera resets it before the next
            // path camera flies.
            if (!cam->EndReached) {
                Distance = cam->Distance;
                Segment = cam->Segment;
                Heading = cam->Heading;
                Pitch = cam->Pitch;
                cam->WriteSceneCamera();
                ApplyProjection();
                return;
            }
        }
    }
    // BuildPlaylist clears the list that e refers into, so e must not be used from here on.
    if (++Current >= static_cast<int>(Playlist.size())) BuildPlaylist();
    SwitchCamera();
    ApplyProjection();
}
