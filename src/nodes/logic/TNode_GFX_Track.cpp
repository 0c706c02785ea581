/*
 * Moves an owner along a track by lending its own cursor to the track node for each step. Start
 * looks the track up, saves the owner's place and takes the first cursor; Update copies the cursor
 * into the track, calls Advance, copies it back and places the owner; Stop restores what Start
 * saved. Because several followers may use one track node, its cursor fields must not be relied on
 * between two updates.
 */
#include "nodes/logic/TNode_GFX_Track.h"

#include <utility>

#include "nodes/logic/TNode_Track.h"
#include "platform/Text.h"
#include "render/Math.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

void TNode_GFX_Track::AttachTo(TNode* owner) {
    Owner = owner;
    if (!Scene && owner) Scene = owner->Scene;
    Track = nullptr;
    Following = false;
    Running = false;
    Distance = 0;
    Segment = 0;
    Heading = Pitch = 0;
}

void TNode_GFX_Track::Detach() {
    Following = false;
    Track = nullptr;
}

void TNode_GFX_Track::SetWritingAuthored(bool writing) {
    if (writing == Swapped || !Owner) return;
    // Only the swap to the authored place depends on Following; the swap back is decided by
    // Swapped alone. TestRun must not change between the two calls, or the rotation would be
    // swapped just once.
    if (writing && !Following) return;
    Swapped = writing;
    std::swap(Owner->Position, SavedPosition);
    if (TestRun) std::swap(Owner->Rotation, SavedRotation);
}

void TNode_GFX_Track::CopyFieldsFrom(const TNode_GFX_Track& o) {
    CopyText(TrackName, o.TrackName);
    CopyText(TrigerName, o.TrigerName);
    Rotate = o.Rotate;
}

bool TNode_GFX_Track::Start(bool testRun) {
    Following = false;
    Track = nullptr;
    if (!Scene || !Owner) return false;
    const TTypeEntry* tracks = Scene->FindTypeList("Track");
    if (!tracks) return false;
    for (TNode* n : tracks->Nodes)
        if (EqualNoCase(n->Name, TrackName)) {
            Track = dynamic_cast<TNode_Track*>(n);
            if (!Track) continue;
            break;
        }
    if (!Track || Track->Path.SegmentCount < 1) {
        Track = nullptr;
        return false;
    }
    Following = true;
    Running = true;
    TestRun = testRun;
    Distance = 0;
    Segment = 0;
    Track->Reset(0);
    Heading = Track->Heading;
    Pitch = Track->Pitch;
    CursorPosition = Track->CursorPosition;
    // Taken from wherever the owner stands, so it has to be at its own place when Start is called.
    SavedPosition = Owner->Position;
    if (testRun) SavedRotation = Owner->Rotation;
    return true;
}

void TNode_GFX_Track::Stop() {
    bool was = Following;
    Following = false;
    Running = false;
    Track = nullptr;
    if (!was || !Owner) return;  // nothing was taken from the owner
    Owner->Position = SavedPosition;
    if (TestRun) Owner->Rotation = SavedRotation;
    TestRun = false;
    Owner->Dirty = 1;
    Owner->Update(0);
}

void TNode_GFX_Track::OnStart() { Start(false); }
void TNode_GFX_Track::OnStop() { Stop(); }

void TNode_GFX_Track::Update(float dt) {
    if (!Following || !Owner || !Scene) return;
    // The track may have been deleted in the editor since the start.
    if (!Scene->IsInTypeIndex(Track, "Track")) {
        Following = false;
        Track = nullptr;
        return;
    }
    Track->Distance = Distance;
    Track->Segment = Segment;
    Track->Heading = Heading;
    Track->Pitch = Pitch;
    // Cleared so that an end reached by another follower does not trigger this one's node.
    Track->EndReached = false;
    Track->TurnRate = 12.5f;
    // An owner switched off in a running scene keeps its cursor but is still placed below; outside
    // a running scene it moves regardless.
    if (Owner->IsActive() || !Scene->IsSceneRunning()) {
        Track->Advance(dt);
        if (Track->EndReached && TrigerName[0])
            if (TNode* trigger = Scene->FindNode(TrigerName)) trigger->SetActive(true);
    }
    Distance = Track->Distance;
    Segment = Track->Segment;
    Heading = Track->Heading;
    Pitch = Track->Pitch;
    CursorPosition = Track->CursorPosition;

    Owner->Position = CursorPosition;
    // Rz(-Pitch) x Ry(Rotate + Heading) with the path's own sense of the angles, so an owner
    // whose forward axis is +x faces along the path.
    Owner->Rotation = MatrixRotationZ(DegToRad(Pitch)) * MatrixRotationY(-DegToRad(Rotate + Heading));
    Owner->Dirty = 1;
    Owner->Update(0);
}

void TNode_GFX_Track::DeclareProperties(TPropertyTable<TNode_GFX_Track>& t) {
    t.Text("TrackName", "", &TNode_GFX_Track::TrackName);
    t.Text("TrigerName", "", &TNode_GFX_Track::TrigerName);
    t.Float("Rotate", "", &TNode_GFX_Track::Rotate);
}
