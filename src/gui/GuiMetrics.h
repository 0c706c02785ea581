#pragma once
// Metrics widgets take from the skin, with the sizes of the reference screen when the skin
// lacks the element (a missing skin file leaves every widget usable, only unskinned).
#include <string_view>

#include "gui/GUI_Skin.h"

class CGuiFont;

// Element indices of the skin (Data/GUI/Skin.txt keeps them in this order).
enum : int {
    SKIN_WINDOW_FRAME = 0, SKIN_WINDOW_BODY = 1, SKIN_WINDOW_TITLE = 2,
    SKIN_BUTTON = 3, SKIN_BUTTON_HOVER = 4, SKIN_BUTTON_FOCUS = 5, SKIN_BUTTON_PRESSED = 6,
    SKIN_SLIDER_TRACK = 7, SKIN_SLIDER_THUMB = 8, SKIN_SLIDER_THUMB_PRESSED = 9,
    SKIN_HSCROLL_TRACK = 12, SKIN_HSCROLL_LEFT = 13, SKIN_HSCROLL_RIGHT = 14, SKIN_HSCROLL_THUMB = 15,
    SKIN_HSCROLL_THUMB_PRESSED = 16,
    SKIN_VSCROLL_TRACK = 17, SKIN_VSCROLL_UP = 18, SKIN_VSCROLL_DOWN = 19, SKIN_VSCROLL_THUMB = 20,
    SKIN_VSCROLL_THUMB_PRESSED = 21,
    SKIN_LIST_BODY = 22, SKIN_LIST_SELECTION = 23, SKIN_LIST_FRAME = 24,
    SKIN_PANEL_BODY = 25, SKIN_PANEL_FRAME = 26,
    SKIN_COMBO = 27, SKIN_COMBO_HOVER = 28, SKIN_COMBO_DROP = 29, SKIN_COMBO_DROP_PRESSED = 30,
    SKIN_COMBO_LIST = 31, SKIN_COMBO_SELECTION = 32, SKIN_COMBO_LIST_FRAME = 33,
    SKIN_EDIT = 34, SKIN_EDIT_FOCUS = 35,
    SKIN_TAB_BODY = 36, SKIN_TAB_FRAME = 37, SKIN_TAB = 38, SKIN_TAB_ACTIVE = 39, SKIN_TAB_HOVER = 40,
    SKIN_TAB_LEFT = 41, SKIN_TAB_RIGHT = 42,
    SKIN_ROLLOUT_BODY = 43, SKIN_ROLLOUT_TITLE = 44, SKIN_ROLLOUT_FRAME = 45,
    SKIN_COLLECTOR_BODY = 47, SKIN_COLLECTOR_FRAME = 48,
    SKIN_TREE_EXPAND = 49, SKIN_TREE_COLLAPSE = 50, SKIN_TREE_LEAF = 51,
    SKIN_CHECK_BOX = 52, SKIN_CHECK_MARK = 53,
};

// The natural height (or width) of an element's first piece; fallback without it.
float SkinPieceHeight(const GUI_Skin& skin, int element, float fallback);
float SkinPieceWidth(const GUI_Skin& skin, int element, float fallback);
// The element's margins as client insets (left, top, right, bottom); zeros without it.
void SkinInsets(const GUI_Skin& skin, int element, float out[4]);

// Text of size in rect: vertically centred, horizontally centred or 0.0075 in from the left.
void DrawLabel(CGuiFont& font, std::string_view text, const TGuiRect& clip, const TGuiRect& rect, float size,
               uint32_t color, bool centred, float z);

// Reference screen pixels.
constexpr float GuiPx(float pixels) { return pixels * kGuiPixelX; }
constexpr float GuiPy(float pixels) { return pixels * kGuiPixelY; }
