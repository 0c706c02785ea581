#pragma once
// Where each part of a vertex sits, from a flexible vertex format code or a list of vertex
// elements, and which shader input (location) it feeds. Both back ends use it; the recording one
// to know how many bytes a draw reads.
#include <cstdint>

#include "platform/gfx/GfxTypes.h"

// Shader input locations by meaning; the prelude declares the same numbers.
enum : uint8_t {
    ATTR_POSITION = 0,
    ATTR_BLENDWEIGHT = 1,
    ATTR_BLENDINDICES = 2,
    ATTR_NORMAL = 3,
    ATTR_DIFFUSE = 4,
    ATTR_TEX0 = 5,
    ATTR_TEX1 = 6,
    ATTR_SPECULAR = 7,
    ATTR_TEX2 = 8,
    ATTR_TEX3 = 9,
    ATTR_TANGENT = 10,
    ATTR_BINORMAL = 11,
    ATTR_PSIZE = 12,
    ATTR_FOG = 13,
    ATTR_COUNT = 14,
};

struct GfxAttribute {
    uint8_t Location = 0;
    uint8_t Type = DECLTYPE_FLOAT3;  // DECLTYPE_*
    uint16_t Offset = 0;
};

struct GfxVertexLayout {
    GfxAttribute Attributes[ATTR_COUNT];
    uint32_t Count = 0;
    uint32_t Stride = 0;            // bytes the layout covers (the format's own size)
    bool Pretransformed = false;    // positions are screen x, y, z and 1/w
    uint32_t LocationMask = 0;      // bit per location present
};

// False for codes that name no position or would not fit the inputs.
bool LayoutFromFVF(uint32_t fvf, GfxVertexLayout& out);
// Size in bytes of a vertex of this code (0 when the code is not usable).
uint32_t FvfStride(uint32_t fvf);
// Stream 0 elements only; an element list ends at `count` or at the first element of stream
// 0xFF. False when no element is usable.
bool LayoutFromElements(const GfxVertexElement* elements, uint32_t count, GfxVertexLayout& out);
// Bytes of one element of a DECLTYPE (0 for unknown types).
uint32_t DeclTypeSize(uint8_t type);
