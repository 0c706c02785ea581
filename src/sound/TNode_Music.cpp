/*
 * Plays two streams in sequence through the scene's sound manager, keeping their indices and the
 * manager that issued them. Reading properties or setting files loads them, OnStart sets their
 * volumes, activation starts the intro or the loop, and the intro's end callback starts the loop.
 * Update then rewrites the loop's volume on each call while the scene runs. An index of -1 marks a
 * stream that is not loaded, and StreamOwner must change together with the indices.
 */
#include "sound/TNode_Music.h"

#include <algorithm>

#include "platform/Text.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"
#include "sound/CSoundManager.h"

namespace {

// The manager's 0..100 volume; never -1, which would mean "unchanged" there.
int VolumePercent(float v) { return std::max(0, static_cast<int>(v * 100)); }

}  // namespace

void TNode_Music::Init() {
    StartStream = LoopStream = -1;
    Fade = 0;
    Volume = 1.0f;
    StartFile[0] = LoopFile[0] = '\0';
    if (Scene) Scene->AddToTypeIndex(this, "SFX");
}

void TNode_Music::Release() {
    LetGoOfStreams();
    if (Scene) Scene->RemoveFromTypeIndex(this, "SFX");
}

void TNode_Music::DeclareProperties(TPropertyTable<TNode_Music>& t) {
    t.Text("Start", "", &TNode_Music::StartFile);
    t.Text("Loop", "", &TNode_Music::LoopFile);
    t.Float("Volume", "", &TNode_Music::Volume);
}

void TNode_Music::ReadProperties(const tinyxml2::XMLElement* e) {
    TNode::ReadProperties(e);
    LoadStreams();
}

void TNode_Music::SetFiles(const char* startFile, const char* loopFile) {
    CopyText(StartFile, startFile);
    CopyText(LoopFile, loopFile);
    LoadStreams();
}

void TNode_Music::LetGoOfStreams() {
    if (!StreamOwner) return;
    // The intro's notification points at this node: take it back unless another music node
    // sharing the stream has registered since.
    const TSoundStream* s = StreamOwner->GetStream(StartStream);
    if (s && s->OnEndUser == this) StreamOwner->OnStreamEnd(StartStream, nullptr, nullptr);
}

void TNode_Music::LoadStreams() {
    // Comes first because it looks up StartStream in the old StreamOwner, and both are overwritten
    // below.
    LetGoOfStreams();
    StartStream = LoopStream = -1;
    StreamOwner = ServicesOf(Scene).Sound;
    if (!StreamOwner) return;
    if (StartFile[0]) StartStream = StreamOwner->LoadStream(StartFile, SOUND_NONE);
    if (LoopFile[0]) LoopStream = StreamOwner->LoadStream(LoopFile, SOUND_LOOP);
}

void TNode_Music::OnServicesChanged() {
    if (ServicesOf(Scene).Sound == StreamOwner) return;
    if (StreamOwner) {
        // Stopped while the old indices and manager are still at hand; LoadStreams replaces both.
        StreamOwner->StopStream(StartStream);
        StreamOwner->StopStream(LoopStream);
    }
    LoadStreams();
}

void TNode_Music::IntroEnded(int, void* user) {
    auto* self = static_cast<TNode_Music*>(user);
    if (self->StreamOwner) self->StreamOwner->PlayStream(self->LoopStream, true);
}

void TNode_Music::SetActive(bool active) {
    Active = active;
    if (!active || !StreamOwner) return;
    if (StartStream >= 0) {
        // Both start over: the loop waits for the intro's end again.
        StreamOwner->StopStream(LoopStream);
        StreamOwner->PlayStream(StartStream, false);
        // Registered anew at each activation, since another node sharing the stream may have taken
        // the notification over.
        StreamOwner->OnStreamEnd(StartStream, &TNode_Music::IntroEnded, this);
    } else {
        StreamOwner->PlayStream(LoopStream, true);
    }
}

void TNode_Music::OnStart() {
    if (!StreamOwner) return;
    if (StartStream >= 0) {
        // Fade starts at its cap, so Update leaves it there and the loop follows the intro at full
        // Volume.
        Fade = 1;
        StreamOwner->SetStreamAttributes(StartStream, -1, VolumePercent(Volume), -1);
        StreamOwner->SetStreamAttributes(LoopStream, -1, VolumePercent(Volume), -1);
    } else {
        Fade = 0;
        StreamOwner->SetStreamAttributes(LoopStream, -1, 0, -1);
    }
}

void TNode_Music::Update(float dt) {
    TNode::Update(dt);
    if (!Scene || !Scene->IsSceneRunning()) return;
    // Counts from the start of the run, active or not: a first dt of 0.5 gives 0.25, so a Volume
    // of 1.0 is sent as 25.
    Fade = std::min(1.0f, Fade + dt * kFadeRate);
    if (StreamOwner) StreamOwner->SetStreamAttributes(LoopStream, -1, VolumePercent(Volume * Fade), -1);
}

void TNode_Music::OnStop() {
    if (!StreamOwner) return;
    StreamOwner->StopStream(StartStream);
    StreamOwner->StopStream(LoopStream);
}
