/*
 * Checks the logic nodes and the path modifier from creation through saving, loading and running.
 * One test compares a small scene's text with a literal; the next fills a scene with chosen
 * values, saves it, loads the text into a second scene and compares both the text and the fields.
 * The last two ask the registry for its answers per type, and a scene for the render layers and
 * type lists its nodes join. A registry has to be filled before a scene creates or loads nodes by
 * type name, so both fixtures register their types in SetUp.
 */
#include <algorithm>
#include <cstring>

#include "LogicFixture.h"
#include "app/TypeTable.h"
#include "nodes/logic/TNode_CameraTrack.h"
#include "nodes/logic/TNode_DualTriger.h"
#include "nodes/logic/TNode_GFX_Track.h"
#include "nodes/logic/TNode_SaverController.h"
#include "nodes/logic/TNode_StaticCamera.h"
#include "nodes/logic/TNode_Track.h"
#include "nodes/logic/TNode_Triger.h"
#include "platform/Text.h"

namespace {

// The whole text is compared as one string, so a changed key name, key order, indent or number
// format fails here even if loading would still accept it.
TEST_F(LogicScene, ASmallSceneSavesExactlyThisText) {
    auto* t = Add<TNode_Triger>("Triger", "Start", "Logic");
    t->TimeToSend = 1.5f;
    // Only the first parameter is filled; the expected text still lists p2 to p5, because a record
    // writes all five keys.
    TCommandRecord r;
    CopyText(r.Node, "Cam");
    CopyText(r.CommandName, "Show");
    CopyText(r.Params[0], "2");
    t->Commands.push_back(r);
    // No folder is passed, so TreePath is saved empty. As a scene controller the node lands under
    // <SceneControllers>, and it has no x, y, z keys because its type does not save a position.
    Add<TNode_SaverController>("SaverController", "Director");
    TSceneFolder folder;
    CopyText(folder.Path, "Logic");
    S.Folders.push_back(folder);
    // The push above only grows the vector, so the counter is set by hand; it is the value saved
    // as <folder_index>.
    S.FolderCounter = 1;

    // NumofNodes is 2 because the trigger and the controller are counted together, though they are
    // written in separate sections.
    const char* golden =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "  <Scene>\n"
        "    <NumofNodes val=\"2\">\n</NumofNodes>\n"
        "    <xc val=\"0.000000\">\n</xc>\n"
        "    <yc val=\"0.000000\">\n</yc>\n"
        "    <zc val=\"0.000000\">\n</zc>\n"
        "    <alpha val=\"0.000000\">\n</alpha>\n"
        "    <betta val=\"0.000000\">\n</betta>\n"
        "    <folder_index val=\"1\">\n</folder_index>\n"
        "    <sceneFolders>\n"
        "      <Folder>\n"
        "        <path val=\"Logic\">\n</path>\n"
        "        <state val=\"0\">\n</state>\n"
        "      </Folder>\n"
        "    </sceneFolders>\n"
        "    <SceneObjects>\n"
        "      <Node>\n"
        "        <Name val=\"Start\">\n</Name>\n"
        "        <TreePath val=\"Logic\">\n</TreePath>\n"
        "        <Type val=\"Triger\">\n</Type>\n"
        "        <Properties>\n"
        "          <ActiveOnStartUp val=\"1\">\n</ActiveOnStartUp>\n"
        "          <ShowOnStartUp val=\"1\">\n</ShowOnStartUp>\n"
        "          <x val=\"0.000000\">\n</x>\n"
        "          <y val=\"0.000000\">\n</y>\n"
        "          <z val=\"0.000000\">\n</z>\n"
        "          <TimeToSend val=\"1.500000\">\n</TimeToSend>\n"
        "          <command>\n"
        "            <Node val=\"Cam\">\n</Node>\n"
        "            <command val=\"Show\">\n</command>\n"
        "            <p1 val=\"2\">\n</p1>\n"
        "            <p2 val=\"\">\n</p2>\n"
        "            <p3 val=\"\">\n</p3>\n"
        "            <p4 val=\"\">\n</p4>\n"
        "            <p5 val=\"\">\n</p5>\n"
        "          </command>\n"
        "        </Properties>\n"
        "      </Node>\n"
        "    </SceneObjects>\n"
        "    <SceneControllers>\n"
        "      <Node>\n"
        "        <Name val=\"Director\">\n</Name>\n"
        "        <TreePath val=\"\">\n</TreePath>\n"
        "        <Type val=\"SaverController\">\n</Type>\n"
        "        <Properties>\n"
        "          <ActiveOnStartUp val=\"1\">\n</ActiveOnStartUp>\n"
        "          <ShowOnStartUp val=\"1\">\n</ShowOnStartUp>\n"
        "        </Properties>\n"
        "      </Node>\n"
        "    </SceneControllers>\n"
        "  </Scene>\n";
    EXPECT_EQ(S.SaveSceneText(), golden);
}

// A registry where a probe stands in for the model, so the path modifier has an owner to fit.
class LogicRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered ahead of RegisterAllTypes, so the probe already holds the name Model when the
        // program's own types come in.
        Reg.RegisterNodeType(std::make_unique<TNodeDescOf<TNode_Probe>>(
            TNodeTypeInfo{"Model", "GeomObj", "Geometry", "Model", "", "", true, true, true, true, false}));
        RegisterAllTypes(Reg);
        // The call list is reached without any fixture object and outlives a test, so calls left
        // by an earlier one are dropped here.
        ProbeCalls().clear();
    }
    // A fixture member, so it outlives the scenes built on it, which are locals of the test body.
    TTypeRegistry Reg;
};

// Equal text alone would not notice a field that is never written, so the loaded nodes are also
// checked field by field against the values set here.
TEST_F(LogicRoundTrip, EveryLogicTypeComesBackAsItWasSaved) {
    TScene a(Reg);
    auto* track = static_cast<TNode_Track*>(a.CreateNode("Track"));
    track->SetName("Road");
    track->SetPosition(1, 2, 3);
    track->AddAnchor({10, 0, 0});
    track->AddAnchor({10, 0, 10});
    // Two AddAnchor calls leave 7 points in the path, as checked after loading, so index 3 is in
    // range.
    track->Path.Points[3].Speed = 5;
    auto* model = a.CreateNode("Model");
    model->SetName("Car");
    // Nothing owns the modifier until the unique_ptr handed to AddModifier takes it; gfx is then
    // just a view of an object that belongs to the model. Scene and owner are set before that.
    auto* gfx = static_cast<TNode_GFX_Track*>(Reg.CreateModifier("Track"));
    gfx->SetScene(&a);
    gfx->AttachTo(model);
    CopyText(gfx->TrackName, "Road");
    // Names a trigger node created further down. The quotes must be escaped inside an attribute
    // value, both here and in that node's own name.
    CopyText(gfx->TrigerName, "Lap \"1\"");
    gfx->Rotate = 45;
    model->AddModifier(std::unique_ptr<TNode_GFX>(gfx));
    auto* cam = static_cast<TNode_CameraTrack*>(a.CreateNode("CameraTrack"));
    cam->SetName("Fly");
    cam->AddAnchor({0, 5, 20});
    cam->FOV = 70;
    // The loaded camera's Freeze is later expected to be 2 although nothing here sets it: it is
    // taken from this first point.
    cam->Path.Points[0].FreezeTime = 2;
    cam->Path.Points[0].UseTPoint = true;
    cam->Path.Points[0].Target = {3, 4, 5};
    auto* fixed = static_cast<TNode_StaticCamera*>(a.CreateNode("StaticCamera"));
    fixed->SetName("Still");
    fixed->Rotate(10, 20, 0);
    fixed->Time = 4;
    fixed->FOV = 30;
    auto* dual = static_cast<TNode_DualTriger*>(a.CreateNode("DualTriger"));
    dual->SetName("Blink");
    CopyText(dual->Cmd1Name, "Show");
    // Consists wholly of characters that XML text has to escape.
    CopyText(dual->Cmd2P5, "<&>");
    dual->Delay2 = 0.25f;
    dual->CycleWork = false;
    dual->SendBothCmd = false;
    dual->AddTarget();
    CopyText(dual->Targets[0].Text, "Car");
    auto* trig = static_cast<TNode_Triger*>(a.CreateNode("Triger"));
    trig->SetName("Lap \"1\"");
    // A new node saves this key as 1, as the golden text above shows, so false proves that the key
    // is really read.
    trig->ActiveOnStartUp = false;
    a.CreateNode("SaverController")->SetName("Director");
    a.SceneCamera = {1, 2, 3, 4, 5};

    std::string text = a.SaveSceneText();
    // Seven nodes and one modifier are created above, and the count expected is 8.
    EXPECT_NE(text.find("<NumofNodes val=\"8\">"), std::string::npos);
    TScene b(Reg);
    TSceneLoadReport report;
    ASSERT_EQ(b.LoadSceneText(text.data(), text.size(), &report), 0);
    EXPECT_TRUE(report.UnknownTypes.empty());
    EXPECT_TRUE(report.UnfittingModifiers.empty());
    EXPECT_EQ(b.SaveSceneText(), text);

    // The node was named "Road"; finding it as "road" shows that the lookup ignores case.
    auto* road = dynamic_cast<TNode_Track*>(b.FindNode("road"));
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->Path.PointCount, 7);
    EXPECT_FLOAT_EQ(road->Path.Points[3].Speed, 5);
    EXPECT_FLOAT_EQ(road->Position.z, 3);
    EXPECT_NEAR(road->Path.SegmentLength[0], track->Path.SegmentLength[0], 1e-4f);
    TNode* car = b.FindNode("Car");
    ASSERT_EQ(car->Modifiers.size(), 1u);
    auto* follower = dynamic_cast<TNode_GFX_Track*>(car->Modifiers[0].get());
    ASSERT_NE(follower, nullptr);
    EXPECT_STREQ(follower->TrigerName, "Lap \"1\"");
    EXPECT_FLOAT_EQ(follower->Rotate, 45);
    auto* fly = dynamic_cast<TNode_CameraTrack*>(b.FindNode("Fly"));
    ASSERT_NE(fly, nullptr);
    EXPECT_FLOAT_EQ(fly->FOV, 70);
    EXPECT_TRUE(fly->Path.Points[0].UseTPoint);
    EXPECT_FLOAT_EQ(fly->Path.Points[0].Target.z, 5);
    EXPECT_FLOAT_EQ(fly->Freeze, 2);  // reset after loading
    auto* still = dynamic_cast<TNode_StaticCamera*>(b.FindNode("Still"));
    ASSERT_NE(still, nullptr);
    EXPECT_FLOAT_EQ(still->Time, 4);
    // The file keeps six decimals, which can shift a value by up to 0.0000005, so the comparison
    // allows 0.000001.
    EXPECT_NEAR(still->Rotation._32, fixed->Rotation._32, 1e-6f);
    auto* blink = dynamic_cast<TNode_DualTriger*>(b.FindNode("Blink"));
    ASSERT_NE(blink, nullptr);
    EXPECT_STREQ(blink->Cmd2P5, "<&>");
    EXPECT_FALSE(blink->CycleWork);
    EXPECT_FALSE(blink->SendBothCmd);
    ASSERT_EQ(blink->Targets.size(), 1u);
    EXPECT_FALSE(b.FindNode("Lap \"1\"")->ActiveOnStartUp);
    ASSERT_EQ(b.Controllers.size(), 1u);
    EXPECT_FLOAT_EQ(b.SceneCamera.Pitch, 5);

    // The loaded scene runs: the car follows the road.
    b.StartRunning();
    // Ten steps of 0.05 make half a second. The test never positions the car, so an x above 1 has
    // to come from the path modifier finding its track by name.
    for (int i = 0; i < 10; ++i) b.Update(0.05f);
    EXPECT_GT(car->Position.x, 1);
}

TEST_F(LogicScene, TheLogicTypesAreRegisteredInTheirOrderWithTheirAnswers) {
    std::vector<std::string> order;
    for (int i = 0; i < Reg.NodeTypeCount(); ++i) order.push_back(Reg.NodeTypeAt(i)->GetTypeName());
    // A missing name gives order.size(), which fails wherever that name stands on the left of a
    // comparison. Triger stands only on the right; its row in the table below catches its absence.
    auto pos = [&](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    EXPECT_LT(pos("SaverController"), pos("Track"));
    EXPECT_LT(pos("Track"), pos("CameraTrack"));
    EXPECT_LT(pos("CameraTrack"), pos("StaticCamera"));
    EXPECT_LT(pos("StaticCamera"), pos("DualTriger"));
    EXPECT_LT(pos("DualTriger"), pos("Triger"));

    // Every type that saves keys of its own declares them in a table; only the types with a
    // property panel show them as rollouts.
    struct Row {
        const char* type;
        bool copy, shownWhileRunning, position, scale, rotation;
        const char* panel;
        bool table;
    } rows[] = {
        {"SaverController", false, true, false, false, false, "", false},
        {"Track", true, false, true, false, false, "", true},
        {"CameraTrack", true, false, false, false, false, "", true},
        {"StaticCamera", true, false, true, false, true, "IDD_StaticCamera", true},
        {"DualTriger", true, false, false, false, false, "IDD_DualTriger", true},
        {"Triger", true, false, true, false, false, "", true},
    };
    for (const Row& r : rows) {
        TNode_Desc* d = Reg.FindNodeType(r.type);
        // Stops the test instead of recording a failure and going on, since the checks below
        // dereference d.
        ASSERT_NE(d, nullptr) << r.type;
        EXPECT_EQ(d->CanCopy(), r.copy) << r.type;
        EXPECT_EQ(d->ShownWhileRunning(), r.shownWhileRunning) << r.type;
        EXPECT_EQ(d->SavesPosition(), r.position) << r.type;
        EXPECT_EQ(d->SavesScale(), r.scale) << r.type;
        EXPECT_EQ(d->SavesRotation(), r.rotation) << r.type;
        EXPECT_STREQ(d->GetPropertyPanel(), r.panel) << r.type;
        EXPECT_EQ(d->GetPropertyTable() != nullptr, r.table) << r.type;
    }
    EXPECT_STREQ(Reg.FindNodeType("SaverController")->GetKind(), "SceneController");
    // The caption is only a label: lookups and the saved <Type> use the registered name.
    EXPECT_STREQ(Reg.FindNodeType("CameraTrack")->GetCaption(), "TrackCam");
    EXPECT_TRUE(Reg.ModifierFits("Model", "Track"));
    EXPECT_TRUE(Reg.ModifierFits("BillBoards", "Track"));
    // Track names both a node type and a modifier. The first argument is the owner, so this asks
    // whether the path modifier may sit on a track node.
    EXPECT_FALSE(Reg.ModifierFits("Track", "Track"));
    EXPECT_FALSE(Reg.ModifierFits("StaticCamera", "Track"));
    TNode* director = S.CreateNode("SaverController");
    // CanCopy is false for this type, and the registry answers a copy request with null.
    EXPECT_EQ(Reg.CopyNode(director), nullptr);
}

TEST_F(LogicScene, EachTypeTakesItsRenderLayerAndIndexEntry) {
    for (const char* type : {"SaverController", "Track", "CameraTrack", "StaticCamera", "DualTriger", "Triger"})
        S.CreateNode(type);
    std::vector<int> priorities;
    for (const TRenderLayer& l : S.Layers) {
        priorities.push_back(l.Priority);
        // Priority 1 holds two entries and 20 and 23 one each: four entries for six nodes, so not
        // every type is given one.
        EXPECT_EQ(l.Entries.size(), l.Priority == 1 ? 2u : 1u) << l.Priority;
    }
    EXPECT_EQ(priorities, (std::vector<int>{1, 20, 23}));
    for (const char* index : {"Track", "CameraTrack", "StaticCamera"})
        EXPECT_EQ(S.FindTypeList(index)->Nodes.size(), 1u) << index;
    EXPECT_EQ(S.FindTypeList("Triger")->Nodes.size(), 2u);  // both trigger types
    // A type can be listed under another type's name, so asking for its own name gives null and
    // not an empty list.
    EXPECT_EQ(S.FindTypeList("DualTriger"), nullptr);
    EXPECT_EQ(S.FindTypeList("SaverController"), nullptr);

    S.Clear();
    for (const TRenderLayer& l : S.Layers) EXPECT_TRUE(l.Entries.empty());
    // Clear empties the list but keeps it; this lookup would otherwise return null.
    EXPECT_TRUE(S.FindTypeList("Triger")->Nodes.empty());
}

}  // namespace
