/*
 * Carries Direct3D style render, sampler and viewport state over to GL and clears the render
 * target. Setters only record values and raise StatesDirty, a SamplerDirty bit or EngineVersion;
 * the Apply methods later send them to GL. Shadow mirrors the values last given to GL, so a direct
 * GL call that touches a mirrored state must update it too. Clear overrides several states itself
 * and marks them dirty, so that the next ApplyRenderStates puts them back.
 */
#include "platform/gfx/GLDeviceImpl.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/GLFormats.h"

void CGLDevice::BindDrawFbo(GLuint fbo) {
    // A matching DrawFbo skips the bind only while Shadow.Valid is set, because otherwise the
    // context may hold another binding.
    if (DrawFbo == fbo && Shadow.Valid) return;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    DrawFbo = fbo;
}

void CGLDevice::ApplyViewport() {
    GLint box[4] = {GLint(Viewport.X), GLint(Viewport.Y), GLint(Viewport.Width), GLint(Viewport.Height)};
    if (!Shadow.Valid || memcmp(box, Shadow.Viewport, sizeof box) != 0) {
        glViewport(box[0], box[1], box[2], box[3]);
        memcpy(Shadow.Viewport, box, sizeof box);
        Counters.StateCalls++;
    }
    if (!Shadow.Valid || Shadow.DepthRange[0] != Viewport.MinZ || Shadow.DepthRange[1] != Viewport.MaxZ) {
        glDepthRange(Viewport.MinZ, Viewport.MaxZ);
        Shadow.DepthRange[0] = Viewport.MinZ;
        Shadow.DepthRange[1] = Viewport.MaxZ;
        Counters.StateCalls++;
    }
}

// Only stores the clamped viewport; ApplyViewport sends it to GL later. The bounds come from the
// current Target, so the target has to be set first, as SetRenderTarget does.
void CGLDevice::SetViewport(const GfxViewport& viewport) {
    uint32_t w = 0, h = 0;
    SurfaceSize(Target, w, h);
    GfxViewport v = viewport;
    // A viewport never reaches outside its target.
    v.X = std::min(v.X, w);
    v.Y = std::min(v.Y, h);
    // Width is cut after X, since w - v.X is unsigned and would wrap if X were still past the
    // edge. On an 800 wide target, X 700 with Width 200 becomes Width 100, and X 900 becomes X 800
    // with Width 0.
    v.Width = std::min(v.Width, w - v.X);
    v.Height = std::min(v.Height, h - v.Y);
    v.MinZ = std::clamp(v.MinZ, 0.0f, 1.0f);
    v.MaxZ = std::clamp(v.MaxZ, 0.0f, 1.0f);
    Viewport = v;
    EngineVersion++;
}

void CGLDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    if (!MakeCurrent()) return;
    // The tests below rely on Shadow: with stale values, Shadow.Scissor could claim the test is on
    // and the glEnable would be skipped.
    if (!Shadow.Valid) ApplyRenderStates();
    BindDrawFbo(DrawFbo);
    ApplyViewport();
    // Clear works on the viewport and ignores the write masks.
    if (!Shadow.Scissor) glEnable(GL_SCISSOR_TEST);
    // glClear ignores the GL viewport but obeys the scissor box, so the box is what limits the
    // clear to the viewport.
    glScissor(Viewport.X, Viewport.Y, Viewport.Width, Viewport.Height);
    Shadow.Scissor = true;
    GLbitfield bits = 0;
    if (flags & CLEAR_TARGET) {
        float c[4];
        ColorFloats(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        // glClear obeys the colour, depth and stencil write masks, so each one is opened before
        // its buffer is cleared and noted in Shadow; ApplyRenderStates then sees the difference
        // and restores the wanted mask.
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
    TGLStencil* held = TargetStencil();
    // For example, after a stencil clear to 0x80 with no draw writing stencil since, a depth-only
    // clear becomes a depth and stencil clear to 0x80. Without a stencil record in held the
    // shortcut is left out.
    if (!(flags & CLEAR_STENCIL) && (flags & CLEAR_ZBUFFER) && held && !held->Written) {
        // Depth and stencil share one buffer, and clearing depth alone costs a read and write
        // of every pixel's stencil: while no draw has touched the stencil, clear it too, to the
        // value it already holds.
        flags |= CLEAR_STENCIL;
        stencil = held->Value;
    }
    if (flags & CLEAR_STENCIL) {
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        glStencilMask(0xFF);
        Shadow.StencilWriteMask = 0xFF;
        bits |= GL_STENCIL_BUFFER_BIT;
        if (held) {
            held->Value = static_cast<uint8_t>(stencil & 0xFF);
            held->Written = false;
        }
    }
    if (bits) glClear(bits);
    // Texture 0 is the back buffer, whose resolved copy no longer matches after a clear.
    if (Target.Texture == 0) BackResolved = false;
    StatesDirty = true;
}

// Stencil bookkeeping lives with the depth buffer, not the colour target: depth id 0 means the
// back buffer's own, others use the record in their texture. Callers must expect null.
TGLStencil* CGLDevice::TargetStencil() {
    if (TargetDepth == 0) return &BackStencil;
    TGLTexture* t = FindTexture(TargetDepth);
    return t ? &t->Stencil : nullptr;
}

// StatesDirty is raised for any state, EngineVersion only for the listed ones. Of those,
// ApplyRenderStates reads just RS_CLIPPLANEENABLE; the alpha test, fog and lighting values do not
// reach GL through it.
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

// One bit per sampler, so sampler must be below 32 for the shift to be defined.
void CGLDevice::OnSamplerState(uint32_t sampler, uint32_t, uint32_t) { SamplerDirty |= 1u << sampler; }

// Walks the state table but calls GL only where the wanted value differs from Shadow. When the
// shadow was invalid, the all flag makes each comparison count as different, since the stored
// values say nothing about GL.
void CGLDevice::ApplyRenderStates() {
    bool all = !Shadow.Valid;
    if (!StatesDirty && !all) return;
    uint64_t& calls = Counters.StateCalls;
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
        // CULL_CCW drops counter-clockwise triangles, which are Direct3D's back faces, so it maps
        // to GL_BACK, and CULL_CW maps to GL_FRONT.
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
        // These two source modes fix both factors and override RS_DESTBLEND. They are resolved
        // before the alpha factors are copied, so alpha follows them too unless separate alpha
        // blending is on.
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
            // Reference and mask are shared by both faces but stored only after the loop. Storing
            // them inside would make the second face look up to date, and GL would keep its old
            // reference. A change from 1 to 2 must send both faces.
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
    // Clear leaves the scissor test on, so it is switched off again here for drawing.
    toggle(Shadow.Scissor, false, GL_SCISSOR_TEST);

    float bias = BitsFloat(rs[RS_DEPTHBIAS]), slope = BitsFloat(rs[RS_SLOPESCALEDEPTHBIAS]);
    bool offset = bias != 0.0f || slope != 0.0f;
    toggle(Shadow.Offset, offset, GL_POLYGON_OFFSET_FILL);
    if (offset) {
        // Direct3D's bias is in depth units; GL counts steps of the depth buffer.
        float units = bias * 16777216.0f;
        // 16777216 is 2 to the 24th, the step count of a 24-bit depth buffer: a bias of 0.0001
        // becomes about 1678 units. The slope factor passes through unchanged.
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

// Sampler objects have no shadow: one changed setting resends the whole sampler, but only for
// samplers whose bit is set.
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
        // GL folds the minification and mip filters into one value: linear with a point mip filter
        // gives GL_LINEAR_MIPMAP_NEAREST. Any other mip filter value gets a plain filter, which
        // does not blend or pick mips.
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
        // SAMP_MAXMIPLEVEL names the largest mip allowed, and level 0 is the largest, so it is
        // GL's lower limit: 2 keeps levels 0 and 1 out of use.
        glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, static_cast<float>(st[SAMP_MAXMIPLEVEL]));
        Counters.StateCalls += 9;
    }
    SamplerDirty = 0;
}
