// Billboards headless on the recording back end: fades by command, colour from board and
// overall power, the editing operations and their index checks, the buffer that follows the
// list, and the scene-file keys.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "model/ModelRig.h"
#include "nodes/env/TNode_BillBoards.h"
#include "platform/Text.h"

namespace {

using namespace modeltest;

class BillBoards : public ModelRig<CRecordingBackend> {
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; if the node is
    // not of the expected type the result is null.
    TNode_BillBoards* Add(const char* name = "B") {
        auto* b = dynamic_cast<TNode_BillBoards*>(Scene.CreateNode("BillBoards"));
        EXPECT_NE(b, nullptr);
        if (b) b->SetName(name);
        return b;
    }
    static void Send(TNode& node, const char* name, const char* p0, const char* p1 = "") {
        // Commands are passed five slots; the three that are not filled stay zeroed.
        TCommandParam params[5] = {};
        CopyText(params[0], p0);
        CopyText(params[1], p1);
        node.Command(name, 5, params);
    }
    CRecordingDevice& Rec() { return *Backend.LastDevice; }
};

TEST_F(BillBoards, FadeRatesOfTheThreeCommands) {
    // For vanish and appear P0 is the time of a whole sweep between 0 and 1; for setPower P0 is
    // the target and P1 the time. A time of 0 or less means 1 per second, so the last row needs
    // 0.8 s from 1 down to 0.2. Upper and lower case in the name do not matter.
    struct Case {
        const char* Command;
        const char* P0;
        const char* P1;
        float Start, Target, Seconds;
    } cases[] = {
        {"vanish", "2", "", 0.5f, 0.0f, 1.0f},    // a full sweep takes 2 s, half of one 1 s
        {"setPower", "0", "2", 0.5f, 0.0f, 2.0f},  // the distance takes the time
        {"APPEAR", "4", "", 0.0f, 1.0f, 4.0f},
        {"appear", "0", "", 0.5f, 1.0f, 0.5f},     // no time: 1 per second
        {"setPower", "0.2", "-1", 1.0f, 0.2f, 0.8f},
    };
    auto* b = Add();
    Scene.StartRunning();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Command) + " " + c.P0);
        // Power is set before the command is sent, since setPower's rate depends on the distance
        // still to go.
        b->Power = c.Start;
        Send(*b, c.Command, c.P0, c.P1);
        // After nine tenths of the time the fade must still be under way. The second step adds
        // 1e-4 s for rounding, and the exact match then shows that it stops at its target and does
        // not run past.
        b->Update(c.Seconds * 0.9f);
        EXPECT_NE(b->Power, c.Target);
        b->Update(c.Seconds * 0.1f + 1e-4f);
        EXPECT_FLOAT_EQ(b->Power, c.Target);
    }
    // Not while the scene stands still: the editor shows the authored power.
    Scene.StopRunning();
    // The last case left Power at 0.2; stopping put the initial power of 1 back. The command and 5
    // s of updates must not move it from there.
    Send(*b, "vanish", "1");
    b->Update(5);
    EXPECT_FLOAT_EQ(b->Power, 1);
}

TEST_F(BillBoards, StartTakesTheInitialPowerAndStopPutsItBack) {
    auto* b = Add();
    b->InitPower = 0.3f;
    Scene.StartRunning();
    EXPECT_FLOAT_EQ(b->Power, 0.3f);
    // The target starts at the same value, as otherwise the first Update would begin a fade nobody
    // asked for.
    EXPECT_FLOAT_EQ(b->TargetPower, 0.3f);
    // Both changes are made while running, and stopping has to undo each: the node is shown again
    // and the power is the initial one.
    b->Command("Hide", 0, nullptr);
    b->Power = 0.9f;
    Scene.StopRunning();
    EXPECT_FLOAT_EQ(b->Power, 0.3f);
    EXPECT_TRUE(b->IsShown());
}

TEST_F(BillBoards, ColourFromBoardAndOverallPowerClampedToAByte) {
    // The two powers are multiplied, scaled by 255 and cut off, not rounded: 0.5 gives 127.5 and
    // so 127, and 0.5 x 0.5 gives 63.75 and so 63. The result is held to 0 to 255. NaN has to
    // become 0 before the conversion, because converting it to an integer is undefined.
    struct Case {
        float Board, Overall;
        uint32_t Byte;
    } cases[] = {{1, 0.5f, 127}, {1, 1, 255}, {0.5f, 0.5f, 63}, {2, 1, 255}, {1.5f, 3, 255}, {-1, 1, 0}, {1, 0, 0}, {NAN, 1, 0}};
    auto* b = Add();
    for (const Case& c : cases) {
        b->Power = c.Overall;
        // The factor repeats the byte in all four channels: 127, or 0x7F, becomes 0x7F7F7F7F.
        EXPECT_EQ(b->BoardColor({0, 0, 0, 1, c.Board}), c.Byte * 0x01010101u) << c.Board << " x " << c.Overall;
    }
}

TEST_F(BillBoards, AddedBoardLiesInFrontOfTheCameraWhateverTheNodesTransform) {
    struct Case {
        Vec3 Position;
        Matrix Rotation;
        TSceneCamera Camera;
    } cases[] = {
        {{0, 0, 0}, Matrix(), {0, 0, 0, 0, 0}},
        {{3, -2, 5}, MatrixRotationY(0.7f) * MatrixRotationX(-0.3f), {1, 2, 3, 30, 10}},
        {{-4, 1, 0}, MatrixRotationZ(2.0f), {0, 5, -10, -120, -45}},
    };
    for (const Case& c : cases) {
        auto* b = Add();
        b->SetPosition(c.Position.x, c.Position.y, c.Position.z);
        b->Rotation = c.Rotation;
        const int i = b->AddInFront(c.Camera);
        EXPECT_EQ(i, 0);
        EXPECT_EQ(b->SelectedIndex, 0);
        // The point lies 7 units from the camera along its view. Boards are kept in the node's own
        // space, so AddInFront has to undo the node's position and rotation for the world position
        // to come out here.
        const Vec3 want = SceneCameraDirection(c.Camera) * 7.0f + Vec3{c.Camera.X, c.Camera.Y, c.Camera.Z};
        const Vec3 got = b->BoardWorldPosition(b->Boards[0]);
        EXPECT_NEAR(got.x, want.x, 1e-4f);
        EXPECT_NEAR(got.y, want.y, 1e-4f);
        EXPECT_NEAR(got.z, want.z, 1e-4f);
        EXPECT_FLOAT_EQ(b->Boards[0].size, 1);
        EXPECT_FLOAT_EQ(b->Boards[0].power, 1);
        // The manipulator's pull puts it where it is dragged, in the same way.
        ASSERT_TRUE(b->MoveSelectedTo({1, 1, 1}));
        const Vec3 moved = b->BoardWorldPosition(b->Boards[0]);
        EXPECT_NEAR(moved.x, 1, 1e-4f);
        EXPECT_NEAR(moved.z, 1, 1e-4f);
        Scene.DeleteNode(b);
    }
}

TEST_F(BillBoards, EditingChecksEveryIndex) {
    auto* b = Add();
    // Empty list: nothing to step through, delete or apply.
    EXPECT_EQ(b->SelectNext(), -1);
    EXPECT_EQ(b->SelectPrevious(), -1);
    EXPECT_FALSE(b->DeleteSelected());
    EXPECT_FALSE(b->ApplySelectedToAll());
    EXPECT_FALSE(b->MoveSelectedTo({1, 2, 3}));

    for (int i = 0; i < 3; ++i) b->AddInFront({float(i), 0, 0, 0, 0});
    // Adding a board selects it, so the selection is cleared first. From -1, next starts at the
    // first board and previous at the last.
    b->SelectedIndex = -1;
    EXPECT_EQ(b->SelectNext(), 0);
    EXPECT_EQ(b->SelectPrevious(), 2);  // wraps round
    EXPECT_EQ(b->SelectNext(), 0);
    b->SelectedIndex = -1;
    EXPECT_EQ(b->SelectPrevious(), 2);
    b->SelectedIndex = 57;  // stale
    // An index past the end counts as no selection, so each operation refuses it and the three
    // boards stay.
    EXPECT_EQ(b->SelectedBoard(), nullptr);
    EXPECT_FALSE(b->ApplySelectedToAll());
    EXPECT_FALSE(b->DeleteSelected());

    b->SelectedIndex = 1;
    b->Boards[1].size = 4;
    b->Boards[1].power = 0.25f;
    EXPECT_TRUE(b->ApplySelectedToAll());
    for (const BillBoard& x : b->Boards) {
        EXPECT_FLOAT_EQ(x.size, 4);
        EXPECT_FLOAT_EQ(x.power, 0.25f);
    }
    // Taken before the delete: with board 1 gone, the old 0 and 2 must be left as 0 and 1 in the
    // same order.
    const float firstX = b->Boards[0].x, lastX = b->Boards[2].x;
    EXPECT_TRUE(b->DeleteSelected());
    EXPECT_EQ(b->SelectedIndex, -1);
    ASSERT_EQ(b->Boards.size(), 2u);
    EXPECT_FLOAT_EQ(b->Boards[0].x, firstX);
    EXPECT_FLOAT_EQ(b->Boards[1].x, lastX);

    // A load replaces the list: the old selection is dropped.
    b->SelectedIndex = 1;
    const char* text = "<Properties><BillBoard><x val=\"2\"></x></BillBoard></Properties>";
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(text), tinyxml2::XML_SUCCESS);
    b->ReadProperties(doc.FirstChildElement("Properties"));
    EXPECT_EQ(b->SelectedIndex, -1);
    ASSERT_EQ(b->Boards.size(), 1u);
    EXPECT_FLOAT_EQ(b->Boards[0].x, 2);
    EXPECT_FLOAT_EQ(b->Boards[0].size, 0);  // absent keys are 0
    EXPECT_FLOAT_EQ(b->Boards[0].power, 0);
}

TEST_F(BillBoards, BufferFollowsTheListAndTheDrawIsAdditive) {
    auto* b = Add();
    EXPECT_EQ(b->VertexBuffer, -1);  // no buffer of size 0
    Rec().ClearRecords();
    Scene.Render();
    EXPECT_EQ(Rec().Count(GfxCall::Draw), 0u);

    for (int i = 0; i < 3; ++i) b->AddInFront({float(i) - 1, 0, -5, 90, 0});  // before the rig's camera
    ASSERT_NE(Buffers.VertexBuffer(b->VertexBuffer), nullptr);
    // Each board takes six vertices, two triangles: 18 for three boards, and 12 after one is
    // deleted.
    EXPECT_EQ(Buffers.VertexBuffer(b->VertexBuffer)->Count, 18u);
    Rec().ClearRecords();
    Scene.Render();
    const auto draws = Rec().Find(GfxCall::Draw);
    ASSERT_EQ(draws.size(), 1u);
    // All boards go out in a single draw of six triangles.
    EXPECT_EQ(draws[0]->B, 6u);
    EXPECT_EQ(draws[0]->D, 36u);
    // This is the state as it was at the draw. The two reads from Device further down show that
    // the node put depth writes and blending back afterwards.
    const GfxDrawState& s = *draws[0]->State;
    EXPECT_EQ(s.RenderStates[RS_ZWRITEENABLE], 0u);
    EXPECT_EQ(s.RenderStates[RS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(s.RenderStates[RS_SRCBLEND], uint32_t(BLEND_SRCALPHA));
    EXPECT_EQ(s.RenderStates[RS_DESTBLEND], uint32_t(BLEND_ONE));
    EXPECT_EQ(Device.GetRenderState(RS_ZWRITEENABLE), 1u);
    EXPECT_EQ(Device.GetRenderState(RS_ALPHABLENDENABLE), 0u);

    // The index is set again before each delete, because deleting resets it to -1.
    b->SelectedIndex = 0;
    b->DeleteSelected();
    EXPECT_EQ(Buffers.VertexBuffer(b->VertexBuffer)->Count, 12u);
    b->SelectedIndex = 0;
    b->DeleteSelected();
    b->SelectedIndex = 0;
    b->DeleteSelected();
    // Deleting the last board also gives up the buffer, back to the -1 of a new node.
    EXPECT_EQ(b->VertexBuffer, -1);
}

TEST_F(BillBoards, KeysSurviveASaveAndLoad) {
    auto* b = Add("Lamps");
    b->SetPosition(1, 2, 3);
    b->InitPower = 0.4f;
    b->LoadTexture("testpattern.png");
    b->Boards = {{1, 2, 3, 0.5f, 0.75f}, {-4, 5, -6, 2, 1}};
    const std::string text = Scene.SaveSceneText();
    // The second scene uses the same services, so its node's buffer can be looked up in this
    // fixture's Buffers.
    TScene other(Types);
    other.SetServices(Services);
    ASSERT_EQ(other.LoadSceneText(text.data(), text.size()), 0);
    auto* c = dynamic_cast<TNode_BillBoards*>(other.FindNode("Lamps"));
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->Position.z, 3);
    EXPECT_FLOAT_EQ(c->InitPower, 0.4f);
    EXPECT_STREQ(c->TexName, "testpattern.png");
    EXPECT_GE(c->Texture.Index, 0);
    ASSERT_EQ(c->Boards.size(), 2u);
    // A bitwise comparison works because numbers are saved with six decimals, as the text check
    // below shows, and these values come back from that unchanged.
    EXPECT_EQ(std::memcmp(c->Boards.data(), b->Boards.data(), sizeof(BillBoard) * 2), 0);
    EXPECT_EQ(Buffers.VertexBuffer(c->VertexBuffer)->Count, 12u);
    EXPECT_NE(text.find("<init_overall_power val=\"0.400000\">"), std::string::npos);
    // The nodes go first, while the services they were loaded with are still set.
    other.Clear();
    other.SetServices({});
}

}  // namespace
