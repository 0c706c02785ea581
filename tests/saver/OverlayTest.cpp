// The clock and frame-rate glyphs: which texture slot goes where in both clock styles.
#include <gtest/gtest.h>

#include <string>

#include "saver/SaverOverlay.h"

namespace {

// The glyphs as text ("12:05:09AM"), a blank for an empty position, from the layout's origin.
std::string Text(const TOverlayGlyph* glyphs, int count, float origin, float advance) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Adding 0.5 before the cast rounds to the nearest position, so a small float error in X
        // cannot drop a glyph into the position before it.
        int position = static_cast<int>((glyphs[i].X - origin) / advance + 0.5f);
        while (static_cast<int>(text.size()) < position) text += ' ';
        int s = glyphs[i].Slot;
        // Slots 0 to 9 are the digits themselves; a slot that matches none of the named ones reads
        // as P.
        text += s < 10 ? char('0' + s) : s == GLYPH_COLON ? ':' : s == GLYPH_DOT ? '.' : s == GLYPH_A ? 'A'
                                                                                        : s == GLYPH_M ? 'M' : 'P';
    }
    return text;
}

TEST(SaverOverlay, TwelveHourClock) {
    TOverlayLayout layout;
    float advance = layout.GlyphWidth * layout.GlyphSpacing;
    // Ten positions instead of eight: starting two advances left of ClockX leaves room for AM or
    // PM.
    float origin = layout.ClockX - 2 * advance;
    // Hours 0 and 12 both show 12, and 13 becomes 1; a one-digit hour leaves its tens position
    // empty, which Text shows as a leading blank.
    struct Case {
        int H, M, S;
        const char* Shown;
    } cases[] = {
        {0, 5, 9, "12:05:09AM"}, {9, 30, 0, " 9:30:00AM"}, {12, 0, 0, "12:00:00PM"},
        {23, 59, 59, "11:59:59PM"}, {13, 1, 2, " 1:01:02PM"}, {11, 59, 59, "11:59:59AM"},
    };
    for (const Case& c : cases) {
        TOverlayGlyph g[kMaxClockGlyphs];
        int n = ClockGlyphs(c.H, c.M, c.S, false, layout, g);
        EXPECT_EQ(Text(g, n, origin, advance), c.Shown) << c.H << ":" << c.M << ":" << c.S;
        for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(g[i].Y, layout.ClockY);
    }
}

TEST(SaverOverlay, TwentyFourHourClockEndsAtTheSameEdge) {
    TOverlayLayout layout;
    layout.GlyphSpacing = 1.25f;
    float advance = layout.GlyphWidth * layout.GlyphSpacing;
    TOverlayGlyph g24[kMaxClockGlyphs], g12[kMaxClockGlyphs];
    int n24 = ClockGlyphs(23, 4, 5, true, layout, g24);
    EXPECT_EQ(Text(g24, n24, layout.ClockX, advance), "23:04:05");
    EXPECT_FLOAT_EQ(g24[0].X, layout.ClockX);
    int n12 = ClockGlyphs(23, 4, 5, false, layout, g12);
    // The last glyphs meet at ClockX + 7 advances: position 7 from ClockX, or position 9 from two
    // advances further left.
    EXPECT_FLOAT_EQ(g24[n24 - 1].X, g12[n12 - 1].X);
    EXPECT_FLOAT_EQ(g12[0].X, layout.ClockX - 2 * advance);
    // This refills g24, so the comparisons with the 12-hour glyphs have to come first.
    int n = ClockGlyphs(0, 0, 0, true, layout, g24);
    EXPECT_EQ(Text(g24, n, layout.ClockX, advance), "00:00:00");
}

TEST(SaverOverlay, FrameCounter) {
    TOverlayLayout layout;
    // Unlike the clock, the counter advances by the bare glyph width, without GlyphSpacing.
    float advance = layout.GlyphWidth;
    TOverlayGlyph g[kMaxCounterGlyphs];
    int n = CounterGlyphs(60, layout, g);
    EXPECT_EQ(Text(g, n, layout.FpsX, advance), "60");
    EXPECT_FLOAT_EQ(g[0].Y, layout.FpsY);
    // The dot glyph stands in for the minus sign.
    n = CounterGlyphs(-5, layout, g);
    EXPECT_EQ(Text(g, n, layout.FpsX, advance), ".5");
    // The smallest int has no positive counterpart in int; its dot and ten digits make 11 glyphs,
    // which kMaxCounterGlyphs must hold.
    n = CounterGlyphs(-2147483647 - 1, layout, g);
    EXPECT_EQ(n, 11);
    EXPECT_EQ(Text(g, n, layout.FpsX, advance), ".2147483648");
}

}  // namespace
