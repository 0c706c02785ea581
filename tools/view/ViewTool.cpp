// tavik-view: draws a test card of the render layer's features (marker shapes, blended and
// textured screen quads, a clipped sphere, gamma) in a window, or off-screen into a PNG. It is the
// first thing to run on a new machine to see that its OpenGL works.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ViewGui.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/gfx/GLDevice.h"
#include "platform/window/Displays.h"
#include "platform/window/Events.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/Window.h"
#include "platform/window/WindowMessages.h"
#include "render/BufferManager.h"
#include "render/Input.h"
#include "render/Math.h"
#include "render/RenderDevice.h"

namespace {

void Usage(FILE* to) {
    fprintf(to,
            "Usage: tavik-view [--out FILE.png] [--size WIDTHxHEIGHT] [--frames N] [--brightness B]\n"
            "Draws the render test card: marker sphere, cone, circles and box, blended and textured\n"
            "screen quads, a sphere cut by the clip plane, a screen rectangle.\n"
            "  --out FILE.png   draw off-screen (no display needed) and save the frame\n"
            "  --size WxH       frame size off-screen (default 256x256)\n"
            "  --frames N       close the window after N frames (default: until Esc or close)\n"
            "  --brightness B   brightness as in video.ini (100 = neutral)\n"
            "  --gui FILE       show a GUI description file instead (--gui FILE --help for more)\n");
}

struct TCard {
    CRenderDevice& Device;
    CBufferManager& Buffers;
    int Batch = -1;
    GfxId Checker = 0;

    bool Init() {
        if (!Buffers.CreateVertexBuffer(Batch, kFormatScreen28, 6 * 8)) return false;
        GfxId t = 0;
        if (!Device.CreateTexture(t, 8, 8, TEXKIND_2D, FMT_A8R8G8B8)) return false;
        std::vector<uint8_t> pixels(8 * 8 * 4);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                uint8_t* p = &pixels[(y * 8 + x) * 4];
                bool light = ((x / 2) + (y / 2)) % 2 == 0;
                p[0] = light ? 240 : 40;
                p[1] = light ? 200 : 40;
                p[2] = light ? 60 : 90;
                p[3] = 255;
            }
        Device.Gfx()->UpdateTexture(t, 0, 0, pixels.data(), GfxPixels::RGBA8);
        Checker = t;
        return true;
    }

    void Draw(float seconds) {
        CRenderDevice& d = Device;
        TTransformState& transforms = d.Transforms();
        CMarkerShapes& markers = d.Markers();
        GfxViewport vp = d.GetViewport();
        float aspect = vp.Height ? float(vp.Width) / float(vp.Height) : 1.0f;
        transforms.SetProjection(MatrixPerspectiveFovLH(0.9f, aspect, 0.1f, 100.0f));
        float yaw = seconds * 0.5f;
        Vec3 eye{std::sin(yaw) * 6.0f, 2.5f, -std::cos(yaw) * 6.0f};
        transforms.SetView(MatrixLookAtLH(eye, {0, 0, 0}, {0, 1, 0}));
        transforms.SetWorld(Matrix::Identity());

        d.BeginScene();
        d.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF2B4442, 1.0f);
        d.SetRenderState(RS_LIGHTING, 0);
        d.SetRenderState(RS_ZENABLE, 1);
        d.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        d.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);

        // Marker shapes: an opaque and a see-through sphere, the cone, a box, three circles.
        markers.DrawSphere(-1.8f, 0, 0, 0.8f, 0xFFE04030);
        markers.DrawMarkerBox(1.8f, 0, 0, 0.9f, 0xFF60C060);
        markers.DrawCone(MatrixTranslation(0, 1.2f, 0), 1.2f, 180.0f - 40.0f, 180.0f - 10.0f, 0x5500FFFF);
        markers.DrawCircle(0, 0, 0, 2.8f, 0, 0xFFFF8080, 0xFF803030, true);
        markers.DrawCircle(0, 0, 0, 2.8f, 1, 0xFF80FF80, 0xFF308030, true);
        markers.DrawCircle(0, 0, 0, 2.8f, 2, 0xFF8080FF, 0xFF303080, true);
        markers.DrawSphere(0, 0, 0, 0.9f, 0x80FFFFFF);

        // A sphere cut in half by the user clip plane (world y >= -1.6 kept).
        d.SetClipPlane(Plane{0, 1, 0, 1.6f});
        d.SetRenderState(RS_CLIPPLANEENABLE, 1);
        markers.DrawSphere(0, -1.6f, 0, 0.6f, 0xFF4080FF);
        d.SetRenderState(RS_CLIPPLANEENABLE, 0);

        // Screen overlays: blended quads, a textured quad, a frame.
        d.SetRenderState(RS_ZENABLE, 0);
        d.SetRenderState(RS_ALPHABLENDENABLE, 1);
        d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        d.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        d.SetTexture(0, 0);
        if (Buffers.BeginQuads(Batch)) {
            Buffers.AddQuad(0.04f, 0.04f, 0.16f, 0.16f, 0xB0FF0000, 0, 0, 1, 1, 0.1f);
            Buffers.AddQuad(0.12f, 0.08f, 0.16f, 0.16f, 0xB000FF00, 0, 0, 1, 1, 0.1f);
            Buffers.AddQuad(0.08f, 0.14f, 0.16f, 0.16f, 0xB00000FF, 0, 0, 1, 1, 0.1f);
            const uint32_t corners[4] = {0xFFFFFFFF, 0xFFFF00FF, 0xFF00FFFF, 0xFF000000};
            Buffers.AddQuad(0.80f, 0.04f, 0.16f, 0.16f, corners, 0, 0, 1, 1, 0.1f);
            Buffers.EndQuads();
        }
        d.SetRenderState(RS_ALPHABLENDENABLE, 0);
        d.SetTexture(0, Checker);
        if (Buffers.BeginQuads(Batch)) {
            Buffers.AddQuad(0.80f, 0.78f, 0.16f, 0.18f, 0xFFFFFFFF, 0, 0, 1, 1, 0.1f);
            Buffers.EndQuads();
        }
        d.SetTexture(0, 0);
        markers.DrawScreenRect(0.02f, 0.02f, 0.96f, 0.96f, 0xFFFFFFFF);
        d.EndScene();
    }
};

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--gui") == 0) return RunViewGui(argc, argv);
    const char* out = nullptr;
    int width = 256, height = 256, frames = -1;
    int32_t brightness = 100;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--out" && more) {
            out = argv[++i];
        } else if (a == "--size" && more) {
            if (sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || width > 4096 ||
                height > 4096) {
                fprintf(stderr, "tavik-view: bad size '%s'\n", argv[i]);
                return 2;
            }
        } else if (a == "--frames" && more) {
            frames = atoi(argv[++i]);
        } else if (a == "--brightness" && more) {
            brightness = atoi(argv[++i]);
        } else {
            fprintf(stderr, "tavik-view: unknown argument '%s'\n", argv[i]);
            Usage(stderr);
            return 2;
        }
    }

    InstallWindowMessages();
    CWindow window;
    if (out) {
        // Off-screen: a display of our own, nothing is asked of a window system.
        SetDisplaySource([] { return VirtualDisplays(); });
    } else if (!window.Create("Tavik view", 800, 600)) {
        fprintf(stderr, "tavik-view: no window (no display?); use --out FILE.png to draw off-screen\n");
        return 1;
    }

    CGLBackend backend;
    CRenderDevice device(backend);
    if (device.InitD3D() != 0) return 1;
    device.Video().Settings.Windowed = 1;
    device.Video().Settings.Brightness = brightness;
    device.OffscreenWidth = uint32_t(width);
    device.OffscreenHeight = uint32_t(height);
    if (device.CreateDevice(out ? nullptr : &window) != 0) {
        fprintf(stderr, "tavik-view: cannot create an OpenGL 3.3 device\n");
        return 1;
    }
    printf("%s\n", GLDeviceDescription(device.Gfx()).c_str());
    CBufferManager buffers(device);
    TCard card{device, buffers};
    if (!card.Init()) {
        fprintf(stderr, "tavik-view: cannot create the test card's resources\n");
        return 1;
    }

    if (out) {
        card.Draw(0.6f);
        device.Present();
        TImage image;
        if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, uint32_t(width), uint32_t(height), 1, 1) ||
            !device.Gfx()->ReadFrontBuffer(0, 0, width, height, image.LevelData(0, 0)) ||
            !SaveImageFile(out, image)) {
            fprintf(stderr, "tavik-view: cannot save %s\n", out);
            return 1;
        }
        printf("saved %s (%dx%d)\n", out, width, height);
        buffers.Release();
        device.Release();
        return 0;
    }

    CInput input;
    input.Init(&window, false);
    bool running = true;
    uint32_t start = ClockMilliseconds();
    for (int frame = 0; running && (frames < 0 || frame < frames); frame++) {
        PumpEvents([&](const TWindowEvent& e) {
            if (e.Type == WindowEventType::Quit || e.Type == WindowEventType::Close) running = false;
            input.HandleEvent(e);
        });
        input.ReadKeyboard();
        input.ReadMouse();
        if (input.KeyPressed(DIK_ESCAPE)) running = false;
        card.Draw((ClockMilliseconds() - start) / 1000.0f);
        device.Present();
    }
    input.Release();
    buffers.Release();
    device.Release();
    return 0;
}
