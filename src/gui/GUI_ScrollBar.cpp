/*
 * Maps a position from 0 to Range onto a thumb on a track between two arrows, and back. Layout
 * computes that geometry afresh for presses, drags and drawing, so they agree. User input goes
 * through SetPositionReported, which clamps and reports changes; SetRange and SetScrollPosition
 * clamp silently. A press on the track or thumb sets Grab, the pointer's distance from the thumb's
 * start, which later moves subtract.
 */
#include "gui/GUI_ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "gui/GUI_Command.h"
#include "gui/GuiMetrics.h"

void GUI_ScrollBar::SetRange(int32_t range) {
    Range = std::max(0, range);
    // A shrinking range pulls the position back with it.
    Position = std::clamp(Position, 0, Range);
}

void GUI_ScrollBar::SetScrollPosition(int32_t position) { Position = std::clamp(position, 0, Range); }

GUI_ScrollBar::TLayout GUI_ScrollBar::Layout() const {
    TGuiRect r = GetAbsoluteRect();
    TLayout l;
    float length = Vertical ? r.height : r.width;
    // Square arrows: the bar's thickness in the other axis' units.
    l.arrow = Vertical ? r.width * (1024.0f / 768.0f) : r.height * (768.0f / 1024.0f);
    // On a very short bar the arrows share the whole length and the track is empty.
    l.arrow = std::min(l.arrow, length / 2);
    l.start = (Vertical ? r.y : r.x) + l.arrow;
    l.track = std::max(0.0f, length - 2 * l.arrow);
    // The thumb gives up one reference pixel per step: a 200-pixel track with Range 50 leaves a
    // 150-pixel thumb and 50 pixels of travel, one per position. With a large Range the thumb
    // stops shrinking at kMinThumb, and a pixel of travel then covers more than one position.
    l.thumb = l.track - Range * (Vertical ? kGuiPixelY : kGuiPixelX);
    l.thumb = std::min(std::max(l.thumb, kMinThumb), l.track);
    float travel = l.track - l.thumb;
    l.thumbStart = l.start + (Range > 0 ? travel * float(Position) / float(Range) : 0.0f);
    return l;
}

void GUI_ScrollBar::SetPositionReported(int32_t position) {
    position = std::clamp(position, 0, Range);
    if (position == Position) return;
    Position = position;
    Report(GUI_EV_VALUE);
}

void GUI_ScrollBar::OnLeftDown(float x, float y) {
    TLayout l = Layout();
    float p = Along(x, y);
    if (p < l.start) {
        SetPositionReported(Position - 1);
    } else if (p > l.start + l.track) {
        SetPositionReported(Position + 1);
    } else {
        if (p < l.thumbStart || p > l.thumbStart + l.thumb) {
            // A press on the track brings the thumb's middle there, then drags from it.
            Grab = l.thumb / 2;
            float travel = l.track - l.thumb;
            // A thumb that fills its track, as with Range 0, leaves no travel to divide by.
            if (travel > 1e-6f)
                SetPositionReported(static_cast<int32_t>(std::lround((p - Grab - l.start) / travel * Range)));
        } else {
            // Keeping the offset stops the thumb from jumping when it is grabbed off its middle.
            Grab = p - l.thumbStart;
        }
        Dragging = true;
    }
    // Arrow presses capture too but leave Dragging false, so moving afterwards does not change the
    // position.
    CaptureMouse(this);
    Base_Widget::OnLeftDown(x, y);
}

void GUI_ScrollBar::OnMouseMove(float x, float y) {
    if (Dragging) {
        TLayout l = Layout();
        float travel = l.track - l.thumb;
        // With Range 50, 50 pixels of travel and a grab 20 pixels into the thumb, a pointer 45
        // pixels past the track's start gives (45 - 20) / 50 * 50 = 25. Results beyond the ends
        // are clamped by SetPositionReported.
        if (travel > 1e-6f)
            SetPositionReported(static_cast<int32_t>(std::lround((Along(x, y) - Grab - l.start) / travel * Range)));
    }
    Base_Widget::OnMouseMove(x, y);
}

void GUI_ScrollBar::OnLeftUp(float x, float y) {
    Dragging = false;
    ReleaseMouse(this);
    Base_Widget::OnLeftUp(x, y);
}

void GUI_ScrollBar::Draw(const TGuiDraw& draw) {
    TGuiRect rect = GetAbsoluteRect();
    TGuiRect clip = GetParentClientRect();
    TLayout l = Layout();
    uint32_t white = WhiteColor();
    if (Vertical) {
        draw.Skin.DrawElement(SKIN_VSCROLL_TRACK, clip, rect, white, Z);
        draw.Skin.DrawElement(SKIN_VSCROLL_UP, clip, {rect.x, rect.y, rect.width, l.arrow}, white, Z);
        draw.Skin.DrawElement(SKIN_VSCROLL_DOWN, clip, {rect.x, l.start + l.track, rect.width, l.arrow}, white, Z);
        draw.Skin.DrawElement(Dragging ? SKIN_VSCROLL_THUMB_PRESSED : SKIN_VSCROLL_THUMB, clip,
                              {rect.x, l.thumbStart, rect.width, l.thumb}, white, Z);
    } else {
        draw.Skin.DrawElement(SKIN_HSCROLL_TRACK, clip, rect, white, Z);
        draw.Skin.DrawElement(SKIN_HSCROLL_LEFT, clip, {rect.x, rect.y, l.arrow, rect.height}, white, Z);
        draw.Skin.DrawElement(SKIN_HSCROLL_RIGHT, clip, {l.start + l.track, rect.y, l.arrow, rect.height}, white, Z);
        draw.Skin.DrawElement(Dragging ? SKIN_HSCROLL_THUMB_PRESSED : SKIN_HSCROLL_THUMB, clip,
                              {l.thumbStart, rect.y, l.thumb, rect.height}, white, Z);
    }
}
