/*
 * Points for fills arrive as viewport fractions and become pixels here, while label drawing and
 * measuring share kLabelSize so that text fits the width it was measured at.
 */
#include "animeditor/CDeviceGraphCanvas.h"

#include <cstring>

#include "gui/GuiFont.h"
#include "render/RenderDevice.h"

namespace {

struct TScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
};

constexpr int kMaxCorners = 8;

}  // namespace

void CDeviceGraphCanvas::Line(float x0, float y0, float x1, float y1, uint32_t color) {
    Device.Markers().DrawScreenLine(x0, y0, x1, y1, color);
}

void CDeviceGraphCanvas::Fill(const float (*points)[2], int count, uint32_t color) {
    // Fewer than three corners make no triangle, and more than kMaxCorners would overrun v.
    if (count < 3 || count > kMaxCorners || !Device.Gfx()) return;
    const GfxViewport vp = Device.GetViewport();
    TScreenVertex v[kMaxCorners];
    // With X 100 and Width 800, a point at 0.25 lands on pixel 300.
    for (int i = 0; i < count; ++i)
        v[i] = {float(vp.X) + points[i][0] * float(vp.Width), float(vp.Y) + points[i][1] * float(vp.Height), 0.5f, 1.0f,
                color};
    Device.SetTexture(0, 0);
    Device.SetFVF(FVF_XYZRHW | FVF_DIFFUSE);
    // A fan of n corners has n - 2 triangles.
    Device.DrawPrimitiveUP(PT_TRIANGLEFAN, uint32_t(count - 2), v, sizeof(TScreenVertex));
}

void CDeviceGraphCanvas::Text(const char* text, float x, float y, uint32_t color) {
    const TGuiRect clip{0, 0, 1, 1};
    Font.DrawText(text, clip, x, y, kLabelSize, color, false, 0.1f);
}

float CDeviceGraphCanvas::TextWidth(const char* text) const { return Font.MeasureText(text, kLabelSize); }
