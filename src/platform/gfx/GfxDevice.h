#pragma once
// The graphics device the render layer draws through: the calls of a fixed-function device with
// shaders (states, transforms, buffers, textures, render targets, queries, programs), with the
// meanings of GfxTypes.h. Two back ends implement it: the OpenGL device (GLDevice.h) and a
// recording device for tests without a GPU (RecordingDevice.h).
//
// Ids are never reused during a device's life; an id that is 0, unknown or released makes the
// call do nothing (reads answer 0 / false), so a failed resource never crashes a draw.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/GfxTypes.h"

struct GfxGLStats;

class IGfxDevice {
public:
    virtual ~IGfxDevice() = default;

    // ---- device and frame ----
    virtual const GfxCaps& Caps() const = 0;
    virtual const GfxCreateParams& Params() const = 0;
    // Rebuilds the back buffer for new parameters and puts every state back to its default;
    // resources survive. False when the new back buffer cannot be made.
    virtual bool Reset(const GfxCreateParams& params) = 0;
    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    // Clears the viewport of the current target. Colour and depth masks do not apply.
    virtual void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
    // Shows the back buffer through the gamma ramp (in the window, or into the off-screen front
    // buffer that ReadFrontBuffer reads). With the identity ramp nothing is copied off-screen:
    // the back buffer itself is the presented frame (PresentPath.h).
    virtual void Present() = 0;
    virtual void SetGammaRamp(const GfxGammaRamp& ramp) = 0;
    virtual void GetGammaRamp(GfxGammaRamp& ramp) const = 0;

    // ---- states ----
    virtual void SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(uint32_t state) const = 0;
    virtual void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual uint32_t GetTextureStageState(uint32_t stage, uint32_t type) const = 0;
    virtual void SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    virtual uint32_t GetSamplerState(uint32_t sampler, uint32_t type) const = 0;
    // Row-major matrices, points as row vectors.
    virtual void SetTransform(GfxTransform which, const float m[16]) = 0;
    virtual void GetTransform(GfxTransform which, float m[16]) const = 0;
    // Plane 0 only. With the built-in vertex stage the plane is in world space; with a program's
    // own vertex stage it is in clip space.
    virtual void SetClipPlane(uint32_t index, const float plane[4]) = 0;
    virtual void GetClipPlane(uint32_t index, float plane[4]) const = 0;
    // Plane 0 in world space for every vertex stage, the built-in one and programs' alike: at each
    // draw the device moves it into the clip space of its current view and projection. Reflection
    // passes draw nodes of both kinds with one plane. SetClipPlane returns to the meaning above.
    virtual void SetWorldClipPlane(const float plane[4]) = 0;
    virtual bool IsClipPlaneWorld() const = 0;
    virtual void SetViewport(const GfxViewport& viewport) = 0;
    virtual GfxViewport GetViewport() const = 0;

    // ---- geometry ----
    // Buffers keep a copy in memory: Lock gives it, Unlock hands it to the GPU.
    virtual GfxId CreateVertexBuffer(uint32_t bytes) = 0;
    virtual GfxId CreateIndexBuffer(uint32_t indexCount) = 0;  // 16-bit indices
    virtual void* LockBuffer(GfxId buffer) = 0;
    virtual void UnlockBuffer(GfxId buffer) = 0;
    // For buffers refilled every frame: hands only the first `bytes` of the copy to the GPU, in
    // fresh storage. The old storage is let go (orphaned) rather than overwritten, so a draw
    // still reading last frame's contents never makes the CPU wait for it.
    virtual void UnlockBufferDiscard(GfxId buffer, uint32_t bytes) = 0;
    virtual uint32_t BufferSize(GfxId buffer) const = 0;       // bytes
    virtual void ReleaseBuffer(GfxId buffer) = 0;
    virtual GfxId CreateVertexDeclaration(const GfxVertexElement* elements, uint32_t count) = 0;
    // The layout the next draws read is the declaration or flexible format set last.
    virtual void SetVertexDeclaration(GfxId declaration) = 0;
    virtual void SetFVF(uint32_t fvf) = 0;
    virtual void SetStreamSource(uint32_t stream, GfxId buffer, uint32_t offset, uint32_t stride) = 0;
    virtual void SetIndices(GfxId buffer) = 0;
    virtual void DrawPrimitive(GfxPrimitive type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual void DrawIndexedPrimitive(GfxPrimitive type, int32_t baseVertex, uint32_t minIndex,
                                      uint32_t numVertices, uint32_t startIndex,
                                      uint32_t primitiveCount) = 0;
    virtual void DrawPrimitiveUP(GfxPrimitive type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) = 0;
    virtual void DrawIndexedPrimitiveUP(GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                        uint32_t primitiveCount, const uint16_t* indices,
                                        const void* vertices, uint32_t stride) = 0;

    // ---- textures and surfaces ----
    virtual GfxId CreateTexture(const GfxTextureDesc& desc) = 0;
    // rowPitch 0 = tightly packed. For volumes `pixels` holds all slices of the level.
    virtual bool UpdateTexture(GfxId texture, uint32_t face, uint32_t level, const void* pixels,
                               GfxPixels layout, uint32_t rowPitch = 0) = 0;
    virtual const GfxTextureDesc* TextureDesc(GfxId texture) const = 0;
    virtual void ReleaseTexture(GfxId texture) = 0;
    // A stage with no texture samples opaque white.
    virtual void SetTexture(uint32_t stage, GfxId texture) = 0;
    virtual GfxId GetTexture(uint32_t stage) const = 0;
    // Draws into a face and level of a render-target texture (Texture 0: the back buffer) with a
    // depth surface (0: the back buffer's own, kGfxNoDepth: none). Sets the viewport to the whole
    // target, as a change of render target always does.
    virtual void SetRenderTarget(const GfxSurface& color, GfxId depthSurface) = 0;
    virtual GfxSurface GetRenderTarget() const = 0;
    virtual GfxId GetDepthSurface() const = 0;
    // Whole surface to whole surface, scaled.
    virtual bool StretchCopy(const GfxSurface& source, const GfxSurface& target, bool linear) = 0;
    // RGBA8 pixels of a rectangle (rows from the top), into out (w * h * 4 bytes).
    virtual bool ReadPixels(const GfxSurface& source, int x, int y, int w, int h, uint8_t* out) = 0;
    // The last presented frame, after the gamma ramp, as it went to the screen. Read it before
    // drawing the next frame: with the identity ramp it is the back buffer itself.
    virtual bool ReadFrontBuffer(int x, int y, int w, int h, uint8_t* out) = 0;

    // ---- occlusion queries ----
    virtual GfxId CreateQuery() = 0;
    virtual void ReleaseQuery(GfxId query) = 0;
    virtual void BeginQuery(GfxId query) = 0;
    virtual void EndQuery(GfxId query) = 0;
    // Samples that passed between Begin and End; 0 for a query never issued.
    virtual uint32_t GetQueryResult(GfxId query) = 0;

    // ---- programs ----
    // GLSL 3.30 stages written against the prelude (GfxShaders.h); the device puts the prelude in
    // front. A null fragment source selects the built-in stage combiner. Returns 0 and fills log
    // when a stage does not compile or link.
    virtual GfxId CreateProgram(const char* vertexSource, const char* fragmentSource,
                                std::string* log) = 0;
    virtual void ReleaseProgram(GfxId program) = 0;
    // 0 = the built-in vertex and fragment stages.
    virtual void SetProgram(GfxId program) = 0;
    virtual GfxId GetProgram() const = 0;
    // Uniform `name` of the program from count floats (matrices row-major, 16 per matrix, arrays
    // one element after the other). A name the program does not declare is ignored; values past
    // the declared size are dropped. Returns whether the program declares the name.
    virtual bool SetProgramFloats(GfxId program, const char* name, const float* values,
                                  uint32_t count) = 0;
    virtual bool HasProgramParameter(GfxId program, const char* name) const = 0;

    // ---- back-end details, for tests and tools ----
    // The GL device's counters (GLDevice.h); null for other devices.
    virtual const GfxGLStats* GLStats() const { return nullptr; }
    // What the device draws with (GL's renderer and version strings); "" for other devices.
    virtual std::string Description() const { return std::string(); }
};

// Makes devices. A device that cannot be made (no GL, no display) gives null.
class IGfxBackend {
public:
    virtual ~IGfxBackend() = default;
    virtual const char* Name() const = 0;
    // What devices of this back end can do, known before one is made.
    virtual GfxCaps AdapterCaps() const = 0;
    virtual std::unique_ptr<IGfxDevice> CreateDevice(const GfxCreateParams& params) = 0;
};
