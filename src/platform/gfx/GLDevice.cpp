#include "platform/gfx/GLDevice.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Log.h"
#include "platform/gfx/GfxDeviceBase.h"
#include "platform/gfx/GfxShaders.h"
#include "platform/gfx/VertexLayout.h"
#include "platform/window/Window.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Contexts

EGLDisplay SurfacelessDisplay() {
    static EGLDisplay display = EGL_NO_DISPLAY;
    static bool tried = false;
    if (tried) return display;
    tried = true;
    EGLDisplay d = EGL_NO_DISPLAY;
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
        Log().Write("Cant open an EGL display (error 0x%x)", eglGetError());
        return display;
    }
    // Never terminated: other devices of the process may still use it.
    display = d;
    return display;
}

class CGLContext {
public:
    ~CGLContext() { Destroy(); }

    bool CreateForWindow(SDL_Window* window) {
        Window = window;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // The window only ever receives finished frames: no depth or stencil of its own.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        Sdl = SDL_GL_CreateContext(window);
        if (!Sdl) {
            Log().Write("Cant create a GL context for the window: %s", SDL_GetError());
            return false;
        }
        SDL_GL_SetSwapInterval(1);
        return MakeCurrent();
    }

    bool CreateSurfaceless() {
        Display = SurfacelessDisplay();
        if (Display == EGL_NO_DISPLAY) return false;
        if (!epoxy_has_egl_extension(Display, "EGL_KHR_surfaceless_context")) {
            Log().Write("EGL has no surfaceless contexts");
            return false;
        }
        if (!eglBindAPI(EGL_OPENGL_API)) return false;
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        if (!epoxy_has_egl_extension(Display, "EGL_KHR_no_config_context")) {
            const EGLint want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
            EGLint found = 0;
            if (!eglChooseConfig(Display, want, &config, 1, &found) || found < 1) return false;
        }
        Egl = eglCreateContext(Display, config, EGL_NO_CONTEXT, attributes);
        if (Egl == EGL_NO_CONTEXT) {
            Log().Write("Cant create an EGL context (error 0x%x)", eglGetError());
            return false;
        }
        return MakeCurrent();
    }

    bool MakeCurrent() {
        if (Sdl) return SDL_GL_MakeCurrent(Window, Sdl) == 0;
        if (Egl != EGL_NO_CONTEXT) return eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, Egl);
        return false;
    }

    void Swap() {
        if (Sdl) SDL_GL_SwapWindow(Window);
    }

    void Destroy() {
        if (Sdl) SDL_GL_DeleteContext(Sdl);
        Sdl = nullptr;
        if (Egl != EGL_NO_CONTEXT) {
            eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(Display, Egl);
        }
        Egl = EGL_NO_CONTEXT;
    }

    SDL_Window* Window = nullptr;

private:
    SDL_GLContext Sdl = nullptr;
    EGLDisplay Display = EGL_NO_DISPLAY;
    EGLContext Egl = EGL_NO_CONTEXT;
};

// ---------------------------------------------------------------------------------------------
// Translation of state values

GLenum GLCompare(uint32_t cmp) {
    switch (cmp) {
    case CMP_NEVER: return GL_NEVER;
    case CMP_LESS: return GL_LESS;
    case CMP_EQUAL: return GL_EQUAL;
    case CMP_LESSEQUAL: return GL_LEQUAL;
    case CMP_GREATER: return GL_GREATER;
    case CMP_NOTEQUAL: return GL_NOTEQUAL;
    case CMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum GLBlend(uint32_t blend) {
    switch (blend) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case BLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case BLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

GLenum GLBlendOp(uint32_t op) {
    switch (op) {
    case BLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case BLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case BLENDOP_MIN: return GL_MIN;
    case BLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum GLStencilOp(uint32_t op) {
    switch (op) {
    case STENCILOP_ZERO: return GL_ZERO;
    case STENCILOP_REPLACE: return GL_REPLACE;
    case STENCILOP_INCRSAT: return GL_INCR;
    case STENCILOP_DECRSAT: return GL_DECR;
    case STENCILOP_INVERT: return GL_INVERT;
    case STENCILOP_INCR: return GL_INCR_WRAP;
    case STENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLint GLAddress(uint32_t mode) {
    switch (mode) {
    case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case TADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case TADDRESS_MIRRORONCE: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

float BitsFloat(uint32_t u) {
    float f;
    memcpy(&f, &u, 4);
    return f;
}

void ColorFloats(uint32_t argb, float out[4]) {
    out[0] = ((argb >> 16) & 0xFF) / 255.0f;
    out[1] = ((argb >> 8) & 0xFF) / 255.0f;
    out[2] = (argb & 0xFF) / 255.0f;
    out[3] = ((argb >> 24) & 0xFF) / 255.0f;
}

struct TGLFormat {
    GLint Internal;
    GLint Swizzle[4];
};

TGLFormat GLTextureFormat(uint32_t format) {
    switch (format) {
    case FMT_X8R8G8B8:
    case FMT_X8B8G8R8:
    case FMT_R5G6B5:
    case FMT_R8G8B8:
    case FMT_X1R5G5B5: return {GL_RGBA8, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
    case FMT_L8: return {GL_R8, {GL_RED, GL_RED, GL_RED, GL_ONE}};
    case FMT_A8: return {GL_R8, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}};
    case FMT_A8L8: return {GL_RG8, {GL_RED, GL_RED, GL_RED, GL_GREEN}};
    case FMT_V8U8: return {GL_RG8_SNORM, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}};
    case FMT_R16F: return {GL_R16F, {GL_RED, GL_ONE, GL_ONE, GL_ONE}};
    case FMT_G16R16F: return {GL_RG16F, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}};
    case FMT_A16B16G16R16F: return {GL_RGBA16F, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
    case FMT_R32F: return {GL_R32F, {GL_RED, GL_ONE, GL_ONE, GL_ONE}};
    case FMT_G32R32F: return {GL_RG32F, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}};
    case FMT_A32B32G32R32F: return {GL_RGBA32F, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
    default: return {GL_RGBA8, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
    }
}

GLenum GLDepthFormat(uint32_t format) {
    switch (format) {
    case FMT_D16: return GL_DEPTH_COMPONENT16;
    case FMT_D32: return GL_DEPTH_COMPONENT32F;
    case FMT_D24X8: return GL_DEPTH_COMPONENT24;
    default: return GL_DEPTH24_STENCIL8;
    }
}

bool HasStencil(GLenum depthFormat) { return depthFormat == GL_DEPTH24_STENCIL8; }

void GLPixelTransfer(GfxPixels layout, GLenum& format, GLenum& type) {
    switch (layout) {
    case GfxPixels::BGRA8: format = GL_BGRA; type = GL_UNSIGNED_BYTE; return;
    case GfxPixels::RGBA16F: format = GL_RGBA; type = GL_HALF_FLOAT; return;
    case GfxPixels::RGBA32F: format = GL_RGBA; type = GL_FLOAT; return;
    case GfxPixels::R32F: format = GL_RED; type = GL_FLOAT; return;
    default: format = GL_RGBA; type = GL_UNSIGNED_BYTE; return;
    }
}

uint32_t FullChain(uint32_t w, uint32_t h, uint32_t d) {
    uint32_t m = std::max(w, std::max(h, d)), levels = 1;
    while (m > 1) {
        m >>= 1;
        levels++;
    }
    return levels;
}

GLenum GLPrimitive(GfxPrimitive type) {
    switch (type) {
    case PT_POINTLIST: return GL_POINTS;
    case PT_LINELIST: return GL_LINES;
    case PT_LINESTRIP: return GL_LINE_STRIP;
    case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

struct TAttribFormat {
    GLint Size;
    GLenum Type;
    GLboolean Normalized;
};

TAttribFormat GLAttribFormat(uint8_t declType) {
    switch (declType) {
    case DECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case DECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case DECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case DECLTYPE_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
    case DECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case DECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case DECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case DECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
    case DECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
    case DECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE};
    case DECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE};
    case DECLTYPE_USHORT2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case DECLTYPE_USHORT4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    case DECLTYPE_FLOAT16_2: return {2, GL_HALF_FLOAT, GL_FALSE};
    case DECLTYPE_FLOAT16_4: return {4, GL_HALF_FLOAT, GL_FALSE};
    default: return {4, GL_FLOAT, GL_FALSE};
    }
}

// Values an input has when the vertex format does not carry it.
void DefaultAttribute(GLuint location) {
    switch (location) {
    case ATTR_DIFFUSE: glVertexAttrib4f(location, 1, 1, 1, 1); break;
    case ATTR_BLENDWEIGHT: glVertexAttrib4f(location, 1, 0, 0, 0); break;
    case ATTR_SPECULAR:
    case ATTR_BLENDINDICES:
    case ATTR_NORMAL:
    case ATTR_TANGENT:
    case ATTR_BINORMAL: glVertexAttrib4f(location, 0, 0, 0, 0); break;
    default: glVertexAttrib4f(location, 0, 0, 0, 1); break;
    }
}

// Floats a uniform of this type takes per element; 0 for types set otherwise (samplers).
uint32_t UniformFloats(GLenum type) {
    switch (type) {
    case GL_FLOAT: case GL_INT: case GL_BOOL: return 1;
    case GL_FLOAT_VEC2: case GL_INT_VEC2: case GL_BOOL_VEC2: return 2;
    case GL_FLOAT_VEC3: case GL_INT_VEC3: case GL_BOOL_VEC3: return 3;
    case GL_FLOAT_VEC4: case GL_INT_VEC4: case GL_BOOL_VEC4: return 4;
    case GL_FLOAT_MAT2: return 4;
    case GL_FLOAT_MAT3: return 9;
    case GL_FLOAT_MAT4: return 16;
    case GL_FLOAT_MAT4x3: case GL_FLOAT_MAT3x4: return 12;
    case GL_FLOAT_MAT2x4: case GL_FLOAT_MAT4x2: return 8;
    case GL_FLOAT_MAT2x3: case GL_FLOAT_MAT3x2: return 6;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Objects

struct TGLBuffer {
    bool Live = false;
    bool Index = false;
    GLuint Name = 0;
    std::vector<uint8_t> Shadow;
    uint32_t MaxIndex = 0;  // index buffers: largest index, for range checks
};

struct TGLTexture {
    bool Live = false;
    GfxTextureDesc Desc;
    GLenum Target = GL_TEXTURE_2D;
    GLuint Name = 0;          // texture, or renderbuffer for depth surfaces
    GLenum DepthFormat = 0;
    uint32_t Levels = 1;
};

struct TGLQuery {
    bool Live = false;
    GLuint Name = 0;
    bool Open = false;
    bool Issued = false;
};

struct TEngineLocations {
    GLint WorldViewProj = -1, ClipPlane0 = -1, HalfPixel = -1, Viewport = -1, DepthFix = -1;
    GLint Pretransformed = -1, Lighting = -1, Ambient = -1, AmbientFromVertex = -1, TexCoordIndex = -1;
    GLint AlphaFunc = -1, AlphaRef = -1, FogMode = -1, FogColor = -1, FogParams = -1;
    GLint ColorOp = -1, AlphaOp = -1, ResultTemp = -1, TFactor = -1, StageConstant = -1;
};

struct TVariant {
    uint32_t Key = 0;
    GLuint Name = 0;
    TEngineLocations Engine;
    uint64_t EngineVersion = 0;
    std::vector<GLint> Locations;   // per program uniform
    std::vector<uint64_t> Uploaded; // serial of the values last uploaded
};

struct TUniform {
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
    std::vector<TVariant> Variants;
    std::vector<TUniform> Uniforms;
};

struct TFbo {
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

thread_local const void* CurrentDevice = nullptr;

// ---------------------------------------------------------------------------------------------

class CGLDevice final : public CGfxDeviceBase {
public:
    CGLDevice(const GfxCreateParams& params) : CreateParams(params) {}
    ~CGLDevice() override;

    bool Init();

    GfxGLStats GLStats;
    std::string Description;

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
    void OnTransform(GfxTransform which) override { EngineVersion++; }
    void OnClipPlane() override { EngineVersion++; }

private:
    bool MakeCurrent();
    bool CreateBackBuffer();
    void DestroyBackBuffer();
    void ResolveBackBuffer();
    GLuint TargetFbo(const GfxSurface& color, GfxId depth);
    GLuint ReadFbo(const GfxSurface& surface, uint32_t& width, uint32_t& height);
    bool SurfaceSize(const GfxSurface& surface, uint32_t& width, uint32_t& height) const;
    void DropFbos(GfxId texture);
    void BindDrawFbo(GLuint fbo);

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
    void ApplyRenderStates();
    void ApplySamplers();
    void ApplyViewport();
    void UploadEngine(TVariant& v, const GfxVertexLayout& layout);
    void UploadUniforms(TGLProgram& p, TVariant& v);
    TVariant* Variant(TGLProgram& p, uint32_t key, std::string* log);
    bool InitProgram(TGLProgram& p, std::string* log);
    GLuint Compile(GLenum stage, const std::string& source, std::string* log);
    GLuint Link(const std::string& vertex, const std::string& fragment, std::string* log);
    uint32_t StageKey() const;

    CGLContext Context;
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

    GLuint Vao = 0, EmptyVao = 0;
    GLuint StreamVbo = 0, StreamIbo = 0;
    GLuint White[3] = {};           // 1x1 white 2D, cube and volume
    GLuint Samplers[kGfxSamplers] = {};
    uint32_t SamplerDirty = 0xFFFF;
    GLuint Bound[kGfxSamplers][3] = {};
    GLuint PresentProgram = 0, RampTexture = 0;
    GLint PresentFlip = -1;

    std::vector<TGLBuffer> Buffers;
    std::vector<TGLTexture> TextureList;
    std::vector<TGLQuery> Queries;
    std::vector<TGLProgram> Programs;
    TGLProgram FixedProgram;
    std::vector<GfxVertexLayout> Declarations;
    std::vector<TFbo> Fbos;
    GLuint ReadHelperFbo = 0;
    GLuint ActiveQuery = 0;

    GfxVertexLayout FvfLayout;
    uint32_t Fvf = 0;
    GfxId Declaration = 0;
    bool LayoutFromFvf = true;
    GfxId Stream = 0;
    uint32_t StreamOffset = 0, StreamStride = 0;
    GfxId IndexBuffer = 0;

    // Vertex inputs as last specified.
    const GfxVertexLayout* BoundLayout = nullptr;
    GfxVertexLayout BoundLayoutCopy;
    GLuint BoundBuffer = 0;
    uintptr_t BoundBase = 0;
    GLsizei BoundStride = 0;
    bool BoundValid = false;
    GLuint BoundElements = 0;

    GfxViewport Viewport;
    GfxSurface Target;
    GfxId TargetDepth = 0;
    GLuint DrawFbo = 0;
    GLuint UsedProgram = 0;

    TGLShadow Shadow;
    bool StatesDirty = true;
    uint64_t EngineVersion = 1;
    bool LastPretransformed = false;
};

// ---------------------------------------------------------------------------------------------
// Life

bool CGLDevice::MakeCurrent() {
    if (CurrentDevice == this) return true;
    if (!Context.MakeCurrent()) return false;
    CurrentDevice = this;
    return true;
}

CGLDevice::~CGLDevice() {
    if (MakeCurrent()) {
        for (TGLBuffer& b : Buffers)
            if (b.Live) glDeleteBuffers(1, &b.Name);
        for (TGLTexture& t : TextureList) {
            if (!t.Live) continue;
            if (t.Desc.Type == GfxTextureType::DepthSurface) glDeleteRenderbuffers(1, &t.Name);
            else glDeleteTextures(1, &t.Name);
        }
        for (TGLQuery& q : Queries)
            if (q.Live) glDeleteQueries(1, &q.Name);
        auto dropProgram = [](TGLProgram& p) {
            for (TVariant& v : p.Variants) glDeleteProgram(v.Name);
            p.Variants.clear();
        };
        for (TGLProgram& p : Programs) dropProgram(p);
        dropProgram(FixedProgram);
        for (TFbo& f : Fbos) glDeleteFramebuffers(1, &f.Name);
        DestroyBackBuffer();
    }
    CurrentDevice = nullptr;
    Context.Destroy();
}

bool CGLDevice::Init() {
    bool ok = CreateParams.Window && CreateParams.Window->Handle()
                  ? Context.CreateForWindow(CreateParams.Window->Handle())
                  : Context.CreateSurfaceless();
    if (!ok) return false;
    CurrentDevice = this;
    if (epoxy_gl_version() < 33) {
        Log().Write("OpenGL 3.3 is needed, the driver offers %d.%d", epoxy_gl_version() / 10,
                    epoxy_gl_version() % 10);
        return false;
    }
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    Description = std::string(renderer ? renderer : "?") + " | " + (version ? version : "?");

    GLint maxTexture = 0, maxSamples = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    DeviceCaps.MaxTextureWidth = DeviceCaps.MaxTextureHeight = static_cast<uint32_t>(std::max(maxTexture, 1));
    DeviceCaps.MaxSamples = static_cast<uint32_t>(std::max(maxSamples, 0));

    // Direct3D keeps depth in 0..w; without clip control the prelude remaps it.
    ClipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    if (ClipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);

    glGenVertexArrays(1, &Vao);
    glGenVertexArrays(1, &EmptyVao);
    glBindVertexArray(Vao);
    glGenBuffers(1, &StreamVbo);
    glGenBuffers(1, &StreamIbo);
    glFrontFace(GL_CCW);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    // White textures stand in for every empty stage.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(3, White);
    glBindTexture(GL_TEXTURE_2D, White[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, White[1]);
    for (int f = 0; f < 6; f++)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_3D, White[2]);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenSamplers(kGfxSamplers, Samplers);
    for (uint32_t u = 0; u < kGfxSamplers; u++) {
        glActiveTexture(GL_TEXTURE0 + u);
        glBindTexture(GL_TEXTURE_2D, White[0]);
        glBindTexture(GL_TEXTURE_CUBE_MAP, White[1]);
        glBindTexture(GL_TEXTURE_3D, White[2]);
        Bound[u][0] = White[0];
        Bound[u][1] = White[1];
        Bound[u][2] = White[2];
        glBindSampler(u, Samplers[u]);
    }
    glActiveTexture(GL_TEXTURE0);

    // The gamma ramp as a 256 x 1 texture the present pass looks colours up in.
    // Units 16 and 17 are the device's own (creation, uploads and the present pass); stages
    // never reach them.
    glActiveTexture(GL_TEXTURE17);
    glGenTextures(1, &RampTexture);
    glBindTexture(GL_TEXTURE_2D, RampTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, 256, 1, 0, GL_RGBA, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glActiveTexture(GL_TEXTURE0);
    SetGammaRamp(Gamma);

    std::string log;
    PresentProgram = Link(PresentVertexSource(), PresentFragmentSource(), &log);
    if (!PresentProgram) {
        Log().Write("Present pass does not build: %s", log.c_str());
        return false;
    }
    glUseProgram(PresentProgram);
    glUniform1i(glGetUniformLocation(PresentProgram, "frame"), 16);
    glUniform1i(glGetUniformLocation(PresentProgram, "ramp"), 17);
    PresentFlip = glGetUniformLocation(PresentProgram, "flipY");
    glUseProgram(0);

    FixedProgram.Live = true;
    FixedProgram.Vertex = BuildVertexShader(nullptr);
    FixedProgram.FixedFragment = true;
    if (!InitProgram(FixedProgram, &log)) {
        Log().Write("Built-in shaders do not build: %s", log.c_str());
        return false;
    }
    if (!CreateBackBuffer()) return false;
    ResetStates();
    SetRenderTarget(GfxSurface(), 0);
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) Log().Write("GL error 0x%x while starting the device", error);
    return true;
}

bool CGLDevice::CreateBackBuffer() {
    Width = std::max(1u, std::min(CreateParams.Width, DeviceCaps.MaxTextureWidth));
    Height = std::max(1u, std::min(CreateParams.Height, DeviceCaps.MaxTextureHeight));
    Samples = CreateParams.MultiSampleType >= 2 ? CreateParams.MultiSampleType : 0;
    if (Samples > DeviceCaps.MaxSamples) {
        Log().Write("Multisampling x%u is not available, drawing without", Samples);
        Samples = 0;
    }
    BackDepthFormat = GLDepthFormat(CreateParams.DepthFormat);

    glActiveTexture(GL_TEXTURE16);
    glGenTextures(1, &BackColor);
    glBindTexture(GL_TEXTURE_2D, BackColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenRenderbuffers(1, &BackDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, BackDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, BackDepthFormat, Width, Height);
    glGenFramebuffers(1, &BackFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, BackFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, BackColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, HasStencil(BackDepthFormat) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, BackDepth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (Samples) {
        glGenRenderbuffers(1, &MsColor);
        glBindRenderbuffer(GL_RENDERBUFFER, MsColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, Samples, GL_RGBA8, Width, Height);
        glGenRenderbuffers(1, &MsDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, MsDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, Samples, BackDepthFormat, Width, Height);
        glGenFramebuffers(1, &MsFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, MsFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, MsColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, HasStencil(BackDepthFormat) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, MsDepth);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glGenTextures(1, &FrontColor);
    glBindTexture(GL_TEXTURE_2D, FrontColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffers(1, &FrontFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, FrontFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FrontColor, 0);
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    DrawFbo = 0;
    Shadow.Valid = false;
    BackResolved = true;
    if (!ok) Log().Write("Cant create a %ux%u back buffer", Width, Height);
    return ok;
}

void CGLDevice::DestroyBackBuffer() {
    // Render-target bindings that used the back buffer's depth go with it.
    for (auto it = Fbos.begin(); it != Fbos.end();) {
        if (it->Color.Texture == 0 || it->Depth == 0) {
            glDeleteFramebuffers(1, &it->Name);
            it = Fbos.erase(it);
        } else {
            ++it;
        }
    }
    GLuint fbos[] = {BackFbo, MsFbo, FrontFbo};
    glDeleteFramebuffers(3, fbos);
    GLuint rbs[] = {BackDepth, MsColor, MsDepth};
    glDeleteRenderbuffers(3, rbs);
    GLuint texs[] = {BackColor, FrontColor};
    glDeleteTextures(2, texs);
    BackFbo = MsFbo = FrontFbo = BackDepth = MsColor = MsDepth = BackColor = FrontColor = 0;
}

bool CGLDevice::Reset(const GfxCreateParams& params) {
    if (!MakeCurrent()) return false;
    CGLDevice::SetRenderTarget(GfxSurface(), 0);
    DestroyBackBuffer();
    CreateParams.Width = params.Width;
    CreateParams.Height = params.Height;
    CreateParams.BackBufferFormat = params.BackBufferFormat;
    CreateParams.DepthFormat = params.DepthFormat;
    CreateParams.MultiSampleType = params.MultiSampleType;
    CreateParams.Windowed = params.Windowed;
    bool ok = CreateBackBuffer();
    for (uint32_t u = 0; u < kGfxSamplers; u++) SetTexture(u, 0);
    if (Program) SetProgram(0);
    ResetStates();
    SamplerDirty = 0xFFFF;
    StatesDirty = true;
    EngineVersion++;
    Target = GfxSurface();
    TargetDepth = 0;
    SetRenderTarget(GfxSurface(), 0);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Frame

void CGLDevice::BindDrawFbo(GLuint fbo) {
    if (DrawFbo == fbo && Shadow.Valid) return;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    DrawFbo = fbo;
}

void CGLDevice::ApplyViewport() {
    GLint box[4] = {GLint(Viewport.X), GLint(Viewport.Y), GLint(Viewport.Width), GLint(Viewport.Height)};
    if (!Shadow.Valid || memcmp(box, Shadow.Viewport, sizeof box) != 0) {
        glViewport(box[0], box[1], box[2], box[3]);
        memcpy(Shadow.Viewport, box, sizeof box);
        GLStats.StateCalls++;
    }
    if (!Shadow.Valid || Shadow.DepthRange[0] != Viewport.MinZ || Shadow.DepthRange[1] != Viewport.MaxZ) {
        glDepthRange(Viewport.MinZ, Viewport.MaxZ);
        Shadow.DepthRange[0] = Viewport.MinZ;
        Shadow.DepthRange[1] = Viewport.MaxZ;
        GLStats.StateCalls++;
    }
}

void CGLDevice::SetViewport(const GfxViewport& viewport) {
    uint32_t w = 0, h = 0;
    SurfaceSize(Target, w, h);
    GfxViewport v = viewport;
    // A viewport never reaches outside its target.
    v.X = std::min(v.X, w);
    v.Y = std::min(v.Y, h);
    v.Width = std::min(v.Width, w - v.X);
    v.Height = std::min(v.Height, h - v.Y);
    v.MinZ = std::clamp(v.MinZ, 0.0f, 1.0f);
    v.MaxZ = std::clamp(v.MaxZ, 0.0f, 1.0f);
    Viewport = v;
    EngineVersion++;
}

void CGLDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    if (!MakeCurrent()) return;
    if (!Shadow.Valid) ApplyRenderStates();
    BindDrawFbo(DrawFbo);
    ApplyViewport();
    // Clear works on the viewport and ignores the write masks.
    if (!Shadow.Scissor) glEnable(GL_SCISSOR_TEST);
    glScissor(Viewport.X, Viewport.Y, Viewport.Width, Viewport.Height);
    Shadow.Scissor = true;
    GLbitfield bits = 0;
    if (flags & CLEAR_TARGET) {
        float c[4];
        ColorFloats(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        Shadow.ColorMask = 0xF;
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & CLEAR_ZBUFFER) {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
        Shadow.DepthMask = true;
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & CLEAR_STENCIL) {
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        glStencilMask(0xFF);
        Shadow.StencilWriteMask = 0xFF;
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits) glClear(bits);
    if (Target.Texture == 0) BackResolved = false;
    StatesDirty = true;
}

void CGLDevice::ResolveBackBuffer() {
    if (!Samples || BackResolved) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, MsFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, BackFbo);
    if (Shadow.Scissor) {
        glDisable(GL_SCISSOR_TEST);
        Shadow.Scissor = false;
        StatesDirty = true;
    }
    glBlitFramebuffer(0, 0, Width, Height, 0, 0, Width, Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, DrawFbo);
    BackResolved = true;
}

void CGLDevice::Present() {
    if (!MakeCurrent()) return;
    ResolveBackBuffer();
    // The present pass: back buffer -> gamma ramp -> front buffer, rows kept top first.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FrontFbo);
    glViewport(0, 0, Width, Height);
    glDepthRange(0, 1);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CLIP_DISTANCE0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(PresentProgram);
    glUniform1i(PresentFlip, 0);
    glActiveTexture(GL_TEXTURE16);
    glBindTexture(GL_TEXTURE_2D, BackColor);
    glActiveTexture(GL_TEXTURE17);
    glBindTexture(GL_TEXTURE_2D, RampTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(EmptyVao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (CreateParams.Window && CreateParams.Window->Handle()) {
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(CreateParams.Window->Handle(), &dw, &dh);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, FrontFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The window's rows run bottom up: flip while scaling to its size.
        GLenum filter = (dw == int(Width) && dh == int(Height)) ? GL_NEAREST : GL_LINEAR;
        glBlitFramebuffer(0, 0, Width, Height, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, filter);
        Context.Swap();
    }
    glBindVertexArray(Vao);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, DrawFbo);
    UsedProgram = 0;
    Shadow.Valid = false;
    StatesDirty = true;
}

void CGLDevice::SetGammaRamp(const GfxGammaRamp& ramp) {
    Gamma = ramp;
    if (!MakeCurrent()) return;
    uint16_t texels[256 * 4];
    for (int i = 0; i < 256; i++) {
        texels[i * 4 + 0] = ramp.Red[i];
        texels[i * 4 + 1] = ramp.Green[i];
        texels[i * 4 + 2] = ramp.Blue[i];
        texels[i * 4 + 3] = 65535;
    }
    glActiveTexture(GL_TEXTURE17);
    glBindTexture(GL_TEXTURE_2D, RampTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_SHORT, texels);
    glActiveTexture(GL_TEXTURE0);
}

// ---------------------------------------------------------------------------------------------
// States

void CGLDevice::OnRenderState(uint32_t state, uint32_t) {
    StatesDirty = true;
    switch (state) {
    case RS_ALPHATESTENABLE: case RS_ALPHAREF: case RS_ALPHAFUNC: case RS_FOGENABLE:
    case RS_FOGCOLOR: case RS_FOGTABLEMODE: case RS_FOGVERTEXMODE: case RS_FOGSTART:
    case RS_FOGEND: case RS_FOGDENSITY: case RS_LIGHTING: case RS_AMBIENT:
    case RS_AMBIENTMATERIALSOURCE: case RS_COLORVERTEX: case RS_TEXTUREFACTOR: case RS_CLIPPLANEENABLE:
        EngineVersion++;
        break;
    default: break;
    }
}

void CGLDevice::OnStageState(uint32_t stage, uint32_t, uint32_t) {
    if (stage < kGfxFixedStages) EngineVersion++;
}

void CGLDevice::OnSamplerState(uint32_t sampler, uint32_t, uint32_t) { SamplerDirty |= 1u << sampler; }

void CGLDevice::ApplyRenderStates() {
    bool all = !Shadow.Valid;
    if (!StatesDirty && !all) return;
    uint64_t& calls = GLStats.StateCalls;
    auto toggle = [&](bool& shadow, bool want, GLenum cap) {
        if (all || shadow != want) {
            if (want) glEnable(cap);
            else glDisable(cap);
            shadow = want;
            calls++;
        }
    };
    const uint32_t* rs = RenderStates;

    bool depth = rs[RS_ZENABLE] != ZB_FALSE;
    toggle(Shadow.DepthTest, depth, GL_DEPTH_TEST);
    GLenum depthFunc = GLCompare(rs[RS_ZFUNC]);
    if (all || Shadow.DepthFunc != depthFunc) {
        glDepthFunc(depthFunc);
        Shadow.DepthFunc = depthFunc;
        calls++;
    }
    bool depthMask = rs[RS_ZWRITEENABLE] != 0;
    if (all || Shadow.DepthMask != depthMask) {
        glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
        Shadow.DepthMask = depthMask;
        calls++;
    }

    // Direct3D's clockwise triangles are front faces; with the flipped y GL sees them counter-clockwise.
    bool cull = rs[RS_CULLMODE] == CULL_CW || rs[RS_CULLMODE] == CULL_CCW;
    toggle(Shadow.Cull, cull, GL_CULL_FACE);
    if (cull) {
        GLenum face = rs[RS_CULLMODE] == CULL_CCW ? GL_BACK : GL_FRONT;
        if (all || Shadow.CullFace != face) {
            glCullFace(face);
            Shadow.CullFace = face;
            calls++;
        }
    }
    GLenum polygon = rs[RS_FILLMODE] == FILL_WIREFRAME ? GL_LINE : rs[RS_FILLMODE] == FILL_POINT ? GL_POINT : GL_FILL;
    if (all || Shadow.PolygonMode != polygon) {
        glPolygonMode(GL_FRONT_AND_BACK, polygon);
        Shadow.PolygonMode = polygon;
        calls++;
    }

    bool blend = rs[RS_ALPHABLENDENABLE] != 0;
    toggle(Shadow.Blend, blend, GL_BLEND);
    if (blend) {
        GLenum src = GLBlend(rs[RS_SRCBLEND]), dst = GLBlend(rs[RS_DESTBLEND]);
        if (rs[RS_SRCBLEND] == BLEND_BOTHSRCALPHA) {
            src = GL_SRC_ALPHA;
            dst = GL_ONE_MINUS_SRC_ALPHA;
        } else if (rs[RS_SRCBLEND] == BLEND_BOTHINVSRCALPHA) {
            src = GL_ONE_MINUS_SRC_ALPHA;
            dst = GL_SRC_ALPHA;
        }
        GLenum srcA = src, dstA = dst;
        GLenum eq = GLBlendOp(rs[RS_BLENDOP]), eqA = eq;
        if (rs[RS_SEPARATEALPHABLENDENABLE]) {
            srcA = GLBlend(rs[RS_SRCBLENDALPHA]);
            dstA = GLBlend(rs[RS_DESTBLENDALPHA]);
            eqA = GLBlendOp(rs[RS_BLENDOPALPHA]);
        }
        if (all || Shadow.Src != src || Shadow.Dst != dst || Shadow.SrcAlpha != srcA || Shadow.DstAlpha != dstA) {
            glBlendFuncSeparate(src, dst, srcA, dstA);
            Shadow.Src = src;
            Shadow.Dst = dst;
            Shadow.SrcAlpha = srcA;
            Shadow.DstAlpha = dstA;
            calls++;
        }
        if (all || Shadow.Eq != eq || Shadow.EqAlpha != eqA) {
            glBlendEquationSeparate(eq, eqA);
            Shadow.Eq = eq;
            Shadow.EqAlpha = eqA;
            calls++;
        }
        if (all || Shadow.BlendColor != rs[RS_BLENDFACTOR]) {
            float c[4];
            ColorFloats(rs[RS_BLENDFACTOR], c);
            glBlendColor(c[0], c[1], c[2], c[3]);
            Shadow.BlendColor = rs[RS_BLENDFACTOR];
            calls++;
        }
    }

    uint32_t mask = rs[RS_COLORWRITEENABLE] & 0xF;
    if (all || Shadow.ColorMask != mask) {
        glColorMask(mask & COLORWRITE_RED ? GL_TRUE : GL_FALSE, mask & COLORWRITE_GREEN ? GL_TRUE : GL_FALSE,
                    mask & COLORWRITE_BLUE ? GL_TRUE : GL_FALSE, mask & COLORWRITE_ALPHA ? GL_TRUE : GL_FALSE);
        Shadow.ColorMask = mask;
        calls++;
    }

    bool stencil = rs[RS_STENCILENABLE] != 0;
    toggle(Shadow.Stencil, stencil, GL_STENCIL_TEST);
    if (stencil) {
        bool twoSided = rs[RS_TWOSIDEDSTENCILMODE] != 0;
        // Front (clockwise) faces use the plain states, back faces the counter-clockwise ones.
        GLenum func[2] = {GLCompare(rs[RS_STENCILFUNC]), GLCompare(twoSided ? rs[RS_CCW_STENCILFUNC] : rs[RS_STENCILFUNC])};
        GLenum fail[2] = {GLStencilOp(rs[RS_STENCILFAIL]), GLStencilOp(twoSided ? rs[RS_CCW_STENCILFAIL] : rs[RS_STENCILFAIL])};
        GLenum zfail[2] = {GLStencilOp(rs[RS_STENCILZFAIL]), GLStencilOp(twoSided ? rs[RS_CCW_STENCILZFAIL] : rs[RS_STENCILZFAIL])};
        GLenum pass[2] = {GLStencilOp(rs[RS_STENCILPASS]), GLStencilOp(twoSided ? rs[RS_CCW_STENCILPASS] : rs[RS_STENCILPASS])};
        GLint ref = static_cast<GLint>(rs[RS_STENCILREF] & 0xFF);
        GLuint readMask = rs[RS_STENCILMASK] & 0xFF;
        const GLenum faces[2] = {GL_FRONT, GL_BACK};
        for (int f = 0; f < 2; f++) {
            if (all || Shadow.StencilFunc[f] != func[f] || Shadow.StencilRef != ref || Shadow.StencilMask != readMask) {
                glStencilFuncSeparate(faces[f], func[f], ref, readMask);
                Shadow.StencilFunc[f] = func[f];
                calls++;
            }
            if (all || Shadow.StencilFail[f] != fail[f] || Shadow.StencilZFail[f] != zfail[f] || Shadow.StencilPass[f] != pass[f]) {
                glStencilOpSeparate(faces[f], fail[f], zfail[f], pass[f]);
                Shadow.StencilFail[f] = fail[f];
                Shadow.StencilZFail[f] = zfail[f];
                Shadow.StencilPass[f] = pass[f];
                calls++;
            }
        }
        Shadow.StencilRef = ref;
        Shadow.StencilMask = readMask;
    }
    GLuint writeMask = rs[RS_STENCILWRITEMASK] & 0xFF;
    if (all || Shadow.StencilWriteMask != writeMask) {
        glStencilMask(writeMask);
        Shadow.StencilWriteMask = writeMask;
        calls++;
    }

    toggle(Shadow.Clip0, (rs[RS_CLIPPLANEENABLE] & 1) != 0, GL_CLIP_DISTANCE0);
    toggle(Shadow.Scissor, false, GL_SCISSOR_TEST);

    float bias = BitsFloat(rs[RS_DEPTHBIAS]), slope = BitsFloat(rs[RS_SLOPESCALEDEPTHBIAS]);
    bool offset = bias != 0.0f || slope != 0.0f;
    toggle(Shadow.Offset, offset, GL_POLYGON_OFFSET_FILL);
    if (offset) {
        // Direct3D's bias is in depth units; GL counts steps of the depth buffer.
        float units = bias * 16777216.0f;
        if (all || Shadow.OffsetFactor != slope || Shadow.OffsetUnits != units) {
            glPolygonOffset(slope, units);
            Shadow.OffsetFactor = slope;
            Shadow.OffsetUnits = units;
            calls++;
        }
    }
    toggle(Shadow.Multisample, rs[RS_MULTISAMPLEANTIALIAS] != 0, GL_MULTISAMPLE);
    Shadow.Valid = true;
    StatesDirty = false;
}

void CGLDevice::ApplySamplers() {
    if (!SamplerDirty) return;
    for (uint32_t s = 0; s < kGfxSamplers; s++) {
        if (!(SamplerDirty & (1u << s))) continue;
        const uint32_t* st = SamplerStates[s];
        GLuint name = Samplers[s];
        glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GLAddress(st[SAMP_ADDRESSU]));
        glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GLAddress(st[SAMP_ADDRESSV]));
        glSamplerParameteri(name, GL_TEXTURE_WRAP_R, GLAddress(st[SAMP_ADDRESSW]));
        bool magLinear = st[SAMP_MAGFILTER] >= TEXF_LINEAR;
        bool minLinear = st[SAMP_MINFILTER] >= TEXF_LINEAR;
        glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        GLint minFilter;
        switch (st[SAMP_MIPFILTER]) {
        case TEXF_POINT: minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
        case TEXF_LINEAR:
        case TEXF_ANISOTROPIC: minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
        default: minFilter = minLinear ? GL_LINEAR : GL_NEAREST; break;
        }
        glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, minFilter);
        float border[4];
        ColorFloats(st[SAMP_BORDERCOLOR], border);
        glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, border);
        glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, BitsFloat(st[SAMP_MIPMAPLODBIAS]));
        glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, static_cast<float>(st[SAMP_MAXMIPLEVEL]));
        GLStats.StateCalls += 9;
    }
    SamplerDirty = 0;
}

// ---------------------------------------------------------------------------------------------
// Programs

GLuint CGLDevice::Compile(GLenum stage, const std::string& source, std::string* log) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::string text2(std::max(length, 1), '\0');
        glGetShaderInfoLog(shader, length, nullptr, text2.data());
        if (log) *log = (stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + std::string(text2.c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint CGLDevice::Link(const std::string& vertex, const std::string& fragment, std::string* log) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, log);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, log);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    GLStats.ProgramLinks++;
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string text(std::max(length, 1), '\0');
        glGetProgramInfoLog(program, length, nullptr, text.data());
        if (log) *log = "link: " + std::string(text.c_str());
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

uint32_t CGLDevice::StageKey() const {
    auto kind = [&](uint32_t stage) -> uint32_t {
        const TGLTexture* t = FindTexture(Textures[stage]);
        if (!t) return 0;
        return t->Desc.Type == GfxTextureType::Cube ? 1 : t->Desc.Type == GfxTextureType::Volume ? 2 : 0;
    };
    return kind(0) + 3 * kind(1);
}

TVariant* CGLDevice::Variant(TGLProgram& p, uint32_t key, std::string* log) {
    for (TVariant& v : p.Variants)
        if (v.Key == key) return v.Name ? &v : nullptr;
    TVariant v;
    v.Key = key;
    std::string fragment = p.FixedFragment
                               ? BuildFragmentShader(nullptr, GfxStageKind(key % 3), GfxStageKind(key / 3))
                               : p.Fragment;
    v.Name = Link(p.Vertex, fragment, log);
    if (v.Name) {
        GLuint n = v.Name;
        auto loc = [n](const char* name) { return glGetUniformLocation(n, name); };
        TEngineLocations& e = v.Engine;
        e.WorldViewProj = loc("eng_WorldViewProj");
        e.ClipPlane0 = loc("eng_ClipPlane0");
        e.HalfPixel = loc("eng_HalfPixel");
        e.Viewport = loc("eng_Viewport");
        e.DepthFix = loc("eng_DepthFix");
        e.Pretransformed = loc("eng_Pretransformed");
        e.Lighting = loc("eng_Lighting");
        e.Ambient = loc("eng_Ambient");
        e.AmbientFromVertex = loc("eng_AmbientFromVertex");
        e.TexCoordIndex = loc("eng_TexCoordIndex");
        e.AlphaFunc = loc("eng_AlphaFunc");
        e.AlphaRef = loc("eng_AlphaRef");
        e.FogMode = loc("eng_FogMode");
        e.FogColor = loc("eng_FogColor");
        e.FogParams = loc("eng_FogParams");
        e.ColorOp = loc("eng_ColorOp");
        e.AlphaOp = loc("eng_AlphaOp");
        e.ResultTemp = loc("eng_ResultTemp");
        e.TFactor = loc("eng_TFactor");
        e.StageConstant = loc("eng_StageConstant");
        glUseProgram(n);
        for (int s = 0; s < 8; s++) {
            char name[8] = {'S', 't', 'a', 'g', 'e', char('0' + s), 0};
            GLint l = loc(name);
            if (l >= 0) glUniform1i(l, s);
        }
        UsedProgram = n;
        for (const TUniform& u : p.Uniforms) v.Locations.push_back(loc(u.Name.c_str()));
        v.Uploaded.assign(p.Uniforms.size(), 0);
    }
    p.Variants.push_back(std::move(v));
    TVariant& added = p.Variants.back();
    return added.Name ? &added : nullptr;
}

bool CGLDevice::InitProgram(TGLProgram& p, std::string* log) {
    TVariant* v = Variant(p, 0, log);
    if (!v) return false;
    // The program's own parameters: every active uniform outside the prelude.
    GLint count = 0;
    glGetProgramiv(v->Name, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; i++) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(v->Name, i, sizeof name, &length, &size, &type, name);
        std::string n(name, std::max(length, 0));
        if (n.rfind("eng_", 0) == 0 || n.rfind("gl_", 0) == 0) continue;
        size_t bracket = n.find('[');
        if (bracket != std::string::npos) n.resize(bracket);
        uint32_t per = UniformFloats(type);
        if (per == 0 || n.empty()) continue;
        TUniform u;
        u.Name = n;
        u.Type = type;
        u.Elements = static_cast<uint32_t>(std::max(size, 1));
        u.PerElement = per;
        u.Values.assign(size_t(u.Elements) * per, 0.0f);
        p.Uniforms.push_back(std::move(u));
    }
    for (const TUniform& u : p.Uniforms) v->Locations.push_back(glGetUniformLocation(v->Name, u.Name.c_str()));
    v->Uploaded.assign(p.Uniforms.size(), 0);
    return true;
}

GfxId CGLDevice::CreateProgram(const char* vertexSource, const char* fragmentSource, std::string* log) {
    if (!vertexSource || !MakeCurrent()) return 0;
    TGLProgram p;
    p.Live = true;
    p.Vertex = BuildVertexShader(vertexSource);
    p.FixedFragment = fragmentSource == nullptr;
    if (fragmentSource) p.Fragment = BuildFragmentShader(fragmentSource, GfxStageKind::Flat, GfxStageKind::Flat);
    std::string message;
    if (!InitProgram(p, &message)) {
        for (TVariant& v : p.Variants) glDeleteProgram(v.Name);
        if (log) *log = message;
        return 0;
    }
    Programs.push_back(std::move(p));
    return static_cast<GfxId>(Programs.size());
}

TGLProgram* CGLDevice::FindProgram(GfxId id) {
    if (id == 0 || id > Programs.size() || !Programs[id - 1].Live) return nullptr;
    return &Programs[id - 1];
}

const TGLProgram* CGLDevice::FindProgram(GfxId id) const {
    if (id == 0 || id > Programs.size() || !Programs[id - 1].Live) return nullptr;
    return &Programs[id - 1];
}

void CGLDevice::ReleaseProgram(GfxId program) {
    TGLProgram* p = FindProgram(program);
    if (!p || !MakeCurrent()) return;
    for (TVariant& v : p->Variants) {
        if (UsedProgram == v.Name) {
            glUseProgram(0);
            UsedProgram = 0;
        }
        glDeleteProgram(v.Name);
    }
    *p = TGLProgram();
    if (Program == program) Program = 0;
}

void CGLDevice::SetProgram(GfxId program) {
    if (program && !FindProgram(program)) program = 0;
    if (Program == program) {
        Stats.StatesSkipped++;
        return;
    }
    Program = program;
    EngineVersion++;  // the clip plane's space depends on whose vertex stage runs
}

bool CGLDevice::SetProgramFloats(GfxId program, const char* name, const float* values, uint32_t count) {
    TGLProgram* p = FindProgram(program);
    if (!p || !name) return false;
    for (TUniform& u : p->Uniforms) {
        if (u.Name != name) continue;
        if (!values) return true;
        uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(u.Values.size()));
        if (memcmp(u.Values.data(), values, n * sizeof(float)) != 0 || u.Serial == 0) {
            memcpy(u.Values.data(), values, n * sizeof(float));
            u.Serial = ++EngineVersion;
        }
        return true;
    }
    return false;
}

bool CGLDevice::HasProgramParameter(GfxId program, const char* name) const {
    const TGLProgram* p = FindProgram(program);
    if (!p || !name) return false;
    for (const TUniform& u : p->Uniforms)
        if (u.Name == name) return true;
    return false;
}

void CGLDevice::UploadUniforms(TGLProgram& p, TVariant& v) {
    for (size_t i = 0; i < p.Uniforms.size(); i++) {
        const TUniform& u = p.Uniforms[i];
        if (u.Serial == 0 || v.Uploaded[i] == u.Serial || v.Locations[i] < 0) continue;
        v.Uploaded[i] = u.Serial;
        GLint l = v.Locations[i];
        GLsizei n = static_cast<GLsizei>(u.Elements);
        const float* d = u.Values.data();
        switch (u.Type) {
        case GL_FLOAT: glUniform1fv(l, n, d); break;
        case GL_FLOAT_VEC2: glUniform2fv(l, n, d); break;
        case GL_FLOAT_VEC3: glUniform3fv(l, n, d); break;
        case GL_FLOAT_VEC4: glUniform4fv(l, n, d); break;
        case GL_FLOAT_MAT2: glUniformMatrix2fv(l, n, GL_FALSE, d); break;
        case GL_FLOAT_MAT3: glUniformMatrix3fv(l, n, GL_FALSE, d); break;
        case GL_FLOAT_MAT4: glUniformMatrix4fv(l, n, GL_FALSE, d); break;
        case GL_FLOAT_MAT4x3: glUniformMatrix4x3fv(l, n, GL_FALSE, d); break;
        case GL_FLOAT_MAT3x4: glUniformMatrix3x4fv(l, n, GL_FALSE, d); break;
        case GL_FLOAT_MAT2x4: glUniformMatrix2x4fv(l, n, GL_FALSE, d); break;
        case GL_FLOAT_MAT4x2: glUniformMatrix4x2fv(l, n, GL_FALSE, d); break;
        case GL_FLOAT_MAT2x3: glUniformMatrix2x3fv(l, n, GL_FALSE, d); break;
        case GL_FLOAT_MAT3x2: glUniformMatrix3x2fv(l, n, GL_FALSE, d); break;
        default: {
            std::vector<GLint> ints(u.Values.size());
            for (size_t k = 0; k < ints.size(); k++) ints[k] = static_cast<GLint>(std::lround(d[k]));
            if (u.PerElement == 1) glUniform1iv(l, n, ints.data());
            else if (u.PerElement == 2) glUniform2iv(l, n, ints.data());
            else if (u.PerElement == 3) glUniform3iv(l, n, ints.data());
            else glUniform4iv(l, n, ints.data());
            break;
        }
        }
    }
}

void CGLDevice::UploadEngine(TVariant& v, const GfxVertexLayout& layout) {
    if (v.EngineVersion == EngineVersion) return;
    v.EngineVersion = EngineVersion;
    const TEngineLocations& e = v.Engine;
    const uint32_t* rs = RenderStates;
    float wvp[16], vp[16];
    GfxMatrixMultiply(vp, Transforms[1], Transforms[2]);
    GfxMatrixMultiply(wvp, Transforms[0], vp);
    if (e.WorldViewProj >= 0) glUniformMatrix4fv(e.WorldViewProj, 1, GL_FALSE, wvp);
    if (e.ClipPlane0 >= 0) {
        // A switched-off plane is also made to pass everything: some drivers keep clipping by
        // the distance the shader writes after the switch goes off.
        float plane[4] = {0, 0, 0, 1};
        if (!(rs[RS_CLIPPLANEENABLE] & 1)) {
        } else if (Program == 0) {
            // The built-in vertex stage takes the plane in world space: move it to clip space.
            float inv[16];
            GfxMatrixInverse(inv, vp);
            for (int i = 0; i < 4; i++)
                plane[i] = inv[i * 4 + 0] * ClipPlane0[0] + inv[i * 4 + 1] * ClipPlane0[1] +
                           inv[i * 4 + 2] * ClipPlane0[2] + inv[i * 4 + 3] * ClipPlane0[3];
        } else {
            memcpy(plane, ClipPlane0, sizeof plane);
        }
        glUniform4fv(e.ClipPlane0, 1, plane);
    }
    float vw = static_cast<float>(std::max(1u, Viewport.Width)), vh = static_cast<float>(std::max(1u, Viewport.Height));
    if (e.HalfPixel >= 0) glUniform2f(e.HalfPixel, 1.0f / vw, 1.0f / vh);
    if (e.Viewport >= 0) glUniform4f(e.Viewport, float(Viewport.X), float(Viewport.Y), vw, vh);
    if (e.DepthFix >= 0) glUniform1f(e.DepthFix, ClipControl ? 0.0f : 1.0f);
    if (e.Pretransformed >= 0) glUniform1i(e.Pretransformed, layout.Pretransformed ? 1 : 0);
    if (e.Lighting >= 0) glUniform1i(e.Lighting, rs[RS_LIGHTING] ? 1 : 0);
    if (e.Ambient >= 0) {
        float c[4];
        ColorFloats(rs[RS_AMBIENT], c);
        glUniform4fv(e.Ambient, 1, c);
    }
    if (e.AmbientFromVertex >= 0)
        glUniform1i(e.AmbientFromVertex, rs[RS_COLORVERTEX] && rs[RS_AMBIENTMATERIALSOURCE] == MCS_COLOR1 &&
                                                 (layout.LocationMask & (1u << ATTR_DIFFUSE)));
    if (e.TexCoordIndex >= 0)
        glUniform2i(e.TexCoordIndex, StageStates[0][TSS_TEXCOORDINDEX] & 7, StageStates[1][TSS_TEXCOORDINDEX] & 7);
    if (e.AlphaFunc >= 0) glUniform1i(e.AlphaFunc, rs[RS_ALPHATESTENABLE] ? int(rs[RS_ALPHAFUNC]) : int(CMP_ALWAYS));
    if (e.AlphaRef >= 0) glUniform1f(e.AlphaRef, float(rs[RS_ALPHAREF] & 0xFF));
    if (e.FogMode >= 0) {
        int mode = 0;
        if (rs[RS_FOGENABLE]) mode = rs[RS_FOGTABLEMODE] != FOG_NONE ? int(rs[RS_FOGTABLEMODE]) : int(rs[RS_FOGVERTEXMODE]);
        if (mode < 0 || mode > 3) mode = 0;
        glUniform1i(e.FogMode, mode);
    }
    if (e.FogColor >= 0) {
        float c[4];
        ColorFloats(rs[RS_FOGCOLOR], c);
        glUniform4fv(e.FogColor, 1, c);
    }
    if (e.FogParams >= 0)
        glUniform3f(e.FogParams, BitsFloat(rs[RS_FOGSTART]), BitsFloat(rs[RS_FOGEND]), BitsFloat(rs[RS_FOGDENSITY]));
    if (e.ColorOp >= 0 || e.AlphaOp >= 0 || e.ResultTemp >= 0) {
        GLint color[8], alpha[8];
        for (int s = 0; s < 2; s++) {
            const uint32_t* st = StageStates[s];
            uint32_t op = st[TSS_COLOROP];
            // Stage 1 is off when stage 0 is; a stage whose texture is missing still runs (white).
            if (s == 1 && StageStates[0][TSS_COLOROP] == TOP_DISABLE) op = TOP_DISABLE;
            color[s * 4 + 0] = GLint(op);
            color[s * 4 + 1] = GLint(st[TSS_COLORARG1]);
            color[s * 4 + 2] = GLint(st[TSS_COLORARG2]);
            color[s * 4 + 3] = GLint(st[TSS_COLORARG0]);
            alpha[s * 4 + 0] = GLint(st[TSS_ALPHAOP]);
            alpha[s * 4 + 1] = GLint(st[TSS_ALPHAARG1]);
            alpha[s * 4 + 2] = GLint(st[TSS_ALPHAARG2]);
            alpha[s * 4 + 3] = GLint(st[TSS_ALPHAARG0]);
        }
        if (e.ColorOp >= 0) glUniform4iv(e.ColorOp, 2, color);
        if (e.AlphaOp >= 0) glUniform4iv(e.AlphaOp, 2, alpha);
        if (e.ResultTemp >= 0)
            glUniform2i(e.ResultTemp, StageStates[0][TSS_RESULTARG] == TA_TEMP, StageStates[1][TSS_RESULTARG] == TA_TEMP);
    }
    if (e.TFactor >= 0) {
        float c[4];
        ColorFloats(rs[RS_TEXTUREFACTOR], c);
        glUniform4fv(e.TFactor, 1, c);
    }
    if (e.StageConstant >= 0) {
        float c[8];
        ColorFloats(StageStates[0][TSS_CONSTANT], c);
        ColorFloats(StageStates[1][TSS_CONSTANT], c + 4);
        glUniform4fv(e.StageConstant, 2, c);
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry

GfxId CGLDevice::CreateBuffer(uint32_t bytes, bool index) {
    if (bytes == 0 || !MakeCurrent()) return 0;
    TGLBuffer b;
    b.Live = true;
    b.Index = index;
    b.Shadow.assign(bytes, 0);
    glGenBuffers(1, &b.Name);
    GLenum target = index ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    if (index) {
        glBindVertexArray(EmptyVao);
        glBindBuffer(target, b.Name);
        glBufferData(target, bytes, b.Shadow.data(), GL_STATIC_DRAW);
        glBindVertexArray(Vao);
    } else {
        glBindBuffer(target, b.Name);
        glBufferData(target, bytes, b.Shadow.data(), GL_STATIC_DRAW);
        BoundValid = false;
    }
    Buffers.push_back(std::move(b));
    return static_cast<GfxId>(Buffers.size());
}

TGLBuffer* CGLDevice::FindBuffer(GfxId id) {
    if (id == 0 || id > Buffers.size() || !Buffers[id - 1].Live) return nullptr;
    return &Buffers[id - 1];
}

const TGLBuffer* CGLDevice::FindBuffer(GfxId id) const {
    if (id == 0 || id > Buffers.size() || !Buffers[id - 1].Live) return nullptr;
    return &Buffers[id - 1];
}

void* CGLDevice::LockBuffer(GfxId buffer) {
    TGLBuffer* b = FindBuffer(buffer);
    return b ? b->Shadow.data() : nullptr;
}

void CGLDevice::UnlockBuffer(GfxId buffer) {
    TGLBuffer* b = FindBuffer(buffer);
    if (!b || !MakeCurrent()) return;
    if (b->Index) {
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(b->Shadow.data());
        size_t count = b->Shadow.size() / 2;
        b->MaxIndex = count ? *std::max_element(indices, indices + count) : 0;
        glBindVertexArray(EmptyVao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b->Name);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, b->Shadow.size(), b->Shadow.data());
        glBindVertexArray(Vao);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, b->Name);
        glBufferSubData(GL_ARRAY_BUFFER, 0, b->Shadow.size(), b->Shadow.data());
        BoundValid = false;
    }
}

uint32_t CGLDevice::BufferSize(GfxId buffer) const {
    const TGLBuffer* b = FindBuffer(buffer);
    return b ? static_cast<uint32_t>(b->Shadow.size()) : 0;
}

void CGLDevice::ReleaseBuffer(GfxId buffer) {
    TGLBuffer* b = FindBuffer(buffer);
    if (!b || !MakeCurrent()) return;
    glDeleteBuffers(1, &b->Name);
    if (BoundBuffer == b->Name) BoundValid = false;
    if (BoundElements == b->Name) BoundElements = 0;
    *b = TGLBuffer();
    if (Stream == buffer) Stream = 0;
    if (IndexBuffer == buffer) IndexBuffer = 0;
}

GfxId CGLDevice::CreateVertexDeclaration(const GfxVertexElement* elements, uint32_t count) {
    GfxVertexLayout layout;
    if (!LayoutFromElements(elements, count, layout)) return 0;
    Declarations.push_back(layout);
    return static_cast<GfxId>(Declarations.size());
}

void CGLDevice::SetVertexDeclaration(GfxId declaration) {
    if (declaration == 0 || declaration > Declarations.size()) return;
    Declaration = declaration;
    LayoutFromFvf = false;
}

void CGLDevice::SetFVF(uint32_t fvf) {
    if (fvf == Fvf && LayoutFromFvf) return;
    GfxVertexLayout layout;
    if (!LayoutFromFVF(fvf, layout)) return;
    Fvf = fvf;
    FvfLayout = layout;
    LayoutFromFvf = true;
    BoundValid = false;
}

void CGLDevice::SetStreamSource(uint32_t stream, GfxId buffer, uint32_t offset, uint32_t stride) {
    if (stream != 0) return;
    Stream = FindBuffer(buffer) && !FindBuffer(buffer)->Index ? buffer : 0;
    StreamOffset = offset;
    StreamStride = stride;
}

void CGLDevice::SetIndices(GfxId buffer) {
    IndexBuffer = FindBuffer(buffer) && FindBuffer(buffer)->Index ? buffer : 0;
}

const GfxVertexLayout* CGLDevice::CurrentLayout() const {
    if (LayoutFromFvf) return Fvf ? &FvfLayout : nullptr;
    return Declaration ? &Declarations[Declaration - 1] : nullptr;
}

void CGLDevice::BindVertices(const GfxVertexLayout& layout, GLuint buffer, uintptr_t base, GLsizei stride) {
    if (BoundValid && BoundBuffer == buffer && BoundBase == base && BoundStride == stride &&
        BoundLayoutCopy.LocationMask == layout.LocationMask &&
        memcmp(BoundLayoutCopy.Attributes, layout.Attributes, sizeof(GfxAttribute) * layout.Count) == 0 &&
        BoundLayoutCopy.Count == layout.Count)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (GLuint location = 0; location < ATTR_COUNT; location++) {
        bool want = layout.LocationMask & (1u << location);
        bool had = BoundValid && (BoundLayoutCopy.LocationMask & (1u << location));
        if (!want && (had || !BoundValid)) {
            glDisableVertexAttribArray(location);
            DefaultAttribute(location);
        }
    }
    for (uint32_t i = 0; i < layout.Count; i++) {
        const GfxAttribute& a = layout.Attributes[i];
        TAttribFormat f = GLAttribFormat(a.Type);
        glEnableVertexAttribArray(a.Location);
        glVertexAttribPointer(a.Location, f.Size, f.Type, f.Normalized, stride,
                              reinterpret_cast<const void*>(base + a.Offset));
    }
    BoundLayoutCopy = layout;
    BoundBuffer = buffer;
    BoundBase = base;
    BoundStride = stride;
    BoundValid = true;
}

bool CGLDevice::PrepareDraw(const GfxVertexLayout& layout) {
    TGLProgram& p = Program ? Programs[Program - 1] : FixedProgram;
    uint32_t key = p.FixedFragment ? StageKey() : 0;
    std::string log;
    TVariant* v = Variant(p, key, &log);
    if (!v) {
        if (!log.empty()) Log().Write("Program does not build: %s", log.c_str());
        return false;
    }
    if (UsedProgram != v->Name) {
        glUseProgram(v->Name);
        UsedProgram = v->Name;
    }
    if (layout.Pretransformed != LastPretransformed) {
        LastPretransformed = layout.Pretransformed;
        EngineVersion++;
    }
    UploadEngine(*v, layout);
    UploadUniforms(p, *v);
    ApplyRenderStates();
    BindDrawFbo(DrawFbo);
    ApplyViewport();
    ApplySamplers();
    if (Target.Texture == 0) BackResolved = false;
    GLStats.Draws++;
    return true;
}

void CGLDevice::DrawPrimitive(GfxPrimitive type, uint32_t startVertex, uint32_t primitiveCount) {
    const GfxVertexLayout* layout = CurrentLayout();
    const TGLBuffer* b = FindBuffer(Stream);
    if (!layout || !b || primitiveCount == 0 || StreamStride == 0 || !MakeCurrent()) return;
    uint64_t count = GfxVertexCount(type, primitiveCount);
    uint64_t last = StreamOffset + (uint64_t(startVertex) + count - 1) * StreamStride + layout->Stride;
    if (count == 0 || last > b->Shadow.size()) return;  // would read past the buffer
    if (!PrepareDraw(*layout)) return;
    BindVertices(*layout, b->Name, StreamOffset, StreamStride);
    glDrawArrays(GLPrimitive(type), startVertex, static_cast<GLsizei>(count));
}

void CGLDevice::DrawIndexedPrimitive(GfxPrimitive type, int32_t baseVertex, uint32_t, uint32_t,
                                     uint32_t startIndex, uint32_t primitiveCount) {
    const GfxVertexLayout* layout = CurrentLayout();
    const TGLBuffer* b = FindBuffer(Stream);
    const TGLBuffer* ib = FindBuffer(IndexBuffer);
    if (!layout || !b || !ib || primitiveCount == 0 || StreamStride == 0 || !MakeCurrent()) return;
    uint64_t count = GfxVertexCount(type, primitiveCount);
    if (count == 0 || (uint64_t(startIndex) + count) * 2 > ib->Shadow.size()) return;
    // Every index, moved by the base vertex, must name a vertex the buffer holds.
    uint64_t size = b->Shadow.size();
    if (size < StreamOffset + layout->Stride) return;
    int64_t vertices = int64_t((size - StreamOffset - layout->Stride) / StreamStride) + 1;
    if (int64_t(ib->MaxIndex) + baseVertex >= vertices || baseVertex < 0) {
        const uint16_t* idx = reinterpret_cast<const uint16_t*>(ib->Shadow.data()) + startIndex;
        for (uint64_t i = 0; i < count; i++) {
            int64_t v = int64_t(idx[i]) + baseVertex;
            if (v < 0 || v >= vertices) return;
        }
    }
    if (!PrepareDraw(*layout)) return;
    BindVertices(*layout, b->Name, StreamOffset, StreamStride);
    if (BoundElements != ib->Name) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->Name);
        BoundElements = ib->Name;
    }
    glDrawElementsBaseVertex(GLPrimitive(type), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(startIndex) * 2), baseVertex);
}

void CGLDevice::DrawPrimitiveUP(GfxPrimitive type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
    const GfxVertexLayout* layout = CurrentLayout();
    if (!layout || !vertices || primitiveCount == 0 || stride == 0 || !MakeCurrent()) return;
    uint64_t count = GfxVertexCount(type, primitiveCount);
    if (count == 0) return;
    if (!PrepareDraw(*layout)) return;
    glBindBuffer(GL_ARRAY_BUFFER, StreamVbo);
    glBufferData(GL_ARRAY_BUFFER, count * stride, vertices, GL_STREAM_DRAW);
    BindVertices(*layout, StreamVbo, 0, stride);
    glDrawArrays(GLPrimitive(type), 0, static_cast<GLsizei>(count));
    // The stream source is not kept: Direct3D clears it after a draw from memory.
    Stream = 0;
}

void CGLDevice::DrawIndexedPrimitiveUP(GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                       uint32_t primitiveCount, const uint16_t* indices,
                                       const void* vertices, uint32_t stride) {
    const GfxVertexLayout* layout = CurrentLayout();
    if (!layout || !vertices || !indices || primitiveCount == 0 || stride == 0 || !MakeCurrent()) return;
    uint64_t count = GfxVertexCount(type, primitiveCount);
    if (count == 0) return;
    for (uint64_t i = 0; i < count; i++)
        if (indices[i] < minIndex || indices[i] >= uint64_t(minIndex) + numVertices) return;
    if (!PrepareDraw(*layout)) return;
    glBindBuffer(GL_ARRAY_BUFFER, StreamVbo);
    glBufferData(GL_ARRAY_BUFFER, (uint64_t(minIndex) + numVertices) * stride, vertices, GL_STREAM_DRAW);
    BindVertices(*layout, StreamVbo, 0, stride);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, StreamIbo);
    BoundElements = StreamIbo;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, count * 2, indices, GL_STREAM_DRAW);
    glDrawElements(GLPrimitive(type), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, nullptr);
    Stream = 0;
    IndexBuffer = 0;
}

// ---------------------------------------------------------------------------------------------
// Textures and targets

TGLTexture* CGLDevice::FindTexture(GfxId id) {
    if (id == 0 || id > TextureList.size() || !TextureList[id - 1].Live) return nullptr;
    return &TextureList[id - 1];
}

const TGLTexture* CGLDevice::FindTexture(GfxId id) const {
    if (id == 0 || id > TextureList.size() || !TextureList[id - 1].Live) return nullptr;
    return &TextureList[id - 1];
}

const GfxTextureDesc* CGLDevice::TextureDesc(GfxId texture) const {
    const TGLTexture* t = FindTexture(texture);
    return t ? &t->Desc : nullptr;
}

GfxId CGLDevice::CreateTexture(const GfxTextureDesc& desc) {
    if (!MakeCurrent()) return 0;
    uint32_t maxSize = DeviceCaps.MaxTextureWidth;
    if (desc.Width == 0 || desc.Height == 0 || desc.Width > maxSize || desc.Height > maxSize) return 0;
    TGLTexture t;
    t.Live = true;
    t.Desc = desc;
    if (desc.Type == GfxTextureType::DepthSurface) {
        t.DepthFormat = GLDepthFormat(desc.Format);
        glGenRenderbuffers(1, &t.Name);
        glBindRenderbuffer(GL_RENDERBUFFER, t.Name);
        glRenderbufferStorage(GL_RENDERBUFFER, t.DepthFormat, desc.Width, desc.Height);
        t.Desc.Levels = 1;
        TextureList.push_back(t);
        return static_cast<GfxId>(TextureList.size());
    }
    uint32_t depth = desc.Type == GfxTextureType::Volume ? desc.Depth : 1;
    if (depth == 0 || depth > maxSize) return 0;
    if (desc.Type == GfxTextureType::Cube && desc.Width != desc.Height) return 0;
    uint32_t chain = FullChain(desc.Width, desc.Height, depth);
    t.Levels = desc.AutoMipmap || desc.Levels == 0 ? chain : std::min(desc.Levels, chain);
    t.Desc.Levels = desc.AutoMipmap ? 1 : t.Levels;
    t.Target = desc.Type == GfxTextureType::Cube ? GL_TEXTURE_CUBE_MAP
               : desc.Type == GfxTextureType::Volume ? GL_TEXTURE_3D : GL_TEXTURE_2D;
    TGLFormat format = GLTextureFormat(desc.Format);
    glGenTextures(1, &t.Name);
    glActiveTexture(GL_TEXTURE16);
    glBindTexture(t.Target, t.Name);
    for (uint32_t level = 0; level < t.Levels; level++) {
        GLsizei w = std::max(1u, desc.Width >> level), h = std::max(1u, desc.Height >> level);
        if (t.Target == GL_TEXTURE_3D) {
            glTexImage3D(GL_TEXTURE_3D, level, format.Internal, w, h, std::max(1u, depth >> level), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
        } else if (t.Target == GL_TEXTURE_CUBE_MAP) {
            for (int f = 0; f < 6; f++)
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, level, format.Internal, w, h, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, nullptr);
        } else {
            glTexImage2D(GL_TEXTURE_2D, level, format.Internal, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
    }
    glTexParameteri(t.Target, GL_TEXTURE_MAX_LEVEL, t.Levels - 1);
    glTexParameteriv(t.Target, GL_TEXTURE_SWIZZLE_RGBA, format.Swizzle);
    glBindTexture(t.Target, 0);
    glActiveTexture(GL_TEXTURE0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &t.Name);
        Log().Write("Cant create a %ux%u texture of format %u", desc.Width, desc.Height, desc.Format);
        return 0;
    }
    TextureList.push_back(t);
    return static_cast<GfxId>(TextureList.size());
}

bool CGLDevice::UpdateTexture(GfxId texture, uint32_t face, uint32_t level, const void* pixels, GfxPixels layout,
                              uint32_t rowPitch) {
    TGLTexture* t = FindTexture(texture);
    if (!t || !pixels || t->Desc.Type == GfxTextureType::DepthSurface || !MakeCurrent()) return false;
    if (level >= t->Levels || face >= (t->Target == GL_TEXTURE_CUBE_MAP ? 6u : 1u)) return false;
    uint32_t w = std::max(1u, t->Desc.Width >> level), h = std::max(1u, t->Desc.Height >> level);
    uint32_t pixel = GfxPixelSize(layout);
    if (rowPitch != 0 && (rowPitch % pixel != 0 || rowPitch < w * pixel)) return false;
    GLenum format, type;
    GLPixelTransfer(layout, format, type);
    glActiveTexture(GL_TEXTURE16);
    glBindTexture(t->Target, t->Name);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPitch ? GLint(rowPitch / pixel) : 0);
    if (t->Target == GL_TEXTURE_3D) {
        uint32_t d = std::max(1u, t->Desc.Depth >> level);
        glTexSubImage3D(GL_TEXTURE_3D, level, 0, 0, 0, w, h, d, format, type, pixels);
    } else {
        GLenum target = t->Target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        glTexSubImage2D(target, level, 0, 0, w, h, format, type, pixels);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (t->Desc.AutoMipmap && level == 0 && t->Levels > 1 && (t->Target != GL_TEXTURE_CUBE_MAP || face == 5))
        glGenerateMipmap(t->Target);
    glBindTexture(t->Target, 0);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

void CGLDevice::DropFbos(GfxId texture) {
    for (auto it = Fbos.begin(); it != Fbos.end();) {
        if (it->Color.Texture == texture || it->Depth == texture) {
            if (DrawFbo == it->Name) DrawFbo = 0;
            glDeleteFramebuffers(1, &it->Name);
            it = Fbos.erase(it);
        } else {
            ++it;
        }
    }
}

void CGLDevice::ReleaseTexture(GfxId texture) {
    TGLTexture* t = FindTexture(texture);
    if (!t || !MakeCurrent()) return;
    for (uint32_t s = 0; s < kGfxSamplers; s++)
        if (Textures[s] == texture) SetTexture(s, 0);
    bool wasTarget = Target.Texture == texture || TargetDepth == texture;
    DropFbos(texture);
    if (t->Desc.Type == GfxTextureType::DepthSurface) glDeleteRenderbuffers(1, &t->Name);
    else glDeleteTextures(1, &t->Name);
    *t = TGLTexture();
    if (wasTarget) SetRenderTarget(GfxSurface(), 0);
}

void CGLDevice::SetTexture(uint32_t stage, GfxId texture) {
    if (stage >= kGfxSamplers || !MakeCurrent()) return;
    const TGLTexture* t = FindTexture(texture);
    if (!t || t->Desc.Type == GfxTextureType::DepthSurface) {
        t = nullptr;
        texture = 0;
    }
    if (Textures[stage] == texture) {
        Stats.StatesSkipped++;
        return;
    }
    Textures[stage] = texture;
    int slot = !t ? -1 : t->Target == GL_TEXTURE_CUBE_MAP ? 1 : t->Target == GL_TEXTURE_3D ? 2 : 0;
    static const GLenum targets[3] = {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_3D};
    glActiveTexture(GL_TEXTURE0 + stage);
    for (int k = 0; k < 3; k++) {
        GLuint want = k == slot ? t->Name : White[k];
        if (Bound[stage][k] != want) {
            glBindTexture(targets[k], want);
            Bound[stage][k] = want;
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

bool CGLDevice::SurfaceSize(const GfxSurface& surface, uint32_t& width, uint32_t& height) const {
    if (surface.Texture == 0) {
        width = Width;
        height = Height;
        return true;
    }
    const TGLTexture* t = FindTexture(surface.Texture);
    if (!t) {
        width = height = 0;
        return false;
    }
    width = std::max(1u, t->Desc.Width >> surface.Level);
    height = std::max(1u, t->Desc.Height >> surface.Level);
    return true;
}

GLuint CGLDevice::TargetFbo(const GfxSurface& color, GfxId depth) {
    if (color.Texture == 0 && depth == 0) return Samples ? MsFbo : BackFbo;
    for (const TFbo& f : Fbos)
        if (f.Color == color && f.Depth == depth) return f.Name;
    TFbo f;
    f.Color = color;
    f.Depth = depth;
    glGenFramebuffers(1, &f.Name);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, f.Name);
    if (color.Texture == 0) {
        if (Samples) glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, MsColor);
        else glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, BackColor, 0);
    } else {
        const TGLTexture* t = FindTexture(color.Texture);
        GLenum target = t->Target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + color.Face : GL_TEXTURE_2D;
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, t->Name, color.Level);
    }
    if (depth == 0) {
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, HasStencil(BackDepthFormat) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, Samples ? MsDepth : BackDepth);
    } else if (depth != kGfxNoDepth) {
        const TGLTexture* d = FindTexture(depth);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, HasStencil(d->DepthFormat) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, d->Name);
    }
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log().Write("Render target %u (face %u) with depth %u cannot be drawn into", color.Texture, color.Face, depth);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, DrawFbo);
    Fbos.push_back(f);
    return f.Name;
}

void CGLDevice::SetRenderTarget(const GfxSurface& color, GfxId depthSurface) {
    if (!MakeCurrent()) return;
    GfxSurface c = color;
    const TGLTexture* t = FindTexture(c.Texture);
    if (!t || !t->Desc.RenderTarget || c.Level >= t->Levels ||
        c.Face >= (t->Target == GL_TEXTURE_CUBE_MAP ? 6u : 1u) || t->Target == GL_TEXTURE_3D)
        c = GfxSurface();
    GfxId d = depthSurface;
    if (d != 0 && d != kGfxNoDepth) {
        const TGLTexture* dt = FindTexture(d);
        if (!dt || dt->Desc.Type != GfxTextureType::DepthSurface) d = 0;
    }
    Target = c;
    TargetDepth = d;
    GLuint fbo = TargetFbo(c, d);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    DrawFbo = fbo;
    uint32_t w = 0, h = 0;
    SurfaceSize(c, w, h);
    GfxViewport v;
    v.Width = w;
    v.Height = h;
    SetViewport(v);
}

GLuint CGLDevice::ReadFbo(const GfxSurface& surface, uint32_t& width, uint32_t& height) {
    if (!SurfaceSize(surface, width, height)) return 0;
    if (surface.Texture == 0) {
        ResolveBackBuffer();
        return BackFbo;
    }
    const TGLTexture* t = FindTexture(surface.Texture);
    if (t->Desc.Type == GfxTextureType::DepthSurface || t->Target == GL_TEXTURE_3D || surface.Level >= t->Levels ||
        surface.Face >= (t->Target == GL_TEXTURE_CUBE_MAP ? 6u : 1u))
        return 0;
    if (!ReadHelperFbo) glGenFramebuffers(1, &ReadHelperFbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ReadHelperFbo);
    GLenum target = t->Target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + surface.Face : GL_TEXTURE_2D;
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, t->Name, surface.Level);
    return ReadHelperFbo;
}

bool CGLDevice::StretchCopy(const GfxSurface& source, const GfxSurface& target, bool linear) {
    if (!MakeCurrent()) return false;
    uint32_t sw = 0, sh = 0, tw = 0, th = 0;
    GLuint src = ReadFbo(source, sw, sh);
    const TGLTexture* tt = FindTexture(target.Texture);
    if (!src || (target.Texture && (!tt || tt->Desc.Type == GfxTextureType::DepthSurface || tt->Target == GL_TEXTURE_3D)))
        return false;
    if (target.Texture && (target.Level >= tt->Levels || target.Face >= (tt->Target == GL_TEXTURE_CUBE_MAP ? 6u : 1u)))
        return false;
    SurfaceSize(target, tw, th);
    // The target drawn as a render target without depth, whatever its usage.
    GLuint dst;
    if (target.Texture == 0) {
        dst = Samples ? MsFbo : BackFbo;
    } else {
        GLuint f = 0;
        glGenFramebuffers(1, &f);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, f);
        GLenum t2 = tt->Target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + target.Face : GL_TEXTURE_2D;
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, t2, tt->Name, target.Level);
        dst = f;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
    if (Shadow.Scissor) {
        glDisable(GL_SCISSOR_TEST);
        Shadow.Scissor = false;
        StatesDirty = true;
    }
    if (Shadow.ColorMask != 0xF) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        Shadow.ColorMask = 0xF;
        StatesDirty = true;
    }
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, tw, th, GL_COLOR_BUFFER_BIT, linear ? GL_LINEAR : GL_NEAREST);
    if (target.Texture != 0) glDeleteFramebuffers(1, &dst);
    else BackResolved = false;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, DrawFbo);
    return true;
}

bool CGLDevice::ReadPixels(const GfxSurface& source, int x, int y, int w, int h, uint8_t* out) {
    if (!out || w <= 0 || h <= 0 || x < 0 || y < 0 || !MakeCurrent()) return false;
    uint32_t sw = 0, sh = 0;
    GLuint fbo = ReadFbo(source, sw, sh);
    if (!fbo || uint64_t(x) + w > sw || uint64_t(y) + h > sh) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return glGetError() == GL_NO_ERROR;
}

bool CGLDevice::ReadFrontBuffer(int x, int y, int w, int h, uint8_t* out) {
    if (!out || w <= 0 || h <= 0 || x < 0 || y < 0 || !MakeCurrent()) return false;
    if (uint64_t(x) + w > Width || uint64_t(y) + h > Height) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FrontFbo);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return glGetError() == GL_NO_ERROR;
}

// ---------------------------------------------------------------------------------------------
// Queries

GfxId CGLDevice::CreateQuery() {
    if (!MakeCurrent()) return 0;
    TGLQuery q;
    q.Live = true;
    glGenQueries(1, &q.Name);
    Queries.push_back(q);
    return static_cast<GfxId>(Queries.size());
}

void CGLDevice::ReleaseQuery(GfxId query) {
    if (!query || query > Queries.size() || !Queries[query - 1].Live || !MakeCurrent()) return;
    TGLQuery& q = Queries[query - 1];
    if (q.Open) {
        glEndQuery(GL_SAMPLES_PASSED);
        ActiveQuery = 0;
    }
    glDeleteQueries(1, &q.Name);
    q = TGLQuery();
}

void CGLDevice::BeginQuery(GfxId query) {
    if (!query || query > Queries.size() || !Queries[query - 1].Live || !MakeCurrent()) return;
    // GL counts one query of a kind at a time: an open one ends here.
    if (ActiveQuery) {
        glEndQuery(GL_SAMPLES_PASSED);
        Queries[ActiveQuery - 1].Open = false;
        Queries[ActiveQuery - 1].Issued = true;
        ActiveQuery = 0;
    }
    TGLQuery& q = Queries[query - 1];
    glBeginQuery(GL_SAMPLES_PASSED, q.Name);
    q.Open = true;
    ActiveQuery = query;
}

void CGLDevice::EndQuery(GfxId query) {
    if (!query || query > Queries.size() || !Queries[query - 1].Open || !MakeCurrent()) return;
    glEndQuery(GL_SAMPLES_PASSED);
    Queries[query - 1].Open = false;
    Queries[query - 1].Issued = true;
    ActiveQuery = 0;
}

uint32_t CGLDevice::GetQueryResult(GfxId query) {
    if (!query || query > Queries.size() || !Queries[query - 1].Issued || !MakeCurrent()) return 0;
    GLuint result = 0;
    glGetQueryObjectuiv(Queries[query - 1].Name, GL_QUERY_RESULT, &result);
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

GfxCaps CGLBackend::AdapterCaps() const {
    // What llvmpipe and any GL 3.3 driver offer; a device made later reports its own limits and
    // turns multisampling off when its back buffer cannot have it.
    GfxCaps caps;
    caps.MaxSamples = 4;
    return caps;
}

std::unique_ptr<IGfxDevice> CGLBackend::CreateDevice(const GfxCreateParams& params) {
    auto device = std::make_unique<CGLDevice>(params);
    if (!device->Init()) return nullptr;
    return device;
}

const GfxGLStats* GLDeviceStats(const IGfxDevice* device) {
    const CGLDevice* gl = dynamic_cast<const CGLDevice*>(device);
    return gl ? &gl->GLStats : nullptr;
}

std::string GLDeviceDescription(const IGfxDevice* device) {
    const CGLDevice* gl = dynamic_cast<const CGLDevice*>(device);
    return gl ? gl->Description : std::string();
}
