#pragma once
// Where the clock and the frame-rate counter put their glyphs. Positions and sizes are fractions
// of the screen (origin top left); each glyph is one textured quad whose texture slot says what
// it shows.
#include <cstdint>

// The fifteen overlay texture slots and their files in "Data\Digits\".
enum : int {
    GLYPH_COLON = 10,
    GLYPH_DOT = 11,
    GLYPH_A = 12,
    GLYPH_M = 13,
    GLYPH_P = 14,
    kGlyphSlots = 15,
};
extern const char* const kGlyphFiles[kGlyphSlots];

struct TOverlayLayout {
    float GlyphHeight = 0.048f;
    float GlyphWidth = 0.037f;
    float GlyphSpacing = 1.0f;  // advance per glyph as a multiple of the width
    float ClockX = 0.7f, ClockY = 0.92f;
    float FpsX = 0.01f, FpsY = 0.01f;
};

struct TOverlayGlyph {
    int Slot = 0;
    float X = 0, Y = 0;
};

constexpr int kMaxClockGlyphs = 10;
constexpr int kMaxCounterGlyphs = 12;

// The clock at hours:minutes:seconds (0..23, 0..59, 0..59). 24-hour style: eight glyphs
// hh:mm:ss from ClockX. 12-hour style: two glyph advances further left, the hour 1..12 (its
// tens position left empty when 0), then :mm:ss and AM or PM, so both end at the same edge.
// Returns the number of glyphs written (at most kMaxClockGlyphs).
int ClockGlyphs(int hours, int minutes, int seconds, bool twentyFourHours, const TOverlayLayout& layout,
                TOverlayGlyph out[kMaxClockGlyphs]);

// The decimal text of the frame rate from FpsX; characters below '0' show the dot.
int CounterGlyphs(int framesPerSecond, const TOverlayLayout& layout, TOverlayGlyph out[kMaxCounterGlyphs]);
