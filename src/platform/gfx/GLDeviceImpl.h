#pragma once
// The GL device's class and the objects it keeps, shared by the files that implement it:
// GLDevice.cpp (life and reset), GLDevicePresent.cpp (back buffer, present paths, swap),
// GLDeviceStates.cpp (state cache), GLDevicePrograms.cpp, GLDeviceGeometry.cpp,
// GLDeviceTextures.cpp (textures and render targets) and GLDeviceQueries.cpp.
// Every entry point that calls GL makes the device's context current first: several devices
// may live at once, each with its own context.
#include <epoxy/gl.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gfx/GLContext.h"
#include "platform/gfx/GLDevice.h"
#include "platform/gfx/GfxDeviceBase.h"
#include "platform/gfx/PresentPath.h"
#include "platform/gfx/VertexLayout.h"

struct TGLBuffer {
    bool Live = false;
    bool Index = false;
    GLuint Name = 0;
    std::vector<uint8_t> Shadow;
    uint32_t MaxIndex = 0;  // index buffers: largest index, for range checks
};

// What a depth surface's stencil holds, as far as the device knows: the value of its last clear,
// and whether a draw with the stencil test on may have written it since.
struct TGLStencil {
    uint8_t Value = 0;
    bool Written = false;
};

struct TGLTexture {
    bool Live = false;
    GfxTextureDesc Desc;
    GLenum Target = GL_TEXTURE_2D;
    GLuint Name = 0;          // texture, or renderbuffer for depth surfaces
    GLenum DepthFormat = 0;
    uint32_t Levels = 1;
    TGLStencil Stencil;  // depth surfaces
};

// A vertex array object made for one buffer read with one layout at one offset and stride, so a
// draw switches its whole attribute set-up with one bind. The index buffer bound to it is
// remembered, as it is part of the object.
struct TGLVertexArray {
    GLuint Name = 0;
    GLuint Elements = 0;
};
// Buffer, offset, stride, layout (index into the device's list of distinct layouts).
using TGLVertexArrayKey = std::tuple<GLuint, uintptr_t, GLsizei, uint32_t>;

struct TGLQuery {
    bool Live = false;
    GLuint Name = 0;
    bool Open = false;
    bool Issued = false;
};

// Where one linked variant keeps the prelude's eng_ uniforms (-1: it does not use one).
struct TGLEngineLocations {
    GLint WorldViewProj = -1, ClipPlane0 = -1, HalfPixel = -1, Viewport = -1, DepthFix = -1;
    GLint Pretransformed = -1, Lighting = -1, Ambient = -1, AmbientFromVertex = -1, TexCoordIndex = -1;
    GLint AlphaFunc = -1, AlphaRef = -1, FogMode = -1, FogColor = -1, FogParams = -1;
    GLint ColorOp = -1, AlphaOp = -1, ResultTemp = -1, TFactor = -1, StageConstant = -1;
};

// One link of a program. A program on the built-in stage combiner links once per pair of
// texture kinds (2D, cube, volume) on stages 0 and 1; any other program links once.
struct TGLVariant {
    uint32_t Key = 0;
    GLuint Name = 0;
    TGLEngineLocations Engine;
    uint64_t EngineVersion = 0;
    uint64_t TransformVersion = 0;
    std::vector<GLint> Locations;   // per program uniform
    std::vector<uint64_t> Uploaded; // serial of the values last uploaded
};

struct TGLUniform {
    std::string Name;
    GLenum Type = 0;
    uint32_t Elements = 1;
    uint32_t PerElement = 1;
    std::vector<float> Values;
    uint64_t Serial = 0;
};

struct TGLProgram {
    bool Live = false;
    std::string Vertex;
    std::string Fragment;
    bool FixedFragment = false;
    std::vector<TGLVariant> Variants;
    std::vector<TGLUniform> Uniforms;
};

struct TGLFbo {
    GfxSurface Color;
    GfxId Depth = 0;
    GLuint Name = 0;
};

// What GL was last told, so only changes are sent.
struct TGLShadow {
    bool Valid = false;
    bool DepthTest = false;
    GLenum DepthFunc = 0;
    bool DepthMask = false;
    bool Cull = false;
    GLenum CullFace = 0;
    GLenum PolygonMode = 0;
    bool Blend = false;
    GLenum Src = 0, Dst = 0, SrcAlpha = 0, DstAlpha = 0, Eq = 0, EqAlpha = 0;
    uint32_t BlendColor = 0;
    uint32_t ColorMask = 0;
    bool Stencil = false;
    GLenum StencilFunc[2] = {}, StencilFail[2] = {}, StencilZFail[2] = {}, StencilPass[2] = {};
    GLint StencilRef = 0;
    GLuint StencilMask = 0, StencilWriteMask = 0;
    bool Clip0 = false;
    bool Scissor = false;
    GLint ScissorBox[4] = {};
    GLint Viewport[4] = {};
    float DepthRange[2] = {};
    bool Offset = false;
    float OffsetFactor = 0, OffsetUnits = 0;
    bool Multisample = false;
};

class CGLDevice final : public CGfxDeviceBase {
public:
    CGLDevice(const GfxCreateParams& params) : CreateParams(params) {}
    ~CGLDevice() override;

    bool Init();

    const GfxGLStats* GLStats() const override { return &Counters; }
    std::string Description() const override { return Renderer; }

    const GfxCaps& Caps() const override { return DeviceCaps; }
    const GfxCreateParams& Params() const override { return CreateParams; }
    bool Reset(const GfxCreateParams& params) override;
    void BeginScene() override {}
    void EndScene() override {}
    void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    void Present() override;
    void SetGammaRamp(const GfxGammaRamp& ramp) override;
    void GetGammaRamp(GfxGammaRamp& ramp) const override { ramp = Gamma; }
    void SetViewport(const GfxViewport& viewport) override;
    GfxViewport GetViewport() const override { return Viewport; }

    GfxId CreateVertexBuffer(uint32_t bytes) override { return CreateBuffer(bytes, false); }
    GfxId CreateIndexBuffer(uint32_t indexCount) override {
        return indexCount > 0x7FFFFFFF ? 0 : CreateBuffer(indexCount * 2, true);
    }
    void* LockBuffer(GfxId buffer) override;
    void UnlockBuffer(GfxId buffer) override;
    void UnlockBufferDiscard(GfxId buffer, uint32_t bytes) override;
    uint32_t BufferSize(GfxId buffer) const override;
    void ReleaseBuffer(GfxId buffer) override;
    GfxId CreateVertexDeclaration(const GfxVertexElement* elements, uint32_t count) override;
    void SetVertexDeclaration(GfxId declaration) override;
    void SetFVF(uint32_t fvf) override;
    void SetStreamSource(uint32_t stream, GfxId buffer, uint32_t offset, uint32_t stride) override;
    void SetIndices(GfxId buffer) override;
    void DrawPrimitive(GfxPrimitive type, uint32_t startVertex, uint32_t primitiveCount) override;
    void DrawIndexedPrimitive(GfxPrimitive type, int32_t baseVertex, uint32_t minIndex,
                              uint32_t numVertices, uint32_t startIndex,
                              uint32_t primitiveCount) override;
    void DrawPrimitiveUP(GfxPrimitive type, uint32_t primitiveCount, const void* vertices,
                         uint32_t stride) override;
    void DrawIndexedPrimitiveUP(GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                uint32_t primitiveCount, const uint16_t* indices,
                                const void* vertices, uint32_t stride) override;

    GfxId CreateTexture(const GfxTextureDesc& desc) override;
    bool UpdateTexture(GfxId texture, uint32_t face, uint32_t level, const void* pixels,
                       GfxPixels layout, uint32_t rowPitch) override;
    const GfxTextureDesc* TextureDesc(GfxId texture) const override;
    void ReleaseTexture(GfxId texture) override;
    void SetTexture(uint32_t stage, GfxId texture) override;
    void SetRenderTarget(const GfxSurface& color, GfxId depthSurface) override;
    GfxSurface GetRenderTarget() const override { return Target; }
    GfxId GetDepthSurface() const override { return TargetDepth; }
    bool StretchCopy(const GfxSurface& source, const GfxSurface& target, bool linear) override;
    bool ReadPixels(const GfxSurface& source, int x, int y, int w, int h, uint8_t* out) override;
    bool ReadFrontBuffer(int x, int y, int w, int h, uint8_t* out) override;

    GfxId CreateQuery() override;
    void ReleaseQuery(GfxId query) override;
    void BeginQuery(GfxId query) override;
    void EndQuery(GfxId query) override;
    uint32_t GetQueryResult(GfxId query) override;

    GfxId CreateProgram(const char* vertexSource, const char* fragmentSource,
                        std::string* log) override;
    void ReleaseProgram(GfxId program) override;
    void SetProgram(GfxId program) override;
    bool SetProgramFloats(GfxId program, const char* name, const float* values,
                          uint32_t count) override;
    bool HasProgramParameter(GfxId program, const char* name) const override;

protected:
    void OnRenderState(uint32_t state, uint32_t value) override;
    void OnStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    void OnSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    void OnTransform(GfxTransform) override { TransformVersion++; }
    void OnClipPlane() override { EngineVersion++; }

private:
    bool MakeCurrent();
    bool CreateBackBuffer();
    void DestroyBackBuffer();
    void ResolveBackBuffer();
    // The gamma ramp pass from the back buffer into fbo (0: the window) of that size.
    void RampPass(GLuint fbo, int width, int height, bool flip);
    GLuint TargetFbo(const GfxSurface& color, GfxId depth);
    GLuint ReadFbo(const GfxSurface& surface, uint32_t& width, uint32_t& height);
    bool SurfaceSize(const GfxSurface& surface, uint32_t& width, uint32_t& height) const;
    void DropFbos(GfxId texture);
    void BindDrawFbo(GLuint fbo);
    // The stencil state of the depth surface draws go to; null without one.
    TGLStencil* TargetStencil();

    GfxId CreateBuffer(uint32_t bytes, bool index);
    TGLBuffer* FindBuffer(GfxId id);
    const TGLBuffer* FindBuffer(GfxId id) const;
    TGLTexture* FindTexture(GfxId id);
    const TGLTexture* FindTexture(GfxId id) const;
    TGLProgram* FindProgram(GfxId id);
    const TGLProgram* FindProgram(GfxId id) const;

    const GfxVertexLayout* CurrentLayout() const;
    bool PrepareDraw(const GfxVertexLayout& layout);
    void BindVertices(const GfxVertexLayout& layout, GLuint buffer, uintptr_t base, GLsizei stride);
    void BindElements(GLuint buffer);
    uint32_t ArrayLayoutIndex(const GfxVertexLayout& layout);
    void ApplyRenderStates();
    void ApplySamplers();
    void ApplyViewport();
    void UploadEngine(TGLVariant& v, const GfxVertexLayout& layout);
    void UploadUniforms(TGLProgram& p, TGLVariant& v);
    TGLVariant* Variant(TGLProgram& p, uint32_t key, std::string* log);
    bool InitProgram(TGLProgram& p, std::string* log);
    GLuint Compile(GLenum stage, const std::string& source, std::string* log);
    GLuint Link(const std::string& vertex, const std::string& fragment, std::string* log);
    uint32_t StageKey() const;

    CGLContext Context;
    GfxGLStats Counters;
    std::string Renderer;  // GL's renderer and version strings
    GfxCaps DeviceCaps;
    GfxCreateParams CreateParams;
    GfxGammaRamp Gamma = GfxGammaRamp::Identity();
    bool ClipControl = false;

    // Back buffer (single-sampled texture), its multisampled twin when asked for, the front
    // buffer the present pass writes.
    uint32_t Width = 0, Height = 0, Samples = 0;
    GLuint BackColor = 0, BackDepth = 0, BackFbo = 0;
    GLuint MsColor = 0, MsDepth = 0, MsFbo = 0;
    GLuint FrontColor = 0, FrontFbo = 0;
    GLenum BackDepthFormat = GL_DEPTH24_STENCIL8;
    bool BackResolved = true;
    TGLStencil BackStencil;

    GLuint Vao = 0, EmptyVao = 0;
    GLuint CurrentVao = 0;  // the vertex array bound for draws
    GLuint StreamVbo = 0, StreamIbo = 0;
    GLuint White[3] = {};           // 1x1 white 2D, cube and volume
    GLuint Samplers[kGfxSamplers] = {};
    uint32_t SamplerDirty = 0xFFFF;
    GLuint Bound[kGfxSamplers][3] = {};
    GLuint PresentProgram = 0, RampTexture = 0;
    GLint PresentFlip = -1;
    int PresentFlipValue = -1;
    GLint BackFilter = GL_NEAREST;
    GfxPresentPath PresentPath = GfxPresentPath::Keep;
    bool FrontValid = false;  // the front buffer holds the last presented frame

    std::vector<TGLBuffer> Buffers;
    std::vector<TGLTexture> TextureList;
    std::vector<TGLQuery> Queries;
    std::vector<TGLProgram> Programs;
    TGLProgram FixedProgram;
    std::vector<GfxVertexLayout> Declarations;
    std::vector<TGLFbo> Fbos;
    GLuint ReadHelperFbo = 0;
    GLuint ActiveQuery = 0;

    GfxVertexLayout FvfLayout;
    uint32_t Fvf = 0;
    GfxId Declaration = 0;
    bool LayoutFromFvf = true;
    GfxId Stream = 0;
    uint32_t StreamOffset = 0, StreamStride = 0;
    GfxId IndexBuffer = 0;

    // Vertex inputs as last specified, and the vertex array that holds them.
    GfxVertexLayout BoundLayoutCopy;
    GLuint BoundBuffer = 0;
    uintptr_t BoundBase = 0;
    GLsizei BoundStride = 0;
    bool BoundValid = false;
    TGLVertexArray* BoundArray = nullptr;
    std::vector<GfxVertexLayout> ArrayLayouts;
    std::map<TGLVertexArrayKey, TGLVertexArray> VertexArrays;
    // Locations whose generic value may no longer be the default (read from an array since).
    uint32_t DefaultsStale = (1u << ATTR_COUNT) - 1;

    GfxViewport Viewport;
    GfxSurface Target;
    GfxId TargetDepth = 0;
    GLuint DrawFbo = 0;
    GLuint UsedProgram = 0;

    TGLShadow Shadow;
    bool StatesDirty = true;
    uint64_t EngineVersion = 1;
    uint64_t TransformVersion = 1;
    uint64_t UniformSerial = 0;  // program uniforms' values, newest last
    bool LastPretransformed = false;
};

inline TGLBuffer* CGLDevice::FindBuffer(GfxId id) {
    if (id == 0 || id > Buffers.size() || !Buffers[id - 1].Live) return nullptr;
    return &Buffers[id - 1];
}

inline const TGLBuffer* CGLDevice::FindBuffer(GfxId id) const {
    if (id == 0 || id > Buffers.size() || !Buffers[id - 1].Live) return nullptr;
    return &Buffers[id - 1];
}

inline TGLTexture* CGLDevice::FindTexture(GfxId id) {
    if (id == 0 || id > TextureList.size() || !TextureList[id - 1].Live) return nullptr;
    return &TextureList[id - 1];
}

inline const TGLTexture* CGLDevice::FindTexture(GfxId id) const {
    if (id == 0 || id > TextureList.size() || !TextureList[id - 1].Live) return nullptr;
    return &TextureList[id - 1];
}

inline TGLProgram* CGLDevice::FindProgram(GfxId id) {
    if (id == 0 || id > Programs.size() || !Programs[id - 1].Live) return nullptr;
    return &Programs[id - 1];
}

inline const TGLProgram* CGLDevice::FindProgram(GfxId id) const {
    if (id == 0 || id > Programs.size() || !Programs[id - 1].Live) return nullptr;
    return &Programs[id - 1];
}
