// The skin file, the layout of elements by kind, clipping, and drawing on the recording back end.
#include <gtest/gtest.h>

#include <string>

#include "../effects/RenderFixture.h"
#include "TestFiles.h"
#include "gui/GUI_Skin.h"
#include "gui/GuiTokens.h"

namespace {

// Parses a small skin held in a string and checks what GUI_Skin makes of it: the numbers it
// stores, the quads LayoutElement returns for a target and a clip rectangle, and the draws that
// reach a recording device. Loaded feeds text through CGuiTokens into a skin, and ExpectQuad
// compares one returned quad. The text gives pixels while the skin keeps fractions, so expected
// values are written in these units: sizes over a 1024 by 768 screen, texture coordinates over a
// 512 texture. The last test reads the file at kDefaultFile instead, which must be reachable from
// where the tests run.
constexpr float kPx = 1.0f / 1024, kPy = 1.0f / 768, kT = 1.0f / 512;

// Element 0: the whole texture stretched; 1: a top strip with margins; 2: a frame of 16-pixel
// pieces; 3: a full-width vertical strip.
const char* kSkin =
    "4\n"
    "0  0 0 0 0   0 0 512 512\n"
    "1  10 20 30 40   0 0 16 32   16 0 48 32   48 0 64 32\n"
    "3  0 0 0 0   0 0 16 16  16 0 32 16  32 0 48 16  0 16 16 32  32 16 48 32  0 32 16 48  16 32 32 48  32 32 48 48\n"
    "5  0 0 0 0   0 0 8 8   0 8 8 24   0 24 8 40\n";

// Returns the caller's own skin, so a check can be chained on the call; the tokenizer lives only
// as long as the call.
GUI_Skin& Loaded(GUI_Skin& skin, const std::string& text) {
    CGuiTokens t(text);
    skin.Read(t);
    return skin;
}

const TGuiRect kScreen{0, 0, 1, 1};

// The tolerance is about a thousandth of a reference pixel: wide enough for float rounding in the
// sums, far too narrow to hide a piece that is one pixel off.
void ExpectQuad(const TGuiQuad& q, float x, float y, float w, float h, const char* what) {
    EXPECT_NEAR(q.x, x, 1e-6f) << what;
    EXPECT_NEAR(q.y, y, 1e-6f) << what;
    EXPECT_NEAR(q.width, w, 1e-6f) << what;
    EXPECT_NEAR(q.height, h, 1e-6f) << what;
}

TEST(GuiSkin, ReadsElementsInReferencePixels) {
    GUI_Skin skin;
    EXPECT_TRUE(Loaded(skin, kSkin).ElementCount() == 4);
    const TSkinElement* strip = skin.Element(1);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->kind, 1);
    EXPECT_EQ(strip->piece_count, 3);
    EXPECT_FLOAT_EQ(strip->margin_left, 10 * kPx);
    EXPECT_FLOAT_EQ(strip->margin_top, 20 * kPy);
    EXPECT_FLOAT_EQ(strip->margin_right, 30 * kPx);
    EXPECT_FLOAT_EQ(strip->margin_bottom, 40 * kPy);
    // One rectangle gives both size and texture coordinates: 16 to 48 across is 32 pixels of width
    // over 1024, and the edges 16 and 48 over 512.
    const TSkinPiece& mid = strip->pieces[1];
    EXPECT_FLOAT_EQ(mid.width, 32 * kPx);
    EXPECT_FLOAT_EQ(mid.height, 32 * kPy);
    EXPECT_FLOAT_EQ(mid.tex_left, 16 * kT);
    EXPECT_FLOAT_EQ(mid.tex_right, 48 * kT);
    EXPECT_FLOAT_EQ(mid.tex_bottom, 32 * kT);
    EXPECT_EQ(skin.Element(2)->piece_count, 8);
    // Index 4 is one past the last element; both ends of the range give null.
    EXPECT_EQ(skin.Element(4), nullptr);
    EXPECT_EQ(skin.Element(-1), nullptr);
    // A kind that is not known counts as a single piece.
    EXPECT_EQ(GUI_Skin::PieceCount(7), 1);
    EXPECT_EQ(GUI_Skin::PieceCount(-1), 1);
}

TEST(GuiSkin, CountsAndShortFilesAreBounded) {
    struct Case {
        const char* what;
        std::string text;
        int elements;
    };
    // The text really holds all these elements, so only the limit can stop the reading.
    std::string many = std::to_string(GUI_Skin::kMaxElements + 500) + "\n";
    for (int i = 0; i < GUI_Skin::kMaxElements + 500; ++i) many += "0 0 0 0 0 0 0 1 1\n";
    // An element counts only once all its numbers were read. Kind 3 needs eight rectangles after
    // the margins; the cut one has a single rectangle, so just the element before it stays.
    const Case cases[] = {
        {"count far above the file", "100000  0 0 0 0 0 0 0 1 1   0 0 0 0 0 0 0 1 1", 2},
        {"count above the limit", many, GUI_Skin::kMaxElements},
        {"negative count", "-3 0 0 0 0 0 0 0 1 1", 0},
        {"no count", "Skin", 0},
        {"element cut short", "2  0 0 0 0 0 0 0 1 1   3 0 0 0 0  0 0 1 1", 1},
        {"not a number inside", "2  0 0 0 0 0 0 0 1 1   0 0 0 zero 0 0 0 1 1", 1},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        GUI_Skin skin;
        EXPECT_EQ(Loaded(skin, c.text).ElementCount(), c.elements) << c.what;
    }
    GUI_Skin skin;
    Loaded(skin, kSkin);
    TempDir dir;
    EXPECT_FALSE(skin.Load(dir.Path("Skin.txt").c_str()));
    EXPECT_EQ(skin.ElementCount(), 0);  // a missing file empties the skin
}

TEST(GuiSkin, LaysOutPiecesByKind) {
    GUI_Skin skin;
    Loaded(skin, kSkin);
    TGuiQuad q[8];
    // The right and bottom edges both lie at 0.75; the far pieces below are measured back from
    // there.
    const TGuiRect target{0.25f, 0.5f, 0.5f, 0.25f};

    ASSERT_EQ(skin.LayoutElement(0, kScreen, target, q), 1);
    ExpectQuad(q[0], 0.25f, 0.5f, 0.5f, 0.25f, "stretched");

    // Strip inside the margins: natural-size ends, stretched middle, natural height.
    ASSERT_EQ(skin.LayoutElement(1, kScreen, target, q), 3);
    // In pixels the target is 512 wide; the side margins take 10 + 30, leaving 472, and the two
    // ends 16 each, leaving 440 for the middle.
    const float ax = 0.25f + 10 * kPx, ay = 0.5f + 20 * kPy, aw = 0.5f - 40 * kPx;
    ExpectQuad(q[0], ax, ay, 16 * kPx, 32 * kPy, "strip left");
    ExpectQuad(q[1], ax + 16 * kPx, ay, aw - 32 * kPx, 32 * kPy, "strip middle");
    ExpectQuad(q[2], ax + aw - 16 * kPx, ay, 16 * kPx, 32 * kPy, "strip right");

    // Frame: corners at natural size, edges between them, no centre.
    ASSERT_EQ(skin.LayoutElement(2, kScreen, target, q), 8);
    const float cw = 16 * kPx, ch = 16 * kPy;
    ExpectQuad(q[0], 0.25f, 0.5f, cw, ch, "top left");
    ExpectQuad(q[1], 0.25f + cw, 0.5f, 0.5f - 2 * cw, ch, "top");
    ExpectQuad(q[2], 0.75f - cw, 0.5f, cw, ch, "top right");
    ExpectQuad(q[3], 0.25f, 0.5f + ch, cw, 0.25f - 2 * ch, "left");
    ExpectQuad(q[4], 0.75f - cw, 0.5f + ch, cw, 0.25f - 2 * ch, "right");
    ExpectQuad(q[5], 0.25f, 0.75f - ch, cw, ch, "bottom left");
    ExpectQuad(q[6], 0.25f + cw, 0.75f - ch, 0.5f - 2 * cw, ch, "bottom");
    ExpectQuad(q[7], 0.75f - cw, 0.75f - ch, cw, ch, "bottom right");

    // Vertical strip at full width.
    ASSERT_EQ(skin.LayoutElement(3, kScreen, target, q), 3);
    ExpectQuad(q[0], 0.25f, 0.5f, 0.5f, 8 * kPy, "top");
    // The ends are 8 and 16 pixels tall, so the middle gets the target's 192 less 24, which is
    // 168.
    ExpectQuad(q[1], 0.25f, 0.5f + 8 * kPy, 0.5f, 0.25f - 24 * kPy, "middle");
    ExpectQuad(q[2], 0.25f, 0.75f - 16 * kPy, 0.5f, 16 * kPy, "bottom");

    EXPECT_EQ(skin.LayoutElement(9, kScreen, target, q), 0);  // missing element
}

TEST(GuiSkin, ClipsPiecesAndTheirTexture) {
    GUI_Skin skin;
    Loaded(skin, kSkin);
    TGuiQuad q[8];
    const TGuiRect target{0, 0, 0.5f, 0.5f};
    // Left half of the target cut away, and everything below y 0.25.
    ASSERT_EQ(skin.LayoutElement(0, {0.25f, 0, 1, 0.25f}, target, q), 1);
    // Half of the width is cut on the left and half of the height at the bottom, so the texture
    // loses the same shares: left moves to 0.5 and bottom to 0.5.
    ExpectQuad(q[0], 0.25f, 0, 0.25f, 0.25f, "clipped");
    EXPECT_FLOAT_EQ(q[0].left, 0.5f);
    EXPECT_FLOAT_EQ(q[0].right, 1.0f);
    EXPECT_FLOAT_EQ(q[0].top, 0.0f);
    EXPECT_FLOAT_EQ(q[0].bottom, 0.5f);
    // A clip wholly before the target draws nothing; one only partly over a frame keeps the
    // pieces it touches.
    EXPECT_EQ(skin.LayoutElement(0, {0, 0, 0.05f, 0.05f}, {0.1f, 0.1f, 0.2f, 0.2f}, q), 0);
    // The clip is 0.01 tall and the top row 16/768, about 0.021, so the side pieces start below
    // it. It ends at x 0.25, before the top right corner, which leaves the top left corner and the
    // top edge.
    EXPECT_EQ(skin.LayoutElement(2, {0, 0, 0.25f, 0.01f}, target, q), 2);
    // A target narrower than its ends or corners makes no inverted middle pieces (here the
    // strip's right end also lands left of the screen).
    EXPECT_EQ(skin.LayoutElement(1, kScreen, {0, 0, 0.01f, 0.01f}, q), 1);
    // Two corners need 32 pixels and the target has 20.48, so the top and bottom edges drop out;
    // the four corners and both sides remain.
    EXPECT_EQ(skin.LayoutElement(2, kScreen, {0, 0, 0.02f, 0.5f}, q), 6);
}

TEST(GuiSkin, PicturesCutTheirTextureByTheSmallerFactor) {
    TGuiQuad q{0, 0, 0.5f, 0.5f, 0, 0, 1, 1};
    ASSERT_TRUE(ClipGuiQuad({0.25f, 0.25f, 1, 1}, q, 0.98f));
    // Half of the quad is cut away, and the factor scales that share: 0.5 * 0.98 = 0.49.
    EXPECT_FLOAT_EQ(q.left, 0.49f);
    EXPECT_FLOAT_EQ(q.top, 0.49f);
    TGuiQuad outside{0, 0, 0.1f, 0.1f};
    EXPECT_FALSE(ClipGuiQuad({0.5f, 0.5f, 0.1f, 0.1f}, outside));
}

class GuiSkinDraw : public fxtest::RenderFixture<CRecordingBackend> {};

TEST_F(GuiSkinDraw, AnElementIsOneDrawAndAMissingOneNone) {
    GUI_Skin skin;
    Loaded(skin, kSkin);
    skin.Attach(&Device, &Textures, &Buffers);
    CRecordingDevice& rec = *Backend.LastDevice;
    // Clearing after Attach keeps whatever it recorded out of the count.
    rec.ClearRecords();
    skin.DrawElement(2, kScreen, {0.1f, 0.1f, 0.5f, 0.5f}, 0xFFFFFFFF, 0.75f);
    auto draws = rec.Find(GfxCall::Draw);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->B, 16u);  // eight pieces, two triangles each
    rec.ClearRecords();
    skin.DrawElement(40, kScreen, {0.1f, 0.1f, 0.5f, 0.5f}, 0xFFFFFFFF, 0.75f);
    skin.DrawElement(-1, kScreen, {0.1f, 0.1f, 0.5f, 0.5f}, 0xFFFFFFFF, 0.75f);
    EXPECT_TRUE(rec.Find(GfxCall::Draw).empty());
    skin.Detach();
}

TEST(GuiSkin, WithoutADeviceDrawingDoesNothing) {
    GUI_Skin skin;
    Loaded(skin, kSkin);
    // Attach was never called on this skin, so both calls must return without touching a device.
    skin.DrawElement(2, kScreen, {0.1f, 0.1f, 0.5f, 0.5f}, 0xFFFFFFFF, 0.75f);
    skin.DrawPicture(3, kScreen, {0.1f, 0.1f, 0.5f, 0.5f}, 0xFFFFFFFF, 0.75f);
    EXPECT_EQ(skin.Texture().Index, -1);
}

TEST(GuiSkin, TheShippedSkinHasEveryElementTheWidgetsUse) {
    GUI_Skin skin;
    ASSERT_TRUE(skin.Load(GUI_Skin::kDefaultFile));
    EXPECT_GE(skin.ElementCount(), GUI_Skin::kMinElements);
    // Every texture rectangle lies inside the texture and every piece has a size.
    for (int i = 0; i < skin.ElementCount(); ++i) {
        // The index stays below ElementCount, so Element does not return null here.
        const TSkinElement& e = *skin.Element(i);
        for (int p = 0; p < e.piece_count; ++p) {
            const TSkinPiece& piece = e.pieces[p];
            EXPECT_GE(piece.tex_left, 0) << i;
            EXPECT_GE(piece.tex_top, 0) << i;
            EXPECT_LE(piece.tex_right, 1) << i;
            EXPECT_LE(piece.tex_bottom, 1) << i;
            // Width comes from right minus left, so a positive one also puts left before right;
            // with the bounds above, both edges then lie within 0 and 1.
            EXPECT_GT(piece.width, 0) << i;
            EXPECT_GT(piece.height, 0) << i;
        }
    }
}

}  // namespace
