#pragma once
// The render device: the engine's single door to the graphics device. It sets the device up
// (display modes, video settings and "video.ini", creation with a safe retry, reset, brightness
// as the gamma ramp, the start-up error messages), keeps the world, view and projection
// transforms with the frustum, and passes states, draws, textures, render targets and occlusion
// queries through, adding the editor's marker shapes.
//
// It is made over a graphics back end (GL for the programs, the recording one for tests) and is
// reached through the engine's objects, never through a global.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/GfxDevice.h"
#include "render/MathTypes.h"
#include "render/TransformState.h"

class CWindow;

// Start-up error codes and the texts ShowError gives them.
enum : uint32_t {
    RENDERERR_NODIRECT3D = 0x82000001,
    RENDERERR_NOCOMPATIBLEDEVICES = 0x82000003,
    RENDERERR_NOWINDOWABLEDEVICES = 0x82000004,
    RENDERERR_NOHARDWAREDEVICE = 0x82000005,
    RENDERERR_HALNOTCOMPATIBLE = 0x82000006,
    RENDERERR_NOWINDOWEDHAL = 0x82000007,
    RENDERERR_NODESKTOPHAL = 0x82000008,
    RENDERERR_NOHALTHISMODE = 0x82000009,
    RENDERERR_NONZEROREFCOUNT = 0x8200000A,
    RENDERERR_MEDIANOTFOUND = 0x8200000B,
    RENDERERR_RESETFAILED = 0x8200000C,
    RENDERERR_OUTOFMEMORY = 0x8007000E,
    RENDERERR_OUTOFVIDEOMEMORY = 0x8876017C,
};

// Texture kinds shared with the texture manager.
enum : int {
    TEXKIND_2D = 0,
    TEXKIND_CUBE = 1,
    TEXKIND_VOLUME = 2,
    TEXKIND_RENDERTARGET = 3,
    TEXKIND_DEPTH = 5,
    TEXKIND_ANIMATED = 6,
    TEXKIND_CUBERENDERTARGET = 7,
};

// One entry of the mode table (and the in/out record of NextMode and PrevMode).
struct TVideoMode {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t Format = 0;   // FMT_X8R8G8B8 or FMT_R5G6B5
    uint32_t BitCount = 0; // 32 or 16
};

struct TVideoSettings {
    uint32_t Width = 0, Height = 0;
    uint32_t Format = 0;
    uint32_t DepthFormat = 0;      // FMT_D16, FMT_D24X8 or FMT_D32
    uint32_t MultiSampleType = 0;  // 0 or 2..16
    uint32_t Windowed = 0;         // 0 = full screen
    uint8_t BitCount = 0;
    int32_t Brightness = 100;      // 100 = neutral
};

constexpr int kMaxAdapterModes = 150;
constexpr int kMaxCollectedModes = 99;
constexpr int kMultiSampleTypes = 16;  // 0, 2, 3, ..., 16

struct TAdapterRecord {
    std::string Identifier;
    GfxCaps Caps;
    uint32_t ModeCount = 0;
    TVideoMode Modes[kMaxAdapterModes];
    uint8_t MultiSampleOK[kMultiSampleTypes] = {};
    uint8_t DepthOK[3] = {};  // D16, D24X8, D32
};

struct TDesktopMode {
    uint32_t Width = 0, Height = 0, RefreshRate = 0;
    uint32_t Format = 0;
};

class CRenderDevice : public TTransformState {
public:
    // The back end makes the device; it must outlive this object.
    explicit CRenderDevice(IGfxBackend& backend);
    ~CRenderDevice() override;
    CRenderDevice(const CRenderDevice&) = delete;
    CRenderDevice& operator=(const CRenderDevice&) = delete;

    // ---- setup and video settings ----
    TVideoSettings Settings;
    std::vector<TAdapterRecord> Adapters;
    uint32_t CurrentAdapter = 0;
    TDesktopMode DesktopMode;
    GfxCreateParams PresentParams;
    // Back-buffer size in a window when there is no window to measure (off-screen runs, tests).
    uint32_t OffscreenWidth = 800, OffscreenHeight = 600;

    // 0, or an error code after its message was shown.
    uint32_t InitD3D();
    void LoadVideoSettings(const char* path = "video.ini");
    void SaveVideoSettings(const char* path = "video.ini") const;
    void SetMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t multiSample);
    void NextMode(TVideoMode& mode) const;
    void PrevMode(TVideoMode& mode) const;
    // 0, or 2 when no device could be made. A null window draws off-screen.
    int CreateDevice(CWindow* window);
    int ResetDevice(CWindow* window);
    void RecreateQueries();
    void ApplyBrightness();
    void Release();
    uint32_t ShowError(uint32_t code);

    static const char* ErrorText(uint32_t code);
    static void BrightnessRamp(int32_t brightness, GfxGammaRamp& ramp);
    // The list index (0..15) of a multisample type, -1 when it is not in the list (1, > 16).
    static int MultiSampleIndex(uint32_t type);

    // The device made by CreateDevice; null before.
    IGfxDevice* Gfx() const { return Device.get(); }
    const IGfxBackend& Backend() const { return GfxBackend; }

    // ---- pass-through ----
    void SetRenderState(uint32_t state, uint32_t value);
    uint32_t GetRenderState(uint32_t state) const;
    void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    uint32_t GetTextureStageState(uint32_t stage, uint32_t type) const;
    void SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value);
    uint32_t GetSamplerState(uint32_t sampler, uint32_t type) const;
    // 0 = ready; a GL device is never lost.
    int TestCooperativeLevel() const { return Device ? 0 : 1; }
    void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil = 0);
    void BeginScene();
    void EndScene();
    void DrawPrimitive(GfxPrimitive type, uint32_t startVertex, uint32_t primitiveCount);
    void DrawIndexedPrimitive(GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                              uint32_t startIndex, uint32_t primitiveCount);
    void DrawPrimitiveUP(GfxPrimitive type, uint32_t primitiveCount, const void* vertices, uint32_t stride);
    void SetFVF(uint32_t fvf);
    void SetTexture(uint32_t stage, GfxId texture);
    void GetViewport(uint32_t& x, uint32_t& y, uint32_t& width, uint32_t& height) const;
    GfxViewport GetViewport() const;
    void SetViewport(const GfxViewport& viewport);
    void SetRenderTarget(const GfxSurface& color, GfxId depthSurface);
    GfxSurface GetRenderTarget() const;
    GfxId GetDepthStencilSurface() const;
    void SetClipPlane(const Plane& plane);

    // ---- resources ----
    // Kinds 0 and 3 (render target) make 2D textures, 1 and 7 (render target) cube textures of
    // edge `width`; other kinds fail. False and 0 on failure.
    bool CreateTexture(GfxId& out, uint32_t width, uint32_t height, int kind, uint32_t format);
    bool CreateDepthSurface(GfxId& out, uint32_t width, uint32_t height);
    // Reads a picture (DDS, PNG, JPG, TGA, BMP): a volume becomes kind 2, a cube kind 1, any
    // other kind 0. width/height give the size made (0 keeps the file's).
    bool LoadTextureFile(GfxId& out, const char* path, uint32_t width, uint32_t height, int& kind);
    bool LoadTextureMemory(GfxId& out, const void* data, size_t size, const char* name,
                           uint32_t width, uint32_t height, int& kind);
    // A DDS file of the texture's level 0 (kinds 0, 1, 3, 7).
    bool SaveTexture(const char* path, GfxId texture, int kind);
    void ReleaseTexture(GfxId& texture, int kind);
    // Cube kinds give face 0 of the level, volumes nothing (Texture 0 with false).
    bool GetSurfaceLevel(GfxId texture, uint32_t level, int kind, GfxSurface& out) const;
    // Kinds 0 and 3: the level's pixels as packed A8R8G8B8 words, rows of pitch bytes; the old
    // contents are discarded. Unlock hands them to the device.
    void* LockLevel(GfxId texture, uint32_t level, int kind, uint32_t& pitch);
    void UnlockLevel(GfxId texture, uint32_t level, int kind);
    bool StretchCopy(GfxId source, int sourceKind, GfxId target, int targetKind);
    bool CopyBackBuffer(GfxId target, int kind);
    bool IsVertexShaderSupported(uint32_t major, uint32_t minor) const;
    uint32_t MaxTextureWidth() const;
    bool CheckTextureFormat(uint32_t adapterFormat, uint32_t format) const;

    // ---- occlusion queries ----
    int CreateQuery();
    void BeginQuery(int id);
    void EndQuery(int id);
    uint32_t QueryResult(int id);
    size_t QueryCount() const { return Queries.size(); }

    // ---- present guard ----
    uint32_t PresentPending = 0;
    void Present();
    void PresentIfPending();

    // ---- marker shapes (untextured; the states they change are put back) ----
    void DrawSphere(float x, float y, float z, float radius, uint32_t color);
    // The band of a sphere of radius `length` around world's origin between two polar angles in
    // degrees measured from world's -Y axis (0 the bottom pole, 180 the top), turned by world.
    void DrawCone(const Matrix& world, float length, float fromAngle, float toAngle, uint32_t color);
    void DrawCircle(float x, float y, float z, float radius, int plane, uint32_t nearColor,
                    uint32_t farColor, bool split);
    // Fractions of the viewport.
    void DrawScreenLine(float x0, float y0, float x1, float y1, uint32_t color);
    void DrawScreenRect(float x, float y, float w, float h, uint32_t color);
    // A box of edge `size` centred on (x, y, z), shaded like the sphere.
    void DrawMarkerBox(float x, float y, float z, float size, uint32_t color);
    // World-space lines in one colour, depth-tested: a strip through the points, or (strip
    // false) separate segments between pairs of points.
    void DrawWorldLines(const Vec3* points, uint32_t count, bool strip, uint32_t color);

    // Vertex counts of the marker buffers.
    static constexpr uint32_t kSphereVertices = 540;
    static constexpr uint32_t kConeVertices = 540;
    static constexpr uint32_t kScreenLineVertices = 10;
    static constexpr uint32_t kCircleVertices = 80;
    static constexpr uint32_t kMarkerBoxVertices = 72;

protected:
    void OnTransformChanged(TransformKind kind, const Matrix& m) override;

private:
    bool Enumerate(uint32_t& error);
    void BuildPresentParams(CWindow* window, GfxCreateParams& params) const;
    bool CreateMarkerBuffers();
    void SyncDevice();
    void DrawShaded(GfxId buffer, uint32_t triangles, const Matrix& world, uint32_t color);

    IGfxBackend& GfxBackend;
    std::unique_ptr<IGfxDevice> Device;
    bool Initialised = false;
    std::vector<GfxId> Queries;

    GfxId SphereBuffer = 0;
    GfxId ConeBuffer = 0;
    GfxId ScreenLineBuffer = 0;
    GfxId CircleBuffer = 0;
    GfxId MarkerBoxBuffer = 0;

    struct TLockedLevel {
        GfxId Texture;
        uint32_t Level;
        std::vector<uint8_t> Pixels;
    };
    std::vector<TLockedLevel> Locked;
};
