/*
 * Starts, resets and ends the GL device, and hands it out through the back end. CreateDevice
 * builds a device and runs Init, which makes the context, then the fixed GL objects and shaders,
 * then the back buffer and the default states; a failed step gives up the whole device.
 * MakeCurrent guards work on a device, using a per-thread note of whose context is current. Reset
 * keeps the context and the buffers but makes the back buffer anew and puts the states back to
 * their defaults.
 */
#include "platform/gfx/GLDeviceImpl.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/gfx/GLFormats.h"
#include "platform/gfx/GfxShaders.h"
#include "platform/window/Window.h"

namespace {

// The device whose context is current on this thread, so switching is only paid on a change.
thread_local const void* CurrentDevice = nullptr;

}  // namespace

// The early return trusts CurrentDevice, so a context made current on this thread by other means
// would go unnoticed and GL calls would reach the wrong one. On failure the note stays as it was.
bool CGLDevice::MakeCurrent() {
    if (CurrentDevice == this) return true;
    if (!Context.MakeCurrent()) return false;
    CurrentDevice = this;
    return true;
}

CGLDevice::~CGLDevice() {
    // GL names mean something only in their own context, so they are deleted while it is current
    // and before Context.Destroy. If it can't be made current, the objects go with the context.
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
            for (TGLVariant& v : p.Variants) glDeleteProgram(v.Name);
            p.Variants.clear();
        };
        for (TGLProgram& p : Programs) dropProgram(p);
        dropProgram(FixedProgram);
        for (TGLFbo& f : Fbos) glDeleteFramebuffers(1, &f.Name);
        for (auto& [key, array] : VertexArrays) glDeleteVertexArrays(1, &array.Name);
        DestroyBackBuffer();
    }
    // Cleared even when switching failed: a later device could be allocated at this same address
    // and would pass for current. Context.Destroy may also leave the thread with no context at
    // all, so the next device used must bind its own.
    CurrentDevice = nullptr;
    Context.Destroy();
}

bool CGLDevice::Init() {
    // A window object without a handle counts as no window and gets a surfaceless context.
    bool ok = CreateParams.Window && CreateParams.Window->Handle()
                  ? Context.CreateForWindow(CreateParams.Window->Handle())
                  : Context.CreateSurfaceless();
    if (!ok) return false;
    // Both create calls have already made the context current, so only the note is needed.
    CurrentDevice = this;
    // The version comes as major * 10 + minor: 3.3 gives 33, and 4.6 gives 46, printed as 46 / 10
    // = 4 and 46 % 10 = 6.
    if (epoxy_gl_version() < 33) {
        Log().Write("OpenGL 3.3 is needed, the driver offers %d.%d", epoxy_gl_version() / 10,
                    epoxy_gl_version() % 10);
        return false;
    }
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    Renderer = std::string(renderer ? renderer : "?") + " | " + (version ? version : "?");

    GLint maxTexture = 0, maxSamples = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    DeviceCaps.MaxTextureWidth = DeviceCaps.MaxTextureHeight = static_cast<uint32_t>(std::max(maxTexture, 1));
    DeviceCaps.MaxSamples = static_cast<uint32_t>(std::max(maxSamples, 0));

    // Direct3D keeps depth in 0..w; without clip control the prelude remaps it.
    ClipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    if (ClipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);

    glGenVertexArrays(1, &Vao);
    // EmptyVao is bound while index buffers are filled, so that the index binding of the array
    // used for draws is left alone.
    glGenVertexArrays(1, &EmptyVao);
    glBindVertexArray(Vao);
    CurrentVao = Vao;
    glGenBuffers(1, &StreamVbo);
    glGenBuffers(1, &StreamIbo);
    glFrontFace(GL_CCW);
    // Rows are packed without padding: a row of 3 one-byte pixels takes 3 bytes, where GL's
    // default alignment of 4 would step by 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    // White textures stand in for every empty stage.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(3, White);
    glBindTexture(GL_TEXTURE_2D, White[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The texture has one level only. With GL's default maximum level it would be incomplete under
    // a mipmapping filter and would not sample as white.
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
        // Bound mirrors what each unit holds per texture kind (2D, cube, volume), so it must be
        // set along with the binds above.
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
    // Null data only reserves the storage. Nearest filtering below makes a lookup return one ramp
    // entry, not a blend of two neighbours.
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
    // Sampler uniforms are kept in the program object, so setting the units once after linking is
    // enough.
    glUniform1i(glGetUniformLocation(PresentProgram, "frame"), 16);
    glUniform1i(glGetUniformLocation(PresentProgram, "ramp"), 17);
    PresentFlip = glGetUniformLocation(PresentProgram, "flipY");
    glUseProgram(0);

    FixedProgram.Live = true;
    FixedProgram.Vertex = BuildVertexShader(nullptr);
    // With FixedFragment set, draws pick a variant of this program by the stage key; it serves
    // whenever no program is set.
    FixedProgram.FixedFragment = true;
    if (!InitProgram(FixedProgram, &log)) {
        Log().Write("Built-in shaders do not build: %s", log.c_str());
        return false;
    }
    if (!CreateBackBuffer()) return false;
    ResetStates();
    SetRenderTarget(GfxSurface(), 0);
    // An error here is logged but does not stop the device from starting.
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) Log().Write("GL error 0x%x while starting the device", error);
    return true;
}

bool CGLDevice::Reset(const GfxCreateParams& params) {
    if (!MakeCurrent()) return false;
    // Drawing is moved to the default target before the back buffer's objects are deleted.
    CGLDevice::SetRenderTarget(GfxSurface(), 0);
    DestroyBackBuffer();
    // Only these fields are taken over; the window stays the one the device was created with.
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
    // One bit per sampler, all 16 set, so each is treated as changed.
    SamplerDirty = 0xFFFF;
    StatesDirty = true;
    EngineVersion++;
    Target = GfxSurface();
    TargetDepth = 0;
    SetRenderTarget(GfxSurface(), 0);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Back end

GfxCaps CGLBackend::AdapterCaps() const {
    // What llvmpipe and any GL 3.3 driver offer; a device made later reports its own limits and
    // turns multisampling off when its back buffer cannot have it.
    GfxCaps caps;
    caps.MaxSamples = 4;
    return caps;
}

// The caller owns the device. When Init fails, the half-built device is destroyed here and null is
// returned.
std::unique_ptr<IGfxDevice> CGLBackend::CreateDevice(const GfxCreateParams& params) {
    auto device = std::make_unique<CGLDevice>(params);
    if (!device->Init()) return nullptr;
    return device;
}

// The pointer leads into the device itself and is valid only as long as the device lives.
const GfxGLStats* GLDeviceStats(const IGfxDevice* device) {
    return device ? device->GLStats() : nullptr;
}

std::string GLDeviceDescription(const IGfxDevice* device) {
    return device ? device->Description() : std::string();
}
