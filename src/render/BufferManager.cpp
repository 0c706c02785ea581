/*
 * Keeps vertex and index buffers in slots whose position is the id callers hold, and shares vertex
 * formats between buffers. Creating a vertex buffer checks and registers its format through
 * FindFormat; locking, binding and drawing later take the stride and declaration from there.
 * Releasing empties a slot without moving the others, so the remaining ids stay good. Screen quads
 * are either written singly into a buffer the caller draws, or collected between BeginQuads and
 * EndQuads, during which the batch buffer stays locked.
 */
#include "render/BufferManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Log.h"
#include "platform/gfx/VertexLayout.h"
#include "render/Math.h"
#include "render/RenderDevice.h"

namespace {

GfxVertexElement Element(uint16_t offset, uint8_t type, uint8_t usage, uint8_t index = 0) {
    GfxVertexElement e;
    e.Offset = offset;
    e.Type = type;
    e.Usage = usage;
    e.UsageIndex = index;
    return e;
}

// Offsets are in bytes and run without gaps: the texture pair at 28 takes 8 bytes and ends at 36,
// the stride of the format.
const GfxVertexElement kMesh36Elements[] = {
    Element(0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION), Element(12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL),
    Element(24, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR), Element(28, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD)};
const GfxVertexElement kMesh44Elements[] = {
    Element(0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION), Element(12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL),
    Element(24, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR), Element(28, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD),
    Element(36, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 1)};
const GfxVertexElement kSkinned64Elements[] = {
    Element(0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION),      Element(12, DECLTYPE_FLOAT4, DECLUSAGE_BLENDWEIGHT),
    Element(28, DECLTYPE_UBYTE4, DECLUSAGE_BLENDINDICES), Element(32, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL),
    Element(44, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR),      Element(48, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD),
    Element(56, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 1)};
// These offsets must match ScreenQuadVertex: four floats, the colour at 16, the texture pair at
// 20. POSITIONT marks positions already in screen space.
const GfxVertexElement kScreen28Elements[] = {Element(0, DECLTYPE_FLOAT4, DECLUSAGE_POSITIONT),
                                              Element(16, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR),
                                              Element(20, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD)};

}  // namespace

// Each entry holds the code, element table, element count and stride. The count must agree with
// its table, because FindFormat reads and copies that many elements.
const TVertexFormatDesc kFormatMesh36 = {0x152, kMesh36Elements, 4, 36};
const TVertexFormatDesc kFormatMesh44 = {0x252, kMesh44Elements, 5, 44};
const TVertexFormatDesc kFormatSkinned64 = {0x125E, kSkinned64Elements, 7, 64};
const TVertexFormatDesc kFormatScreen28 = {0x144, kScreen28Elements, 3, 28};

// Returns the index of an equal registered format, or checks and adds a new one; -1 means unusable
// or no device. Elements are compared by value and copied, so callers may pass different or
// short-lived tables. Indices stay good until Release, as formats are only ever appended.
int CBufferManager::FindFormat(const TVertexFormatDesc& format) {
    if (format.Stride == 0 || (format.ElementCount && !format.Elements)) return -1;
    // A format must describe its own vertices: every element and the layout the code gives
    // lie within the stride.
    uint32_t fvfStride = FvfStride(format.Fvf);
    if (fvfStride == 0 || fvfStride > format.Stride) return -1;
    for (uint32_t i = 0; i < format.ElementCount; i++) {
        const GfxVertexElement& e = format.Elements[i];
        // Stream 0xFF marks the end of a declaration, so what follows is not checked against the
        // stride.
        if (e.Stream == 0xFF) break;
        // An element may end exactly at the stride: offset 28 plus 8 bytes fits a stride of 36,
        // while offset 32 would be refused.
        if (uint32_t(e.Offset) + DeclTypeSize(e.Type) > format.Stride) return -1;
    }
    for (size_t i = 0; i < Formats.size(); i++) {
        const TFormat& f = Formats[i];
        if (f.Fvf != format.Fvf || f.Stride != format.Stride || f.Elements.size() != format.ElementCount) continue;
        bool same = true;
        for (uint32_t k = 0; k < format.ElementCount && same; k++) same = f.Elements[k] == format.Elements[k];
        if (same) return static_cast<int>(i);
    }
    IGfxDevice* gfx = Device.Gfx();
    if (!gfx) return -1;
    TFormat f;
    f.Fvf = format.Fvf;
    f.Stride = format.Stride;
    f.Elements.assign(format.Elements, format.Elements + format.ElementCount);
    f.Declaration = gfx->CreateVertexDeclaration(f.Elements.data(), format.ElementCount);
    Formats.push_back(std::move(f));
    return static_cast<int>(Formats.size()) - 1;
}

bool CBufferManager::CreateVertexBuffer(int& id, const TVertexFormatDesc& format, uint32_t vertexCount) {
    IGfxDevice* gfx = Device.Gfx();
    if (!gfx || vertexCount == 0) return false;
    // The format is checked before the old buffer is touched, so an unusable one leaves an
    // existing buffer as it was.
    int formatIndex = FindFormat(format);
    if (formatIndex < 0) {
        Log().Write("Vertex format 0x%x of stride %u is not usable", format.Fvf, format.Stride);
        return false;
    }
    // Multiplied in 64 bits so that the limit sees the true size: 40,000,000 vertices of 64 bytes
    // make 2,560,000,000, which is refused as above 2,147,483,647.
    uint64_t bytes = uint64_t(vertexCount) * format.Stride;
    if (bytes > 0x7FFFFFFFu) return false;
    bool existing = id >= 0 && size_t(id) < VertexBuffers.size();
    if (existing && VertexBuffers[id].Buffer) {
        // An open batch holds this buffer locked and writes through its pointer, so it must end
        // before the buffer is released.
        if (BatchId == id) EndQuads(false);
        gfx->ReleaseBuffer(VertexBuffers[id].Buffer);
        VertexBuffers[id] = TVertexBuffer();
    }
    GfxId buffer = gfx->CreateVertexBuffer(static_cast<uint32_t>(bytes));
    if (!buffer) return false;
    // A new slot is added only after the device has made the buffer, so a failure neither changes
    // the id nor leaves an empty slot behind. A known id whose buffer was released is filled again
    // in place.
    if (!existing) {
        VertexBuffers.emplace_back();
        id = static_cast<int>(VertexBuffers.size()) - 1;
    }
    TVertexBuffer& vb = VertexBuffers[id];
    vb.Format = formatIndex;
    vb.Buffer = buffer;
    vb.Count = vertexCount;
    vb.Valid = 1;
    return true;
}

bool CBufferManager::CreateIndexBuffer(int& id, uint32_t indexCount) {
    IGfxDevice* gfx = Device.Gfx();
    // Indices have 16 bits, so the largest count allowed comes to 0x7FFFFFFE bytes, still within a
    // signed 32-bit size.
    if (!gfx || indexCount == 0 || indexCount > 0x3FFFFFFFu) return false;
    bool existing = id >= 0 && size_t(id) < IndexBuffers.size();
    if (existing && IndexBuffers[id].Buffer) {
        gfx->ReleaseBuffer(IndexBuffers[id].Buffer);
        IndexBuffers[id] = TIndexBuffer();
    }
    GfxId buffer = gfx->CreateIndexBuffer(indexCount);
    if (!buffer) return false;
    if (!existing) {
        IndexBuffers.emplace_back();
        id = static_cast<int>(IndexBuffers.size()) - 1;
    }
    TIndexBuffer& ib = IndexBuffers[id];
    ib.Buffer = buffer;
    ib.Count = indexCount;
    ib.Valid = 1;
    return true;
}

// Answers null for a negative, unknown or released id, which is how the other methods check ids.
// The pointer leads into the vector, so creating another buffer may invalidate it.
const CBufferManager::TVertexBuffer* CBufferManager::VertexBuffer(int id) const {
    if (id < 0 || size_t(id) >= VertexBuffers.size() || !VertexBuffers[id].Valid) return nullptr;
    return &VertexBuffers[id];
}

const CBufferManager::TIndexBuffer* CBufferManager::IndexBuffer(int id) const {
    if (id < 0 || size_t(id) >= IndexBuffers.size() || !IndexBuffers[id].Valid) return nullptr;
    return &IndexBuffers[id];
}

const CBufferManager::TFormat* CBufferManager::Format(int index) const {
    if (index < 0 || size_t(index) >= Formats.size()) return nullptr;
    return &Formats[index];
}

void* CBufferManager::LockVertexBuffer(int id) {
    const TVertexBuffer* vb = VertexBuffer(id);
    return vb && Device.Gfx() ? Device.Gfx()->LockBuffer(vb->Buffer) : nullptr;
}

void CBufferManager::UnlockVertexBuffer(int id) {
    const TVertexBuffer* vb = VertexBuffer(id);
    if (vb && Device.Gfx()) Device.Gfx()->UnlockBuffer(vb->Buffer);
}

void CBufferManager::UnlockVertexBuffer(int id, uint32_t vertexCount) {
    const TVertexBuffer* vb = VertexBuffer(id);
    if (!vb || !Device.Gfx()) return;
    // The clamp keeps the byte count within the buffer: 10 vertices of the 28-byte format hand
    // over 280 bytes, and a count beyond the capacity hands over the whole buffer.
    const uint32_t count = std::min(vertexCount, vb->Count);
    Device.Gfx()->UnlockBufferDiscard(vb->Buffer, count * Formats[vb->Format].Stride);
}

uint16_t* CBufferManager::LockIndexBuffer(int id) {
    const TIndexBuffer* ib = IndexBuffer(id);
    return ib && Device.Gfx() ? static_cast<uint16_t*>(Device.Gfx()->LockBuffer(ib->Buffer)) : nullptr;
}

void CBufferManager::UnlockIndexBuffer(int id) {
    const TIndexBuffer* ib = IndexBuffer(id);
    if (ib && Device.Gfx()) Device.Gfx()->UnlockBuffer(ib->Buffer);
}

void CBufferManager::ReleaseVertexBuffer(int id) {
    const TVertexBuffer* vb = VertexBuffer(id);
    if (!vb) return;
    // Must come before the slot is cleared, because EndQuads finds the buffer to unlock through
    // the same id.
    if (BatchId == id) EndQuads(false);
    if (Device.Gfx()) Device.Gfx()->ReleaseBuffer(vb->Buffer);
    VertexBuffers[id] = TVertexBuffer();
}

void CBufferManager::ReleaseIndexBuffer(int id) {
    const TIndexBuffer* ib = IndexBuffer(id);
    if (!ib) return;
    if (Device.Gfx()) Device.Gfx()->ReleaseBuffer(ib->Buffer);
    IndexBuffers[id] = TIndexBuffer();
    // Keeps CurrentIndexBuffer from naming a slot that no longer has a buffer.
    if (CurrentIndices == id) CurrentIndices = -1;
}

void CBufferManager::Release() {
    // Going through ReleaseVertexBuffer also closes an open quad batch. Afterwards all ids are
    // void, and new buffers count from 0 again.
    for (size_t i = 0; i < VertexBuffers.size(); i++) ReleaseVertexBuffer(static_cast<int>(i));
    for (size_t i = 0; i < IndexBuffers.size(); i++) ReleaseIndexBuffer(static_cast<int>(i));
    VertexBuffers.clear();
    IndexBuffers.clear();
    Formats.clear();
    CurrentIndices = -1;
}

void CBufferManager::SetStream(uint32_t stream, int id) {
    const TVertexBuffer* vb = VertexBuffer(id);
    IGfxDevice* gfx = Device.Gfx();
    if (!vb || !gfx) return;
    const TFormat& f = Formats[vb->Format];
    // The declaration first, then the code: the code decides what the device reads.
    if (f.Declaration) gfx->SetVertexDeclaration(f.Declaration);
    gfx->SetFVF(f.Fvf);
    gfx->SetStreamSource(stream, vb->Buffer, 0, f.Stride);
}

void CBufferManager::SetIndices(int id) {
    const TIndexBuffer* ib = IndexBuffer(id);
    if (!ib || !Device.Gfx()) return;
    Device.Gfx()->SetIndices(ib->Buffer);
    CurrentIndices = id;
}

bool CBufferManager::WriteQuad(ScreenQuadVertex* out, float x, float y, float w, float h, const uint32_t colors[4],
                               float left, float top, float right, float bottom, float z, const GfxViewport& vp) {
    float x0 = vp.X + x * vp.Width, x1 = vp.X + (x + w) * vp.Width;
    float y0 = vp.Y + y * vp.Height, y1 = vp.Y + (y + h) * vp.Height;
    out[0] = {x0, y1, z, 1.0f, colors[2], left, bottom};
    out[1] = {x0, y0, z, 1.0f, colors[0], left, top};
    out[2] = {x1, y1, z, 1.0f, colors[3], right, bottom};
    out[3] = {x1, y0, z, 1.0f, colors[1], right, top};
    return true;
}

bool CBufferManager::ScreenQuadColours(int id, float x, float y, float w, float h, const uint32_t colors[4],
                                       float left, float top, float right, float bottom, float z) {
    const TVertexBuffer* vb = VertexBuffer(id);
    // The stride is compared because the memory is written as ScreenQuadVertex; another vertex
    // size would be filled with misplaced data.
    if (!vb || vb->Count < 4 || Formats[vb->Format].Stride != sizeof(ScreenQuadVertex) || !colors) return false;
    auto* v = static_cast<ScreenQuadVertex*>(LockVertexBuffer(id));
    if (!v) return false;
    WriteQuad(v, x, y, w, h, colors, left, top, right, bottom, z, Device.GetViewport());
    UnlockVertexBuffer(id);
    return true;
}

bool CBufferManager::ScreenQuad(int id, float x, float y, float w, float h, uint32_t color, float left, float top,
                                float right, float bottom, float z) {
    const uint32_t colors[4] = {color, color, color, color};
    return ScreenQuadColours(id, x, y, w, h, colors, left, top, right, bottom, z);
}

bool CBufferManager::ScreenQuadRotated(int id, float x, float y, float w, float h, uint32_t color, float left,
                                       float top, float right, float bottom, float z, float angle) {
    const TVertexBuffer* vb = VertexBuffer(id);
    if (!vb || vb->Count < 4 || Formats[vb->Format].Stride != sizeof(ScreenQuadVertex)) return false;
    auto* v = static_cast<ScreenQuadVertex*>(LockVertexBuffer(id));
    if (!v) return false;
    GfxViewport vp = Device.GetViewport();
    float cx = x + w * 0.5f, cy = y + h * 0.5f;
    float c = std::cos(DegToRad(angle)), s = std::sin(DegToRad(angle));
    // Turned where a width fraction is 4/3 of a height fraction long.
    auto corner = [&](float dx, float dy, float u, float t, ScreenQuadVertex& out) {
        float px = dx * (4.0f / 3.0f);
        // Width is stretched by 4/3 before the turn and shrunk by 0.75 after it. At 90 degrees a
        // half width of 0.15 becomes 0.2, which turns into a half height of 0.2, the same length
        // on a 4:3 screen. As y grows downwards, positive angles turn clockwise.
        float rx = (px * c - dy * s) * 0.75f, ry = px * s + dy * c;
        out = {vp.X + (cx + rx) * vp.Width, vp.Y + (cy + ry) * vp.Height, z, 1.0f, color, u, t};
    };
    // Same corner order as in WriteQuad, so the caller draws both kinds of quad as the same strip.
    corner(-w * 0.5f, h * 0.5f, left, bottom, v[0]);
    corner(-w * 0.5f, -h * 0.5f, left, top, v[1]);
    corner(w * 0.5f, h * 0.5f, right, bottom, v[2]);
    corner(w * 0.5f, -h * 0.5f, right, top, v[3]);
    UnlockVertexBuffer(id);
    return true;
}

bool CBufferManager::BeginQuads(int id) {
    // Only one batch can be open; an unfinished one is closed without drawing, and its quads are
    // lost.
    if (BatchId >= 0) EndQuads(false);
    const TVertexBuffer* vb = VertexBuffer(id);
    if (!vb || Formats[vb->Format].Stride != sizeof(ScreenQuadVertex) ||
        (Formats[vb->Format].Fvf & FVF_POSITION_MASK) != FVF_XYZRHW)
        return false;
    BatchVertices = static_cast<ScreenQuadVertex*>(LockVertexBuffer(id));
    if (!BatchVertices) return false;
    BatchId = id;
    BatchQuads = 0;
    // Rounds down to whole quads: 100 vertices hold 16 quads, and the last 4 stay unused.
    BatchCapacity = vb->Count / 6;
    // The viewport is taken once, so changing it during the batch does not move quads added later.
    BatchViewport = Device.GetViewport();
    return true;
}

bool CBufferManager::AddQuad(float x, float y, float w, float h, const uint32_t colors[4], float left, float top,
                             float right, float bottom, float z) {
    // Without an open batch, with a full buffer or with null colours nothing is written, and the
    // batch stays as it was.
    if (BatchId < 0 || BatchQuads >= BatchCapacity || !colors) return false;
    ScreenQuadVertex corners[4];
    WriteQuad(corners, x, y, w, h, colors, left, top, right, bottom, z, BatchViewport);
    // corners: bottom left, top left, bottom right, top right -> two clockwise triangles
    ScreenQuadVertex* out = BatchVertices + size_t(BatchQuads) * 6;
    // The triangles are top left, top right, bottom left and then bottom left, top right, bottom
    // right. Quad number 2, counted from 0, begins at vertex 12.
    out[0] = corners[1];
    out[1] = corners[3];
    out[2] = corners[0];
    out[3] = corners[0];
    out[4] = corners[3];
    out[5] = corners[2];
    BatchQuads++;
    return true;
}

bool CBufferManager::AddQuad(float x, float y, float w, float h, uint32_t color, float left, float top, float right,
                             float bottom, float z) {
    const uint32_t colors[4] = {color, color, color, color};
    return AddQuad(x, y, w, h, colors, left, top, right, bottom, z);
}

uint32_t CBufferManager::EndQuads(bool draw) {
    if (BatchId < 0) return 0;
    int id = BatchId;
    uint32_t quads = BatchQuads;
    // The device must have the buffer back before it draws from it, so the unlock comes first.
    UnlockVertexBuffer(id);
    BatchId = -1;
    BatchVertices = nullptr;
    BatchQuads = 0;
    if (draw && quads > 0) {
        SetStream(0, id);
        // Two triangles per quad, so 5 quads draw 10. The draw leaves this buffer bound to stream
        // 0.
        Device.DrawPrimitive(PT_TRIANGLELIST, 0, quads * 2);
    }
    // Counts the quads added even when draw is false and nothing was drawn.
    return quads;
}
