/*
 * Reads sizes and margins from the skin, with a stand-by value where an element is absent, and
 * draws single labels through the font.
 */
#include "gui/GuiMetrics.h"

#include "gui/GuiFont.h"

float SkinPieceHeight(const GUI_Skin& skin, int element, float fallback) {
    const TSkinElement* e = skin.Element(element);
    // Only the first piece is measured; a height of 0 or less counts as absent.
    return e && e->pieces[0].height > 0 ? e->pieces[0].height : fallback;
}

float SkinPieceWidth(const GUI_Skin& skin, int element, float fallback) {
    const TSkinElement* e = skin.Element(element);
    return e && e->pieces[0].width > 0 ? e->pieces[0].width : fallback;
}

// The order is left, top, right, bottom.
void SkinInsets(const GUI_Skin& skin, int element, float out[4]) {
    const TSkinElement* e = skin.Element(element);
    out[0] = e ? e->margin_left : 0;
    out[1] = e ? e->margin_top : 0;
    out[2] = e ? e->margin_right : 0;
    out[3] = e ? e->margin_bottom : 0;
}

void DrawLabel(CGuiFont& font, std::string_view text, const TGuiRect& clip, const TGuiRect& rect, float size,
               uint32_t color, bool centred, float z) {
    if (text.empty()) return;
    float x = rect.x, y = rect.y;
    font.CenterText(text, x, y, rect.width, rect.height, size);
    // CenterText has set both x and y; a left-aligned label keeps the centred y and replaces only
    // x.
    if (!centred) x = rect.x + 0.0075f;
    font.DrawText(text, clip, x, y, size, color, false, z);
}
