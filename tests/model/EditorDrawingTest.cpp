/*
 * Renders scenes on a recording device and checks, from the draw calls it kept, what tracks,
 * camera tracks and sounds add when they are selected. Each test creates a node, changes its
 * selection, clears the records, renders and then sorts the records by call and primitive type.
 * Tracks show up as DrawUP lines and Draw triangle lists, a sound as Draw line lists and
 * DrawIndexed meshes. Without the clearing, draws of an earlier render would be counted again.
 */
#include "ModelRig.h"
#include "nodes/logic/TNode_CameraTrack.h"
#include "nodes/logic/TNode_Track.h"
#include "nodes/logic/PathDrawing.h"
#include "sound/TNode_Sound.h"

namespace {

class EditorDrawing : public modeltest::ModelRig<CRecordingBackend> {
protected:
    CRecordingDevice& Rec() { return *Backend.LastDevice; }

    // Line draws (strips and lists) and marker boxes made by one render of the scene.
    void RenderOnce(int& strips, int& lists, int& boxes) {
        // The records of this render stay in place afterwards, so a caller can look at single
        // draws once it has the counts.
        Rec().ClearRecords();
        Scene.Render();
        strips = lists = boxes = 0;
        for (const GfxRecord* r : Rec().Find(GfxCall::DrawUP)) {
            // A holds the primitive type in these records; each comparison adds 0 or 1.
            strips += r->A == PT_LINESTRIP;
            lists += r->A == PT_LINELIST;
        }
        for (const GfxRecord* r : Rec().Find(GfxCall::Draw)) boxes += r->A == PT_TRIANGLELIST;
    }

    // A track of two segments (seven points).
    template <class T>
    T* TwoSegments(const char* type) {
        auto* t = dynamic_cast<T*>(Scene.CreateNode(type));
        EXPECT_NE(t, nullptr);
        // The two segments share point 3, so they need 4 + 3 = 7 points, not 8.
        t->Path.PointCount = 7;
        for (int i = 0; i < 7; ++i) t->Path.Points[i].Pos = {float(i), 0, 0};
        t->Rebuild();
        return t;
    }
};

TEST_F(EditorDrawing, TrackDrawsOnlyWhileSelected) {
    auto* track = TwoSegments<TNode_Track>("Track");
    int strips, lists, boxes;
    RenderOnce(strips, lists, boxes);
    EXPECT_EQ(strips + lists + boxes, 0);

    track->SetSelected(true);
    RenderOnce(strips, lists, boxes);
    EXPECT_EQ(strips, 2);     // one strip a segment
    EXPECT_EQ(lists, 1);      // the handle lines
    EXPECT_EQ(boxes, 7 + 1);  // every point and the cursor
    for (const GfxRecord* r : Rec().Find(GfxCall::DrawUP)) {
        if (r->A != PT_LINESTRIP) continue;
        // B counts primitives: a strip through n samples has n - 1 lines.
        EXPECT_EQ(r->B, uint32_t(kPathCurveSamples - 1));
    }
}

TEST_F(EditorDrawing, LoopedTrackLeavesOutItsLastPoint) {
    auto* track = TwoSegments<TNode_Track>("Track");
    ASSERT_TRUE(track->ToggleLoop());
    track->SetSelected(true);
    int strips, lists, boxes;
    RenderOnce(strips, lists, boxes);
    // Minus the left-out last point, plus the cursor. PointCount is read after ToggleLoop, so the
    // check follows whatever count the toggle leaves.
    EXPECT_EQ(boxes, track->Path.PointCount - 1 + 1);
}

TEST_F(EditorDrawing, CameraTrackAddsLinesToItsLookAtTargets) {
    auto* cam = TwoSegments<TNode_CameraTrack>("CameraTrack");
    cam->Path.Points[3].UseTPoint = true;
    cam->Path.Points[3].Target = {3, 5, 0};
    cam->SetSelected(true);
    int strips, lists, boxes;
    RenderOnce(strips, lists, boxes);
    EXPECT_EQ(strips, 2);
    EXPECT_EQ(lists, 2);  // handles, then the target line
    const GfxRecord* last = nullptr;
    // The target line is expected after the handle lines, so the last line list found is the one
    // to check.
    for (const GfxRecord* r : Rec().Find(GfxCall::DrawUP))
        if (r->A == PT_LINELIST) last = r;
    ASSERT_NE(last, nullptr);
    // Only point 3 has a target in use, hence a single line.
    EXPECT_EQ(last->B, 1u);

    cam->SetSelected(false);
    RenderOnce(strips, lists, boxes);
    EXPECT_EQ(strips + lists, 0);
}

TEST_F(EditorDrawing, CameraTrackDrawsEachTargetInUseAsABoxOfItsOwnSelectedOrNot) {
    auto* cam = TwoSegments<TNode_CameraTrack>("CameraTrack");
    cam->Path.Points[3].UseTPoint = true;
    cam->Path.Points[3].Target = {3, 5, 0};
    cam->Path.Points[0].Target = {9, 9, 9};  // not in use: not drawn
    cam->SetSelected(true);
    // The marker boxes of one render, by colour, with where each stands.
    const auto boxesOf = [&](uint32_t color) {
        // Each call renders afresh, so it shows the selection as it is at that moment.
        Rec().ClearRecords();
        Scene.Render();
        std::vector<Vec3> at;
        for (const GfxRecord* r : Rec().Find(GfxCall::Draw)) {
            if (r->A != PT_TRIANGLELIST || !r->State || r->State->RenderStates[RS_TEXTUREFACTOR] != color) continue;
            const float* w = r->State->World;  // row-major: the translation is row 4
            at.push_back({w[12], w[13], w[14]});
        }
        return at;
    };
    std::vector<Vec3> targets = boxesOf(kPathTargetColor);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_FLOAT_EQ(targets[0].y, 5);
    ASSERT_EQ(boxesOf(kPathSelectedPointColor).size(), 1u);  // the selected point

    // A selected target takes the selection's colour, and no point shows as selected.
    cam->SelectTarget(3);
    EXPECT_TRUE(boxesOf(kPathTargetColor).empty());
    std::vector<Vec3> selected = boxesOf(kPathSelectedPointColor);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_FLOAT_EQ(selected[0].x, 3);
    // Point 3 itself lies at (3, 0, 0), so y = 5 is what proves this box is the target and not the
    // point.
    EXPECT_FLOAT_EQ(selected[0].y, 5);
}

TEST_F(EditorDrawing, SoundShowsItsSpeakerAndWhileSelectedItsTwoDistances) {
    auto* sound = dynamic_cast<TNode_Sound*>(Scene.CreateNode("Sound"));
    ASSERT_NE(sound, nullptr);
    auto circles = [&] {
        int n = 0;
        for (const GfxRecord* r : Rec().Find(GfxCall::Draw)) n += r->A == PT_LINELIST;
        return n;
    };
    Rec().ClearRecords();
    Scene.Render();
    // Unselected, the sound is expected to draw neither circles nor the indexed speaker mesh.
    EXPECT_EQ(circles(), 0);
    EXPECT_TRUE(Rec().Find(GfxCall::DrawIndexed).empty());

    sound->SetSelected(true);
    Rec().ClearRecords();
    Scene.Render();
    EXPECT_EQ(circles(), 6);  // three planes, two distances
    EXPECT_FALSE(Rec().Find(GfxCall::DrawIndexed).empty()) << "the speaker marker";
}

// The speaker reads as an icon: see-through amber faces and solid edges, neither hiding what is
// behind it in the depth buffer, and the frame's states as they were afterwards.
TEST_F(EditorDrawing, SpeakerMarkerIsTintedSeeThroughAndEdged) {
    auto* sound = dynamic_cast<TNode_Sound*>(Scene.CreateNode("Sound"));
    ASSERT_NE(sound, nullptr);
    sound->SetSelected(true);
    Rec().ClearRecords();
    Scene.Render();
    const auto draws = Rec().Find(GfxCall::DrawIndexed);
    if (draws.empty()) GTEST_SKIP() << "no speaker mesh";
    int faces = 0, edges = 0;
    for (const GfxRecord* r : draws) {
        ASSERT_TRUE(r->State);
        const GfxDrawState& s = *r->State;
        EXPECT_EQ(s.RenderStates[RS_ALPHABLENDENABLE], 1u);
        EXPECT_EQ(s.RenderStates[RS_ZWRITEENABLE], 0u);
        EXPECT_EQ(s.StageStates[0][TSS_COLORARG1], uint32_t(TA_TFACTOR));
        EXPECT_EQ(s.Textures[0], 0u);
        const uint32_t tint = s.RenderStates[RS_TEXTUREFACTOR];
        // The mask drops the alpha in the top byte, leaving only the colour to compare with white.
        EXPECT_NE(tint & 0x00FFFFFFu, 0x00FFFFFFu) << "tinted, not white";
        if (s.RenderStates[RS_FILLMODE] == FILL_WIREFRAME) ++edges;
        else {
            ++faces;
            EXPECT_LT(tint >> 24, 0xFFu) << "the faces are see-through";
        }
    }
    EXPECT_GT(faces, 0);
    // Solid and wireframe draws must come in equal numbers; since faces is above 0, edges is too.
    EXPECT_EQ(edges, faces);
    // These read the device after the render, not a draw's snapshot, so states left behind by the
    // marker would show here.
    EXPECT_EQ(Rec().GetRenderState(RS_FILLMODE), uint32_t(FILL_SOLID));
    EXPECT_EQ(Rec().GetRenderState(RS_ZWRITEENABLE), 1u);
    EXPECT_EQ(Rec().GetRenderState(RS_ALPHABLENDENABLE), 0u);
}

}  // namespace
