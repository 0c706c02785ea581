/*
 * Checks how a running scene behaves: where nodes are filed, in which order they update, draw,
 * start, stop and go away, and which of them a command reaches. Most tests add probe nodes and
 * modifiers, call one scene operation and compare the shared call record, in which the probes log
 * each call with the node's name, so order is tested along with content. The record is often
 * cleared between steps, because it keeps growing otherwise. Commands extends the Scene fixture
 * with a small folder tree and an observer. The tests at the end cover the movement and camera
 * helpers, which need no scene.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ProbeTypes.h"
#include "render/Math.h"
#include "scene/MoveTowards.h"
#include "scene/SceneCamera.h"

namespace {

using Calls = std::vector<std::string>;

class Scene : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterProbeTypes(Reg);
        ProbeCalls().clear();
        TNode_Probe::NextPriority = 1;
    }
    // NextPriority is static and would carry over into whichever test runs next in this program,
    // so it is put back here as well as in SetUp.
    void TearDown() override { TNode_Probe::NextPriority = 1; }

    TTypeRegistry Reg;
    TScene S{Reg};
};

TEST_F(Scene, NodesGoToTheListOfTheirKind) {
    TNode* a = AddProbe(S, "Probe", "A");
    TNode* c = AddProbe(S, "ProbeController", "C");
    ASSERT_EQ(S.Objects.size(), 1u);
    ASSERT_EQ(S.Controllers.size(), 1u);
    EXPECT_EQ(S.Objects[0].get(), a);
    EXPECT_EQ(S.Controllers[0].get(), c);
    EXPECT_EQ(a->Scene, &S);
    // An unknown type gives null and leaves the scene untouched, as the count of 2 below confirms.
    EXPECT_EQ(S.CreateNode("NoSuchType"), nullptr);
    EXPECT_EQ(S.NodeCount(), 2);
}

TEST_F(Scene, FindNodeIgnoresLetterCaseAndPrefersObjectsThenEarlierNodes) {
    // Added before the object of the same name, so that a search in order of creation would find
    // this one and fail the test.
    TNode* controller = AddProbe(S, "ProbeController", "Twin");
    TNode* first = AddProbe(S, "Probe", "Twin");
    AddProbe(S, "Probe", "twin");
    TNode* only = AddProbe(S, "ProbeController", "Director");
    EXPECT_EQ(S.FindNode("TWIN"), first);
    EXPECT_EQ(S.FindNode("director"), only);
    EXPECT_EQ(S.FindNode("nobody"), nullptr);
    EXPECT_EQ(S.FindNode(nullptr), nullptr);
    EXPECT_NE(controller, first);
    // Type names are exact.
    EXPECT_NE(S.FindTypeList("Probe"), nullptr);
    // A node is found in any letter case, but a type is not: "probe" finds no list.
    EXPECT_EQ(S.FindTypeList("probe"), nullptr);
}

TEST_F(Scene, UpdateRunsControllersThenObjectsEachNodeBeforeItsModifiers) {
    TNode_Probe* a = AddProbe(S, "Probe", "A");
    TNode_Probe* b = AddProbe(S, "Probe", "B");
    AddProbe(S, "ProbeController", "C");
    AddProbeGfx(S, a);
    AddProbeGfx(S, b);
    b->SetUpdating(false);  // its modifier still runs
    S.Update(0.25f);
    // The controller runs first although it was added last. Each modifier follows its own node, so
    // A's modifier runs before anything belonging to B.
    EXPECT_EQ(ProbeCalls(), (Calls{"update C", "update A", "gfx update A", "gfx update B"}));
    EXPECT_FLOAT_EQ(a->LastDt, 0.25f);
}

TEST_F(Scene, LayersDrawInAscendingPriorityAndRefuseDuplicates) {
    for (int priority : {12, -14, 0}) {
        // A probe takes its priority from this static when it is added, so it must be set
        // beforehand. The values are out of order on purpose: only sorting by the scene gives -14,
        // 0, 12.
        TNode_Probe::NextPriority = priority;
        AddProbe(S, "Probe", ("P" + std::to_string(priority)).c_str());
    }
    ASSERT_EQ(S.Layers.size(), 3u);
    EXPECT_EQ(S.Layers[0].Priority, -14);
    EXPECT_EQ(S.Layers[2].Priority, 12);
    TNode* p0 = S.FindNode("P0");
    S.RegisterRender(p0, 0);  // same priority: still one entry
    EXPECT_EQ(S.Layers[1].Entries.size(), 1u);
    S.RegisterRender(p0, 5);  // another priority: a second entry in a new layer
    ASSERT_EQ(S.Layers.size(), 4u);
    EXPECT_EQ(S.Layers[2].Priority, 5);
    S.Render();
    // P0 draws twice because it now has an entry in layer 0 and another in layer 5.
    EXPECT_EQ(ProbeCalls(), (Calls{"render P-14", "render P0", "render P0", "render P12"}));
    S.UnregisterRender(p0);  // the first entry only
    ProbeCalls().clear();
    S.Render();
    EXPECT_EQ(ProbeCalls(), (Calls{"render P-14", "render P0", "render P12"}));
}

TEST_F(Scene, RenderSkipsHiddenSuppressedAndWhileRunningTheTypesNotShownThen) {
    TNode_Probe* a = AddProbe(S, "Probe", "A");            // not shown while running
    TNode_Probe* c = AddProbe(S, "ProbeController", "C");  // shown while running
    TNode_Probe* hidden = AddProbe(S, "Probe", "H");
    TNode_Probe* suppressed = AddProbe(S, "Probe", "S");
    AddProbeGfx(S, a);
    AddProbeGfx(S, hidden);
    AddProbeGfx(S, suppressed);  // a modifier that draws its owner itself
    hidden->SetShow(false);
    suppressed->RenderSuppressed = true;
    S.Render();
    // Modifiers draw after all the nodes. A hidden node drops out along with its modifier, while a
    // suppressed one loses only its own drawing.
    EXPECT_EQ(ProbeCalls(), (Calls{"render A", "render C", "gfx render A", "gfx render S"}));

    ProbeCalls().clear();
    S.IsRunning = true;
    S.Render();
    // While the scene runs, A itself is no longer drawn, but its modifier still is. Being shown
    // while running is decided per node type and does not extend to modifiers.
    EXPECT_EQ(ProbeCalls(), (Calls{"render C", "gfx render A", "gfx render S"}));

    ProbeCalls().clear();
    S.IsRunning = false;
    // With true as the second argument, the node's modifiers are drawn right after it. The hidden
    // node draws nothing even then.
    S.RenderObject(a, true);
    S.RenderObject(c, false);
    S.RenderObject(hidden, true);
    EXPECT_EQ(ProbeCalls(), (Calls{"render A", "gfx render A", "render C"}));
}

TEST_F(Scene, TypeIndexIsSortedByRenderOrderStableAndWithoutDuplicates) {
    TNode_Probe::NextPriority = 5;
    TNode* a = AddProbe(S, "Probe", "A");
    TNode_Probe::NextPriority = 1;
    TNode* b = AddProbe(S, "Probe", "B");
    TNode_Probe::NextPriority = 5;
    TNode* c = AddProbe(S, "Probe", "C");
    // A is already in the index from being added, so this second call must change nothing.
    S.AddToTypeIndex(a, "Probe");
    const TTypeEntry* list = S.FindTypeList("Probe");
    ASSERT_NE(list, nullptr);
    // B comes first with order 1. A and C share order 5 and keep the order in which they were
    // added.
    EXPECT_EQ(list->Nodes, (std::vector<TNode*>{b, a, c}));
    S.RemoveFromTypeIndex(b, "Probe");
    S.RemoveFromTypeIndex(a, "Probe");
    S.RemoveFromTypeIndex(c, "Probe");
    list = S.FindTypeList("Probe");
    ASSERT_NE(list, nullptr);  // the entry stays, empty
    EXPECT_TRUE(list->Nodes.empty());
    EXPECT_FALSE(S.IsInTypeIndex(a, "Probe"));
}

TEST_F(Scene, StartAndStopTouchEveryNodeOnceAndRestoreTheEditorCamera) {
    TNode_Probe* a = AddProbe(S, "Probe", "A");
    AddProbeGfx(S, a);
    TNode_Probe* c1 = AddProbe(S, "ProbeController", "C1");
    AddProbe(S, "ProbeController", "C2");
    AddProbe(S, "ProbeController", "C3");
    // Both flags are set against the state expected after stopping, so the checks before and after
    // the run cannot pass by accident.
    a->ShowOnStartUp = false;
    a->ActiveOnStartUp = true;
    c1->ActiveOnStartUp = false;
    S.SceneCamera = {1, 2, 3, 40, -10};

    S.StartRunning();
    EXPECT_TRUE(S.IsSceneRunning());
    EXPECT_FALSE(a->IsShown());
    EXPECT_TRUE(a->IsActive());
    EXPECT_FALSE(c1->IsActive());
    // C1 gets its start call even though it begins inactive. Controllers come before objects, and
    // a modifier after its node.
    EXPECT_EQ(ProbeCalls(), (Calls{"start C1", "start C2", "start C3", "start A", "gfx start A"}));

    S.SceneCamera = {9, 9, 9, 9, 9};  // a camera node flies it
    ProbeCalls().clear();
    S.StopRunning();
    EXPECT_FALSE(S.IsSceneRunning());
    // Stopping does not go back to the start-up flags: A, which started hidden and active, is now
    // shown and inactive.
    EXPECT_TRUE(a->IsShown());
    EXPECT_FALSE(a->IsActive());
    EXPECT_EQ(ProbeCalls(), (Calls{"stop C1", "stop C2", "stop C3", "stop A", "gfx stop A"}));
    // The camera is back to its values from before StartRunning; the changes made during the run
    // are dropped.
    EXPECT_FLOAT_EQ(S.SceneCamera.X, 1);
    EXPECT_FLOAT_EQ(S.SceneCamera.Yaw, 40);
    EXPECT_FLOAT_EQ(S.SceneCamera.Pitch, -10);
}

TEST_F(Scene, DeleteNodeDetachesReleasesAndKeepsTheOthersInOrder) {
    AddProbe(S, "Probe", "A");
    TNode_Probe* b = AddProbe(S, "Probe", "B");
    AddProbe(S, "Probe", "C");
    AddProbeGfx(S, b);
    S.Selected = b;
    S.DeleteNode(b);
    // The modifier is detached while its owner still exists, and only then is the owner released.
    // From here on b no longer points to a live node, so the checks below use names.
    EXPECT_EQ(ProbeCalls(), (Calls{"detach B", "release B"}));
    ASSERT_EQ(S.Objects.size(), 2u);
    EXPECT_STREQ(S.Objects[0]->Name, "A");
    EXPECT_STREQ(S.Objects[1]->Name, "C");
    // The selection is a plain pointer to the node and would dangle if deletion did not reset it.
    EXPECT_EQ(S.Selected, nullptr);
    EXPECT_EQ(S.FindTypeList("Probe")->Nodes.size(), 2u);
    ProbeCalls().clear();
    S.Render();  // nothing of B is left in the layers
    EXPECT_EQ(ProbeCalls(), (Calls{"render A", "render C"}));
    S.DeleteNode(nullptr);
}

TEST_F(Scene, DeleteNodeAlsoFindsANodeTheFileFiledInTheOtherList) {
    // By its type this node belongs in Controllers, but it is added to Objects explicitly, as a
    // scene file's section can also do. DeleteNode must therefore not rely on the type alone to
    // pick the list to search.
    auto node = std::unique_ptr<TNode>(Reg.CreateNode("ProbeController", &S));
    TNode* raw = S.AddNode(std::move(node), TNodeList::Objects);
    S.DeleteNode(raw);
    EXPECT_TRUE(S.Objects.empty());
}

TEST_F(Scene, ClearReleasesEverythingControllersFirst) {
    TNode_Probe* a = AddProbe(S, "Probe", "A");
    AddProbeGfx(S, a);
    AddProbe(S, "ProbeController", "C");
    S.Selected = a;
    S.Clear();
    EXPECT_EQ(ProbeCalls(), (Calls{"release C", "detach A", "release A"}));
    EXPECT_EQ(S.NodeCount(), 0);
    EXPECT_EQ(S.Selected, nullptr);
    // Layers and the type list may outlive their nodes, but they must hold no pointers to them.
    for (const TRenderLayer& layer : S.Layers) EXPECT_TRUE(layer.Entries.empty());
    EXPECT_TRUE(S.FindTypeList("Probe")->Nodes.empty());
    S.Init();
    EXPECT_TRUE(S.AreEditorIconsShown());
}

// ---- commands ----------------------------------------------------------------------------------

class Commands : public Scene {
protected:
    void SetUp() override {
        Scene::SetUp();
        AddProbe(S, "Probe", "Lamp1", "Lights");
        AddProbe(S, "Probe", "Lamp2", "Lights");
        AddProbe(S, "Probe", "Deep", "Lights/Inner");
        AddProbe(S, "Probe", "Lights", "");  // a node named like the folder
        AddProbe(S, "Probe", "Rock", "Props");
        AddProbe(S, "ProbeController", "Ctl", "Props");
        // Notes each node a command is delivered to, with the command name exactly as sent.
        // Addressing can thus be checked apart from what the node does with the command.
        S.CommandObserver = [this](TNode* n, const char* name, int, const TCommandParam*) {
            Delivered.push_back(std::string(n->Name) + ":" + name);
        };
        ProbeCalls().clear();
    }
    void Send(const char* target, const char* name) {
        // Only the first of the five parameters has text. The probe logs them separated by spaces,
        // which is why the expected records end in four blanks after "1.5".
        TCommandParam params[5] = {"1.5", "", "", "", ""};
        S.SendCommand(target, name, 5, params);
    }
    std::vector<std::string> Delivered;
};

TEST_F(Commands, AddressingByNameThenFolder) {
    // Tried in order: a node name first, then a folder path, both in any letter case.
    // "lights/inner" matches no node name and so falls through to the folder holding Deep.
    struct Case {
        const char* target;
        std::vector<std::string> reached;
    } cases[] = {
        {"Lamp2", {"Lamp2:Hide"}},
        {"lamp2", {"Lamp2:Hide"}},
        {"Lights", {"Lights:Hide"}},  // the name wins over the folder of the same text
        {"lights/inner", {"Deep:Hide"}},
        {"PROPS", {"Rock:Hide", "Ctl:Hide"}},  // objects first, then controllers
        {"Nowhere", {}},
        {"", {}},  // an unset target reaches nobody, not every top-level node
    };
    for (const Case& c : cases) {
        // Nodes stay hidden from one case to the next. Lamp2 receives Hide again in the second
        // case, so delivery does not depend on the node's state.
        Delivered.clear();
        Send(c.target, "Hide");
        EXPECT_EQ(Delivered, c.reached) << c.target;
    }
}

TEST_F(Commands, AFolderTargetReachesItsNodesButNotSubfolders) {
    // The node named "Lights" would otherwise take the command itself, and the folder would not be
    // tried.
    S.FindNode("Lights")->SetName("Other");
    Send("Lights", "hide");  // command names in any letter case
    EXPECT_EQ(Delivered, (Calls{"Lamp1:hide", "Lamp2:hide"}));
    EXPECT_FALSE(S.FindNode("Lamp1")->IsShown());
    EXPECT_TRUE(S.FindNode("Deep")->IsShown());
    EXPECT_EQ(ProbeCalls(), (Calls{"command Lamp1 hide 1.5    ", "command Lamp2 hide 1.5    "}));
}

TEST_F(Commands, BaseCommandsSwitchShowAndActive) {
    TNode* rock = S.FindNode("Rock");
    Send("Rock", "ACTIVATE");
    EXPECT_TRUE(rock->IsActive());
    Send("Rock", "Deactivate");
    EXPECT_FALSE(rock->IsActive());
    Send("Rock", "Hide");
    EXPECT_FALSE(rock->IsShown());
    Send("Rock", "show");
    EXPECT_TRUE(rock->IsShown());
    Send("Rock", "Explode");  // unknown names are ignored
    EXPECT_TRUE(rock->IsShown());
}

// ---- helpers -----------------------------------------------------------------------------------

TEST(MoveTowards, StopsExactlyAtTheTargetFromEitherSide) {
    EXPECT_FLOAT_EQ(MoveTowards(0, 1, 0.5f, 1), 0.5f);
    EXPECT_FLOAT_EQ(MoveTowards(0.9f, 1, 0.5f, 1), 1);
    EXPECT_FLOAT_EQ(MoveTowards(1, 0, 2, 0.25f), 0.5f);
    EXPECT_FLOAT_EQ(MoveTowards(0.2f, 0, 2, 1), 0);
    EXPECT_FLOAT_EQ(MoveTowards(3, 3, 1, 1), 3);
    // The distance over the time: (1 - 0.2) / 2 = 0.4 per second.
    EXPECT_FLOAT_EQ(FadeRate(0.2f, 1, 2), 0.4f);
    EXPECT_FLOAT_EQ(FadeRate(0.2f, 1, 0), 1);   // no time: 1 per second
    EXPECT_FLOAT_EQ(FadeRate(0.2f, 1, -3), 1);
}

TEST(SceneCamera, ProjectionHasTheEngineShape) {
    Matrix m = CameraProjection(90);
    // The angle given is horizontal: 1 / tan(45°) is 1. The vertical angle expected next is 67.5
    // degrees, three quarters of 90.
    EXPECT_NEAR(m._11, 1.0f, 1e-5f);
    EXPECT_NEAR(m._22, 1.0f / std::tan(DegToRad(67.5f) / 2), 1e-4f);
    // Together with _43 this fits the usual depth terms f / (f - n) and -n * f / (f - n) for a
    // near plane of 0.05 and a far plane of 300: 300 / 299.95 is about 1.0001667.
    EXPECT_FLOAT_EQ(m._33, 1.0001667f);
    EXPECT_FLOAT_EQ(m._34, 1);
    EXPECT_FLOAT_EQ(m._43, -0.050008334f);
    // A standard perspective matrix has 0 here. With 1 in both _34 and _44, a point's w comes out
    // as z + 1 instead of z.
    EXPECT_FLOAT_EQ(m._44, 1);
    EXPECT_FLOAT_EQ(m._12, 0);
    EXPECT_FLOAT_EQ(m._41, 0);
    // Out-of-range angles from data never give an infinite matrix.
    for (float fov : {0.0f, -5.0f, 180.0f, NAN}) {
        // An angle of 0 would divide by tan(0). NaN makes every ordered comparison false, so a
        // plain "less than" or "greater than" range check would not catch it.
        Matrix bad = CameraProjection(fov);
        EXPECT_TRUE(std::isfinite(bad._11) && std::isfinite(bad._22)) << fov;
    }
}

TEST(SceneCamera, ViewLooksAlongYawAndPitch) {
    TSceneCamera cam{1, 2, 3, 90, 30};  // yaw 90: towards +z
    // The height is sin(30°) = 0.5 and the level part is cos(30°), about 0.866. At yaw 90 all of
    // the level part falls on z and none on x.
    Vec3 d = SceneCameraDirection(cam);
    EXPECT_NEAR(d.x, 0, 1e-5f);
    EXPECT_NEAR(d.y, 0.5f, 1e-5f);
    EXPECT_NEAR(d.z, std::cos(DegToRad(30)), 1e-5f);
    Matrix view = SceneCameraView(cam);
    Vec3 eye = Vec3TransformCoord(Vec3{1, 2, 3}, view);
    Vec3 ahead = Vec3TransformCoord(Vec3{1, 2, 3} + d * 4, view);
    // The camera's own position must map to the origin, and a point 4 units ahead to (0, 0, 4).
    // View space therefore looks along +z and keeps lengths unchanged.
    EXPECT_NEAR(Vec3Length(eye), 0, 1e-4f);
    EXPECT_NEAR(ahead.x, 0, 1e-4f);
    EXPECT_NEAR(ahead.y, 0, 1e-4f);
    EXPECT_NEAR(ahead.z, 4, 1e-4f);
}

}  // namespace
