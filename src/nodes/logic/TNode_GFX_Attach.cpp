/*
 * Carries an owner node along with a model by storing the owner's place as an offset matrix
 * relative to the model or one of its locators. Update drops a target that left the scene, finds
 * it again by name, builds the frame, multiplies the offset by it and writes the result into the
 * owner. The editor's choices go the other way and recompute the offset from the owner's world
 * place. Target is a borrowed pointer, so CheckTarget comes before it is read.
 */
#include "nodes/logic/TNode_GFX_Attach.h"

#include <cstring>
#include <utility>

#include "mesh/TNode_Model.h"
#include "platform/Text.h"
#include "render/Math.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

namespace {

// a / b per axis; an axis where b is 0 keeps 1, so a scale of 0 read from a file cannot spread
// infinities into the owner.
Vec3 Ratio(const Vec3& a, const Vec3& b) {
    Vec3 r{1, 1, 1};
    for (int i = 0; i < 3; ++i)
        if (b[i] != 0) r[i] = a[i] / b[i];
    return r;
}

}  // namespace

// Resets the attachment to its defaults, so properties or copied fields have to be applied after
// this call, or they are lost.
void TNode_GFX_Attach::AttachTo(TNode* owner) {
    Owner = owner;
    if (!Scene && owner) Scene = owner->Scene;
    if (Owner) {
        Owner->Movable = false;
        OwnPosition = Owner->Position;
        OwnRotation = Owner->Rotation;
    }
    AttachName[0] = 0;
    Target = nullptr;
    LocatorIndex = -1;
    Offset = Matrix();
    TargetIsModel = false;
    AttachSize = true;
    ScaleRatio = {1, 1, 1};
}

// The target is not touched here: when the scene is cleared it may already be gone.
void TNode_GFX_Attach::Detach() {
    if (Owner) Owner->Movable = true;
    Target = nullptr;
}

void TNode_GFX_Attach::CopyFieldsFrom(const TNode_GFX_Attach& o) {
    CopyText(AttachName, o.AttachName);
    LocatorIndex = o.LocatorIndex;
    Offset = o.Offset;
    AttachSize = o.AttachSize;
    Target = nullptr;
}

// The same swap serves both ways: true puts the owner's own place into the owner, false puts the
// run pose back. The way back does not ask for a target, so it also works if the target left in
// between.
void TNode_GFX_Attach::SetWritingAuthored(bool writing) {
    if (writing == Swapped || !Owner) return;
    if (writing) {
        CheckTarget();
        if (!Target) return;
    }
    Swapped = writing;
    std::swap(Owner->Position, OwnPosition);
    std::swap(Owner->Rotation, OwnRotation);
}

void TNode_GFX_Attach::CheckTarget() {
    if (Target && (!Scene || !Scene->IsInTypeIndex(Target, "Model"))) {
        Target = nullptr;
        TargetIsModel = false;
    }
}

bool TNode_GFX_Attach::ResolveTarget() {
    Target = nullptr;
    TargetIsModel = false;
    if (!Scene || !Owner || !AttachName[0]) return false;
    const TTypeEntry* models = Scene->FindTypeList("Model");
    if (!models) return false;
    for (TNode* n : models->Nodes) {
        if (EqualNoCase(n->Name, Owner->Name) || strcmp(n->Name, AttachName) != 0) continue;
        Target = n;
        break;
    }
    if (!Target) return false;
    TargetIsModel = dynamic_cast<TNode_Model*>(Target) != nullptr;
    // An owner scaled 2 on a target scaled 4 gives 0.5; Update then sets 0.5 x 4 = 2, so finding a
    // target does not change the owner's size.
    ScaleRatio = Ratio(Owner->ScaleXYZ, Target->ScaleXYZ);
    return true;
}

bool TNode_GFX_Attach::AttachmentFrame(Matrix& frame) {
    CheckTarget();
    if (!Target) return false;
    frame = Target->Rotation;
    frame._41 += Target->Position.x;
    frame._42 += Target->Position.y;
    frame._43 += Target->Position.z;
    // A locator the mesh does not have (another mesh was loaded since) keeps the model's frame.
    if (TargetIsModel && LocatorIndex != -1) static_cast<TNode_Model*>(Target)->LocatorFrame(LocatorIndex, frame);
    return true;
}

bool TNode_GFX_Attach::OwnerFrame(Matrix& world) {
    Matrix frame;
    if (!AttachmentFrame(frame)) return false;
    world = Offset * frame;
    return true;
}

void TNode_GFX_Attach::SetOffsetFromWorld(const Vec3& position, const Matrix& rotation) {
    Matrix frame;
    if (!AttachmentFrame(frame)) return;
    Matrix inverse;
    // From placed = Offset x frame follows Offset = placed x inverse(frame). A frame that cannot
    // be inverted leaves the old offset in place.
    if (!MatrixInverse(inverse, frame)) return;
    Matrix placed = rotation;
    placed._41 = position.x;
    placed._42 = position.y;
    placed._43 = position.z;
    Offset = placed * inverse;
}

void TNode_GFX_Attach::Update(float) {
    if (!Owner) return;
    CheckTarget();
    if (!Target && AttachName[0]) ResolveTarget();
    if (!Target) return;

    // Keeps the distance in step with the model's size, and has to run before OwnerFrame uses the
    // offset. If the target grows from 1 to 2 while the owner and ScaleRatio are 1, k is 2 and an
    // offset of 3 becomes 6; the owner is then scaled to 2, so the next factor is 1 and the offset
    // stays.
    if (AttachSize) {
        const Vec3 k = Ratio(Target->ScaleXYZ, Owner->ScaleXYZ);
        Offset._41 *= k.x * ScaleRatio.x;
        Offset._42 *= k.y * ScaleRatio.y;
        Offset._43 *= k.z * ScaleRatio.z;
    }
    Matrix w;
    if (!OwnerFrame(w)) return;
    Owner->Rotation = w;
    Owner->Position = {w._41, w._42, w._43};
    if (AttachSize)
        Owner->ScaleXYZ = {ScaleRatio.x * Target->ScaleXYZ.x, ScaleRatio.y * Target->ScaleXYZ.y,
                           ScaleRatio.z * Target->ScaleXYZ.z};
    Owner->Rotation._41 = Owner->Rotation._42 = Owner->Rotation._43 = 0;
    Owner->Dirty = 1;
    Owner->Update(0);
    ScaleRatio = Ratio(Owner->ScaleXYZ, Target->ScaleXYZ);
    // Being edited: the manipulator follows the owner (not during a drag, which drives it).
    if (Selected && Scene && !Scene->IsSceneRunning() && Scene->Manipulator.GrabbedAxis() < 0) PushToManipulator();
}

void TNode_GFX_Attach::ChooseTarget(const char* name) {
    CheckTarget();
    // The old target is let go before the name changes, since ShowPanel may have stopped its
    // updating.
    if (Target) Target->SetUpdating(true);
    CopyText(AttachName, name ? name : "");
    // An index belongs to the mesh of the old target, so the new one starts on the model's own
    // frame.
    LocatorIndex = -1;
    if (!ResolveTarget() || !Owner) return;
    if (PanelShown) Target->SetUpdating(false);
    SetOffsetFromWorld(Owner->Position, Owner->Rotation);
}

void TNode_GFX_Attach::ChooseLocator(int index) {
    // Set first, because SetOffsetFromWorld builds its frame from this index.
    LocatorIndex = index;
    if (Owner) SetOffsetFromWorld(Owner->Position, Owner->Rotation);
}

void TNode_GFX_Attach::ResetOffset() { Offset = Matrix(); }

void TNode_GFX_Attach::DeclareProperties(TPropertyTable<TNode_GFX_Attach>& t) {
    t.Text("AttachName", "", &TNode_GFX_Attach::AttachName);
    t.Int("LocatorIndex", "", &TNode_GFX_Attach::LocatorIndex);
    t.Matrix("Offset", "", &TNode_GFX_Attach::Offset);
    t.Bool("AttachSize", "", &TNode_GFX_Attach::AttachSize);
}

void TNode_GFX_Attach::ReadProperties(const tinyxml2::XMLElement* e) {
    TNode_GFX::ReadProperties(e);
    Target = nullptr;
}
