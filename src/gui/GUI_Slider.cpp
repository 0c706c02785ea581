/*
 * Maps a pointer position to an integer value, and the value back to a thumb position. Presses and
 * drags both go through SetFromPointer, which stores what ValueAt finds and reports it, while
 * SetRange and SetValue change the value silently. Dragging spans press to release and gates the
 * moves.
 */
#include "gui/GUI_Slider.h"

#include <algorithm>
#include <cmath>

#include "gui/GUI_Command.h"
#include "gui/GuiMetrics.h"

void GUI_Slider::ApplySkin(const GUI_Skin& skin) { Thumb = SkinPieceWidth(skin, SKIN_SLIDER_THUMB, GuiPx(10)); }

void GUI_Slider::SetRange(int32_t maximum) {
    Maximum = std::max(0, maximum);
    // Shrinking the range pulls the value along: 80 under a new maximum of 50 becomes 50.
    Value = std::clamp(Value, 0, Maximum);
}

void GUI_Slider::SetValue(int32_t value) { Value = std::clamp(value, 0, Maximum); }

bool GUI_Slider::ValueAt(float x, int32_t& value) const {
    TGuiRect r = GetAbsoluteRect();
    float span = r.width - Thumb / 2;
    // A slider no wider than half its thumb has no track to map onto.
    if (!(span > 1e-6f)) return false;
    // Adding 0.5 before floor rounds to the nearest value, so 25.6 gives 26. Clamping before the
    // cast handles a captured pointer far outside the bar.
    double v = std::floor(double(x - r.x - Thumb / 2) / span * Maximum + 0.5);
    value = static_cast<int32_t>(std::clamp(v, 0.0, double(Maximum)));
    return true;
}

void GUI_Slider::SetFromPointer(float x, bool always) {
    int32_t v = 0;
    if (!ValueAt(x, v)) return;
    bool changed = v != Value;
    Value = v;
    if (changed || always) Report(GUI_EV_VALUE);
}

void GUI_Slider::OnLeftDown(float x, float y) {
    Dragging = true;
    // A press reports even an unchanged value; moves report only changes.
    SetFromPointer(x, true);
    CaptureMouse(this);
    Base_Widget::OnLeftDown(x, y);
}

void GUI_Slider::OnMouseMove(float x, float y) {
    if (Dragging) SetFromPointer(x, false);
    Base_Widget::OnMouseMove(x, y);
}

void GUI_Slider::OnLeftUp(float x, float y) {
    if (Dragging) {
        Dragging = false;
        ReleaseMouse(this);
    }
    Base_Widget::OnLeftUp(x, y);
}

void GUI_Slider::Draw(const TGuiDraw& draw) {
    TGuiRect rect = GetAbsoluteRect();
    TGuiRect clip = GetParentClientRect();
    draw.Skin.DrawElement(SKIN_SLIDER_TRACK, clip, rect, WhiteColor(), Z);
    float f = Maximum > 0 ? float(Value) / float(Maximum) : 0.0f;
    float travel = std::max(0.0f, rect.width - Thumb);
    TGuiRect thumb{rect.x + f * travel, rect.y, std::min(Thumb, rect.width), rect.height};
    draw.Skin.DrawElement(Dragging ? SKIN_SLIDER_THUMB_PRESSED : SKIN_SLIDER_THUMB, clip, thumb, WhiteColor(), Z);
}
