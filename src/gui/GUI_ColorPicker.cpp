/*
 * Holds one colour both as R, G, B and as H, S, L and keeps the child widgets in step with it.
 * Build makes the children, and later code finds them by name, so the names must match. A colour
 * comes from dragging on the palette (H and S) or the lightness bar (L), or from the number fields
 * through ApplyFields. These ways end in SetHsl or SetRgb, which clamp, convert to the other form
 * and call Refresh.
 */
#include "gui/GUI_ColorPicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gui/GUI_Button.h"
#include "gui/GUI_EditBox.h"
#include "gui/GUI_Static.h"
#include "gui/GuiMetrics.h"

namespace {

// ApplySkin comes before the size, as the base version sets 1 x 1. The command is copied from the
// parent here, so the picker needs its own set before Build.
Base_Widget* MakeChild(Base_Widget* parent, Base_Widget* w, const char* name, const GUI_Skin& skin, float x, float y,
                       float width, float height) {
    parent->AddChild(w);
    w->SetName(name);
    w->ApplySkin(skin);
    w->SetPosition(x, y);
    w->SetSize(width, height);
    w->SetText("");
    w->Show();
    w->SetCommand(parent->GetCommand());
    return w;
}

uint32_t Argb(float r, float g, float b) {
    auto c = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

}  // namespace

void GUI_ColorPicker::HslToRgb(float h, float s, float l, float& r, float& g, float& b) {
    h = std::clamp(h, 0.0f, 1.0f);
    float f;
    if (h < 1.0f / 6) { f = h * 6; r = 1; g = f; b = 0; }
    else if (h < 1.0f / 3) { f = (h - 1.0f / 6) * 6; r = 1 - f; g = 1; b = 0; }
    else if (h < 0.5f) { f = (h - 1.0f / 3) * 6; r = 0; g = 1; b = f; }
    else if (h < 2.0f / 3) { f = (h - 0.5f) * 6; r = 0; g = 1 - f; b = 1; }
    else if (h < 5.0f / 6) { f = (h - 2.0f / 3) * 6; r = f; g = 0; b = 1; }
    else { f = (h - 5.0f / 6) * 6; r = 1; g = 0; b = 1 - f; }
    float* ch[3] = {&r, &g, &b};
    for (float* c : ch) {
        *c = (*c - 0.5f) * s + 0.5f;
        if (l < 0.5f) *c *= 2 * l;
        else *c += (1 - *c) * (l - 0.5f) * 2;
    }
}

void GUI_ColorPicker::RgbToHsl(float r, float g, float b, float& h, float& s, float& l) {
    float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    // A grey has no hue, and d would be 0 in the divisions below; 0.5 is a fixed choice.
    if (mx == mn) {
        h = 0.5f;
        s = 0;
        return;
    }
    float d = mx - mn;
    s = l < 0.5f ? d / (2 * l) : d / (2 - 2 * l);
    float deg;
    if (mx == r) deg = 60 * (g - b) / d;
    else if (mx == g) deg = 60 * (b - r) / d + 120;
    else deg = 60 * (r - g) / d + 240;
    h = deg / 360;
    // Brings a negative hue back into range: (1, 0, 0.5) gives -30 degrees, so -1/12, and after
    // this 11/12.
    h -= std::floor(h);
}

void GUI_ColorPicker::Build(const GUI_Skin& skin, CTextureManager* textures) {
    auto* palette = static_cast<GUI_Static*>(
        MakeChild(this, new GUI_Static, "IDD_CPKR_PALLETE", skin, kPaletteX, kPaletteY, kPaletteW, kPaletteH));
    palette->SetPictureShown(true);
    palette->SetPicture(CTextureManager::LoadOrName(textures, "Data/GUI/Pallete.jpg", ""));
    // Added after the palette and so drawn over it.
    auto* pointer = static_cast<GUI_Static*>(
        MakeChild(this, new GUI_Static, "IDD_CPKR_POINTER", skin, 0, 0, GuiPx(16), GuiPy(16)));
    pointer->SetPictureShown(true);
    pointer->SetPicture(CTextureManager::LoadOrName(textures, "Data/GUI/Pointer.tga", ""));
    auto* swatch = static_cast<GUI_Static*>(
        MakeChild(this, new GUI_Static, "IDD_CPKR_COLOR", skin, GuiPx(330), GuiPy(10), GuiPx(80), GuiPy(60)));
    swatch->SetPictureShown(true);
    auto* arrow = static_cast<GUI_Static*>(
        MakeChild(this, new GUI_Static, "IDD_CPKR_COLORARROW", skin, kBarX + kBarW, 0, GuiPx(12), GuiPy(12)));
    arrow->SetPictureShown(true);
    arrow->SetPicture(CTextureManager::LoadOrName(textures, "Data/GUI/ColorArrow.tga", ""));
    const char* fields[3] = {"IDD_CPKR_R", "IDD_CPKR_G", "IDD_CPKR_B"};
    const char* labels[3] = {"R", "G", "B"};
    for (int i = 0; i < 3; i++) {
        auto* label = static_cast<GUI_Static*>(MakeChild(this, new GUI_Static, "", skin, GuiPx(330),
                                                         GuiPy(90 + 30 * i), GuiPx(18), GuiPy(22)));
        label->SetText(labels[i]);
        label->SetTextCentred(true);
        Base_Widget* f =
            MakeChild(this, new GUI_EditBox, fields[i], skin, GuiPx(352), GuiPy(90 + 30 * i), GuiPx(58), GuiPy(22));
        f->SetStyle(GUI_EditBox::kUnsigned);
    }
    for (int i = 0; i < 2; i++) {
        Base_Widget* b = MakeChild(this, new GUI_Button, i ? "IDD_CPKR_CANCEL" : "IDD_CPKR_OK", skin, GuiPx(330),
                                   GuiPy(190 + 34 * i), GuiPx(80), GuiPy(26));
        b->SetText(i ? "Cancel" : "OK");
        b->SetTextCentred(true);
    }
    Refresh();
}

void GUI_ColorPicker::SetRgb(float r, float g, float b) {
    R = std::clamp(r, 0.0f, 1.0f);
    G = std::clamp(g, 0.0f, 1.0f);
    B = std::clamp(b, 0.0f, 1.0f);
    RgbToHsl(R, G, B, H, S, L);
    Refresh();
}

// Does not derive H and S back from the RGB values, so dragging the lightness to black or white
// and back keeps hue and saturation.
void GUI_ColorPicker::SetHsl(float h, float s, float l) {
    H = std::clamp(h, 0.0f, 1.0f);
    S = std::clamp(s, 0.0f, 1.0f);
    L = std::clamp(l, 0.0f, 1.0f);
    HslToRgb(H, S, L, R, G, B);
    Refresh();
}

// Widgets not found are skipped, so a colour can be set before Build.
void GUI_ColorPicker::Refresh() {
    if (Base_Widget* swatch = FindByName("IDD_CPKR_COLOR")) swatch->SetColor(Argb(R, G, B));
    // Half the pointer's size is taken off so that its middle marks the colour; full saturation is
    // at the top.
    if (Base_Widget* p = FindByName("IDD_CPKR_POINTER"))
        p->SetPosition(kPaletteX + H * kPaletteW - p->GetWidth() / 2, kPaletteY + (1 - S) * kPaletteH - p->GetHeight() / 2);
    if (Base_Widget* a = FindByName("IDD_CPKR_COLORARROW"))
        a->SetY(kBarY + (1 - L) * kBarH - a->GetHeight() / 2);
    const char* fields[3] = {"IDD_CPKR_R", "IDD_CPKR_G", "IDD_CPKR_B"};
    float v[3] = {R, G, B};
    for (int i = 0; i < 3; i++)
        if (Base_Widget* f = FindByName(fields[i])) {
            if (f->IsFocused()) continue;  // not under the user's typing
            char text[8];
            snprintf(text, sizeof text, "%d", int(std::lround(v[i] * 255)));
            f->SetText(text);
        }
}

void GUI_ColorPicker::ApplyFields() {
    const char* fields[3] = {"IDD_CPKR_R", "IDD_CPKR_G", "IDD_CPKR_B"};
    float v[3];
    for (int i = 0; i < 3; i++) {
        Base_Widget* f = FindByName(fields[i]);
        // Text that is no number reads as 0, and 300 is cut to 255. A focused field keeps what was
        // typed, since Refresh leaves it alone.
        long n = f ? strtol(f->GetText(), nullptr, 10) : 0;
        v[i] = float(std::clamp(n, 0L, 255L)) / 255.0f;
    }
    SetRgb(v[0], v[1], v[2]);
}

// Measures from the client area's corner, where the children's positions count from. On the
// palette an x offset of 0.125 gives hue 0.5 and a y offset of 0.1 saturation 0.7; SetHsl clamps
// what falls outside.
void GUI_ColorPicker::DragTo(float x, float y) {
    float cx = 0, cy = 0;
    GetAbsolutePosition(cx, cy);
    cx += InsetL;
    cy += InsetT;
    // Dragging past the palette's or the bar's edges holds at the edge colour.
    if (Drag == 1) SetHsl((x - cx - kPaletteX) * 4, 1 - (y - cy - kPaletteY) * 3, L);
    else if (Drag == 2) SetHsl(H, S, 1 - (y - cy - kBarY) * 3);
}

void GUI_ColorPicker::OnLeftDown(float x, float y) {
    float cx = 0, cy = 0;
    GetAbsolutePosition(cx, cy);
    cx += InsetL;
    cy += InsetT;
    float px = x - cx, py = y - cy;
    // Tested before routing, because the palette and pointer are children and could otherwise get
    // the press.
    if (px >= kPaletteX && px <= kPaletteX + kPaletteW && py >= kPaletteY && py <= kPaletteY + kPaletteH) Drag = 1;
    else if (px >= kBarX && px <= kBarX + kBarW && py >= kBarY && py <= kBarY + kBarH) Drag = 2;
    if (Drag) {
        DragTo(x, y);
        CaptureMouse(this);
        return;
    }
    Base_Widget::OnLeftDown(x, y);
}

void GUI_ColorPicker::OnMouseMove(float x, float y) {
    if (Drag) DragTo(x, y);
    Base_Widget::OnMouseMove(x, y);
}

void GUI_ColorPicker::OnLeftUp(float x, float y) {
    if (Drag) {
        Drag = 0;
        ReleaseMouse(this);
        return;
    }
    Base_Widget::OnLeftUp(x, y);
}

void GUI_ColorPicker::Draw(const TGuiDraw& draw) {
    float cx = 0, cy = 0;
    GetAbsolutePosition(cx, cy);
    TGuiRect clip = GetVisibleRect(true);
    // The lightness bar: white at the top through the colour to black at the bottom.
    constexpr int kSteps = 32;
    for (int i = 0; i < kSteps; i++) {
        // Lightness at the middle of the strip: 1 - 0.5 / 32 = 0.984 for the first, 0.016 for the
        // last.
        float l = 1 - (i + 0.5f) / kSteps, r, g, b;
        HslToRgb(H, S, l, r, g, b);
        // The extra 0.0005 makes the strips overlap, so rounding leaves no gap between them.
        TGuiRect strip{cx + InsetL + kBarX, cy + InsetT + kBarY + kBarH * i / kSteps, kBarW, kBarH / kSteps + 0.0005f};
        draw.Skin.DrawColor(clip, strip, Argb(r, g, b), Z);
    }
}
