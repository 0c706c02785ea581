#pragma once
// A horizontal slider of integer values 0..maximum; a press or drag sets the value under the
// pointer.
#include "gui/Base_Widget.h"

class GUI_Slider : public Base_Widget {
public:
    const char* GetTypeName() const override { return "Slider"; }
    void ApplySkin(const GUI_Skin& skin) override;
    void SetRange(int32_t maximum) override;
    int32_t GetRange() const override { return Maximum; }
    void SetValue(int32_t value) override;
    void OnLeftDown(float x, float y) override;
    void OnMouseMove(float x, float y) override;
    void OnLeftUp(float x, float y) override;
    void Draw(const TGuiDraw& draw) override;

    // The value under pointer x; false (and no value) when the slider is too narrow to map.
    bool ValueAt(float x, int32_t& value) const;
    float ThumbWidth() const { return Thumb; }

private:
    void SetFromPointer(float x, bool always);

    int32_t Maximum = 100;
    float Thumb = 10 * kGuiPixelX;
    bool Dragging = false;
};
