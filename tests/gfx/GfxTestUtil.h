#pragma once
// Small frames drawn off-screen on the GL device, and the vertices the tests draw with.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/GLDevice.h"
#include "platform/gfx/GfxTypes.h"

namespace gfxtest {

struct ScreenVertex {  // 0x144: x, y, z, rhw, colour, u, v
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
constexpr uint32_t kScreenFvf = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1;

struct ColorVertex {  // 0x142: x, y, z, colour, u, v
    float x, y, z;
    uint32_t color;
    float u, v;
};
constexpr uint32_t kColorFvf = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;

struct Rgba {
    int r, g, b, a;
};

inline std::unique_ptr<IGfxDevice> MakeGLDevice(uint32_t width = 64, uint32_t height = 64) {
    CGLBackend backend;
    GfxCreateParams params;
    params.Width = width;
    params.Height = height;
    return backend.CreateDevice(params);
}

// A rectangle of screen pixels as two triangles (a strip), corners (x0, y0) .. (x1, y1).
inline void ScreenRect(IGfxDevice& d, float x0, float y0, float x1, float y1, uint32_t color,
                       float z = 0.5f, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    ScreenVertex v[4] = {{x0, y0, z, 1, color, u0, v0}, {x1, y0, z, 1, color, u1, v0},
                         {x0, y1, z, 1, color, u0, v1}, {x1, y1, z, 1, color, u1, v1}};
    d.SetFVF(kScreenFvf);
    d.DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex));
}

class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        Device = MakeGLDevice(Width, Height);
        ASSERT_TRUE(Device) << "no OpenGL 3.3 device (EGL surfaceless with Mesa is needed)";
        Device->SetRenderState(RS_LIGHTING, 0);
    }

    Rgba Pixel(int x, int y, const GfxSurface& surface = GfxSurface()) {
        uint8_t p[4] = {};
        EXPECT_TRUE(Device->ReadPixels(surface, x, y, 1, 1, p)) << x << "," << y;
        return {p[0], p[1], p[2], p[3]};
    }

    // Colour channels within tolerance.
    static ::testing::AssertionResult Near(Rgba got, Rgba want, int tolerance = 2) {
        if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
            std::abs(got.b - want.b) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want ("
                                             << want.r << "," << want.g << "," << want.b << ")";
    }

    uint32_t Width = 64, Height = 64;
    std::unique_ptr<IGfxDevice> Device;
};

}  // namespace gfxtest
