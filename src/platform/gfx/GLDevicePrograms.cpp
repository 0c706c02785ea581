/*
 * Turns shader text into linked programs and keeps their uniforms current. CreateProgram links a
 * first variant and lists its parameters; Variant links further ones on demand when the texture
 * kinds of the first two stages call for another built-in fragment shader. Parameter values live
 * in the program, not in the variants, and serial numbers tell UploadUniforms which of them a
 * variant has yet to receive. UploadEngine does the same for device state with two version
 * counters. Both uploads write to the program in use, so the variant must be made current before
 * either is called.
 */
#include "platform/gfx/GLDeviceImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/GLFormats.h"
#include "platform/gfx/GfxShaders.h"

// Returns 0 on failure and fills log, if given, with the stage's name before the driver's message.
// A log is left untouched on success.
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
        // The length may be 0 when the driver has no message; one byte still gives a valid empty
        // string. Going through c_str() later drops the terminator that the length includes.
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
    // Attached shaders are only flagged here and go away with the program, so no path below has to
    // free them.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    // Counts attempts: a failed link is included, a failed compile is not.
    Counters.ProgramLinks++;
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

// Packs the texture kinds of stages 0 and 1 as two base-3 digits, giving 0 to 8. A cube in stage 0
// and a volume in stage 1 make 1 + 3 * 2 = 7, which Variant splits into 7 % 3 = 1 and 7 / 3 = 2.
// The digits must agree with GfxStageKind, to which they are cast. An empty stage counts as flat.
uint32_t CGLDevice::StageKey() const {
    auto kind = [&](uint32_t stage) -> uint32_t {
        const TGLTexture* t = FindTexture(Textures[stage]);
        if (!t) return 0;
        return t->Desc.Type == GfxTextureType::Cube ? 1 : t->Desc.Type == GfxTextureType::Volume ? 2 : 0;
    };
    return kind(0) + 3 * kind(1);
}

// Finds or links the variant for a key. A failed link is stored too, with Name 0, so a broken
// shader is not compiled again at every draw; later calls return null without writing to log.
TGLVariant* CGLDevice::Variant(TGLProgram& p, uint32_t key, std::string* log) {
    for (TGLVariant& v : p.Variants)
        if (v.Key == key) return v.Name ? &v : nullptr;
    TGLVariant v;
    v.Key = key;
    // The key affects the text only for the built-in fragment stage. A program with its own
    // fragment text would link the same source again under another key.
    std::string fragment = p.FixedFragment
                               ? BuildFragmentShader(nullptr, GfxStageKind(key % 3), GfxStageKind(key / 3))
                               : p.Fragment;
    v.Name = Link(p.Vertex, fragment, log);
    if (v.Name) {
        GLuint n = v.Name;
        // GL gives -1 for a uniform the linked program does not use, and the uploads test for
        // that.
        auto loc = [n](const char* name) { return glGetUniformLocation(n, name); };
        TGLEngineLocations& e = v.Engine;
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
        // Sampler units are uniforms of the program in use, so it is bound first. Setting them
        // once is enough: Stage0 reads unit 0, Stage7 unit 7. UsedProgram then records the changed
        // binding.
        glUseProgram(n);
        for (int s = 0; s < 8; s++) {
            char name[8] = {'S', 't', 'a', 'g', 'e', char('0' + s), 0};
            GLint l = loc(name);
            if (l >= 0) glUniform1i(l, s);
        }
        UsedProgram = n;
        // For a program's first variant the list is still empty, and InitProgram fills these two
        // arrays after finding the parameters. Both run parallel to p.Uniforms, and 0 in Uploaded
        // means never sent.
        for (const TGLUniform& u : p.Uniforms) v.Locations.push_back(loc(u.Name.c_str()));
        v.Uploaded.assign(p.Uniforms.size(), 0);
    }
    p.Variants.push_back(std::move(v));
    TGLVariant& added = p.Variants.back();
    return added.Name ? &added : nullptr;
}

// Links variant 0 and builds the parameter list from it. A uniform that is not active in that
// variant gets no entry, so it cannot be set by name.
bool CGLDevice::InitProgram(TGLProgram& p, std::string* log) {
    TGLVariant* v = Variant(p, 0, log);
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
        // GL reports an array by its first element: vec4 C[3] arrives as "C[0]" with size 3, and
        // is kept as "C" with 3 elements of 4 floats, 12 values in all.
        size_t bracket = n.find('[');
        if (bracket != std::string::npos) n.resize(bracket);
        uint32_t per = UniformFloats(type);
        // Types with no float count cannot be set through SetProgramFloats and are left out.
        if (per == 0 || n.empty()) continue;
        TGLUniform u;
        u.Name = n;
        u.Type = type;
        u.Elements = static_cast<uint32_t>(std::max(size, 1));
        u.PerElement = per;
        u.Values.assign(size_t(u.Elements) * per, 0.0f);
        p.Uniforms.push_back(std::move(u));
    }
    for (const TGLUniform& u : p.Uniforms) v->Locations.push_back(glGetUniformLocation(v->Name, u.Name.c_str()));
    v->Uploaded.assign(p.Uniforms.size(), 0);
    return true;
}

// A null fragmentSource selects the built-in fragment stage, whose text is built per variant.
// Returns 0 on failure, and log is written only then.
GfxId CGLDevice::CreateProgram(const char* vertexSource, const char* fragmentSource, std::string* log) {
    if (!vertexSource || !MakeCurrent()) return 0;
    TGLProgram p;
    p.Live = true;
    p.Vertex = BuildVertexShader(vertexSource);
    p.FixedFragment = fragmentSource == nullptr;
    if (fragmentSource) p.Fragment = BuildFragmentShader(fragmentSource, GfxStageKind::Flat, GfxStageKind::Flat);
    std::string message;
    if (!InitProgram(p, &message)) {
        // The variant that failed is in the list with name 0, which glDeleteProgram ignores.
        for (TGLVariant& v : p.Variants) glDeleteProgram(v.Name);
        if (log) *log = message;
        return 0;
    }
    Programs.push_back(std::move(p));
    // Ids are positions plus one, so the first program is 1 and 0 stays free for none.
    return static_cast<GfxId>(Programs.size());
}

void CGLDevice::ReleaseProgram(GfxId program) {
    TGLProgram* p = FindProgram(program);
    if (!p || !MakeCurrent()) return;
    for (TGLVariant& v : p->Variants) {
        // A program in use is not deleted until it is unbound. UsedProgram must be cleared as
        // well, since GL may hand the same name to a later program, which would then seem bound
        // already.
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
    // An unknown id falls back to 0, the built-in vertex stage.
    if (program && !FindProgram(program)) program = 0;
    if (Program == program) {
        Stats.StatesSkipped++;
        return;
    }
    Program = program;
    EngineVersion++;  // the clip plane's space depends on whose vertex stage runs
}

// Stores values for later upload; no GL call is made, so no context is needed. Returns whether the
// parameter exists, which a null values pointer can ask without changing anything.
bool CGLDevice::SetProgramFloats(GfxId program, const char* name, const float* values, uint32_t count) {
    TGLProgram* p = FindProgram(program);
    if (!p || !name) return false;
    for (TGLUniform& u : p->Uniforms) {
        if (u.Name != name) continue;
        if (!values) return true;
        // Surplus floats are dropped, and a short count changes only the front: 4 floats sent to a
        // 12-float array leave the last 8 as they were.
        uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(u.Values.size()));
        // The first write gets a serial even if it equals the stored zeros. UploadUniforms skips
        // serial 0, so the shader's own initial value would otherwise stay in force.
        if (memcmp(u.Values.data(), values, n * sizeof(float)) != 0 || u.Serial == 0) {
            memcpy(u.Values.data(), values, n * sizeof(float));
            u.Serial = ++UniformSerial;
        }
        return true;
    }
    return false;
}

// Matches the exact name, with arrays under their bare name. Names starting with eng_ are not
// found, as InitProgram leaves them out.
bool CGLDevice::HasProgramParameter(GfxId program, const char* name) const {
    const TGLProgram* p = FindProgram(program);
    if (!p || !name) return false;
    for (const TGLUniform& u : p->Uniforms)
        if (u.Name == name) return true;
    return false;
}

void CGLDevice::UploadUniforms(TGLProgram& p, TGLVariant& v) {
    for (size_t i = 0; i < p.Uniforms.size(); i++) {
        const TGLUniform& u = p.Uniforms[i];
        // With a parameter at serial 7, a variant that last got 7 skips it, while one still at 0
        // sends it. So a value set once reaches each variant when that variant is next used.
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
            // Integer and boolean uniforms are kept as floats like the rest and rounded here, so
            // 2.6 is sent as 3.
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

// The layout is not compared with the previous one, so a change of layout must raise
// EngineVersion, as must a change of render state, stage state or viewport; otherwise the variant
// keeps the old values.
void CGLDevice::UploadEngine(TGLVariant& v, const GfxVertexLayout& layout) {
    // Most draws change only the world matrix: that alone sends the matrix and the plane.
    const bool all = v.EngineVersion != EngineVersion;
    if (!all && v.TransformVersion == TransformVersion) return;
    v.EngineVersion = EngineVersion;
    v.TransformVersion = TransformVersion;
    const TGLEngineLocations& e = v.Engine;
    const uint32_t* rs = RenderStates;
    float wvp[16], vp[16];
    GfxMatrixMultiply(vp, Transforms[1], Transforms[2]);
    GfxMatrixMultiply(wvp, Transforms[0], vp);
    if (e.WorldViewProj >= 0) glUniformMatrix4fv(e.WorldViewProj, 1, GL_FALSE, wvp);
    // A switched-off plane does not depend on the matrices, so a draw that changed only those need
    // not send it.
    if (e.ClipPlane0 >= 0 && (all || (rs[RS_CLIPPLANEENABLE] & 1))) {
        // A switched-off plane is also made to pass everything: some drivers keep clipping by
        // the distance the shader writes after the switch goes off.
        float plane[4] = {0, 0, 0, 1};
        if (!(rs[RS_CLIPPLANEENABLE] & 1)) {
        } else if (Program == 0 || ClipPlaneWorld) {
            // The built-in vertex stage (and a world plane) is in world space: move it to clip space.
            float inv[16];
            // Planes move by the inverse of the point matrix. If vp only doubles x, the plane (1,
            // 0, 0, -3) becomes (0.5, 0, 0, -3): the world point x = 3 lands at clip x = 6, and
            // 0.5 * 6 - 3 is still 0.
            GfxMatrixInverse(inv, vp);
            for (int i = 0; i < 4; i++)
                plane[i] = inv[i * 4 + 0] * ClipPlane0[0] + inv[i * 4 + 1] * ClipPlane0[1] +
                           inv[i * 4 + 2] * ClipPlane0[2] + inv[i * 4 + 3] * ClipPlane0[3];
        } else {
            memcpy(plane, ClipPlane0, sizeof plane);
        }
        glUniform4fv(e.ClipPlane0, 1, plane);
    }
    if (!all) return;
    // At least 1, because a viewport without area would divide by zero below.
    float vw = static_cast<float>(std::max(1u, Viewport.Width)), vh = static_cast<float>(std::max(1u, Viewport.Height));
    // Clip space is 2 units wide, so at 800 pixels one pixel is 0.0025 and half of one is 1 / 800
    // = 0.00125.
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
    // A disabled test is sent as one that always passes, so the shader needs no separate switch.
    if (e.AlphaFunc >= 0) glUniform1i(e.AlphaFunc, rs[RS_ALPHATESTENABLE] ? int(rs[RS_ALPHAFUNC]) : int(CMP_ALWAYS));
    if (e.AlphaRef >= 0) glUniform1f(e.AlphaRef, float(rs[RS_ALPHAREF] & 0xFF));
    if (e.FogMode >= 0) {
        int mode = 0;
        // The table mode wins over the vertex mode when both are set. Values outside 0 to 3 turn
        // fog off.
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
            // Each stage fills one four-part vector in the order operation, argument 1, argument
            // 2, argument 0. The forced switch-off above touches the colour operation only; the
            // alpha operation goes out as set.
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
