#include "render/RenderDevice.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/Dds.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/window/Displays.h"
#include "platform/window/Window.h"
#include "render/Math.h"

namespace {

constexpr uint32_t kDepthFormats[3] = {FMT_D16, FMT_D24X8, FMT_D32};
constexpr uint32_t kMarkerFvf = FVF_XYZ | FVF_DIFFUSE;
constexpr uint32_t kLineFvf = FVF_XYZRHW | FVF_DIFFUSE;

struct TMarkerVertex {
    float x, y, z;
    uint32_t color;
};
static_assert(sizeof(TMarkerVertex) == 16);

struct TLineVertex {
    float x, y, z, rhw;
    uint32_t color;
};
static_assert(sizeof(TLineVertex) == 20);

uint32_t BitsOf(uint32_t format) { return format == FMT_A8R8G8B8 || format == FMT_X8R8G8B8 ? 32 : 16; }

// Grey of a marker surface lit from the direction (1, 1, 1).
uint32_t MarkerShade(float x, float y, float z) {
    int g = static_cast<int>((std::max(0.0f, (x + y + z) / 2.0f) + 1.0f) * 0.5f * 250.0f);
    g = std::clamp(g, 0, 255);
    return 0xFF000000u | uint32_t(g) << 16 | uint32_t(g) << 8 | uint32_t(g);
}

Vec3 SpherePoint(float latitudeDeg, float longitudeDeg) {
    float la = DegToRad(latitudeDeg), lo = DegToRad(longitudeDeg);
    return {std::cos(la) * std::cos(lo), std::sin(la), std::cos(la) * std::sin(lo)};
}

// Two triangles per cell between two latitudes, ten cells of 36 degrees around, clockwise seen
// from outside. Returns the vertices written.
uint32_t WriteSphereBand(TMarkerVertex* out, float lat0, float lat1) {
    uint32_t n = 0;
    auto put = [&](const Vec3& p) { out[n++] = {p.x, p.y, p.z, MarkerShade(p.x, p.y, p.z)}; };
    for (int s = 0; s < 10; s++) {
        float lo0 = s * 36.0f, lo1 = (s + 1) * 36.0f;
        Vec3 a = SpherePoint(lat0, lo0), b = SpherePoint(lat0, lo1);
        Vec3 c = SpherePoint(lat1, lo0), d = SpherePoint(lat1, lo1);
        put(c), put(d), put(a);
        put(d), put(b), put(a);
    }
    return n;
}

// "Key=<number>" read as sscanf reads it with %d (base 10) or %i (any base), except that a
// number that does not fit in 32 bits counts as not parsed.
bool ParseSetting(const char* line, const char* key, bool anyBase, int32_t& value) {
    size_t n = strlen(key);
    if (strncmp(line, key, n) != 0) return false;
    const char* text = line + n;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(text, &end, anyBase ? 0 : 10);
    if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// One line of at most `size - 1` characters; the rest of a longer line is skipped, so it can
// never pass for the next setting. False at the end of the file.
bool ReadSettingLine(FILE* f, char* line, size_t size) {
    if (!fgets(line, static_cast<int>(size), f)) return false;
    size_t len = strlen(line);
    if (len > 0 && line[len - 1] == '\n') return true;
    int c;
    while ((c = fgetc(f)) != EOF && c != '\n') {
    }
    return true;
}

}  // namespace

CRenderDevice::CRenderDevice(IGfxBackend& backend) : GfxBackend(backend) {}

CRenderDevice::~CRenderDevice() { Release(); }

// ---------------------------------------------------------------------------------------------
// Setup

const char* CRenderDevice::ErrorText(uint32_t code) {
    switch (code) {
    case RENDERERR_NODIRECT3D:
        return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly installed on your\nsystem.";
    case RENDERERR_NOCOMPATIBLEDEVICES: return "Could not find any compatible Direct3D\ndevices.";
    case RENDERERR_NOWINDOWABLEDEVICES:
        return "This program cannot run in a desktop\nwindow with the current display settings.\nPlease change your desktop settings to a\n16- or 32-bit display mode and re-run this\nprogram.";
    case RENDERERR_NOHARDWAREDEVICE: return "No hardware-accelerated Direct3D devices\nwere found.";
    case RENDERERR_HALNOTCOMPATIBLE:
        return "This program requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
    case RENDERERR_NOWINDOWEDHAL: return "Your Direct3D hardware accelerator cannot\nrender into a window.";
    case RENDERERR_NODESKTOPHAL:
        return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display settings.";
    case RENDERERR_NOHALTHISMODE:
        return "This program requires functionality that is\nnot available on your Direct3D hardware\naccelerator with the current desktop display\nsettings.";
    case RENDERERR_NONZEROREFCOUNT:
        return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up.";
    case RENDERERR_OUTOFMEMORY: return "Not enough memory.";
    case RENDERERR_MEDIANOTFOUND: return "Could not load required media.";
    case RENDERERR_RESETFAILED: return "Could not reset the Direct3D device.";
    case RENDERERR_OUTOFVIDEOMEMORY: return "Not enough video memory.";
    default: return "Generic application error.";
    }
}

uint32_t CRenderDevice::ShowError(uint32_t code) {
    const char* text = ErrorText(code);
    Log().Write("%s", text);
    ShowMessage(text, "Error!", MessageIcon::Error);
    return code;
}

int CRenderDevice::MultiSampleIndex(uint32_t type) {
    if (type == 0) return 0;
    if (type >= 2 && type <= 16) return static_cast<int>(type) - 1;
    return -1;
}

uint32_t CRenderDevice::InitD3D() {
    Initialised = true;
    // The graphics library is loaded with the program: there is no separate runtime to open.
    Log().Write("%s", "\xD1reate D3D complete");
    uint32_t error = 0;
    bool ok = Enumerate(error);
    std::vector<TDisplayInfo> displays = ListDisplays();
    if (!displays.empty()) {
        const TDisplayMode& d = displays[0].Desktop;
        DesktopMode.Width = static_cast<uint32_t>(std::max(d.Width, 0));
        DesktopMode.Height = static_cast<uint32_t>(std::max(d.Height, 0));
        DesktopMode.RefreshRate = static_cast<uint32_t>(std::max(d.RefreshRate, 0));
        DesktopMode.Format = d.Bits == 16 ? FMT_R5G6B5 : FMT_X8R8G8B8;
    }
    if (ok) {
        Log().Write("Enumerate Device List complete");
        return 0;
    }
    Log().Write("Cant Enumerate Device List");
    Initialised = false;
    return ShowError(error);
}

bool CRenderDevice::Enumerate(uint32_t& error) {
    Adapters.clear();
    std::vector<TDisplayInfo> displays = ListDisplays();
    GfxCaps caps = GfxBackend.AdapterCaps();
    for (const TDisplayInfo& display : displays) {
        TAdapterRecord record;
        record.Identifier = display.Name;
        std::vector<TVideoMode> kept;
        for (uint32_t format : {FMT_X8R8G8B8, FMT_R5G6B5}) {
            uint32_t bits = BitsOf(format);
            for (const TDisplayMode& m : display.Modes) {
                if (m.Width <= 0 || m.Height <= 0 || uint32_t(m.Bits == 16 ? 16 : 32) != bits) continue;
                uint32_t w = uint32_t(m.Width), h = uint32_t(m.Height);
                bool shape = uint64_t(h) * 4 == uint64_t(w) * 3 || (w == 1280 && h == 1024);
                if (w <= 639 || h <= 479 || !shape) continue;
                bool known = std::any_of(kept.begin(), kept.end(), [&](const TVideoMode& k) {
                    return k.Width == w && k.Height == h && k.Format == format;
                });
                if (known || kept.size() >= size_t(kMaxCollectedModes)) continue;
                kept.push_back({w, h, format, bits});
            }
        }
        std::stable_sort(kept.begin(), kept.end(), [](const TVideoMode& a, const TVideoMode& b) {
            return a.Width != b.Width ? a.Width < b.Width : a.Height < b.Height;
        });
        record.Caps = caps;
        record.DepthOK[0] = caps.DepthD16;
        record.DepthOK[1] = caps.DepthD24X8;
        record.DepthOK[2] = caps.DepthD32;
        for (int i = 0; i < kMultiSampleTypes; i++) {
            uint32_t type = i == 0 ? 0 : uint32_t(i) + 1;
            record.MultiSampleOK[i] = type == 0 || type <= caps.MaxSamples;
        }
        for (const TVideoMode& m : kept) {
            uint32_t n = record.ModeCount;
            record.Modes[n] = m;
            // For one resolution the 16-bit entry comes first.
            if (n > 0 && record.Modes[n - 1].Width == m.Width && record.Modes[n - 1].Height == m.Height &&
                record.Modes[n - 1].BitCount == 32 && m.BitCount == 16)
                std::swap(record.Modes[n - 1], record.Modes[n]);
            record.ModeCount++;
        }
        if (record.ModeCount > 0) Adapters.push_back(std::move(record));
    }
    if (Adapters.empty()) {
        error = RENDERERR_NOCOMPATIBLEDEVICES;
        return false;
    }
    CurrentAdapter = 0;
    const TAdapterRecord& a = Adapters[0];
    Settings = TVideoSettings();
    Settings.Windowed = 0;
    Settings.MultiSampleType = 0;
    Settings.Width = a.Modes[0].Width;
    Settings.Height = a.Modes[0].Height;
    Settings.Format = a.Modes[0].Format;
    Settings.BitCount = static_cast<uint8_t>(a.Modes[0].BitCount);
    Settings.Brightness = 100;
    Settings.DepthFormat = a.DepthOK[2] ? FMT_D32 : a.DepthOK[1] ? FMT_D24X8 : FMT_D16;
    return true;
}

void CRenderDevice::LoadVideoSettings(const char* path) {
    if (Adapters.empty()) return;
    const TAdapterRecord& a = Adapters[CurrentAdapter];
    FILE* f = fopen(path, "r");
    if (!f) {
        if (FileExists(path)) {
            // There but unreadable: keep the defaults and leave the user's file alone.
            Log().Write("Cant read %s", path);
            return;
        }
        if (a.MultiSampleOK[0]) Settings.MultiSampleType = 0;
        Settings.Windowed = 0;
        if (a.DepthOK[1]) Settings.DepthFormat = FMT_D24X8;
        for (uint32_t i = 0; i < a.ModeCount; i++) {
            if (a.Modes[i].Width == 800 && a.Modes[i].Height == 600 && a.Modes[i].BitCount == 32) {
                Settings.Width = 800;
                Settings.Height = 600;
                Settings.Format = a.Modes[i].Format;
                Settings.BitCount = 32;
                break;
            }
        }
        SaveVideoSettings(path);
        return;
    }
    char line[257];
    int32_t value = 0;
    bool fullScreenRead = false, widthRead = false, heightRead = false, bitsRead = false;
    int32_t fullScreen = 1, width = 0, height = 0, bits = 0;
    if (ReadSettingLine(f, line, sizeof line)) fullScreenRead = ParseSetting(line, "FullScreen=", true, fullScreen);
    if (ReadSettingLine(f, line, sizeof line)) widthRead = ParseSetting(line, "Width=", false, width);
    if (ReadSettingLine(f, line, sizeof line)) heightRead = ParseSetting(line, "Heigth=", false, height);
    if (ReadSettingLine(f, line, sizeof line)) bitsRead = ParseSetting(line, "BitCount=", false, bits);
    if (ReadSettingLine(f, line, sizeof line) && ParseSetting(line, "ZBuffer_Depth=", false, value)) {
        int index = value == 16 ? 0 : value == 24 ? 1 : value == 32 ? 2 : -1;
        if (index >= 0 && a.DepthOK[index]) Settings.DepthFormat = kDepthFormats[index];
    }
    if (ReadSettingLine(f, line, sizeof line) && ParseSetting(line, "MultiSampleType=", false, value)) {
        int index = value < 0 ? -1 : MultiSampleIndex(uint32_t(value));
        if (index >= 0 && a.MultiSampleOK[index]) Settings.MultiSampleType = uint32_t(value);
    }
    if (ReadSettingLine(f, line, sizeof line) && ParseSetting(line, "Brightness=", true, value))
        Settings.Brightness = value;
    fclose(f);
    if (fullScreenRead) {
        if (fullScreen == 1) Settings.Windowed = 0;
        else if (fullScreen == 0) Settings.Windowed = 1;
    }
    if (widthRead && heightRead && bitsRead && width > 0 && height > 0)
        SetMode(uint32_t(width), uint32_t(height), uint32_t(std::max(bits, 0)), Settings.MultiSampleType);
}

void CRenderDevice::SaveVideoSettings(const char* path) const {
    int depth = Settings.DepthFormat == FMT_D16 ? 16 : Settings.DepthFormat == FMT_D32 ? 32 : 24;
    char text[512];
    int n = snprintf(text, sizeof text,
                     "FullScreen=%i\nWidth=%i\nHeigth=%i\nBitCount=%i\nZBuffer_Depth=%i\nMultiSampleType=%i\nBrightness=%i\n",
                     Settings.Windowed ? 0 : 1, int(Settings.Width), int(Settings.Height), int(Settings.BitCount), depth,
                     int(Settings.MultiSampleType), int(Settings.Brightness));
    if (n <= 0 || !WriteFileAtomic(path, text, size_t(n))) Log().Write("Cant write %s", path);
}

void CRenderDevice::SetMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t multiSample) {
    if (Adapters.empty()) return;
    const TAdapterRecord& a = Adapters[CurrentAdapter];
    int index = MultiSampleIndex(multiSample);
    if (index >= 0 && a.MultiSampleOK[index]) Settings.MultiSampleType = multiSample;
    for (uint32_t i = 0; i < a.ModeCount; i++) {
        const TVideoMode& m = a.Modes[i];
        if (m.Width == width && m.Height == height && m.BitCount == bits) {
            Settings.Width = width;
            Settings.Height = height;
            Settings.Format = m.Format;
            Settings.BitCount = static_cast<uint8_t>(bits);
            return;
        }
    }
}

void CRenderDevice::NextMode(TVideoMode& mode) const {
    if (Adapters.empty() || Adapters[CurrentAdapter].ModeCount == 0) return;
    const TAdapterRecord& a = Adapters[CurrentAdapter];
    for (uint32_t i = 0; i < a.ModeCount; i++) {
        const TVideoMode& m = a.Modes[i];
        if (m.Width == mode.Width && m.Height == mode.Height && m.BitCount == mode.BitCount) {
            mode = a.Modes[(i + 1) % a.ModeCount];
            return;
        }
    }
    mode = a.Modes[0];
}

void CRenderDevice::PrevMode(TVideoMode& mode) const {
    if (Adapters.empty() || Adapters[CurrentAdapter].ModeCount == 0) return;
    const TAdapterRecord& a = Adapters[CurrentAdapter];
    for (uint32_t i = 0; i < a.ModeCount; i++) {
        const TVideoMode& m = a.Modes[i];
        if (m.Width == mode.Width && m.Height == mode.Height && m.BitCount == mode.BitCount) {
            mode = a.Modes[(i + a.ModeCount - 1) % a.ModeCount];
            return;
        }
    }
    mode = a.Modes[a.ModeCount - 1];
}

void CRenderDevice::BuildPresentParams(CWindow* window, GfxCreateParams& params) const {
    params = GfxCreateParams();
    params.Window = window;
    if (!Settings.Windowed) {
        params.Width = Settings.Width;
        params.Height = Settings.Height;
        params.BackBufferFormat = Settings.Format;
        params.Windowed = false;
        // The window covers its display; the frame is scaled to it, the display mode stays.
        if (window && window->IsOpen()) window->SetFullscreen(true);
    } else {
        int w = int(OffscreenWidth), h = int(OffscreenHeight);
        if (window && window->IsOpen()) {
            window->SetFullscreen(false);
            window->SetSize(800, 600);
            window->Show();
            window->GetClientSize(w, h);
        }
        params.Width = uint32_t(std::max(w, 1));
        params.Height = uint32_t(std::max(h, 1));
        params.BackBufferFormat = DesktopMode.Format == FMT_R8G8B8 ? FMT_R5G6B5 : DesktopMode.Format;
        if (params.BackBufferFormat == 0) params.BackBufferFormat = FMT_X8R8G8B8;
        params.Windowed = true;
    }
    // Every back-buffer format this device draws has a D24S8 depth buffer beside it.
    params.DepthFormat = FMT_D24S8;
    GfxCaps caps = GfxBackend.AdapterCaps();
    uint32_t ms = Settings.MultiSampleType;
    params.MultiSampleType = MultiSampleIndex(ms) >= 0 && (ms == 0 || ms <= caps.MaxSamples) ? ms : 0;
    params.SoftwareVertexProcessing =
        !((caps.DevCaps & 0x40) && caps.VertexShaderVersion >= 0x200 && caps.MaxVertexBlendMatrices > 0);
}

int CRenderDevice::CreateDevice(CWindow* window) {
    if (Device) {
        Device.reset();
        for (GfxId& q : Queries) q = 0;
    }
    BuildPresentParams(window, PresentParams);
    Device = GfxBackend.CreateDevice(PresentParams);
    if (!Device) {
        Log().Write("Cant create HAL D3D_Device, try use safe mode.");
        PresentParams.MultiSampleType = 0;
        PresentParams.DepthFormat = FMT_D16;
        PresentParams.BackBufferFormat = FMT_R5G6B5;
        PresentParams.Width = 640;
        PresentParams.Height = 480;
        PresentParams.SoftwareVertexProcessing = true;
        Device = GfxBackend.CreateDevice(PresentParams);
        if (!Device) {
            Log().Write("Cant create any HAL D3D_Device!");
            return 2;
        }
    }
    SyncDevice();
    ApplyBrightness();
    CreateMarkerBuffers();
    RecreateQueries();
    PresentPending = 0;
    return 0;
}

int CRenderDevice::ResetDevice(CWindow* window) {
    if (!Device) return 2;
    for (GfxId& q : Queries) {
        if (q) Device->ReleaseQuery(q);
        q = 0;
    }
    PresentPending = 0;
    BuildPresentParams(window, PresentParams);
    if (!Device->Reset(PresentParams)) {
        Log().Write("Cant create HAL D3D_Device, try use safe mode.");
        PresentParams.MultiSampleType = 0;
        PresentParams.DepthFormat = FMT_D16;
        PresentParams.BackBufferFormat = FMT_R5G6B5;
        PresentParams.Width = 640;
        PresentParams.Height = 480;
        if (!Device->Reset(PresentParams)) {
            Log().Write("Cant create any HAL D3D_Device!");
            return 2;
        }
    }
    SyncDevice();
    return 0;
}

void CRenderDevice::RecreateQueries() {
    if (!Device) return;
    for (GfxId& q : Queries) {
        if (q) Device->ReleaseQuery(q);
        q = Device->CreateQuery();
    }
}

void CRenderDevice::SyncDevice() {
    if (!Device) return;
    Device->SetTransform(GfxTransform::World, GetWorld().Data());
    Device->SetTransform(GfxTransform::View, GetView().Data());
    Device->SetTransform(GfxTransform::Projection, GetProjection().Data());
}

void CRenderDevice::BrightnessRamp(int32_t brightness, GfxGammaRamp& ramp) {
    int64_t b = brightness;
    for (int64_t i = 0; i < 256; i++) {
        int64_t entry;
        if (b <= 100) {
            entry = (2 * b + 56) * i;
        } else {
            int64_t k = static_cast<int64_t>(256.0 - double(b - 100) * 1.5);
            entry = 65355 - (255 - i) * k;
        }
        // Kept to 16 bits as the ramp's entries are.
        uint16_t value = static_cast<uint16_t>(static_cast<uint64_t>(entry) & 0xFFFF);
        ramp.Red[i] = ramp.Green[i] = ramp.Blue[i] = value;
    }
}

void CRenderDevice::ApplyBrightness() {
    if (!Device) return;
    GfxGammaRamp ramp;
    Device->GetGammaRamp(ramp);
    BrightnessRamp(Settings.Brightness, ramp);
    Device->SetGammaRamp(ramp);
}

void CRenderDevice::Release() {
    if (Device) {
        Device->SetGammaRamp(GfxGammaRamp::Identity());
        Device.reset();
    }
    SphereBuffer = ConeBuffer = ScreenLineBuffer = CircleBuffer = MarkerBoxBuffer = 0;
    for (GfxId& q : Queries) q = 0;
    Locked.clear();
    Initialised = false;
}

void CRenderDevice::OnTransformChanged(TransformKind kind, const Matrix& m) {
    if (!Device) return;
    GfxTransform which = kind == TransformKind::World  ? GfxTransform::World
                         : kind == TransformKind::View ? GfxTransform::View
                                                       : GfxTransform::Projection;
    Device->SetTransform(which, m.Data());
}

// ---------------------------------------------------------------------------------------------
// Pass-through

void CRenderDevice::SetRenderState(uint32_t state, uint32_t value) {
    if (Device) Device->SetRenderState(state, value);
}
uint32_t CRenderDevice::GetRenderState(uint32_t state) const { return Device ? Device->GetRenderState(state) : 0; }
void CRenderDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (Device) Device->SetTextureStageState(stage, type, value);
}
uint32_t CRenderDevice::GetTextureStageState(uint32_t stage, uint32_t type) const {
    return Device ? Device->GetTextureStageState(stage, type) : 0;
}
void CRenderDevice::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    if (Device) Device->SetSamplerState(sampler, type, value);
}
uint32_t CRenderDevice::GetSamplerState(uint32_t sampler, uint32_t type) const {
    return Device ? Device->GetSamplerState(sampler, type) : 0;
}
void CRenderDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    if (Device) Device->Clear(flags, color, z, stencil);
}
void CRenderDevice::BeginScene() {
    if (Device) Device->BeginScene();
}
void CRenderDevice::EndScene() {
    if (Device) Device->EndScene();
}
void CRenderDevice::DrawPrimitive(GfxPrimitive type, uint32_t startVertex, uint32_t primitiveCount) {
    if (Device) Device->DrawPrimitive(type, startVertex, primitiveCount);
}
void CRenderDevice::DrawIndexedPrimitive(GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                         uint32_t startIndex, uint32_t primitiveCount) {
    if (Device) Device->DrawIndexedPrimitive(type, 0, minIndex, numVertices, startIndex, primitiveCount);
}
void CRenderDevice::DrawPrimitiveUP(GfxPrimitive type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
    if (Device) Device->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
}
void CRenderDevice::SetFVF(uint32_t fvf) {
    if (Device) Device->SetFVF(fvf);
}
void CRenderDevice::SetTexture(uint32_t stage, GfxId texture) {
    if (Device) Device->SetTexture(stage, texture);
}
void CRenderDevice::GetViewport(uint32_t& x, uint32_t& y, uint32_t& width, uint32_t& height) const {
    GfxViewport v = GetViewport();
    x = v.X;
    y = v.Y;
    width = v.Width;
    height = v.Height;
}
GfxViewport CRenderDevice::GetViewport() const { return Device ? Device->GetViewport() : GfxViewport(); }
void CRenderDevice::SetViewport(const GfxViewport& viewport) {
    if (Device) Device->SetViewport(viewport);
}
void CRenderDevice::SetRenderTarget(const GfxSurface& color, GfxId depthSurface) {
    if (Device) Device->SetRenderTarget(color, depthSurface);
}
GfxSurface CRenderDevice::GetRenderTarget() const { return Device ? Device->GetRenderTarget() : GfxSurface(); }
GfxId CRenderDevice::GetDepthStencilSurface() const { return Device ? Device->GetDepthSurface() : 0; }
void CRenderDevice::SetClipPlane(const Plane& plane) {
    if (!Device) return;
    const float p[4] = {plane.a, plane.b, plane.c, plane.d};
    Device->SetClipPlane(0, p);
}

// ---------------------------------------------------------------------------------------------
// Resources

bool CRenderDevice::CreateTexture(GfxId& out, uint32_t width, uint32_t height, int kind, uint32_t format) {
    out = 0;
    if (!Device) return false;
    GfxTextureDesc desc;
    desc.Width = width;
    desc.Height = height;
    desc.Format = format;
    desc.Levels = 1;
    switch (kind) {
    case TEXKIND_2D: desc.AutoMipmap = true; break;
    case TEXKIND_RENDERTARGET: desc.RenderTarget = true; break;
    case TEXKIND_CUBE:
    case TEXKIND_CUBERENDERTARGET:
        desc.Type = GfxTextureType::Cube;
        desc.Height = width;
        desc.RenderTarget = kind == TEXKIND_CUBERENDERTARGET;
        break;
    default: return false;
    }
    out = Device->CreateTexture(desc);
    return out != 0;
}

bool CRenderDevice::CreateDepthSurface(GfxId& out, uint32_t width, uint32_t height) {
    out = 0;
    if (!Device) return false;
    GfxTextureDesc desc;
    desc.Type = GfxTextureType::DepthSurface;
    desc.Width = width;
    desc.Height = height;
    desc.Format = FMT_D16;
    out = Device->CreateTexture(desc);
    return out != 0;
}

bool CRenderDevice::LoadTextureMemory(GfxId& out, const void* data, size_t size, const char* name, uint32_t width,
                                      uint32_t height, int& kind) {
    out = 0;
    if (!Device || !data) return false;
    TImage image;
    if (!LoadImageFromMemory(data, size, name ? name : "", image, false) || !DecompressImage(image)) return false;
    uint32_t want = std::max(width, height);
    if (want > 0 && std::max(image.Width, image.Height) > want) ShrinkImage(image, want);
    uint32_t limit = MaxTextureWidth();
    if (std::max(image.Width, image.Height) > limit) ShrinkImage(image, limit);
    GfxTextureDesc desc;
    desc.Width = image.Width;
    desc.Height = image.Height;
    desc.Depth = image.Depth;
    desc.Levels = image.Levels;
    desc.Format = FMT_A8R8G8B8;
    desc.Type = image.Kind == ImageKind::Volume ? GfxTextureType::Volume
                : image.Kind == ImageKind::Cube ? GfxTextureType::Cube
                                                : GfxTextureType::Tex2D;
    GfxId texture = Device->CreateTexture(desc);
    if (!texture) return false;
    for (uint32_t face = 0; face < image.Faces; face++)
        for (uint32_t level = 0; level < image.Levels; level++)
            Device->UpdateTexture(texture, face, level, image.LevelData(face, level), GfxPixels::RGBA8);
    kind = image.Kind == ImageKind::Volume ? TEXKIND_VOLUME : image.Kind == ImageKind::Cube ? TEXKIND_CUBE : TEXKIND_2D;
    out = texture;
    return true;
}

bool CRenderDevice::LoadTextureFile(GfxId& out, const char* path, uint32_t width, uint32_t height, int& kind) {
    out = 0;
    if (!Device || !path) return false;
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes, kMaxImageFileBytes)) return false;
    return LoadTextureMemory(out, bytes.data(), bytes.size(), path, width, height, kind);
}

bool CRenderDevice::SaveTexture(const char* path, GfxId texture, int kind) {
    if (!Device || !path) return false;
    const GfxTextureDesc* desc = Device->TextureDesc(texture);
    if (!desc) return false;
    TImage image;
    bool cube = kind == TEXKIND_CUBE || kind == TEXKIND_CUBERENDERTARGET;
    if (cube != (desc->Type == GfxTextureType::Cube) ||
        (kind != TEXKIND_2D && kind != TEXKIND_RENDERTARGET && !cube)) {
        Log().Write("Cant save texture %u of kind %d", texture, kind);
        return false;
    }
    if (!image.Allocate(cube ? ImageKind::Cube : ImageKind::Texture2D, PixelFormat::RGBA8, desc->Width, desc->Height,
                        1, 1))
        return false;
    for (uint32_t face = 0; face < image.Faces; face++)
        if (!Device->ReadPixels(GfxSurface{texture, face, 0}, 0, 0, int(desc->Width), int(desc->Height),
                                image.LevelData(face, 0)))
            return false;
    std::vector<uint8_t> dds;
    if (!WriteDds(image, dds) || !WriteFileAtomic(path, dds.data(), dds.size())) {
        Log().Write("Cant write %s", path);
        return false;
    }
    return true;
}

void CRenderDevice::ReleaseTexture(GfxId& texture, int) {
    // Every kind is released, depth surfaces and cube targets too: nothing outlives its handle.
    if (Device && texture) Device->ReleaseTexture(texture);
    texture = 0;
}

bool CRenderDevice::GetSurfaceLevel(GfxId texture, uint32_t level, int kind, GfxSurface& out) const {
    out = GfxSurface();
    if (!Device || !Device->TextureDesc(texture) || kind == TEXKIND_VOLUME) return false;
    out = GfxSurface{texture, 0, level};
    return true;
}

void* CRenderDevice::LockLevel(GfxId texture, uint32_t level, int kind, uint32_t& pitch) {
    pitch = 0;
    if (!Device || (kind != TEXKIND_2D && kind != TEXKIND_RENDERTARGET)) return nullptr;
    const GfxTextureDesc* desc = Device->TextureDesc(texture);
    if (!desc || desc->Type != GfxTextureType::Tex2D || level >= std::max(desc->Levels, 1u)) return nullptr;
    uint32_t w = std::max(1u, desc->Width >> level), h = std::max(1u, desc->Height >> level);
    for (TLockedLevel& l : Locked)
        if (l.Texture == texture && l.Level == level) {
            pitch = w * 4;
            return l.Pixels.data();
        }
    Locked.push_back({texture, level, std::vector<uint8_t>(size_t(w) * h * 4)});
    pitch = w * 4;
    return Locked.back().Pixels.data();
}

void CRenderDevice::UnlockLevel(GfxId texture, uint32_t level, int kind) {
    for (auto it = Locked.begin(); it != Locked.end(); ++it) {
        if (it->Texture != texture || it->Level != level) continue;
        if (Device) Device->UpdateTexture(texture, 0, level, it->Pixels.data(), GfxPixels::BGRA8);
        Locked.erase(it);
        return;
    }
}

bool CRenderDevice::StretchCopy(GfxId source, int sourceKind, GfxId target, int targetKind) {
    auto flat = [](int k) { return k == TEXKIND_2D || k == TEXKIND_RENDERTARGET; };
    if (!Device || !flat(sourceKind) || !flat(targetKind) || !source || !target) return false;
    return Device->StretchCopy(GfxSurface{source, 0, 0}, GfxSurface{target, 0, 0}, true);
}

bool CRenderDevice::CopyBackBuffer(GfxId target, int kind) {
    if (!Device || !target || kind == TEXKIND_VOLUME || kind == TEXKIND_DEPTH) return false;
    return Device->StretchCopy(GfxSurface(), GfxSurface{target, 0, 0}, true);
}

bool CRenderDevice::IsVertexShaderSupported(uint32_t major, uint32_t minor) const {
    GfxCaps caps = Device ? Device->Caps() : GfxBackend.AdapterCaps();
    return caps.VertexShaderVersion >= (major << 8 | minor);
}

uint32_t CRenderDevice::MaxTextureWidth() const {
    return Device ? Device->Caps().MaxTextureWidth : GfxBackend.AdapterCaps().MaxTextureWidth;
}

bool CRenderDevice::CheckTextureFormat(uint32_t, uint32_t format) const {
    switch (format) {
    case FMT_A8R8G8B8: case FMT_X8R8G8B8: case FMT_R5G6B5: case FMT_X1R5G5B5: case FMT_A1R5G5B5:
    case FMT_A4R4G4B4: case FMT_A8: case FMT_L8: case FMT_A8L8: case FMT_V8U8: case FMT_A8B8G8R8:
    case FMT_X8B8G8R8: case FMT_R16F: case FMT_G16R16F: case FMT_A16B16G16R16F: case FMT_R32F:
    case FMT_G32R32F: case FMT_A32B32G32R32F:
        return true;
    default:
        // The compressed formats are decoded on upload.
        return format == 0x31545844u || format == 0x32545844u || format == 0x33545844u ||
               format == 0x34545844u || format == 0x35545844u;
    }
}

// ---------------------------------------------------------------------------------------------
// Queries and present

int CRenderDevice::CreateQuery() {
    Queries.push_back(Device ? Device->CreateQuery() : 0);
    return static_cast<int>(Queries.size()) - 1;
}

void CRenderDevice::BeginQuery(int id) {
    if (id < 0 || size_t(id) >= Queries.size() || !Queries[id] || !Device) return;
    Device->BeginQuery(Queries[id]);
}

void CRenderDevice::EndQuery(int id) {
    if (id < 0 || size_t(id) >= Queries.size() || !Queries[id] || !Device) return;
    Device->EndQuery(Queries[id]);
}

uint32_t CRenderDevice::QueryResult(int id) {
    if (id < 0 || size_t(id) >= Queries.size() || !Queries[id] || !Device) return 0;
    return Device->GetQueryResult(Queries[id]);
}

void CRenderDevice::Present() {
    PresentPending = 1 - PresentPending;
    if (Device) Device->Present();
}

void CRenderDevice::PresentIfPending() {
    if (PresentPending != 1) return;
    PresentPending = 0;
    if (Device) Device->Present();
}

// ---------------------------------------------------------------------------------------------
// Marker shapes

bool CRenderDevice::CreateMarkerBuffers() {
    if (!Device) return false;
    SphereBuffer = Device->CreateVertexBuffer(kSphereVertices * sizeof(TMarkerVertex));
    ConeBuffer = Device->CreateVertexBuffer(kConeVertices * sizeof(TMarkerVertex));
    ScreenLineBuffer = Device->CreateVertexBuffer(kScreenLineVertices * sizeof(TLineVertex));
    CircleBuffer = Device->CreateVertexBuffer(kCircleVertices * sizeof(TMarkerVertex));
    MarkerBoxBuffer = Device->CreateVertexBuffer(kMarkerBoxVertices * sizeof(TMarkerVertex));
    if (!SphereBuffer || !ConeBuffer || !ScreenLineBuffer || !CircleBuffer || !MarkerBoxBuffer) return false;

    auto* sphere = static_cast<TMarkerVertex*>(Device->LockBuffer(SphereBuffer));
    uint32_t n = 0;
    for (int band = 0; band < 9; band++) n += WriteSphereBand(sphere + n, -90.0f + band * 20.0f, -70.0f + band * 20.0f);
    Device->UnlockBuffer(SphereBuffer);

    // A unit box, each face a fan of four triangles around its centre.
    auto* box = static_cast<TMarkerVertex*>(Device->LockBuffer(MarkerBoxBuffer));
    n = 0;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& nrm : normals) {
        // Two axes across the face, chosen so the corners run clockwise seen from outside.
        Vec3 u = std::fabs(nrm.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        Vec3 v = Vec3Cross(u, nrm);
        Vec3 c = nrm * 0.5f;
        Vec3 corners[4] = {c + (u + v) * 0.5f, c + (u - v) * 0.5f, c - (u + v) * 0.5f, c + (v - u) * 0.5f};
        uint32_t shade = MarkerShade(nrm.x, nrm.y, nrm.z);
        for (int k = 0; k < 4; k++) {
            const Vec3& p0 = corners[k];
            const Vec3& p1 = corners[(k + 1) % 4];
            box[n++] = {c.x, c.y, c.z, shade};
            box[n++] = {p0.x, p0.y, p0.z, shade};
            box[n++] = {p1.x, p1.y, p1.z, shade};
        }
    }
    Device->UnlockBuffer(MarkerBoxBuffer);
    return true;
}

void CRenderDevice::DrawShaded(GfxId buffer, uint32_t triangles, const Matrix& world, uint32_t color) {
    if (!Device || !buffer || triangles == 0) return;
    Matrix saved = GetWorld();
    SetWorld(world);
    Device->SetRenderState(RS_TEXTUREFACTOR, color);
    Device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    Device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    Device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    Device->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    Device->SetTextureStageState(0, TSS_COLORARG1, TA_TFACTOR);
    Device->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    Device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    Device->SetTextureStageState(0, TSS_ALPHAARG1, TA_TFACTOR);
    Device->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    Device->SetTexture(0, 0);
    Device->SetFVF(kMarkerFvf);
    Device->SetStreamSource(0, buffer, 0, sizeof(TMarkerVertex));
    Device->DrawPrimitive(PT_TRIANGLELIST, 0, triangles);
    Device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    Device->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    Device->SetRenderState(RS_ALPHABLENDENABLE, 0);
    Device->SetRenderState(RS_DESTBLEND, BLEND_ONE);
    SetWorld(saved);
}

void CRenderDevice::DrawSphere(float x, float y, float z, float radius, uint32_t color) {
    Matrix world = MatrixScaling(radius, radius, radius);
    world._41 = x;
    world._42 = y;
    world._43 = z;
    DrawShaded(SphereBuffer, kSphereVertices / 3, world, color);
}

void CRenderDevice::DrawCone(const Matrix& world, float length, float fromAngle, float toAngle, uint32_t color) {
    if (!Device || !ConeBuffer) return;
    if (!std::isfinite(fromAngle) || !std::isfinite(toAngle)) return;
    float a0 = std::clamp(std::min(fromAngle, toAngle), 0.0f, 180.0f);
    float a1 = std::clamp(std::max(fromAngle, toAngle), 0.0f, 180.0f);
    auto* v = static_cast<TMarkerVertex*>(Device->LockBuffer(ConeBuffer));
    uint32_t n = 0;
    // Bands of at most 20 degrees; nine of them reach from pole to pole.
    for (float p = a0; p < a1 && n + 60 <= kConeVertices; p += 20.0f) {
        float q = std::min(p + 20.0f, a1);
        n += WriteSphereBand(v + n, p - 90.0f, q - 90.0f);
    }
    Device->UnlockBuffer(ConeBuffer);
    DrawShaded(ConeBuffer, n / 3, MatrixScaling(length, length, length) * world, color);
}

void CRenderDevice::DrawMarkerBox(float x, float y, float z, float size, uint32_t color) {
    Matrix world = MatrixScaling(size, size, size);
    world._41 = x;
    world._42 = y;
    world._43 = z;
    DrawShaded(MarkerBoxBuffer, kMarkerBoxVertices / 3, world, color);
}

void CRenderDevice::DrawWorldLines(const Vec3* points, uint32_t count, bool strip, uint32_t color) {
    if (!Device || !points) return;
    uint32_t lines = strip ? (count >= 2 ? count - 1 : 0) : count / 2;
    if (lines == 0) return;
    std::vector<TMarkerVertex> v(strip ? count : lines * 2);
    for (size_t i = 0; i < v.size(); ++i) v[i] = {points[i].x, points[i].y, points[i].z, color};
    Matrix saved = GetWorld();
    SetWorld(Matrix::Identity());
    Device->SetRenderState(RS_LIGHTING, 0);
    Device->SetTexture(0, 0);
    Device->SetFVF(kMarkerFvf);
    Device->DrawPrimitiveUP(strip ? PT_LINESTRIP : PT_LINELIST, lines, v.data(), sizeof(TMarkerVertex));
    SetWorld(saved);
}

void CRenderDevice::DrawCircle(float x, float y, float z, float radius, int plane, uint32_t nearColor,
                               uint32_t farColor, bool split) {
    if (!Device || !CircleBuffer || plane < 0 || plane > 2) return;
    const Matrix& inv = GetInvView();
    Vec3 eye{inv._41, inv._42, inv._43};
    Vec3 centre{x, y, z};
    float centreDistance = Vec3LengthSq(centre - eye);
    auto point = [&](int step) {
        float t = DegToRad(step * 10.0f);
        float a = 0.7f * radius * (std::cos(t) + std::sin(t));
        float b = 0.7f * radius * (std::cos(t) - std::sin(t));
        Vec3 p = centre;
        if (plane == 0) p += Vec3{0, a, b};
        else if (plane == 1) p += Vec3{a, 0, b};
        else p += Vec3{a, b, 0};
        return p;
    };
    auto* v = static_cast<TMarkerVertex*>(Device->LockBuffer(CircleBuffer));
    for (int s = 0; s < 36; s++) {
        Vec3 p0 = point(s), p1 = point(s + 1);
        uint32_t c = nearColor;
        if (split) {
            bool nearer = Vec3LengthSq(p0 - eye) < centreDistance || Vec3LengthSq(p1 - eye) < centreDistance;
            c = nearer ? nearColor : farColor;
        }
        v[s * 2] = {p0.x, p0.y, p0.z, c};
        v[s * 2 + 1] = {p1.x, p1.y, p1.z, c};
    }
    Device->UnlockBuffer(CircleBuffer);
    Matrix saved = GetWorld();
    SetWorld(Matrix::Identity());
    Device->SetRenderState(RS_LIGHTING, 0);
    Device->SetRenderState(RS_ZFUNC, CMP_ALWAYS);
    Device->SetTexture(0, 0);
    Device->SetFVF(kMarkerFvf);
    Device->SetStreamSource(0, CircleBuffer, 0, sizeof(TMarkerVertex));
    Device->DrawPrimitive(PT_LINELIST, 0, 36);
    Device->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    SetWorld(saved);
}

void CRenderDevice::DrawScreenLine(float x0, float y0, float x1, float y1, uint32_t color) {
    if (!Device || !ScreenLineBuffer) return;
    GfxViewport vp = Device->GetViewport();
    auto* v = static_cast<TLineVertex*>(Device->LockBuffer(ScreenLineBuffer));
    v[0] = {vp.X + x0 * vp.Width, vp.Y + y0 * vp.Height, 0.99f, 0.5f, color};
    v[1] = {vp.X + x1 * vp.Width, vp.Y + y1 * vp.Height, 0.99f, 0.5f, color};
    Device->UnlockBuffer(ScreenLineBuffer);
    Device->SetTexture(0, 0);
    Device->SetFVF(kLineFvf);
    Device->SetStreamSource(0, ScreenLineBuffer, 0, sizeof(TLineVertex));
    Device->DrawPrimitive(PT_LINELIST, 0, 1);
}

void CRenderDevice::DrawScreenRect(float x, float y, float w, float h, uint32_t color) {
    DrawScreenLine(x, y, x + w, y, color);
    DrawScreenLine(x + w, y, x + w, y + h, color);
    DrawScreenLine(x + w, y + h, x, y + h, color);
    DrawScreenLine(x, y + h, x, y, color);
}
