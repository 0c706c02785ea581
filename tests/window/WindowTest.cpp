// Real windows on an X server (run under xvfb-run): the frame reaches the screen, windows of
// other programs can be drawn into, full-screen windows cover their display, and keys and mouse
// sent by xdotool arrive in CInput.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "XScreen.h"
#include "platform/MessageBox.h"
#include "platform/gfx/GLDevice.h"
#include "platform/window/Displays.h"
#include "platform/window/Events.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/Window.h"
#include "platform/window/WindowMessages.h"
#include "render/BufferManager.h"
#include "render/Input.h"
#include "render/RenderDevice.h"

namespace {

// Pumps window events into input (when given) until done() or about three seconds pass.
bool PumpUntil(const std::function<bool()>& done, CInput* input = nullptr) {
    for (int i = 0; i < 300; i++) {
        PumpEvents([&](const TWindowEvent& e) {
            if (input) input->HandleEvent(e);
        });
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Pumps events for a while (the server's answers to a map or a pointer move).
void PumpFor(int milliseconds, CInput* input) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        PumpEvents([&](const TWindowEvent& e) { input->HandleEvent(e); });
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool Shell(const std::string& command) { return system(command.c_str()) == 0; }

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under xvfb-run";
        ASSERT_TRUE(Screen.Ok());
    }
    XScreen Screen;
};

TEST_F(WindowTest, TheFrameShowsInTheWindowThroughTheGammaRamp) {
    CWindow window;
    ASSERT_TRUE(window.Create("Tavik window test", 320, 240));
    window.SetPosition(0, 0);  // the whole window on the 1024 x 768 screen, where X can read it
    CGLBackend backend;
    CRenderDevice device(backend);
    ASSERT_EQ(device.InitD3D(), 0u);
    device.Video().Settings.Windowed = 1;
    ASSERT_EQ(device.CreateDevice(&window), 0);
    // In a window the back buffer is the client area of an 800 x 600 window.
    EXPECT_EQ(device.PresentParams.Width, 800u);
    EXPECT_EQ(device.PresentParams.Height, 600u);
    unsigned long id = window.NativeId();
    ASSERT_NE(id, 0ul);

    CBufferManager buffers(device);
    int quad = -1;
    ASSERT_TRUE(buffers.CreateVertexBuffer(quad, kFormatScreen28, 4));
    // The top left quarter green: shows the frame is neither mirrored nor upside down.
    ASSERT_TRUE(buffers.ScreenQuad(quad, 0, 0, 0.5f, 0.5f, 0xFF00FF00, 0, 0, 1, 1, 0.5f));
    auto frame = [&] {
        device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFFFF0000, 1.0f);
        device.SetRenderState(RS_LIGHTING, 0);
        buffers.SetStream(0, quad);
        device.DrawPrimitive(PT_TRIANGLESTRIP, 0, 2);
        device.Present();
    };
    EXPECT_TRUE(PumpUntil([&] {
        frame();
        return Screen.Pixel(id, 100, 150) == 0x00FF00 && Screen.Pixel(id, 100, 450) == 0xFF0000 &&
               Screen.Pixel(id, 700, 150) == 0xFF0000;
    })) << std::hex << Screen.Pixel(id, 100, 150) << " " << Screen.Pixel(id, 100, 450) << " "
         << Screen.Pixel(id, 700, 150) << std::dec << " size " << Screen.Width(id) << "x" << Screen.Height(id);
    // The identity ramp: the frame went to the window as one copy, without the gamma pass.
    const GfxGLStats* stats = GLDeviceStats(device.Gfx());
    ASSERT_NE(stats, nullptr);
    EXPECT_GT(stats->PresentBlits, 0u);
    EXPECT_EQ(stats->PresentPasses, 0u);
    // A plain copy at that: the frame is kept in the window's byte order. Reads still give
    // R, G, B, A, the right way up.
    EXPECT_TRUE(stats->BackInWindowOrder);
    struct Probe {
        int x, y;
        uint8_t r, g, b;
    };
    for (const Probe& probe : {Probe{100, 150, 0, 255, 0}, Probe{100, 450, 255, 0, 0}, Probe{700, 150, 255, 0, 0}}) {
        uint8_t shown[4], drawn[4];
        ASSERT_TRUE(device.Gfx()->ReadFrontBuffer(probe.x, probe.y, 1, 1, shown));
        ASSERT_TRUE(device.Gfx()->ReadPixels(GfxSurface(), probe.x, probe.y, 1, 1, drawn));
        for (const uint8_t* p : {shown, drawn}) {
            EXPECT_EQ(p[0], probe.r) << probe.x << "," << probe.y;
            EXPECT_EQ(p[1], probe.g) << probe.x << "," << probe.y;
            EXPECT_EQ(p[2], probe.b) << probe.x << "," << probe.y;
        }
    }

    // Brightness 0 shows full levels as 56 * 255 / 256; the ramp pass draws into the window the
    // right way up, and the frame read back is the one the window got.
    device.Video().Settings.Brightness = 0;
    device.ApplyBrightness();
    EXPECT_TRUE(PumpUntil([&] {
        frame();
        return Screen.Pixel(id, 100, 150) == 0x003700 && Screen.Pixel(id, 100, 450) == 0x370000;
    })) << std::hex << Screen.Pixel(id, 100, 150) << " " << Screen.Pixel(id, 100, 450);
    EXPECT_GT(stats->PresentPasses, 0u);
    uint8_t p[4];
    ASSERT_TRUE(device.Gfx()->ReadFrontBuffer(100, 150, 1, 1, p));
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0x37);
    buffers.Release();
    device.Release();
}

// The multisampled frame resolves into a back buffer of the window's order, not its own.
TEST_F(WindowTest, AMultisampledFrameReachesTheWindowInItsColours) {
    CWindow window;
    ASSERT_TRUE(window.Create("Tavik multisample test", 320, 240));
    window.SetPosition(0, 0);
    CGLBackend backend;
    CRenderDevice device(backend);
    ASSERT_EQ(device.InitD3D(), 0u);
    device.Video().Settings.Windowed = 1;
    device.Video().Settings.MultiSampleType = 4;
    ASSERT_EQ(device.CreateDevice(&window), 0);
    ASSERT_EQ(device.Gfx()->Params().MultiSampleType, 4u) << "no 4x multisampling";
    unsigned long id = window.NativeId();
    EXPECT_TRUE(PumpUntil([&] {
        device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF2040C0, 1.0f);
        device.Present();
        return Screen.Pixel(id, 400, 300) == 0x2040C0;
    })) << std::hex << Screen.Pixel(id, 400, 300);
    uint8_t p[4];
    ASSERT_TRUE(device.Gfx()->ReadFrontBuffer(400, 300, 1, 1, p));
    EXPECT_EQ(p[0], 0x20);
    EXPECT_EQ(p[1], 0x40);
    EXPECT_EQ(p[2], 0xC0);
    device.Release();
}

TEST_F(WindowTest, AnotherProgramsWindowIsDrawnInto) {
    unsigned long foreign = Screen.CreateWindow(200, 150);
    ASSERT_NE(foreign, 0ul);
    {
        CWindow window;
        ASSERT_TRUE(window.CreateFrom(foreign));
        EXPECT_TRUE(window.IsForeign());
        CGLBackend backend;
        CRenderDevice device(backend);
        ASSERT_EQ(device.InitD3D(), 0u);
        device.Video().Settings.Windowed = 1;
        ASSERT_EQ(device.CreateDevice(&window), 0);
        // A foreign window keeps its size.
        EXPECT_EQ(device.PresentParams.Width, 200u);
        EXPECT_EQ(device.PresentParams.Height, 150u);
        EXPECT_TRUE(PumpUntil([&] {
            device.Clear(CLEAR_TARGET, 0xFF0000FF, 1.0f);
            device.Present();
            return Screen.Pixel(foreign, 100, 75) == 0x0000FF;
        })) << std::hex << Screen.Pixel(foreign, 100, 75);
        device.Release();
    }
    // Closing our side leaves the other program's window alone.
    EXPECT_GE(Screen.Pixel(foreign, 1, 1), 0);
    Screen.DestroyWindow(foreign);
}

TEST_F(WindowTest, DisplaysAndFullScreenWindows) {
    std::vector<TDisplayInfo> displays = ListDisplays();
    ASSERT_FALSE(displays.empty());
    EXPECT_EQ(displays[0].Desktop.Width, 1024);
    EXPECT_EQ(displays[0].Desktop.Height, 768);
    CGLBackend backend;
    CRenderDevice device(backend);
    ASSERT_EQ(device.InitD3D(), 0u);
    bool found = false;
    const TAdapterRecord& adapter = device.Video().Adapters[0];
    for (uint32_t i = 0; i < adapter.ModeCount; i++)
        found |= adapter.Modes[i].Width == 1024 && adapter.Modes[i].Height == 768;
    EXPECT_TRUE(found);

    CWindow window;
    ASSERT_TRUE(window.CreateFullscreen("Tavik full screen", 0));
    int w = 0, h = 0;
    EXPECT_TRUE(PumpUntil([&] {
        window.GetClientSize(w, h);
        return w == 1024 && h == 768;
    })) << w << "x" << h;
}

TEST_F(WindowTest, KeysAndMouseFromXdotoolReachInput) {
    ASSERT_TRUE(Shell("command -v xdotool >/dev/null")) << "xdotool is needed";
    CWindow window;
    ASSERT_TRUE(window.Create("Tavik input test", 400, 300));
    unsigned long id = window.NativeId();
    CInput input;
    ASSERT_TRUE(input.Init(&window, false));
    PumpFor(200, &input);  // let the window map
    ASSERT_TRUE(Shell("xdotool windowfocus --sync " + std::to_string(id)));

    ASSERT_TRUE(Shell("xdotool key a"));
    bool pressed = false;
    int typed = -1;
    EXPECT_TRUE(PumpUntil(
        [&] {
            input.ReadKeyboard();
            if (input.KeyPressed(DIK_A)) {
                pressed = true;
                typed = input.TypedChar();
            }
            return pressed;
        },
        &input));
    EXPECT_EQ(typed, 'a');
    // Shift held in one frame, the letter in a later one: upper case.
    ASSERT_TRUE(Shell("xdotool keydown shift"));
    EXPECT_TRUE(PumpUntil(
        [&] {
            input.ReadKeyboard();
            return input.KeyHeld(DIK_LSHIFT);
        },
        &input));
    ASSERT_TRUE(Shell("xdotool key b"));
    bool upper = false;
    PumpUntil(
        [&] {
            input.ReadKeyboard();
            if (input.KeyPressed(DIK_B)) upper = input.TypedChar() == 'B';
            return upper;
        },
        &input);
    EXPECT_TRUE(upper);
    ASSERT_TRUE(Shell("xdotool keyup shift"));
    EXPECT_TRUE(PumpUntil(
        [&] {
            input.ReadKeyboard();
            return !input.KeyHeld(DIK_LSHIFT);
        },
        &input));

    ASSERT_TRUE(Shell("xdotool mousemove --window " + std::to_string(id) + " 100 100"));
    PumpFor(200, &input);
    input.ReadMouse();
    ASSERT_TRUE(Shell("xdotool mousemove_relative -- 12 7"));
    float dx = 0, dy = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
            input.ReadMouse();
            dx += input.MouseDX();
            dy += input.MouseDY();
            return dx == 12 && dy == 7;
        },
        &input))
        << dx << "," << dy;
    ASSERT_TRUE(Shell("xdotool click 3 click 4"));
    bool right = false;
    float wheel = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
            input.ReadMouse();
            right |= input.MouseButton(1);
            wheel += input.MouseWheel();
            return right && wheel == 120;
        },
        &input))
        << right << " " << wheel;
}

TEST_F(WindowTest, MessagesNeverBlockWhenDialogsAreOff) {
    // With a display a message is a dialog unless the environment says no.
    unsetenv("TAVIK_NO_DIALOGS");
    EXPECT_TRUE(DialogsAllowed());
    setenv("TAVIK_NO_DIALOGS", "1", 1);
    InstallWindowMessages();
    EXPECT_FALSE(DialogsAllowed());
    ShowMessage("This text goes to stderr", "Warning!", MessageIcon::Warning);
    SetMessageHandler(nullptr);
}

}  // namespace
