// The run on screen: the saver's frame loop, the still preview, one frame, the second tick and
// the orderly end.
#include "saver/CSaverShell.h"

#include <chrono>
#include <thread>

#include "platform/Clock.h"
#include "platform/FrameLimiter.h"
#include "platform/Log.h"
#include "platform/window/Events.h"
#include "platform/window/Window.h"
#include "render/BufferManager.h"
#include "render/CPostProcess.h"
#include "render/RenderDevice.h"
#include "saver/SaverShellShared.h"
#include "scene/SceneCamera.h"
#include "scene/TScene.h"
#include "sound/CSoundManager.h"

namespace {

constexpr const char* kPreviewPicture = "Data/Bitmap/Preview.bmp";

}  // namespace

// Returns the exit status: 1 when there is no window or the scene cannot start, 0 after a preview
// or a finished loop.
int CSaverShell::RunSaver() {
    if (!MainWindow) {
        SaverProblem("No saver window: nothing to draw into");
        return 1;
    }
    // The preview branches off before StartScene, so it runs without the scene.
    if (Mode == SaverMode::Preview) {
        RunPreview();
        return 0;
    }
    if (!StartScene()) return 1;

    QuitRequested = false;
    FrameClock.Start();
    // Taken after StartScene, so the time spent loading does not count towards the first second
    // tick.
    LastTickMs = ClockMilliseconds();
    // The swap waits for the display where the driver can; where it cannot (software GL, a
    // virtual X server) the loop would spin, so it sleeps out each frame's budget as well.
    CFrameLimiter limiter;
    limiter.SetFrameMicroseconds(FrameMicroseconds());
    Log().Write("Frames are given %llu microseconds (0: no limit)", static_cast<unsigned long long>(FrameMicroseconds()));
    while (!QuitRequested) {
        PumpEvents([this](const TWindowEvent& e) { HandleEvent(e); });
        // Focus is judged once the whole batch of events is handled: a loss followed by a regain
        // in the same batch does not close the saver. Both flags are then cleared, so each batch
        // stands alone.
        if (FocusLostPending && !FocusRegained) CloseRequest();
        FocusLostPending = FocusRegained = false;
        if (g_SaverSignal) {
            Log().Write("Signal %d: the saver ends", int(g_SaverSignal));
            // Shutdown sets QuitRequested, and the check below leaves the loop before FrameStep
            // could touch the released device.
            Shutdown();
        }
        if (QuitRequested) break;
        if (Command.DaemonWindow && ForeignWindowGone()) {
            // The daemon took its window away: the run is over, and nothing went wrong.
            Log().Write("%s", "The host window is gone: the saver ends");
            break;
        }
        if (ClockMilliseconds() - LastTickMs >= 1000) {
            // Adding 1000 instead of taking the current time keeps the remainder: a tick noticed
            // at 1030 ms leaves 30 ms towards the next one. After a long stall the missed ticks
            // are made up one per pass.
            LastTickMs += 1000;
            SecondTick();
        }
        FrameStep();
        limiter.Wait();
    }
    return 0;
}

// A value from the command line wins, 0 (no limit) included; only a negative one, such as the
// default -1, falls back to the settings' MaxFPS.
uint64_t CSaverShell::FrameMicroseconds() const {
    if (Command.FrameMicroseconds >= 0) return static_cast<uint64_t>(Command.FrameMicroseconds);
    return FrameMicrosecondsForFPS(Settings.MaxFPS);
}

void CSaverShell::RunPreview() {
    CRenderDevice& d = Services.Device;
    if (!OpenDevice("Cannot create the graphics device for the preview")) return;
    // Shutdown frees textures, buffers and the device only when this flag is set.
    DeviceReady = true;
    // A negative Quad means there is no buffer yet; Shutdown puts it back to -1.
    if (Quad < 0) Services.Buffers.CreateVertexBuffer(Quad, kFormatScreen28, 4);
    TSaverTexture picture = Services.Textures.Load(kPreviewPicture, "");
    if (picture.Index < 0) Log().Write("%s", "No preview picture: the preview stays black");
    // The clear and the Present happen with or without a picture, so a failed load still gives a
    // black window.
    auto paint = [&] {
        d.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
        if (picture.Index >= 0) {
            d.BeginScene();
            d.SetRenderState(RS_ZENABLE, ZB_FALSE);
            d.SetRenderState(RS_LIGHTING, 0);
            Services.Textures.Bind(0, picture.Index);
            DrawQuad(0, 0, 1, 1, 0xFFFFFFFF);
            Services.Textures.Bind(0, -1);
            d.EndScene();
        }
        d.Present();
    };
    QuitRequested = false;
    uint32_t lastPaint = ClockMilliseconds();
    paint();
    while (!QuitRequested) {
        bool repaint = false;
        PumpEvents([&](const TWindowEvent& e) {
            // Several expose or resize events in one batch lead to a single repaint.
            if (e.Type == WindowEventType::Exposed || e.Type == WindowEventType::Resized) repaint = true;
            HandleEvent(e);
        });
        if (FocusLostPending && !FocusRegained) CloseRequest();
        FocusLostPending = FocusRegained = false;
        if (g_SaverSignal) Shutdown();
        if (QuitRequested) break;
        // A still picture needs no frame loop; the window is painted again when asked, and
        // now and then for windows that never say.
        if (repaint || ClockMilliseconds() - lastPaint >= 500) {
            paint();
            lastPaint = ClockMilliseconds();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Measures the time since the last frame and leaves the work to AdvanceFrame, which reads no frame
// clock itself. Without a graphics device nothing is done and the result is false.
bool CSaverShell::FrameStep() {
    if (!Services.Device.Gfx()) return false;
    return AdvanceFrame(FrameClock.Elapsed());
}

bool CSaverShell::AdvanceFrame(float seconds) {
    CRenderDevice& d = Services.Device;
    if (!d.Gfx()) return false;
    // While the device is not usable the frame is skipped: nothing advances, neither counter
    // moves, and true is still returned.
    if (d.TestCooperativeLevel() != 0) return true;
    Services.Textures.Update(seconds);
    Services.Scene.Update(seconds);
    if (Services.Sound) Services.Sound->Update();
    // The view comes from the scene's camera, so it is set after Scene.Update and before drawing;
    // otherwise the picture would lag one frame behind.
    ApplyCamera(seconds);
    RenderFrame();
    ++FramesThisSecond;
    ++FramesDrawn;
    return true;
}

// The figure shown is the count of frames finished since the previous tick, and it stands until
// the next one.
void CSaverShell::SecondTick() {
    ShownFPS = FramesThisSecond;
    FramesThisSecond = 0;
}

void CSaverShell::ApplyCamera(float) { Services.Device.Transforms().SetView(SceneCameraView(Services.Scene.SceneCamera)); }

void CSaverShell::RenderFrame() {
    CRenderDevice& d = Services.Device;
    d.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF0000FF, 1.0f);
    d.BeginScene();
    d.SetRenderState(RS_LIGHTING, 0);
    d.SetRenderState(RS_ALPHABLENDENABLE, 0);
    d.SetRenderState(RS_ZENABLE, ZB_TRUE);
    // With these factors a draw that turns blending on adds its colour, scaled by its alpha, to
    // what is already there. Blending itself starts off.
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    d.SetRenderState(RS_ALPHAREF, 5);
    Services.Scene.Render();
    // Post-processing runs before the overlay, so the overlay is drawn over its result and is not
    // altered by it.
    if (Services.Nodes.PostProcess) Services.Nodes.PostProcess->Run();
    DrawOverlay();
    d.EndScene();
    d.Present();
}

// ---------------------------------------------------------------------------------------------
// The end

void CSaverShell::Shutdown() {
    // Safe to call again: each step undoes only what is still there.
    CRenderDevice& d = Services.Device;
    // Brightness goes back to 100 while the device still exists to apply it.
    if (d.Gfx()) {
        d.Video().Settings.Brightness = 100;
        d.ApplyBrightness();
    }
    if (DeviceReady) {
        Services.Scene.Clear();
        Services.Scene.SetServices({});
        Services.Textures.FreeAll();
        // The kept texture records are reset because the textures they refer to have just been
        // freed.
        for (TSaverTexture& t : GlyphTextures) t = TSaverTexture();
        for (TSaverTexture& t : LoaderTextures) t = TSaverTexture();
    }
    // Runs on every call, after the scene is cleared but before the managers, buffers and device
    // are released.
    OnShutdown();
    if (Services.Sound && SoundStarted) Services.Sound->Shutdown();
    SoundStarted = false;
    if (DeviceReady) {
        // What was made with the device goes first, the device last.
        if (Services.ReleaseManagers) Services.ReleaseManagers();
        Services.Buffers.Release();
        Quad = -1;
        d.Release();
        DeviceReady = false;
    }
    if (CursorHidden) ShowSystemCursor(true);
    CursorHidden = false;
    // This ends the loops in RunSaver and RunPreview at their next check.
    QuitRequested = true;
    // Read by the benchmarks that measure the loop's rate from outside.
    if (FramesDrawn) Log().Write("%llu frames drawn", static_cast<unsigned long long>(FramesDrawn));
    // Zeroed so that a second call does not log the count again.
    FramesDrawn = 0;
    Log().Close();
}
