#pragma once
// The render device: the engine's single door to the graphics device. It sets the device up
// (creation with a safe retry, reset, brightness as the gamma ramp, the start-up error boxes)
// from its video modes and settings, holds the world, view and projection transforms and hands
// every change of them to the device, and passes states, draws, textures, render targets and
// occlusion queries through. The editor's marker shapes draw over the device it made.
//
// It is made over a graphics back end (GL for the programs, the recording one for tests) and is
// reached through the engine's objects, never through a global.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/GfxDevice.h"
#include "render/CMarkerShapes.h"
#include "render/CVideoModes.h"
#include "render/MathTypes.h"
#include "render/RenderErrors.h"
#include "render/TransformState.h"

class CWindow;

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

class CRenderDevice {
public:
    // The back end makes the device; it must outlive this object.
    explicit CRenderDevice(IGfxBackend& backend);
    ~CRenderDevice();
    CRenderDevice(const CRenderDevice&) = delete;
    CRenderDevice& operator=(const CRenderDevice&) = delete;

    // The mode table and the settings CreateDevice and ResetDevice use.
    CVideoModes& Video() { return VideoModes; }
    const CVideoModes& Video() const { return VideoModes; }
    // World, view and projection; every change reaches the device.
    TTransformState& Transforms() { return TransformState; }
    const TTransformState& Transforms() const { return TransformState; }
    // Untextured editor markers over the device; they draw nothing before CreateDevice.
    CMarkerShapes& Markers() { return MarkerShapes; }

    // ---- setup ----
    GfxCreateParams PresentParams;
    // Back-buffer size in a window when there is no window to measure (off-screen runs, tests).
    uint32_t OffscreenWidth = 800, OffscreenHeight = 600;

    // Lists the video modes. 0, or an error code after its message was shown.
    uint32_t InitD3D();
    // 0, or 2 when no device could be made. A null window draws off-screen.
    int CreateDevice(CWindow* window);
    int ResetDevice(CWindow* window);
    void RecreateQueries();
    void ApplyBrightness();
    void Release();
    // Logs RenderErrorText(code), shows it in an error box and returns the code.
    uint32_t ShowError(uint32_t code);

    static void BrightnessRamp(int32_t brightness, GfxGammaRamp& ramp);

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
    // A world-space plane for every vertex stage (see IGfxDevice::SetWorldClipPlane).
    void SetWorldClipPlane(const Plane& plane);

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

private:
    void BuildPresentParams(CWindow* window, GfxCreateParams& params) const;
    void SyncDevice();
    void OnTransformChanged(TransformKind kind, const Matrix& m);

    IGfxBackend& GfxBackend;
    std::unique_ptr<IGfxDevice> Device;
    bool Initialised = false;
    std::vector<GfxId> Queries;
    CVideoModes VideoModes;
    TTransformState TransformState;
    CMarkerShapes MarkerShapes{TransformState};

    struct TLockedLevel {
        GfxId Texture;
        uint32_t Level;
        std::vector<uint8_t> Pixels;
    };
    std::vector<TLockedLevel> Locked;
};
