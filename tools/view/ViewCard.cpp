// The test card: the render layer's features (marker shapes, blended and textured screen quads, a
// clipped sphere, gamma) in one picture. It is the first thing to run on a new machine to see
// that its OpenGL works.
#include <cmath>
#include <cstdio>
#include <vector>

#include "ViewTool.h"
#include "platform/Clock.h"
#include "platform/gfx/GLDevice.h"
#include "platform/window/Events.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/Window.h"
#include "render/BufferManager.h"
#include "render/Input.h"
#include "render/Math.h"
#include "render/RenderDevice.h"

namespace {

// Keeps only references, so the device and the buffer manager must outlive it. Init has to succeed
// before Draw, which uses the quad batch and the checker texture made there.
struct TCard {
    CRenderDevice& Device;
    CBufferManager& Buffers;
    int Batch = -1;
    GfxId Checker = 0;

    bool Init() {
        // At six vertices a quad this holds eight quads. The fuller of the two batches in Draw
        // adds four.
        if (!Buffers.CreateVertexBuffer(Batch, kFormatScreen28, 6 * 8)) return false;
        GfxId t = 0;
        if (!Device.CreateTexture(t, 8, 8, TEXKIND_2D, FMT_A8R8G8B8)) return false;
        std::vector<uint8_t> pixels(8 * 8 * 4);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                uint8_t* p = &pixels[(y * 8 + x) * 4];
                // Halving the coordinates makes cells two texels wide: (2,0) gives 1 + 0, odd and
                // dark, while (2,2) gives 1 + 1, even and light. The 8x8 texture thus shows 4x4
                // cells.
                bool light = ((x / 2) + (y / 2)) % 2 == 0;
                // The bytes go in as red, green, blue, alpha, to match the RGBA8 layout named in
                // the upload below.
                p[0] = light ? 240 : 40;
                p[1] = light ? 200 : 40;
                p[2] = light ? 60 : 90;
                p[3] = 255;
            }
        Device.Gfx()->UpdateTexture(t, 0, 0, pixels.data(), GfxPixels::RGBA8);
        Checker = t;
        return true;
    }

    // Time moves nothing but the camera, so the same seconds give the same view. States set by one
    // frame are still there in the next, which is why each frame sets its own again.
    void Draw(float seconds) {
        CRenderDevice& d = Device;
        TTransformState& transforms = d.Transforms();
        CMarkerShapes& markers = d.Markers();
        GfxViewport vp = d.GetViewport();
        // A viewport of zero height would divide by zero, so it falls back to a square aspect.
        float aspect = vp.Height ? float(vp.Width) / float(vp.Height) : 1.0f;
        transforms.SetProjection(MatrixPerspectiveFovLH(0.9f, aspect, 0.1f, 100.0f));
        // Half a radian a second is one turn in about 12.6 seconds. At 0.6 seconds yaw is 0.3 and
        // the eye stands near (1.77, 2.5, -5.73), looking at the origin.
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
        // The top byte is alpha, here 0x80 or about half. The sphere comes after the shapes above
        // so that they are already in the picture to show through it.
        markers.DrawSphere(0, 0, 0, 0.9f, 0x80FFFFFF);

        // A sphere cut in half by the user clip plane (world y >= -1.6 kept).
        d.SetClipPlane(Plane{0, 1, 0, 1.6f});
        d.SetRenderState(RS_CLIPPLANEENABLE, 1);
        // The plane keeps points where y + 1.6 is not negative. This sphere is centred on it, so
        // its top at y = -1.0 gives 0.6 and stays, while its bottom at -2.2 gives -0.6 and goes.
        markers.DrawSphere(0, -1.6f, 0, 0.6f, 0xFF4080FF);
        d.SetRenderState(RS_CLIPPLANEENABLE, 0);

        // Screen overlays: blended quads, a textured quad, a frame.
        d.SetRenderState(RS_ZENABLE, 0);
        // With these factors a quad of alpha 0xB0 contributes about 69 percent of its own colour
        // and leaves 31 percent of what is below. The three quads overlap, so the order they are
        // added in shows in the result.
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
        // White vertices under the modulate operation leave the checker's own colours unchanged.
        d.SetTexture(0, Checker);
        if (Buffers.BeginQuads(Batch)) {
            Buffers.AddQuad(0.80f, 0.78f, 0.16f, 0.18f, 0xFFFFFFFF, 0, 0, 1, 1, 0.1f);
            Buffers.EndQuads();
        }
        // Unbinds the checker, which would otherwise stay bound while the frame is drawn.
        d.SetTexture(0, 0);
        markers.DrawScreenRect(0.02f, 0.02f, 0.96f, 0.96f, 0xFFFFFFFF);
        d.EndScene();
    }
};

}  // namespace

int RunTestCard(const TViewOptions& options) {
    // A size given in the options wins. Zero means 800x600 in a window or 256x256 for a picture.
    const int width = options.Width ? options.Width : options.Out.empty() ? 800 : 256;
    const int height = options.Height ? options.Height : options.Out.empty() ? 600 : 256;
    CWindow window;
    CGLBackend backend;
    CRenderDevice device(backend);
    if (!OpenViewDevice(options, window, device, width, height)) return 1;
    printf("%s\n", GLDeviceDescription(device.Gfx()).c_str());
    CBufferManager buffers(device);
    TCard card{device, buffers};
    if (!card.Init()) {
        fprintf(stderr, "tavik-view: cannot create the test card's resources\n");
        return 1;
    }

    if (!options.Out.empty()) {
        // A fixed time gives each saved picture the same camera. Present must come before the
        // save, which reads the front buffer.
        card.Draw(0.6f);
        device.Present();
        bool saved = SaveViewFrame(device, options.Out, width, height);
        buffers.Release();
        device.Release();
        return saved ? 0 : 1;
    }

    CInput input;
    input.Init(&window, false);
    bool running = true;
    uint32_t start = ClockMilliseconds();
    // A negative frame count runs until the window is closed or Escape is pressed; zero draws
    // nothing.
    for (int frame = 0; running && (options.Frames < 0 || frame < options.Frames); frame++) {
        PumpEvents([&](const TWindowEvent& e) {
            if (e.Type == WindowEventType::Quit || e.Type == WindowEventType::Close) running = false;
            input.HandleEvent(e);
        });
        input.ReadKeyboard();
        input.ReadMouse();
        if (input.KeyPressed(DIK_ESCAPE)) running = false;
        // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFF00
        // to 0x100 is 512.
        card.Draw((ClockMilliseconds() - start) / 1000.0f);
        device.Present();
    }
    input.Release();
    buffers.Release();
    device.Release();
    return 0;
}
