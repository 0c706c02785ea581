/*
 * SetUp swaps in the virtual displays, creates the device at the fixture's size and only then
 * hands it to the effect and texture managers. TearDown runs the other way: managers and buffers
 * first, then the device they were built on, then the old display source.
 */
#pragma once
// A render device made off-screen on a chosen back end (the recording one for unit tests, GL for
// pixel tests), with the effect, texture and buffer managers on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/GLDevice.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/window/Displays.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/CTextureManager.h"
#include "render/RenderDevice.h"

namespace fxtest {

template <class TBackend>
class RenderFixture : public ::testing::Test {
protected:
    // A failed ASSERT leaves only this function, so an overriding SetUp has to ask HasFatalFailure
    // before it goes on.
    void SetUp() override {
        Previous = SetDisplaySource([] { return VirtualDisplays(); });
        ASSERT_EQ(Device.InitD3D(), 0u);
        Device.Video().Settings.Windowed = 1;
        Device.OffscreenWidth = Width;
        Device.OffscreenHeight = Height;
        ASSERT_EQ(Device.CreateDevice(nullptr), 0) << "no device on the " << Backend.Name() << " back end";
        Device.SetRenderState(RS_LIGHTING, 0);
        Effects.SetDevice(Device.Gfx());
        Textures.Init(FMT_X8R8G8B8);
    }
    void TearDown() override {
        Effects.Release();
        Textures.FreeAll();
        Buffers.Release();
        Device.Release();
        SetDisplaySource(Previous);
    }

    uint32_t Width = 64, Height = 64;
    DisplaySource Previous;
    // Members are built in this order and destroyed in reverse, so Backend has to stand before
    // Device, and Device before the managers that take it.
    TBackend Backend;
    CRenderDevice Device{Backend};
    CBufferManager Buffers{Device};
    CEffectManager Effects;
    CTextureManager Textures{Device};
};

struct Rgba {
    int r, g, b, a;
};

// Alpha is not compared. The tolerance is inclusive: with 3, 103 passes for 100 and 104 fails.
inline ::testing::AssertionResult Near(Rgba got, Rgba want, int tolerance = 3) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r
                                         << "," << want.g << "," << want.b << ")";
}

}  // namespace fxtest
