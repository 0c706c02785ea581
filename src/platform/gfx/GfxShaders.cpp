#include "platform/gfx/GfxShaders.h"

namespace {

// Kept apart from the preludes because GLSL wants #version ahead of everything but comments and
// blanks, while the defines must come between it and the prelude.
const char* kVersion = "#version 330 core\n";

// A body must call one of the two position functions, which set gl_Position, the clip distance and
// the fog depth. eng_position measures the clip plane before flipping y and changing z, so the
// plane is given in unflipped clip space. The half-pixel shift is multiplied by w to survive the
// perspective divide. The depth fix turns z = 0 into -w and leaves z = w at w. Screen positions
// already have y growing downwards, so they are not flipped: with an 800 wide viewport at 0, x =
// 399.5 lands on 0. They are never clipped by the plane and get fog depth 0.
const char* kVertexPrelude = R"GLSL(
layout(location = 0) in vec4 eng_in_Position;
layout(location = 1) in vec4 in_BlendWeight;
layout(location = 2) in vec4 in_BlendIndices;
layout(location = 3) in vec3 in_Normal;
layout(location = 4) in vec4 in_Diffuse;
layout(location = 5) in vec4 in_Tex0;
layout(location = 6) in vec4 in_Tex1;
layout(location = 7) in vec4 in_Specular;
layout(location = 8) in vec4 in_Tex2;
layout(location = 9) in vec4 in_Tex3;
layout(location = 10) in vec3 in_Tangent;
layout(location = 11) in vec3 in_Binormal;
#define in_Position (eng_in_Position.xyz)
#define in_PositionRHW eng_in_Position

out vec4 eng_Diffuse;
out vec4 eng_Specular;
out vec4 eng_Tex0;
out vec4 eng_Tex1;
out float eng_FogDepth;
out float gl_ClipDistance[1];

uniform vec4 eng_ClipPlane0;   // clip space
uniform vec2 eng_HalfPixel;    // 1 / viewport width, 1 / viewport height
uniform vec4 eng_Viewport;     // x, y, width, height in pixels
uniform float eng_DepthFix;    // 1 when clip depth must be turned from 0..w into -w..w

void eng_position(vec4 clip) {
    gl_ClipDistance[0] = dot(clip, eng_ClipPlane0);
    eng_FogDepth = clip.w;
    // Row 0 of every target is the top of the image; Direct3D puts pixel centres on integer
    // coordinates, half a pixel before GL's.
    clip.y = -clip.y;
    clip.xy += eng_HalfPixel * clip.w;
    if (eng_DepthFix != 0.0) clip.z = 2.0 * clip.z - clip.w;
    gl_Position = clip;
}

void eng_position_xyzrhw(vec4 screen) {
    float w = screen.w > 0.0 ? 1.0 / screen.w : 1.0;
    vec2 ndc = (screen.xy + 0.5 - eng_Viewport.xy) / eng_Viewport.zw * 2.0 - 1.0;
    float z = eng_DepthFix != 0.0 ? 2.0 * screen.z - 1.0 : screen.z;
    gl_ClipDistance[0] = 1.0;
    eng_FogDepth = 0.0;
    gl_Position = vec4(ndc * w, z * w, w);
}
#line 1
)GLSL";

// Matrix times column vector matches the device's row-vector convention when the row-major floats
// are loaded untransposed. Lighting replaces the vertex colour by ambient times material, which is
// black unless the material comes from the vertex; alpha is kept, and screen-space vertices skip
// lighting. Stage 0 takes coordinate set 1 only for index 1, and stage 1 takes set 0 only for
// index 0; other indices fall back to the stage's own set.
const char* kFixedVertexBody = R"GLSL(
uniform mat4 eng_WorldViewProj;
uniform int eng_Pretransformed;     // positions are screen x, y, z, 1/w
uniform int eng_Lighting;           // lighting on, with no lights: ambient only
uniform vec4 eng_Ambient;
uniform int eng_AmbientFromVertex;
uniform ivec2 eng_TexCoordIndex;

void main() {
    vec4 diffuse = in_Diffuse;
    if (eng_Pretransformed != 0) {
        eng_position_xyzrhw(in_PositionRHW);
    } else {
        eng_position(eng_WorldViewProj * vec4(in_Position, 1.0));
        if (eng_Lighting > 0) {
            vec3 material = eng_AmbientFromVertex != 0 ? in_Diffuse.rgb : vec3(0.0);
            diffuse = vec4(clamp(material * eng_Ambient.rgb, 0.0, 1.0), in_Diffuse.a);
        }
    }
    eng_Diffuse = diffuse;
    eng_Specular = in_Specular;
    eng_Tex0 = eng_TexCoordIndex.x == 1 ? in_Tex1 : in_Tex0;
    eng_Tex1 = eng_TexCoordIndex.y == 0 ? in_Tex0 : in_Tex1;
}
)GLSL";

// eng_finish runs the alpha test, then fog, then writes the output; a body that does not call it
// gets neither. Alpha 0.5 compares as 128. Fog factor 1 means no fog: linear from 10 to 50 at
// depth 20 gives 30 / 40 = 0.75. The combiner exists only under ENG_FIXED, leaving names like
// Stage0 free for programs. It stops at the first stage whose colour operation is 1, and alpha
// operation 1 keeps the current alpha. An argument's low four bits pick the source, 16 inverts it,
// then 32 spreads its alpha: 18 is one minus texture.
const char* kFragmentPrelude = R"GLSL(
in vec4 eng_Diffuse;
in vec4 eng_Specular;
in vec4 eng_Tex0;
in vec4 eng_Tex1;
in float eng_FogDepth;
layout(location = 0) out vec4 eng_FragColor;

uniform int eng_AlphaFunc;     // comparison code, 8 = always (alpha test off)
uniform float eng_AlphaRef;    // 0..255
uniform int eng_FogMode;       // 0 none, 1 exp, 2 exp2, 3 linear
uniform vec4 eng_FogColor;
uniform vec3 eng_FogParams;    // start, end, density

void eng_finish(vec4 color) {
    // Alpha compares as the 8-bit value it would be stored as.
    float a = floor(clamp(color.a, 0.0, 1.0) * 255.0 + 0.5);
    bool pass = true;
    if (eng_AlphaFunc == 1) pass = false;
    else if (eng_AlphaFunc == 2) pass = a < eng_AlphaRef;
    else if (eng_AlphaFunc == 3) pass = a == eng_AlphaRef;
    else if (eng_AlphaFunc == 4) pass = a <= eng_AlphaRef;
    else if (eng_AlphaFunc == 5) pass = a > eng_AlphaRef;
    else if (eng_AlphaFunc == 6) pass = a != eng_AlphaRef;
    else if (eng_AlphaFunc == 7) pass = a >= eng_AlphaRef;
    if (!pass) discard;
    if (eng_FogMode != 0) {
        float d = eng_FogDepth;
        float f;
        if (eng_FogMode == 3) {
            float range = eng_FogParams.y - eng_FogParams.x;
            f = range != 0.0 ? (eng_FogParams.y - d) / range : 1.0;
        } else if (eng_FogMode == 1) {
            f = exp(-eng_FogParams.z * d);
        } else {
            float x = eng_FogParams.z * d;
            f = exp(-x * x);
        }
        color.rgb = mix(eng_FogColor.rgb, color.rgb, clamp(f, 0.0, 1.0));
    }
    eng_FragColor = color;
}

#ifdef ENG_FIXED
uniform ivec4 eng_ColorOp[2];   // operation, argument 1, argument 2, argument 0
uniform ivec4 eng_AlphaOp[2];
uniform ivec2 eng_ResultTemp;   // stage writes the temporary register instead of current
uniform vec4 eng_TFactor;
uniform vec4 eng_StageConstant[2];

#if ENG_STAGE0_KIND == 1
uniform samplerCube Stage0;
vec4 eng_sample0() { return texture(Stage0, eng_Tex0.xyz); }
#elif ENG_STAGE0_KIND == 2
uniform sampler3D Stage0;
vec4 eng_sample0() { return texture(Stage0, eng_Tex0.xyz); }
#else
uniform sampler2D Stage0;
vec4 eng_sample0() { return texture(Stage0, eng_Tex0.xy); }
#endif
#if ENG_STAGE1_KIND == 1
uniform samplerCube Stage1;
vec4 eng_sample1() { return texture(Stage1, eng_Tex1.xyz); }
#elif ENG_STAGE1_KIND == 2
uniform sampler3D Stage1;
vec4 eng_sample1() { return texture(Stage1, eng_Tex1.xyz); }
#else
uniform sampler2D Stage1;
vec4 eng_sample1() { return texture(Stage1, eng_Tex1.xy); }
#endif

vec4 eng_arg(int arg, int stage, vec4 current, vec4 tex, vec4 temp) {
    int which = arg & 15;
    vec4 v;
    if (which == 0) v = eng_Diffuse;
    else if (which == 1) v = current;
    else if (which == 2) v = tex;
    else if (which == 3) v = eng_TFactor;
    else if (which == 4) v = eng_Specular;
    else if (which == 5) v = temp;
    else v = eng_StageConstant[stage];
    if ((arg & 16) != 0) v = 1.0 - v;
    if ((arg & 32) != 0) v = v.aaaa;
    return v;
}

// One stage operation on full colours; the caller keeps rgb or a.
vec4 eng_op(int op, vec4 a1, vec4 a2, vec4 a0, vec4 current, vec4 tex) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return a1 * a2 * 2.0;
    if (op == 6) return a1 * a2 * 4.0;
    if (op == 7) return a1 + a2;
    if (op == 8) return a1 + a2 - 0.5;
    if (op == 9) return (a1 + a2 - 0.5) * 2.0;
    if (op == 10) return a1 - a2;
    if (op == 11) return a1 + a2 - a1 * a2;
    if (op == 12) return mix(a2, a1, eng_Diffuse.a);
    if (op == 13) return mix(a2, a1, tex.a);
    if (op == 14) return mix(a2, a1, eng_TFactor.a);
    if (op == 15) return a1 + a2 * (1.0 - tex.a);
    if (op == 16) return mix(a2, a1, current.a);
    if (op == 18) return vec4(a1.rgb + a1.a * a2.rgb, a1.a);
    if (op == 19) return vec4(a1.rgb * a2.rgb + a1.a, a1.a * a2.a);
    if (op == 20) return vec4((1.0 - a1.a) * a2.rgb + a1.rgb, a1.a);
    if (op == 21) return vec4((1.0 - a1.rgb) * a2.rgb + a1.a, a1.a * a2.a);
    if (op == 24) return vec4(clamp(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5), 0.0, 1.0));
    if (op == 25) return a0 + a1 * a2;
    if (op == 26) return mix(a2, a1, a0);
    return a1;
}

vec4 eng_fixed_color() {
    vec4 current = eng_Diffuse;
    vec4 temp = vec4(0.0);
    for (int stage = 0; stage < 2; stage++) {
        ivec4 c = eng_ColorOp[stage];
        if (c.x == 1) break;
        ivec4 a = eng_AlphaOp[stage];
        vec4 tex = stage == 0 ? eng_sample0() : eng_sample1();
        vec4 rgb = eng_op(c.x, eng_arg(c.y, stage, current, tex, temp),
                          eng_arg(c.z, stage, current, tex, temp),
                          eng_arg(c.w, stage, current, tex, temp), current, tex);
        float alpha = current.a;
        if (a.x != 1) {
            vec4 r = eng_op(a.x, eng_arg(a.y, stage, current, tex, temp).aaaa,
                            eng_arg(a.z, stage, current, tex, temp).aaaa,
                            eng_arg(a.w, stage, current, tex, temp).aaaa, current, tex);
            alpha = r.a;
        }
        vec4 result = clamp(vec4(rgb.rgb, alpha), 0.0, 1.0);
        if (eng_ResultTemp[stage] != 0) temp = result;
        else current = result;
    }
    return current;
}
#endif
#line 1
)GLSL";

const char* kFixedFragmentBody = R"GLSL(
void main() { eng_finish(eng_fixed_color()); }
)GLSL";

// Draws without vertex attributes: ids 0, 1, 2 give corners (0,0), (2,0), (0,2), so positions
// (-1,-1), (3,-1), (-1,3), one triangle that covers the whole target. The draw must have exactly
// these three vertices.
const char* kPresentVertex = R"GLSL(#version 330 core
out vec2 uv;
uniform int flipY;
void main() {
    vec2 corner = vec2((gl_VertexID & 1) * 2, (gl_VertexID & 2));
    uv = corner;
    if (flipY != 0) uv.y = 1.0 - uv.y;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)GLSL";

// Each channel looks up its own column of the ramp, 0 to 255, in row 0. texelFetch ignores
// filtering, so neighbouring entries never blend. For input 128 an identity entry of 32768 gives
// 32768 / 256 = 128 again.
const char* kPresentFragment = R"GLSL(#version 330 core
in vec2 uv;
out vec4 color;
uniform sampler2D frame;
uniform sampler2D ramp;
void main() {
    vec3 c = texture(frame, uv).rgb;
    ivec3 i = ivec3(floor(clamp(c, 0.0, 1.0) * 255.0 + 0.5));
    vec3 entry = vec3(texelFetch(ramp, ivec2(i.r, 0), 0).r, texelFetch(ramp, ivec2(i.g, 0), 0).g,
                      texelFetch(ramp, ivec2(i.b, 0), 0).b);
    // An 8-bit screen shows the high byte of each 16-bit entry (the identity ramp 256 i stays
    // the identity).
    vec3 level = floor(floor(entry * 65535.0 + 0.5) / 256.0);
    color = vec4(level / 255.0, 1.0);
}
)GLSL";

}  // namespace

// A null body selects the built-in vertex stage; a body given here must not carry its own #version
// line.
std::string BuildVertexShader(const char* body) {
    std::string s = kVersion;
    s += kVertexPrelude;
    s += body ? body : kFixedVertexBody;
    return s;
}

// The kinds go in as numbers that the prelude compares with 1 (cube) and 2 (volume), anything else
// being 2D, so GfxStageKind must keep that numbering. A sampler's type is fixed when the shader
// compiles, so the built-in stage needs a separate shader for each pair of kinds.
std::string BuildFragmentShader(const char* body, GfxStageKind stage0, GfxStageKind stage1) {
    std::string s = kVersion;
    s += "#define ENG_STAGE0_KIND " + std::to_string(static_cast<int>(stage0)) + "\n";
    s += "#define ENG_STAGE1_KIND " + std::to_string(static_cast<int>(stage1)) + "\n";
    // Has to come before the prelude, whose #ifdef reads it. With a body of its own, a program
    // gets the kind defines but none of the code that uses them.
    if (!body) s += "#define ENG_FIXED 1\n";
    s += kFragmentPrelude;
    s += body ? body : kFixedFragmentBody;
    return s;
}

// Only the body, without version line or prelude, so it compiles only after going through
// BuildVertexShader.
const char* FixedVertexBody() { return kFixedVertexBody; }
// Complete sources with their own #version line: hand them to the compiler as they are, not
// through the builders.
const char* PresentVertexSource() { return kPresentVertex; }
const char* PresentFragmentSource() { return kPresentFragment; }
