/*
 * Builds and rebuilds the graphics device from the chosen video settings, then stands between it
 * and the engine. CreateDevice and ResetDevice fill PresentParams, try it, fall back to a modest
 * mode, and on success push the stored transforms through SyncDevice. After that, changes in
 * TransformState arrive through the listener set in the constructor. Device may be null before
 * creation or after a failure, so the forwarding calls test it and do nothing or return a default.
 * Query ids are indexes into Queries, whose slots outlive a device while the handles in them do
 * not.
 */
#include "render/RenderDevice.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/window/Window.h"

CRenderDevice::CRenderDevice(IGfxBackend& backend) : GfxBackend(backend) {
    // The device is neither copied nor moved, so `this` stays valid for the listener's life.
    TransformState.SetChangeListener([this](TransformKind kind, const Matrix& m) { OnTransformChanged(kind, m); });
}

// Release has to run here too, because it is what puts the identity gamma ramp back; destroying
// the members alone would not ask for that.
CRenderDevice::~CRenderDevice() { Release(); }

// ---------------------------------------------------------------------------------------------
// Setup

uint32_t CRenderDevice::ShowError(uint32_t code) {
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    const char* text = RenderErrorText(code);
    Log().Write("%s", text);
    ShowMessage(text, "Error!", MessageIcon::Error);
    return code;
}

uint32_t CRenderDevice::InitD3D() {
    // Set before the work and withdrawn again if the modes cannot be listed.
    Initialised = true;
    // The graphics library is loaded with the program: there is no separate runtime to open.
    Log().Write("%s", "Graphics library ready");
    uint32_t error = 0;
    bool ok = VideoModes.Enumerate(GfxBackend, error);
    // Read even when enumeration failed; a windowed BuildPresentParams takes its back-buffer
    // format from the desktop mode.
    VideoModes.ReadDesktopMode();
    if (ok) {
        Log().Write("Enumerate Device List complete");
        return 0;
    }
    Log().Write("Cant Enumerate Device List");
    Initialised = false;
    return ShowError(error);
}

// Starts from default parameters each time, so nothing from an earlier fallback carries over. It
// also changes the window itself: fullscreen on or off, and in windowed mode a resize to 800 x 600
// before measuring.
void CRenderDevice::BuildPresentParams(CWindow* window, GfxCreateParams& params) const {
    const TVideoSettings& settings = VideoModes.Settings;
    const TDesktopMode& desktop = VideoModes.DesktopMode;
    params = GfxCreateParams();
    params.Window = window;
    if (!settings.Windowed) {
        params.Width = settings.Width;
        params.Height = settings.Height;
        params.BackBufferFormat = settings.Format;
        params.Windowed = false;
        // The window covers its display; the frame is scaled to it, the display mode stays.
        if (window && window->IsOpen()) window->SetFullscreen(true);
    } else {
        // The off-screen size is only the starting value; an open window replaces it with its
        // client area, which can differ from the size asked for.
        int w = int(OffscreenWidth), h = int(OffscreenHeight);
        if (window && window->IsOpen()) {
            window->SetFullscreen(false);
            window->SetSize(800, 600);
            window->Show();
            window->GetClientSize(w, h);
        }
        // At least 1 x 1, so an empty client area never asks for a zero-sized back buffer.
        params.Width = uint32_t(std::max(w, 1));
        params.Height = uint32_t(std::max(h, 1));
        // A 24-bit desktop format is swapped for the 16-bit one, and an unknown format (0) becomes
        // X8R8G8B8.
        params.BackBufferFormat = desktop.Format == FMT_R8G8B8 ? FMT_R5G6B5 : desktop.Format;
        if (params.BackBufferFormat == 0) params.BackBufferFormat = FMT_X8R8G8B8;
        params.Windowed = true;
    }
    // Every back-buffer format this device draws has a D24S8 depth buffer beside it.
    params.DepthFormat = FMT_D24S8;
    GfxCaps caps = GfxBackend.AdapterCaps();
    uint32_t ms = settings.MultiSampleType;
    // A sample count is kept only if it is in the mode table and within the adapter's limit; with
    // MaxSamples 4, a setting of 8 becomes 0, not 4.
    params.MultiSampleType = CVideoModes::MultiSampleIndex(ms) >= 0 && (ms == 0 || ms <= caps.MaxSamples) ? ms : 0;
    // Hardware vertex processing needs all three conditions; failing any one of them selects
    // software.
    params.SoftwareVertexProcessing =
        !((caps.DevCaps & 0x40) && caps.VertexShaderVersion >= 0x200 && caps.MaxVertexBlendMatrices > 0);
}

int CRenderDevice::CreateDevice(CWindow* window) {
    if (Device) {
        // The markers draw over this device, so they let go of it before it is destroyed. Query
        // handles die with it, but their slots stay so that ids already given out keep their
        // meaning.
        MarkerShapes.Detach();
        Device.reset();
        for (GfxId& q : Queries) q = 0;
    }
    BuildPresentParams(window, PresentParams);
    Device = GfxBackend.CreateDevice(PresentParams);
    if (!Device) {
        Log().Write("Cant create HAL D3D_Device, try use safe mode.");
        // The fallback overwrites PresentParams itself, so afterwards it tells what was really
        // requested. Window and Windowed stay as they were.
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
    // Transforms set while there was no device were only stored, so the new one must be given all
    // three now.
    SyncDevice();
    ApplyBrightness();
    MarkerShapes.Attach(Device.get());
    RecreateQueries();
    PresentPending = 0;
    return 0;
}

int CRenderDevice::ResetDevice(CWindow* window) {
    if (!Device) return 2;
    // Handles are released before the reset and the slots stay at 0, which turns BeginQuery and
    // EndQuery into no-ops until RecreateQueries fills them.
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

// Gives every slot a fresh handle, including those CreateQuery added while there was no device.
void CRenderDevice::RecreateQueries() {
    if (!Device) return;
    for (GfxId& q : Queries) {
        if (q) Device->ReleaseQuery(q);
        q = Device->CreateQuery();
    }
}

void CRenderDevice::SyncDevice() {
    if (!Device) return;
    Device->SetTransform(GfxTransform::World, TransformState.GetWorld().Data());
    Device->SetTransform(GfxTransform::View, TransformState.GetView().Data());
    Device->SetTransform(GfxTransform::Projection, TransformState.GetProjection().Data());
}

// Up to 100 the ramp is a straight line from 0: brightness 100 gives 256 * i, ending at 65280, and
// 50 gives 156 * i, ending at 39780. Above 100 the top entry stays fixed and the dark end rises:
// at 120, k is 226 and entry 0 is 65355 - 255 * 226 = 7725.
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

// Settings are read at the moment of the call, so a changed brightness shows only after calling
// this again.
void CRenderDevice::ApplyBrightness() {
    if (!Device) return;
    GfxGammaRamp ramp;
    Device->GetGammaRamp(ramp);
    BrightnessRamp(VideoModes.Settings.Brightness, ramp);
    Device->SetGammaRamp(ramp);
}

void CRenderDevice::Release() {
    if (Device) {
        // Must come before the device is destroyed, since the ramp is set through it.
        Device->SetGammaRamp(GfxGammaRamp::Identity());
        Device.reset();
    }
    MarkerShapes.Detach();
    for (GfxId& q : Queries) q = 0;
    Locked.clear();
    Initialised = false;
}

// Runs on each change the listener reports; a change made without a device is dropped here and
// made good by SyncDevice.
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
// Without a device the getters return 0, which a caller cannot tell from a real state of 0.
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
// Fills plane slot 0, the only one used here.
void CRenderDevice::SetClipPlane(const Plane& plane) {
    if (!Device) return;
    const float p[4] = {plane.a, plane.b, plane.c, plane.d};
    Device->SetClipPlane(0, p);
}

void CRenderDevice::SetWorldClipPlane(const Plane& plane) {
    if (!Device) return;
    const float p[4] = {plane.a, plane.b, plane.c, plane.d};
    Device->SetWorldClipPlane(p);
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

// An unknown id, an empty slot and a missing device all give 0, the same as a query that counted
// nothing.
uint32_t CRenderDevice::QueryResult(int id) {
    if (id < 0 || size_t(id) >= Queries.size() || !Queries[id] || !Device) return 0;
    return Device->GetQueryResult(Queries[id]);
}

// Each call flips PresentPending between 0 and 1, so it holds whether an odd number of presents
// has happened since it was last cleared.
void CRenderDevice::Present() {
    PresentPending = 1 - PresentPending;
    if (Device) Device->Present();
}

// After one Present the flag is 1, so this presents once more and clears it; after two it is back
// to 0 and nothing happens.
void CRenderDevice::PresentIfPending() {
    if (PresentPending != 1) return;
    PresentPending = 0;
    if (Device) Device->Present();
}

