/*
 * Turns a vertex format code or a list of vertex elements into a GfxVertexLayout: the shader input
 * each part feeds, its type, its byte offset and the stride. LayoutFromFVF and LayoutFromElements
 * both reset the output first, then append attributes through Add, which keeps one per location. A
 * format code carries no offsets, so they are summed part by part in a fixed order. An element
 * list brings its own, so there the stride is the furthest end reached.
 */
#include "platform/gfx/VertexLayout.h"

namespace {

// The first attribute for a location wins and a later one is dropped without a sign. Callers don't
// learn of it, so they advance their offset or stride either way.
void Add(GfxVertexLayout& out, uint8_t location, uint8_t type, uint32_t offset) {
    if (out.Count >= ATTR_COUNT || (out.LocationMask & (1u << location))) return;
    GfxAttribute& a = out.Attributes[out.Count++];
    a.Location = location;
    a.Type = type;
    a.Offset = static_cast<uint16_t>(offset);
    out.LocationMask |= 1u << location;
}

uint8_t FloatType(uint32_t components) {
    switch (components) {
    case 1: return DECLTYPE_FLOAT1;
    case 2: return DECLTYPE_FLOAT2;
    case 3: return DECLTYPE_FLOAT3;
    default: return DECLTYPE_FLOAT4;
    }
}

// Gives -1 for a usage and index pair that feeds no shader input; LayoutFromElements then skips
// the element.
int LocationOf(uint8_t usage, uint8_t index) {
    switch (usage) {
    case DECLUSAGE_POSITION:
    case DECLUSAGE_POSITIONT: return index == 0 ? ATTR_POSITION : -1;
    case DECLUSAGE_BLENDWEIGHT: return index == 0 ? ATTR_BLENDWEIGHT : -1;
    case DECLUSAGE_BLENDINDICES: return index == 0 ? ATTR_BLENDINDICES : -1;
    case DECLUSAGE_NORMAL: return index == 0 ? ATTR_NORMAL : -1;
    case DECLUSAGE_COLOR: return index == 0 ? ATTR_DIFFUSE : index == 1 ? ATTR_SPECULAR : -1;
    case DECLUSAGE_TEXCOORD:
        switch (index) {
        case 0: return ATTR_TEX0;
        case 1: return ATTR_TEX1;
        case 2: return ATTR_TEX2;
        case 3: return ATTR_TEX3;
        default: return -1;
        }
    case DECLUSAGE_TANGENT: return index == 0 ? ATTR_TANGENT : -1;
    case DECLUSAGE_BINORMAL: return index == 0 ? ATTR_BINORMAL : -1;
    case DECLUSAGE_PSIZE: return index == 0 ? ATTR_PSIZE : -1;
    case DECLUSAGE_FOG: return index == 0 ? ATTR_FOG : -1;
    default: return -1;
    }
}

}  // namespace

uint32_t DeclTypeSize(uint8_t type) {
    switch (type) {
    case DECLTYPE_FLOAT1: return 4;
    case DECLTYPE_FLOAT2: return 8;
    case DECLTYPE_FLOAT3: return 12;
    case DECLTYPE_FLOAT4: return 16;
    case DECLTYPE_D3DCOLOR:
    case DECLTYPE_UBYTE4:
    case DECLTYPE_UBYTE4N:
    case DECLTYPE_SHORT2:
    case DECLTYPE_SHORT2N:
    case DECLTYPE_USHORT2N:
    case DECLTYPE_FLOAT16_2: return 4;
    case DECLTYPE_SHORT4:
    case DECLTYPE_SHORT4N:
    case DECLTYPE_USHORT4N:
    case DECLTYPE_FLOAT16_4: return 8;
    default: return 0;
    }
}

// The blocks below run in the order the parts lie in memory, so moving one shifts the offsets of
// those after it. Position XYZ, diffuse and one two-component texture set land at 0, 12 and 16,
// with stride 24. On false, out may already hold attributes, but its Stride is still 0.
bool LayoutFromFVF(uint32_t fvf, GfxVertexLayout& out) {
    out = GfxVertexLayout();
    uint32_t offset = 0;
    uint32_t position = fvf & FVF_POSITION_MASK;
    uint32_t betas = 0;
    switch (position) {
    case FVF_XYZ: Add(out, ATTR_POSITION, DECLTYPE_FLOAT3, 0); offset = 12; break;
    case FVF_XYZW: Add(out, ATTR_POSITION, DECLTYPE_FLOAT4, 0); offset = 16; break;
    case FVF_XYZRHW:
        Add(out, ATTR_POSITION, DECLTYPE_FLOAT4, 0);
        offset = 16;
        out.Pretransformed = true;
        break;
    case FVF_XYZB1: case FVF_XYZB2: case FVF_XYZB3: case FVF_XYZB4: case FVF_XYZB5:
        Add(out, ATTR_POSITION, DECLTYPE_FLOAT3, 0);
        offset = 12;
        // This holds only while the codes rise in steps of two from FVF_XYZRHW.
        betas = (position - FVF_XYZRHW) / 2;  // XYZB1 .. XYZB5 carry 1 .. 5 betas
        break;
    default: return false;
    }
    if (betas > 0) {
        // The last beta may carry four byte-sized blend indices instead of a weight.
        bool indices = (fvf & (FVF_LASTBETA_UBYTE4 | FVF_LASTBETA_D3DCOLOR)) != 0;
        // XYZB4 with FVF_LASTBETA_UBYTE4 gives three weights at offset 12 and the indices at 24,
        // so the next part starts at 28. XYZB1 with that flag has no weights at all, only indices
        // at 12.
        uint32_t weights = indices ? betas - 1 : betas;
        if (weights > 0) {
            Add(out, ATTR_BLENDWEIGHT, FloatType(weights), offset);
            offset += weights * 4;
        }
        if (indices) {
            Add(out, ATTR_BLENDINDICES,
                (fvf & FVF_LASTBETA_UBYTE4) ? DECLTYPE_UBYTE4 : DECLTYPE_D3DCOLOR, offset);
            offset += 4;
        }
    }
    if (fvf & FVF_NORMAL) {
        Add(out, ATTR_NORMAL, DECLTYPE_FLOAT3, offset);
        offset += 12;
    }
    if (fvf & FVF_PSIZE) {
        Add(out, ATTR_PSIZE, DECLTYPE_FLOAT1, offset);
        offset += 4;
    }
    if (fvf & FVF_DIFFUSE) {
        Add(out, ATTR_DIFFUSE, DECLTYPE_D3DCOLOR, offset);
        offset += 4;
    }
    if (fvf & FVF_SPECULAR) {
        Add(out, ATTR_SPECULAR, DECLTYPE_D3DCOLOR, offset);
        offset += 4;
    }
    uint32_t texCount = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    if (texCount > 8) return false;
    static const uint8_t texLocations[] = {ATTR_TEX0, ATTR_TEX1, ATTR_TEX2, ATTR_TEX3};
    for (uint32_t i = 0; i < texCount; i++) {
        // Each set has two bits, starting at bit 16, and the values don't count up with the size:
        // 0 means two components, 1 three, 2 four and 3 one. For i = 2, bits 20 and 21 are read; a
        // value of 1 there adds 12 bytes.
        uint32_t sizeBits = (fvf >> (16 + i * 2)) & 3;
        uint32_t components = sizeBits == 0 ? 2 : sizeBits == 1 ? 3 : sizeBits == 2 ? 4 : 1;
        // Sets past the fourth are skipped over but feed nothing.
        if (i < 4) Add(out, texLocations[i], FloatType(components), offset);
        offset += components * 4;
    }
    out.Stride = offset;
    return true;
}

uint32_t FvfStride(uint32_t fvf) {
    GfxVertexLayout layout;
    return LayoutFromFVF(fvf, layout) ? layout.Stride : 0;
}

bool LayoutFromElements(const GfxVertexElement* elements, uint32_t count, GfxVertexLayout& out) {
    out = GfxVertexLayout();
    if (!elements) return false;
    uint32_t end = 0;
    for (uint32_t i = 0; i < count; i++) {
        const GfxVertexElement& e = elements[i];
        if (e.Stream == 0xFF) break;
        uint32_t size = DeclTypeSize(e.Type);
        // An unknown type has size 0, so its end could not be worked out.
        if (e.Stream != 0 || size == 0) continue;
        int location = LocationOf(e.Usage, e.UsageIndex);
        if (location < 0) continue;
        Add(out, static_cast<uint8_t>(location), e.Type, e.Offset);
        if (e.Usage == DECLUSAGE_POSITIONT) out.Pretransformed = true;
        // Elements may come in any order and leave gaps, so the largest end counts, not the sum of
        // sizes. A FLOAT3 at 0 and a D3DCOLOR at 16 give 20.
        if (e.Offset + size > end) end = e.Offset + size;
    }
    out.Stride = end;
    return out.Count > 0;
}
