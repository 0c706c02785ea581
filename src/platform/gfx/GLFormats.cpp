/*
 * Translates Direct3D style enumerations and formats into their GL counterparts, with a few
 * helpers for mip counts, missing vertex attributes and uniform sizes. The functions keep no state
 * of their own, though DefaultAttribute changes the current GL context. Unknown values are not
 * reported: each switch has a default entry, so a new format or mode needs its own case here.
 */
#include "platform/gfx/GLFormats.h"

#include <algorithm>

#include "platform/gfx/VertexLayout.h"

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

// BLEND_BOTHSRCALPHA and BLEND_BOTHINVSRCALPHA have no case and come out as GL_ONE;
// ApplyRenderStates replaces both factors for them afterwards.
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

// The names cross over: GL_INCR and GL_DECR stop at the limits, so they serve the SAT operations,
// while the plain ones wrap. On 255, INCRSAT stays 255 and INCR gives 0.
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

// Pairs a storage format with a swizzle that rebuilds the channels a shader expects. The X formats
// and luminance read alpha as one. One and two channel formats keep only the first channels of an
// upload: for A8 the alpha value must sit in red, and for A8L8 luminance in red and alpha in
// green. Formats with no case are stored as RGBA8.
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

// Values other than the three depth-only formats get eight stencil bits beside the depth.
GLenum GLDepthFormat(uint32_t format) {
    switch (format) {
    case FMT_D16: return GL_DEPTH_COMPONENT16;
    case FMT_D32: return GL_DEPTH_COMPONENT32F;
    case FMT_D24X8: return GL_DEPTH_COMPONENT24;
    default: return GL_DEPTH24_STENCIL8;
    }
}

void GLPixelTransfer(GfxPixels layout, GLenum& format, GLenum& type) {
    switch (layout) {
    case GfxPixels::BGRA8: format = GL_BGRA; type = GL_UNSIGNED_BYTE; return;
    case GfxPixels::RGBA16F: format = GL_RGBA; type = GL_HALF_FLOAT; return;
    case GfxPixels::RGBA32F: format = GL_RGBA; type = GL_FLOAT; return;
    case GfxPixels::R32F: format = GL_RED; type = GL_FLOAT; return;
    default: format = GL_RGBA; type = GL_UNSIGNED_BYTE; return;
    }
}

// Counts the halvings, rounded down, of the largest side until it is 1: 300x200 goes 300, 150, 75,
// 37, 18, 9, 4, 2, 1 and gives 9. A zero size also gives 1.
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

TGLAttribFormat GLAttribFormat(uint8_t declType) {
    switch (declType) {
    case DECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case DECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case DECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case DECLTYPE_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
    // GL_BGRA takes the place of a component count and tells GL to swap red and blue; with bytes
    // GL accepts it only when normalized.
    case DECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    // The N types are scaled, the others converted as they are: a byte of 255 arrives as 1.0 from
    // UBYTE4N and as 255.0 from UBYTE4.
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

// Sets the constant a shader reads while the attribute has no enabled array. Diffuse is white so
// that multiplying by it changes nothing, and the blend weight goes wholly to the first entry.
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

// Counts 32-bit components, with int and bool taking as much room as float. MAT4x3 and MAT3x4 both
// hold 12. Types with no case, samplers among them, give 0.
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
