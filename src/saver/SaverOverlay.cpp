/*
 * Turns a time of day or a frame rate into a list of glyph slots with positions, and draws nothing
 * itself. Both functions fill the caller's array, return how many entries are valid, and keep no
 * state. A digit's value is used directly as its slot.
 */
#include "saver/SaverOverlay.h"

#include <cstdio>

const char* const kGlyphFiles[kGlyphSlots] = {
    "digit_0.JPG", "digit_1.JPG", "digit_2.JPG",    "digit_3.JPG",   "digit_4.JPG",
    "digit_5.JPG", "digit_6.JPG", "digit_7.JPG",    "digit_8.JPG",   "digit_9.JPG",
    "digit_ddot.JPG", "digit_dot.JPG", "digit_A.JPG", "digit_M.JPG", "digit_P.JPG",
};

int ClockGlyphs(int hours, int minutes, int seconds, bool twentyFourHours, const TOverlayLayout& layout,
                TOverlayGlyph out[kMaxClockGlyphs]) {
    // Wraps any value into range, negative ones too: -1 becomes 23. Nothing is carried, so 60
    // seconds become 0 and the minutes stay.
    hours = ((hours % 24) + 24) % 24;
    minutes = ((minutes % 60) + 60) % 60;
    seconds = ((seconds % 60) + 60) % 60;
    float advance = layout.GlyphWidth * layout.GlyphSpacing;
    int slots[kMaxClockGlyphs];
    bool shown[kMaxClockGlyphs] = {};
    int count = 0;
    float x0 = layout.ClockX;
    int hour = hours;
    if (!twentyFourHours) {
        // Two places to the left make room for the AM or PM letters, so the seconds stay where the
        // 24-hour clock has them.
        x0 -= 2 * advance;
        hour = hours == 0 ? 12 : hours > 12 ? hours - 12 : hours;
    }
    int digits[8] = {hour / 10, hour % 10, GLYPH_COLON, minutes / 10, minutes % 10, GLYPH_COLON, seconds / 10,
                     seconds % 10};
    for (int i = 0; i < 8; ++i) {
        slots[i] = digits[i];
        shown[i] = true;
    }
    count = 8;
    if (!twentyFourHours) {
        if (hour / 10 == 0) shown[0] = false;
        slots[8] = hours < 12 ? GLYPH_A : GLYPH_P;
        slots[9] = GLYPH_M;
        shown[8] = shown[9] = true;
        count = 10;
    }
    int written = 0;
    for (int i = 0; i < count; ++i) {
        if (!shown[i]) continue;
        out[written].Slot = slots[i];
        // X follows the place i, not the count written: at 13:05:09 the hour becomes 1, its
        // leading zero is dropped, and the other nine glyphs do not move.
        out[written].X = x0 + static_cast<float>(i) * advance;
        out[written].Y = layout.ClockY;
        ++written;
    }
    return written;
}

int CounterGlyphs(int framesPerSecond, const TOverlayLayout& layout, TOverlayGlyph out[kMaxCounterGlyphs]) {
    char text[kMaxCounterGlyphs + 1];
    int n = snprintf(text, sizeof text, "%d", framesPerSecond);
    if (n < 0) return 0;
    // snprintf returns the full length even when it had to cut the text, so the count is limited
    // to what fits.
    if (n > kMaxCounterGlyphs) n = kMaxCounterGlyphs;
    float advance = layout.GlyphWidth * layout.GlyphSpacing;
    for (int i = 0; i < n; ++i) {
        char c = text[i];
        out[i].Slot = c >= '0' && c <= '9' ? c - '0' : GLYPH_DOT;
        out[i].X = layout.FpsX + static_cast<float>(i) * advance;
        out[i].Y = layout.FpsY;
    }
    return n;
}
