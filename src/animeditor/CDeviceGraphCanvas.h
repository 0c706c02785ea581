#pragma once
// The graph canvas of the editor: lines through the device's marker shapes, filled shapes as
// pre-transformed triangles, labels in the GUI font.
#include "animeditor/AnimGraphDraw.h"

class CGuiFont;
class CRenderDevice;

class CDeviceGraphCanvas : public IGraphCanvas {
public:
    static constexpr float kLabelSize = 0.022f;

    CDeviceGraphCanvas(CRenderDevice& device, CGuiFont& font) : Device(device), Font(font) {}

    void Line(float x0, float y0, float x1, float y1, uint32_t color) override;
    void Fill(const float (*points)[2], int count, uint32_t color) override;
    void Text(const char* text, float x, float y, uint32_t color) override;
    float TextWidth(const char* text) const override;
    float TextHeight() const override { return kLabelSize; }

private:
    CRenderDevice& Device;
    CGuiFont& Font;
};
