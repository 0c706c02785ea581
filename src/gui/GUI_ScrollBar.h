#pragma once
// A scroll bar of positions 0..range, horizontal (0) or vertical (1): arrow buttons at both
// ends step by one, the thumb drags, a press on the track moves the thumb there.
#include "gui/Base_Widget.h"

class GUI_ScrollBar : public Base_Widget {
public:
    static constexpr float kMinThumb = 0.029296875f;

    const char* GetTypeName() const override { return "ScrollBar"; }
    void SetRange(int32_t range) override;
    int32_t GetRange() const override { return Range; }
    void SetScrollPosition(int32_t position) override;
    int32_t GetScrollPosition() const override { return Position; }
    void SetOrientation(int32_t vertical) { Vertical = vertical != 0; }
    bool IsVertical() const { return Vertical; }
    void OnLeftDown(float x, float y) override;
    void OnMouseMove(float x, float y) override;
    void OnLeftUp(float x, float y) override;
    void Draw(const TGuiDraw& draw) override;

    // Along the bar, in screen fractions: arrow length, track start and length, thumb length
    // and start.
    struct TLayout {
        float start = 0, arrow = 0, track = 0, thumb = 0, thumbStart = 0;
    };
    TLayout Layout() const;

private:
    void SetPositionReported(int32_t position);
    float Along(float x, float y) const { return Vertical ? y : x; }

    int32_t Range = 0;
    int32_t Position = 0;
    bool Vertical = false;
    bool Dragging = false;
    float Grab = 0;
};
