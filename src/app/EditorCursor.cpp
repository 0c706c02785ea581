// The editors' pointer: the window system's cursor is hidden over the engine window, so the
// editors draw their own sprite, "Cur.BMP" with its coverage "Cur_alpha.BMP", over the GUI.
#include <cstring>

#include "app/ICore.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "platform/Log.h"

namespace {

constexpr const char* kCursorImage = "Data/GUI/Cur.BMP";
constexpr const char* kCursorAlpha = "Data/GUI/Cur_alpha.BMP";
constexpr uint32_t kMaxCursorEdge = 128;

}  // namespace

// Both pictures must match in size and format because one index reads them both. CursorTexture is
// set only at the end, so a failure leaves it unchanged.
bool ICore::MakeCursor() {
    TImage colour, alpha;
    if (!LoadImageFile(kCursorImage, colour) || !LoadImageFile(kCursorAlpha, alpha) ||
        colour.Format != PixelFormat::RGBA8 || alpha.Format != PixelFormat::RGBA8 || colour.Width != alpha.Width ||
        colour.Height != alpha.Height || colour.Width == 0 || colour.Width > kMaxCursorEdge ||
        colour.Height == 0 || colour.Height > kMaxCursorEdge) {
        Log().Write("Cant make the pointer from %s and %s", kCursorImage, kCursorAlpha);
        return false;
    }
    GfxId texture = 0;
    if (!Device.CreateTexture(texture, colour.Width, colour.Height, TEXKIND_2D, FMT_A8R8G8B8)) return false;
    uint32_t pitch = 0;
    auto* out = static_cast<uint8_t*>(Device.LockLevel(texture, 0, TEXKIND_2D, pitch));
    // A pitch below four bytes per pixel would make rows overlap.
    if (!out || pitch < colour.Width * 4) {
        Device.ReleaseTexture(texture, TEXKIND_2D);
        return false;
    }
    // The colour picture's red, green and blue; the coverage picture's brightness as alpha.
    const uint8_t* c = colour.LevelData(0, 0);
    const uint8_t* a = alpha.LevelData(0, 0);
    for (uint32_t y = 0; y < colour.Height; y++)
        for (uint32_t x = 0; x < colour.Width; x++) {
            const size_t i = (size_t(y) * colour.Width + x) * 4;
            // The average of the three channels: 30, 60 and 90 give 60.
            const uint32_t cover = (uint32_t(a[i]) + a[i + 1] + a[i + 2]) / 3;
            // Alpha is the top byte: cover 255 with colour 16, 32, 48 packs to 0xFF102030.
            const uint32_t word = cover << 24 | uint32_t(c[i]) << 16 | uint32_t(c[i + 1]) << 8 | c[i + 2];
            // Texture rows start pitch bytes apart, while the source rows are packed without gaps.
            memcpy(out + size_t(y) * pitch + x * 4, &word, 4);
        }
    Device.UnlockLevel(texture, 0, TEXKIND_2D);
    // An existing quad is kept when this runs again.
    if (CursorQuad < 0 && !Buffers.CreateVertexBuffer(CursorQuad, kFormatScreen28, 4)) {
        Device.ReleaseTexture(texture, TEXKIND_2D);
        return false;
    }
    CursorTexture = texture;
    // A picture 32 pixels wide gives 0.03125, whatever the window's real size.
    CursorWidth = float(colour.Width) / 1024.0f;
    CursorHeight = float(colour.Height) / 768.0f;
    return true;
}

void ICore::DrawCursor() {
    if (!CursorTexture || CursorQuad < 0) return;
    CRenderDevice& d = Device;
    // Leaves before any render state has been changed.
    if (!Buffers.ScreenQuad(CursorQuad, Mouse.X - 0.005f, Mouse.Y, CursorWidth, CursorHeight, 0xFFFFFFFF, 0, 0, 1, 1, 0))
        return;
    d.SetRenderState(RS_ZENABLE, ZB_FALSE);
    d.SetRenderState(RS_ALPHABLENDENABLE, 1);
    // Cover 0 keeps the picture behind, 255 replaces it, and values between mix the two.
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    d.SetTexture(0, CursorTexture);
    Buffers.SetStream(0, CursorQuad);
    // Four corners as a strip make two triangles.
    d.DrawPrimitive(PT_TRIANGLESTRIP, 0, 2);
    // Later draws on this stage must not pick up the pointer picture.
    d.SetTexture(0, 0);
    // The editors' blending, as their render states set it.
    d.SetRenderState(RS_ALPHABLENDENABLE, 0);
    d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    d.SetRenderState(RS_ZENABLE, ZB_TRUE);
}
