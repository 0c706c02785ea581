// The attachment modifier: finding its model by name, following the model's frame or one of its
// locators (animated), carrying the owner's scale, keeping the owner in place when the target or
// locator changes, losing a deleted target, and its scene-file fields.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ModelMeshes.h"
#include "ModelRig.h"
#include "gui/GuiDescription.h"
#include "gui/GuiManager.h"
#include "mesh/TAnimGraphFile.h"
#include "nodes/logic/TNode_GFX_Attach.h"
#include "nodes/logic/TNode_StaticCamera.h"
#include "platform/Random.h"

namespace {

using namespace modeltest;

// Compares each component by itself, so a failure names the axis that is off.
void ExpectNear(const Vec3& got, const Vec3& want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// The element number is added to the message. In these matrices 12, 13 and 14 are the translation
// and the upper three rows the rotation and scale.
void ExpectNear(const Matrix& got, const Matrix& want, float tolerance = 1e-4f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.Data()[i], want.Data()[i], tolerance) << "element " << i;
}

class Attach : public ModelRig<CRecordingBackend> {
protected:
    void SetUp() override {
        ModelRig::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before the scene is used.
        if (HasFatalFailure()) return;
        // A fixed seed makes each run draw the same random numbers.
        SeedRandom(5);
        Folder = WriteMesh("square.EMD", SquareMesh());
        WriteMesh("arm.EMD", ArmMesh());
    }

    // Builds the modifier as the scene would: give it the scene and the owner, set the target's
    // name, then hand it over. The name is set directly and not through ChooseTarget, so no offset
    // is worked out and the owner will jump to the target on the next update.
    TNode_GFX_Attach* AttachModifier(TNode* owner, const char* target) {
        TNode_GFX* gfx = Types.CreateModifier("Attach");
        auto* a = dynamic_cast<TNode_GFX_Attach*>(gfx);
        EXPECT_NE(a, nullptr);
        gfx->SetScene(&Scene);
        gfx->AttachTo(owner);
        CopyText(a->AttachName, target);
        // From here the owner node holds the modifier. The returned pointer is a plain view of it
        // and ends with ClearModifiers or with the node.
        owner->AddModifier(std::unique_ptr<TNode_GFX>(gfx));
        return a;
    }
    // The scene creates and keeps the node; callers must not delete it.
    TNode_StaticCamera* Camera(const char* name, Vec3 at) {
        auto* cam = dynamic_cast<TNode_StaticCamera*>(Scene.CreateNode("StaticCamera"));
        cam->SetName(name);
        cam->SetPosition(at.x, at.y, at.z);
        return cam;
    }

    std::string Folder;
};

TEST_F(Attach, IsRegisteredFirstAndFitsItsTargets) {
    EXPECT_STREQ(Types.ModifierTypeAt(0)->GetTypeName(), "Attach");
    EXPECT_STREQ(Types.NodeTypeAt(0)->GetTypeName(), "BillBoards");
    EXPECT_STREQ(Types.NodeTypeAt(1)->GetTypeName(), "Model");
    EXPECT_TRUE(Types.ModifierFits("StaticCamera", "Attach"));
    EXPECT_TRUE(Types.ModifierFits("Model", "Attach"));
    // Whether a modifier may be used depends on the type of the node, and a sound is not offered
    // this one.
    EXPECT_FALSE(Types.ModifierFits("Sound", "Attach"));
    EXPECT_STREQ(Types.FindModifierType("Attach")->GetPanelFile(), "Data\\Editor\\Node GUI\\GFX_Attach_GUI.txt");
}

TEST_F(Attach, NoModelOfThatNameOrOnlyItselfLeavesTheOwnerWhereItIs) {
    TNode_Model* a = AddModel("A", Folder, "square.EMD");
    a->SetPosition(3, 4, 5);
    TNode_GFX_Attach* toNobody = AttachModifier(a, "Nobody");
    // The owner is locked as soon as the modifier is on it, even though no target has been found,
    // and is released again when the modifiers are cleared.
    EXPECT_FALSE(a->Movable);
    Scene.Update(0.1f);
    EXPECT_EQ(toNobody->Target, nullptr);
    ExpectNear(a->Position, {3, 4, 5});

    // A model named like the owner, in another letter case, is the owner's name too.
    a->ClearModifiers();
    EXPECT_TRUE(a->Movable);
    // There is now a second model that the name could mean. It is passed over because names are
    // compared without regard to case and "a" is therefore the owner's own name.
    AddModel("a", Folder, "square.EMD")->SetPosition(9, 9, 9);
    TNode_GFX_Attach* toSelf = AttachModifier(a, "a");
    Scene.Update(0.1f);
    EXPECT_EQ(toSelf->Target, nullptr);
    ExpectNear(a->Position, {3, 4, 5});
}

TEST_F(Attach, FollowsTheModelsFrameAtItsOffset) {
    TNode_Model* t = AddModel("Target", Folder, "square.EMD");
    t->SetPosition(1, 0, 0);
    t->Rotate(0, 90, 0);
    TNode_StaticCamera* cam = Camera("Cam", {0, 0, 0});
    TNode_GFX_Attach* a = AttachModifier(cam, "Target");
    a->Offset = MatrixTranslation(0, 0, 2);
    Scene.Update(0.1f);
    ASSERT_EQ(a->Target, t);
    EXPECT_TRUE(a->TargetIsModel);
    ExpectNear(cam->Position, {3, 0, 0});  // +z turned to +x, then moved with the model
    ExpectNear(cam->Rotation, t->Rotation);
    // The rotation must be a pure one. If the target's place leaked into its last row, the owner
    // would be moved twice.
    EXPECT_EQ(cam->Rotation._41, 0.0f);

    t->SetPosition(1, 5, 0);
    Scene.Update(0.1f);
    // Nothing but the target was moved, so the owner's new height of 5 comes from following it,
    // with the offset still turned to +x.
    ExpectNear(cam->Position, {3, 5, 0});
}

TEST_F(Attach, AttachSizeScalesTheOwnerAndTheOffsetWithTheTarget) {
    for (bool attachSize : {true, false}) {
        SCOPED_TRACE(attachSize);
        // Both passes share one scene, so the nodes of the first must go, or the name "Target"
        // would be found twice.
        Scene.Clear();
        TNode_Model* t = AddModel("Target", Folder, "square.EMD", 1);
        TNode_Model* o = AddModel("Owner", Folder, "square.EMD", 0.5f);
        TNode_GFX_Attach* a = AttachModifier(o, "Target");
        a->AttachSize = attachSize;
        a->Offset = MatrixTranslation(1, 2, 0);
        Scene.Update(0.1f);
        // Before the target changes size the setting makes no difference, and both passes start
        // from the same place.
        ExpectNear(o->Position, {1, 2, 0});
        // The target grows to twice its size. With AttachSize on, the offset (1, 2, 0) becomes (2,
        // 4, 0) and the owner's size 0.5 becomes 1; with it off, both stay as they were.
        t->ScaleXYZ = {2, 2, 2};
        Scene.Update(0.1f);
        // The factor must be applied once per change and not once per frame: a second doubling
        // would give a size of 2.
        Scene.Update(0.1f);  // steady: no further growth
        if (attachSize) {
            ExpectNear(o->Position, {2, 4, 0});
            EXPECT_NEAR(o->ScaleXYZ.x, 1.0f, 1e-5f);
        } else {
            ExpectNear(o->Position, {1, 2, 0});
            EXPECT_NEAR(o->ScaleXYZ.x, 0.5f, 1e-5f);
        }
    }
}

TEST_F(Attach, ChoosingATargetOrLocatorKeepsTheOwnerInPlace) {
    TNode_Model* t = AddModel("Target", Folder, "arm.EMD", 2);
    t->SetPosition(-2, 1, 4);
    t->Rotate(20, 70, 0);
    TNode_Model* o = AddModel("Owner", Folder, "square.EMD");
    o->SetPosition(5, 1, 2);
    o->Rotate(30, 0, 0);
    Scene.Update(0.1f);
    const Vec3 where = o->Position;
    const Matrix turned = o->Rotation;

    // Attached with an empty name, so there is no target until one is chosen.
    TNode_GFX_Attach* a = AttachModifier(o, "");
    a->ShowPanel(true);
    // Choosing works out the offset from where the owner stands relative to the target, so the
    // next update puts it back in the same place and turn. Target and owner are both moved and
    // rotated here, so that a wrong order of the matrices would show.
    a->ChooseTarget("Target");
    ASSERT_EQ(a->Target, t);
    EXPECT_FALSE(t->IsUpdating());  // held still while the panel is shown
    Scene.Update(0.1f);
    ExpectNear(o->Position, where);
    ExpectNear(o->Rotation, turned);

    // A locator has another frame than the model, so the offset has to be worked out afresh or the
    // owner would jump by the difference.
    a->ChooseLocator(0);
    Scene.Update(0.1f);
    ExpectNear(o->Position, where);
    ExpectNear(o->Rotation, turned);

    // Then it moves with the target.
    a->ShowPanel(false);
    EXPECT_TRUE(t->IsUpdating());
    // The target goes up by 1 and nothing else about it changes, so the owner must go up by
    // exactly 1 too.
    t->SetPosition(-2, 2, 4);
    Scene.Update(0.1f);
    ExpectNear(o->Position, {where.x, where.y + 1, where.z});

    a->ResetOffset();
    Matrix frame;
    ASSERT_TRUE(a->AttachmentFrame(frame));
    Scene.Update(0.1f);
    // With the offset reset, nothing is left between owner and frame, so the owner's place is the
    // translation row of the frame itself.
    ExpectNear(o->Position, {frame._41, frame._42, frame._43});
}

TEST_F(Attach, ThePanelListsTheOtherModelsAndTheTargetsLocators) {
    GuiManager gui;
    gui.InitGui(nullptr, nullptr, nullptr);
    CGuiDescription reader(gui);
    ASSERT_TRUE(reader.LoadWindowFile("Data/Editor/Scene_GUI.txt"));
    ASSERT_TRUE(reader.LoadPanelFile("Data/Editor/Node GUI/GFX_Attach_GUI.txt", "IDD_NODEED"));
    TSceneServices withGui = Services;
    // A copy of the services with the GUI added. The GUI is local to this test while the scene
    // outlives it, so the old services are put back at the end.
    withGui.Gui = &gui;
    Scene.SetServices(withGui);
    TNode_Model* t = AddModel("Target", Folder, "arm.EMD");
    TNode_Model* o = AddModel("Owner", Folder, "square.EMD");
    o->SetPosition(5, 1, 2);
    Scene.Update(0.1f);
    TNode_GFX_Attach* a = AttachModifier(o, "");
    a->ShowPanel(true);
    ASSERT_EQ(gui.GetItemCount("IDGFAttName"), 1);  // not the owner itself
    EXPECT_STREQ(gui.GetItemText("IDGFAttName", 0), "Target");
    // Locators belong to a target, so the list stays empty until one is chosen.
    EXPECT_EQ(gui.GetItemCount("IDGFAttLoc"), 0);

    // Plays the part of a user picking a row. The row is selected first, because the panel handler
    // reads the selection when the notice reaches it.
    auto choose = [&](const char* list, int row) {
        gui.SetSelectedIndex(list, row);
        gui.Notify(gui.Find(list), GUI_EV_COMBO);
        a->OnPanelEvent();
    };
    choose("IDGFAttName", 0);
    EXPECT_EQ(a->Target, t);
    ASSERT_EQ(gui.GetItemCount("IDGFAttLoc"), 1);
    EXPECT_STREQ(gui.GetItemText("IDGFAttLoc", 0), "Hand");
    choose("IDGFAttLoc", 0);
    EXPECT_EQ(a->LocatorIndex, 0);
    Scene.Update(0.1f);
    ExpectNear(o->Position, {5, 1, 2});
    // The manipulator has to stand at the owner as well, so that the user can go on moving it from
    // there.
    ExpectNear(Scene.Manipulator.Position, {5, 1, 2});
    a->ShowPanel(false);
    Scene.SetServices(Services);
}

TEST_F(Attach, LocatorFollowsTheTargetsAnimationAndScale) {
    // The file helper takes text, so the clip's bytes are copied into a string inside a lambda
    // called on the spot.
    Dir.Write("Hold.ESA", [] { auto b = HoldClip(1.5f).Write(); return std::string(b.begin(), b.end()); }());
    // The smallest graph that plays something: one node, also the start node, pointing at sequence
    // 0, whose path is the temporary folder.
    TAnimGraphFile f;
    CopyText(f.StartNode, "Hold");
    TAnimNodeRecord& n = f.Nodes.emplace_back();
    CopyText(n.Name, "Hold");
    n.AnimSequence = 0;
    TAnimSequenceRecord& s = f.Sequences.emplace_back();
    CopyText(s.Name, "Hold.ESA");
    CopyText(s.Path, Folder.c_str());
    Dir.Write("arm.eap", f.Write());

    // The arm mesh is 2 high and centred on its origin: at size 2 its locator sits at (0, 2, 0)
    // in the bind pose, and the clip moves the arm 1.5 to the right.
    TNode_Model* t = AddModel("Walker", Folder, "arm.EMD", 2);
    t->SetPosition(10, 0, 0);
    TNode_StaticCamera* cam = Camera("Cam", {0, 0, 0});
    TNode_GFX_Attach* a = AttachModifier(cam, "Walker");
    // Set directly, so the owner goes to the locator instead of keeping its place as it does with
    // ChooseLocator.
    a->LocatorIndex = 0;
    Scene.Update(0.1f);
    ExpectNear(cam->Position, {10, 2, 0});

    t->LoadAnimGraph("arm.eap", Folder.c_str());
    Scene.Update(0.1f);
    // The mesh is 2 high and drawn at size 2, so its scale is 1 and the clip's shift of 1.5 counts
    // in full: 10 + 1.5.
    ExpectNear(cam->Position, {11.5f, 2, 0});
    EXPECT_EQ(t->Mesh()->Animation, nullptr);  // the shared mesh is left as it was found

    // Size 4 doubles the scale, and with it both the shift and the locator's height: 10 + 2 * 1.5
    // = 13 across and 2 * 2 = 4 up.
    t->ScaleXYZ = {4, 4, 4};
    t->Dirty = 2;
    Scene.Update(0.1f);
    ExpectNear(cam->Position, {13, 4, 0});

    // A locator the mesh does not have keeps the model's own frame.
    a->LocatorIndex = 7;
    Scene.Update(0.1f);
    ExpectNear(cam->Position, {10, 0, 0});
}

TEST_F(Attach, ADeletedTargetIsForgottenAndTheOwnerStays) {
    TNode_Model* t = AddModel("Target", Folder, "square.EMD");
    t->SetPosition(0, 3, 0);
    TNode_StaticCamera* cam = Camera("Cam", {0, 0, 0});
    TNode_GFX_Attach* a = AttachModifier(cam, "Target");
    Scene.Update(0.1f);
    ExpectNear(cam->Position, {0, 3, 0});
    // The pointer t is dead after this. The modifier has to let go of its own copy too, and the
    // owner keeps the last place it was given.
    Scene.DeleteNode(t);
    Scene.Update(0.1f);
    EXPECT_EQ(a->Target, nullptr);
    ExpectNear(cam->Position, {0, 3, 0});
    // A new model of that name is found again.
    AddModel("Target", Folder, "square.EMD")->SetPosition(0, 6, 0);
    // While there is no target, the update looks for the name again, so the new model is picked up
    // without the modifier being touched.
    Scene.Update(0.1f);
    ExpectNear(cam->Position, {0, 6, 0});
}

// Where the target puts the owner changes with every frame of the target's animation; the file
// keeps the owner's own place, so saving again after frames writes the same text. Once detached
// the owner keeps, and saves, where it stands.
TEST_F(Attach, TheFileKeepsTheOwnersOwnPlaceWhileTheTargetMovesIt) {
    TNode_Model* t = AddModel("Target", Folder, "square.EMD");
    t->SetPosition(0, 3, 0);
    TNode_StaticCamera* cam = Camera("Cam", {1, 2, 3});
    AttachModifier(cam, "Target");
    // The owner's part of the file (the target's own moves below are edits of the target).
    const auto owner = [&] {
        const std::string text = Scene.SaveSceneText();
        return text.substr(text.find("<Name val=\"Cam\">"));
    };
    // Taken before the first update, while the camera still stands at its own (1, 2, 3).
    const std::string before = owner();
    Scene.Update(0.1f);
    t->SetPosition(0, 6, 0);
    t->Rotate(0, 30, 0);
    Scene.Update(0.1f);
    EXPECT_EQ(owner(), before);
    ExpectNear(cam->Position, {0, 6, 0});  // saving left the live place alone
    ExpectNear(cam->Rotation, t->Rotation);

    // Ends the attachment, so the place the target last gave becomes the owner's own, and this is
    // what the file now has to hold.
    cam->ClearModifiers();
    const std::string detached = Scene.SaveSceneText();
    TScene other(Types);
    ASSERT_EQ(other.LoadSceneText(detached.data(), detached.size()), 0);
    TNode* back = other.FindNode("Cam");
    ASSERT_NE(back, nullptr);
    ExpectNear(back->Position, {0, 6, 0});
    ExpectNear(back->Rotation, t->Rotation);
    other.Clear();
}

TEST_F(Attach, FieldsSurviveTheSceneFileAndCopies) {
    TNode_Model* t = AddModel("Target", Folder, "arm.EMD");
    (void)t;
    TNode_StaticCamera* cam = Camera("Cam", {1, 2, 3});
    TNode_GFX_Attach* a = AttachModifier(cam, "Target");
    a->LocatorIndex = 0;
    a->AttachSize = false;
    // Has both a turn and a shift, so a file or copy that keeps just one part of the matrix fails.
    a->Offset = MatrixRotationY(0.5f) * MatrixTranslation(1, 2, 3);
    const std::string text = Scene.SaveSceneText();

    TScene other(Types);
    // The loaded scene contains a model, so it gets the same services as the first one. They are
    // taken away again after the scene is cleared.
    other.SetServices(Services);
    ASSERT_EQ(other.LoadSceneText(text.data(), text.size()), 0);
    TNode* back = other.FindNode("Cam");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Modifiers.size(), 1u);
    auto* b = dynamic_cast<TNode_GFX_Attach*>(back->Modifiers[0].get());
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->AttachName, "Target");
    EXPECT_EQ(b->LocatorIndex, 0);
    EXPECT_FALSE(b->AttachSize);
    ExpectNear(b->Offset, a->Offset, 1e-5f);
    // Loading has to lock the owner just as attaching by hand does.
    EXPECT_FALSE(back->Movable);
    other.Clear();
    other.SetServices({});

    TNode_GFX* copy = Types.FindModifierType("Attach")->Copy(a);
    ASSERT_NE(copy, nullptr);
    auto* c = dynamic_cast<TNode_GFX_Attach*>(copy);
    EXPECT_STREQ(c->AttachName, "Target");
    EXPECT_EQ(c->LocatorIndex, 0);
    EXPECT_FALSE(c->AttachSize);
    ExpectNear(c->Offset, a->Offset);
    // The copy was never added to a node, so no node will free it: the test detaches it and
    // deletes it itself.
    copy->Detach();
    delete copy;
}

}  // namespace
