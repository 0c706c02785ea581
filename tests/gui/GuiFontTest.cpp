// The bitmap font: widths file, glyph mapping, measuring, centring, justified layout and batching.
#include <gtest/gtest.h>

#include <string>

#include "../effects/RenderFixture.h"
#include "TestFiles.h"
#include "gui/GuiFont.h"

namespace {

const TGuiRect kWide{0, 0, 100, 1};

TEST(GuiFont, WidthsComeByLinePositionPlusTwoWithinTheCell) {
    TempDir dir;
    // Codes out of order: the lines still fill glyphs 0, 1, 2, ...
    std::string text = "65=10\r\n32=4\n0=40\n1=-9\n2=junk\n3 = 7\n\n4=99999999999\n";
    CGuiFont font;
    ASSERT_TRUE(font.LoadWidths(dir.Write("FontWidth.ini", text).c_str()));
    EXPECT_EQ(font.Width(0), 12);
    EXPECT_EQ(font.Width(1), 6);
    EXPECT_EQ(font.Width(2), 32);  // 40 + 2 cut to the cell
    EXPECT_EQ(font.Width(3), 0);   // negative brought to nothing
    EXPECT_EQ(font.Width(4), 32);  // not a number: the cell
    EXPECT_EQ(font.Width(5), 9);
    EXPECT_EQ(font.Width(6), 32);  // out of range: the cell
    EXPECT_EQ(font.Width(7), 32);  // lines the file lacks
    EXPECT_EQ(font.Width(127), 32);
    EXPECT_EQ(font.Width(128), 0);
    EXPECT_EQ(font.Width(-1), 0);

    std::string many;
    for (int i = 0; i < 200; ++i) many += std::to_string(i) + "=3\n";
    ASSERT_TRUE(font.LoadWidths(dir.Write("Many.ini", many).c_str()));
    EXPECT_EQ(font.Width(127), 5);

    // The largest numbers reach the cell without wrapping round to nothing on the way.
    font.ReadWidths("0=2147483647\n1=2147483646\n2=-2147483648\n3=30\n", "edge");
    EXPECT_EQ(font.Width(0), 32);
    EXPECT_EQ(font.Width(1), 32);
    EXPECT_EQ(font.Width(2), 0);
    EXPECT_EQ(font.Width(3), 32);
    EXPECT_EQ(font.Width(4), 32);

    EXPECT_FALSE(font.LoadWidths(dir.Path("missing.ini").c_str()));
    EXPECT_EQ(font.Width(0), 32);
    EXPECT_EQ(font.Width(127), 32);
}

TEST(GuiFont, CharacterCodesMapToGlyphsUnsigned) {
    struct Case {
        int code;
        int glyph;
    };
    const Case cases[] = {{0, 0}, {10, 0}, {31, 0}, {32, 0}, {'?', 31}, {'A', 33}, {127, 95},
                          {159, 127}, {160, 31}, {200, 31}, {255, 31}};
    for (const Case& c : cases) EXPECT_EQ(CGuiFont::GlyphOf(static_cast<unsigned char>(c.code)), c.glyph) << c.code;

    CGuiFont font;
    font.SetWidth(33, 16);
    TGuiQuad a = font.GlyphTexture(33);  // column 1, row 2
    EXPECT_FLOAT_EQ(a.left, (48.0f - 8) / 512);
    EXPECT_FLOAT_EQ(a.right, (48.0f + 8) / 512);
    EXPECT_FLOAT_EQ(a.top, 64.0f / 256);
    EXPECT_FLOAT_EQ(a.bottom, 96.0f / 256);
    // A character above 127 in a signed char draws the question mark, not a glyph before 0.
    std::string high = "A\xC8";
    TGuiQuad quads[2];
    ASSERT_EQ(font.LayoutText(high, kWide, 0, 0, 0.1f, false, quads, 2), 2);
    TGuiQuad question = font.GlyphTexture(CGuiFont::kQuestionGlyph);
    EXPECT_FLOAT_EQ(quads[1].left, question.left);
    EXPECT_FLOAT_EQ(quads[1].top, question.top);
}

TEST(GuiFont, MeasuresCentresAndAdvancesSlightlyNarrower) {
    CGuiFont font;
    font.SetWidth('A' - 32, 16);
    font.SetWidth(0, 8);
    const float size = 0.05f;
    const float wA = size * 0.8f * 16 / 32, wSpace = size * 0.8f * 8 / 32;
    EXPECT_FLOAT_EQ(font.MeasureText("A A", size), 2 * wA + wSpace);
    EXPECT_FLOAT_EQ(font.MeasureText("", size), 0);
    float x = 0.1f, y = 0.2f;
    font.CenterText("A A", x, y, 0.4f, 0.1f, size);
    EXPECT_FLOAT_EQ(x, 0.1f + 0.2f - (2 * wA + wSpace) / 2);
    EXPECT_FLOAT_EQ(y, 0.2f + 0.05f - size / 2);

    TGuiQuad q[3];
    ASSERT_EQ(font.LayoutText("A A", kWide, 0.1f, 0.2f, size, false, q, 3), 3);
    EXPECT_FLOAT_EQ(q[0].x, 0.1f);
    EXPECT_FLOAT_EQ(q[1].x, 0.1f + 0.95f * wA);
    EXPECT_FLOAT_EQ(q[2].x, 0.1f + 0.95f * (wA + wSpace));
    EXPECT_FLOAT_EQ(q[2].width, wA);
    EXPECT_FLOAT_EQ(q[2].height, size);
}

TEST(GuiFont, JustifiesOnlyTextThatNearlyFills) {
    CGuiFont font;  // every glyph a full cell: each character measures size * 0.8
    const float size = 0.1f;
    const std::string text = "ab  cd e";  // 8 characters, measured 0.64
    const float measured = font.MeasureText(text, size);
    ASSERT_FLOAT_EQ(measured, 0.64f);
    TGuiQuad plain[8], spread[8];
    ASSERT_EQ(font.LayoutText(text, kWide, 0, 0, size, false, plain, 8), 8);
    struct Case {
        float clipWidth;
        bool spreads;
    };
    for (Case c : {Case{0.8f, true}, Case{0.65f, true}, Case{0.64f, false}, Case{0.85f, true}, Case{0.86f, false},
                   Case{0.5f, false}}) {
        const TGuiRect clip{0, 0, c.clipWidth, 1};
        const int n = font.LayoutText(text, clip, 0, 0, size, true, spread, 8);
        const float k = c.spreads ? c.clipWidth / measured - 1 : 0;
        ASSERT_GE(n, 2) << c.clipWidth;
        // Before the first space nothing moves; after a run of spaces glyphs move by the width
        // measured up to the run's first space; the second space of a run starts no new shift.
        EXPECT_FLOAT_EQ(spread[1].x, plain[1].x) << c.clipWidth;
        if (n >= 5) {
            EXPECT_NEAR(spread[4].x, plain[4].x + 2 * 0.08f * k, 1e-6f) << c.clipWidth;
        }
        if (n >= 8) {
            EXPECT_NEAR(spread[7].x, plain[7].x + 6 * 0.08f * k, 1e-6f) << c.clipWidth;
        }
    }
}

TEST(GuiFont, GlyphsAreClippedAndSkippedOutside) {
    CGuiFont font;
    const float size = 0.1f;  // each glyph 0.08 wide, advancing 0.076
    TGuiQuad q[4];
    ASSERT_EQ(font.LayoutText("abcd", {0.1f, 0, 0.1f, 0.05f}, 0, 0, size, false, q, 4), 2);
    EXPECT_FLOAT_EQ(q[0].x, 0.1f);  // "b" starts at 0.076: its left part is cut
    EXPECT_NEAR(q[0].width, 0.056f, 1e-6f);
    EXPECT_NEAR(q[0].height, 0.05f, 1e-6f);
    TGuiQuad full = font.GlyphTexture('b' - 32);
    EXPECT_NEAR(q[0].left, full.left + (full.right - full.left) * 0.024f / 0.08f, 1e-6f);
    EXPECT_NEAR(q[0].bottom, full.top + (full.bottom - full.top) * 0.5f, 1e-6f);
    EXPECT_EQ(font.LayoutText("abcd", {0.5f, 0, 0.1f, 0.05f}, 0, 0, size, false, q, 4), 0);
}

TEST(GuiFont, TheShippedWidthsCoverEveryGlyph) {
    CGuiFont font;
    ASSERT_TRUE(font.LoadWidths(CGuiFont::kWidthFile));
    // Narrow and wide letters differ, and only a few very wide signs fill the whole cell (the
    // value every glyph gets from a missing or short file).
    EXPECT_LT(font.Width('i' - 32), font.Width('W' - 32));
    int fullCells = 0;
    for (int g = 0; g < CGuiFont::kGlyphCount; ++g) {
        EXPECT_GE(font.Width(g), 2) << g;
        fullCells += font.Width(g) == CGuiFont::kCellWidth;
    }
    EXPECT_LE(fullCells, 3);
}

class GuiFontDraw : public fxtest::RenderFixture<CRecordingBackend> {};

TEST_F(GuiFontDraw, LongTextIsDrawnInBatchesOf256Glyphs) {
    CGuiFont font;
    font.Attach(&Device, &Textures, &Buffers);
    ASSERT_TRUE(font.CanDraw()) << "the shipped Font.tga did not load";
    CRecordingDevice& rec = *Backend.LastDevice;
    rec.ClearRecords();
    EXPECT_EQ(font.DrawText(std::string(300, 'x'), kWide, 0, 0, 0.001f, 0xFF000000, false, 0.75f), 2);
    auto draws = rec.Find(GfxCall::Draw);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->B, 512u);
    EXPECT_EQ(draws[1]->B, 88u);
    rec.ClearRecords();
    EXPECT_EQ(font.DrawText(std::string(256, 'x'), kWide, 0, 0, 0.001f, 0xFF000000, false, 0.75f), 1);
    EXPECT_EQ(font.DrawText("", kWide, 0, 0, 0.001f, 0xFF000000, false, 0.75f), 0);
    EXPECT_EQ(rec.Find(GfxCall::Draw).size(), 1u);
    font.Detach();
}

TEST_F(GuiFontDraw, AFontWithoutItsTextureDrawsNothing) {
    CGuiFont headless;
    EXPECT_FALSE(headless.CanDraw());
    EXPECT_EQ(headless.DrawText("text", kWide, 0, 0, 0.05f, 0xFF000000, false, 0.75f), 0);
    Textures.DiskRoot = "/nonexistent/";
    CGuiFont missing;
    missing.Attach(&Device, &Textures, &Buffers);
    EXPECT_FALSE(missing.CanDraw());
    CRecordingDevice& rec = *Backend.LastDevice;
    rec.ClearRecords();
    EXPECT_EQ(missing.DrawText("text", kWide, 0, 0, 0.05f, 0xFF000000, false, 0.75f), 0);
    EXPECT_TRUE(rec.Find(GfxCall::Draw).empty());
    missing.Detach();
}

}  // namespace
