#pragma once
// How the device's values read in GL: compare, blend, stencil and address modes, texture, depth
// and vertex formats, primitives. Unknown values fall back to GL's own default for the setting.
#include <epoxy/gl.h>

#include <cstdint>
#include <cstring>

#include "platform/gfx/GfxTypes.h"

GLenum GLCompare(uint32_t cmp);
GLenum GLBlend(uint32_t blend);
GLenum GLBlendOp(uint32_t op);
GLenum GLStencilOp(uint32_t op);
GLint GLAddress(uint32_t mode);

// Float render and sampler states travel as their bits.
inline float BitsFloat(uint32_t u) {
    float f;
    memcpy(&f, &u, 4);
    return f;
}

// ARGB colour to RGBA floats.
inline void ColorFloats(uint32_t argb, float out[4]) {
    out[0] = ((argb >> 16) & 0xFF) / 255.0f;
    out[1] = ((argb >> 8) & 0xFF) / 255.0f;
    out[2] = (argb & 0xFF) / 255.0f;
    out[3] = ((argb >> 24) & 0xFF) / 255.0f;
}

struct TGLFormat {
    GLint Internal;
    GLint Swizzle[4];
};

TGLFormat GLTextureFormat(uint32_t format);
GLenum GLDepthFormat(uint32_t format);
inline bool HasStencil(GLenum depthFormat) { return depthFormat == GL_DEPTH24_STENCIL8; }
void GLPixelTransfer(GfxPixels layout, GLenum& format, GLenum& type);
// Levels of a full mipmap chain down to 1x1x1.
uint32_t FullChain(uint32_t w, uint32_t h, uint32_t d);
GLenum GLPrimitive(GfxPrimitive type);

struct TGLAttribFormat {
    GLint Size;
    GLenum Type;
    GLboolean Normalized;
};

TGLAttribFormat GLAttribFormat(uint8_t declType);
// Values an input has when the vertex format does not carry it.
void DefaultAttribute(GLuint location);
// Floats a uniform of this type takes per element; 0 for types set otherwise (samplers).
uint32_t UniformFloats(GLenum type);
