// Fuzz target for the font-width file: every glyph ends with a width of 0 to a cell, and the
// text's own bytes measure and lay out (any code, justified or not) within the glyphs asked for.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gui/GuiFont.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (64u << 10)) return 0;
    Log().Enabled = 0;
    static CGuiFont font;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    font.ReadWidths(text, "fuzz");
    for (int g = 0; g < CGuiFont::kGlyphCount; ++g)
        if (font.Width(g) < 0 || font.Width(g) > CGuiFont::kCellWidth) abort();
    const std::string_view line = text.substr(0, 300);
    const float width = font.MeasureText(line, 0.03f);
    if (!std::isfinite(width) || width < 0) abort();
    TGuiQuad quads[CGuiFont::kBatchGlyphs];
    for (bool justify : {false, true}) {
        const int n = font.LayoutText(line, TGuiRect{0, 0, 1, 1}, 0.1f, 0.1f, 0.03f, justify, quads, CGuiFont::kBatchGlyphs);
        if (n < 0 || size_t(n) > line.size()) abort();
    }
    return 0;
}
