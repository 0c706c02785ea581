/*
 * Keeps vertex and index buffers, vertex layouts and the draw calls. Each buffer has a copy in
 * memory that callers write through LockBuffer; unlocking sends it to GL, and the copy's size and
 * indices later serve to check draws. The Set calls only record the layout, stream and indices. A
 * draw checks its ranges, then runs PrepareDraw for program, uniforms and states, then
 * BindVertices and, if indexed, BindElements, in that order. Vertex array objects are cached per
 * buffer, offset, stride and layout. A draw that fails a check is dropped silently.
 */
#include "platform/gfx/GLDeviceImpl.h"

#include <algorithm>
#include <cstring>

#include "platform/Log.h"
#include "platform/gfx/GLFormats.h"

// Returns the buffer's position in Buffers plus one, so 0 can mean failure. An empty buffer is
// refused.
GfxId CGLDevice::CreateBuffer(uint32_t bytes, bool index) {
    if (bytes == 0 || !MakeCurrent()) return 0;
    TGLBuffer b;
    b.Live = true;
    b.Index = index;
    b.Shadow.assign(bytes, 0);
    glGenBuffers(1, &b.Name);
    GLenum target = index ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    if (index) {
        // The index binding belongs to the bound vertex array. Binding under EmptyVao keeps
        // CurrentVao's own index buffer, which its Elements field records, unchanged.
        glBindVertexArray(EmptyVao);
        glBindBuffer(target, b.Name);
        glBufferData(target, bytes, b.Shadow.data(), GL_STATIC_DRAW);
        glBindVertexArray(CurrentVao);
    } else {
        glBindBuffer(target, b.Name);
        glBufferData(target, bytes, b.Shadow.data(), GL_STATIC_DRAW);
        BoundValid = false;
    }
    Buffers.push_back(std::move(b));
    return static_cast<GfxId>(Buffers.size());
}

// Gives the whole memory copy, without a GL call. The pointer survives the creation of other
// buffers, since moving a vector keeps its storage, but not ReleaseBuffer.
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
        // The largest 16-bit index in the whole buffer lets most range checks in
        // DrawIndexedPrimitive skip the scan of the indices.
        b->MaxIndex = count ? *std::max_element(indices, indices + count) : 0;
        glBindVertexArray(EmptyVao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b->Name);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, b->Shadow.size(), b->Shadow.data());
        glBindVertexArray(CurrentVao);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, b->Name);
        glBufferSubData(GL_ARRAY_BUFFER, 0, b->Shadow.size(), b->Shadow.data());
        BoundValid = false;
    }
}

// Uploads only the first bytes of the copy, for vertex data rewritten often. In a 4096-byte buffer
// with bytes = 1000, GL gets 1000 bytes and the rest of its storage is undefined, so draws must
// stay within the written part.
void CGLDevice::UnlockBufferDiscard(GfxId buffer, uint32_t bytes) {
    TGLBuffer* b = FindBuffer(buffer);
    // Index buffers keep their range check over the whole copy: the plain path.
    if (!b || b->Index) {
        UnlockBuffer(buffer);
        return;
    }
    if (!MakeCurrent()) return;
    const size_t size = b->Shadow.size();
    glBindBuffer(GL_ARRAY_BUFFER, b->Name);
    // Null data gives the buffer fresh storage, so the upload need not wait for draws that still
    // read the old one. The size stays the same.
    glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_STREAM_DRAW);
    const size_t used = std::min<size_t>(bytes, size);
    if (used) glBufferSubData(GL_ARRAY_BUFFER, 0, used, b->Shadow.data());
    BoundValid = false;
}

uint32_t CGLDevice::BufferSize(GfxId buffer) const {
    const TGLBuffer* b = FindBuffer(buffer);
    return b ? static_cast<uint32_t>(b->Shadow.size()) : 0;
}

void CGLDevice::ReleaseBuffer(GfxId buffer) {
    TGLBuffer* b = FindBuffer(buffer);
    if (!b || !MakeCurrent()) return;
    // Vertex arrays that read the buffer go with it; those it was the index buffer of bind the
    // next one afresh (a new buffer may get the same name).
    for (auto it = VertexArrays.begin(); it != VertexArrays.end();) {
        if (std::get<0>(it->first) == b->Name) {
            // Deleting the bound array would leave GL with none, so the plain Vao takes over.
            // BoundArray points into the map entry about to be erased and must be dropped too.
            if (CurrentVao == it->second.Name) {
                CurrentVao = Vao;
                glBindVertexArray(Vao);
                BoundArray = nullptr;
            }
            glDeleteVertexArrays(1, &it->second.Name);
            it = VertexArrays.erase(it);
        } else {
            if (it->second.Elements == b->Name) it->second.Elements = 0;
            ++it;
        }
    }
    glDeleteBuffers(1, &b->Name);
    // A new buffer could get this name and would otherwise pass for the one already bound.
    if (BoundBuffer == b->Name) BoundValid = false;
    *b = TGLBuffer();
    // A later draw finds no buffer and does nothing until a new one is set. The slot stays empty,
    // as CreateBuffer only appends, so an old id never names a new buffer.
    if (Stream == buffer) Stream = 0;
    if (IndexBuffer == buffer) IndexBuffer = 0;
}

// Returns the position plus one, or 0 when the elements can't be turned into a layout.
GfxId CGLDevice::CreateVertexDeclaration(const GfxVertexElement* elements, uint32_t count) {
    GfxVertexLayout layout;
    if (!LayoutFromElements(elements, count, layout)) return 0;
    Declarations.push_back(layout);
    return static_cast<GfxId>(Declarations.size());
}

void CGLDevice::SetVertexDeclaration(GfxId declaration) {
    // An unknown id is ignored and the former layout stays in force.
    if (declaration == 0 || declaration > Declarations.size()) return;
    Declaration = declaration;
    LayoutFromFvf = false;
}

void CGLDevice::SetFVF(uint32_t fvf) {
    // The same code may be skipped only while the FVF layout is in use; after SetVertexDeclaration
    // it has to take over again.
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
    // An index buffer or an unknown id leaves no stream, so stream draws do nothing. Streams other
    // than 0 are ignored.
    Stream = FindBuffer(buffer) && !FindBuffer(buffer)->Index ? buffer : 0;
    StreamOffset = offset;
    StreamStride = stride;
}

void CGLDevice::SetIndices(GfxId buffer) {
    IndexBuffer = FindBuffer(buffer) && FindBuffer(buffer)->Index ? buffer : 0;
}

// The last of SetFVF and SetVertexDeclaration wins. Null means no layout is set. A pointer into
// Declarations holds only until the next declaration is created.
const GfxVertexLayout* CGLDevice::CurrentLayout() const {
    if (LayoutFromFvf) return Fvf ? &FvfLayout : nullptr;
    return Declaration ? &Declarations[Declaration - 1] : nullptr;
}

namespace {

bool SameLayout(const GfxVertexLayout& a, const GfxVertexLayout& b) {
    return a.Count == b.Count && a.LocationMask == b.LocationMask &&
           memcmp(a.Attributes, b.Attributes, sizeof(GfxAttribute) * a.Count) == 0;
}

}  // namespace

// Gives equal layouts the same small number, so the vertex array key can hold that in place of the
// whole layout. Positions must not shift, as keys already in the map refer to them.
uint32_t CGLDevice::ArrayLayoutIndex(const GfxVertexLayout& layout) {
    for (size_t i = 0; i < ArrayLayouts.size(); i++)
        if (SameLayout(ArrayLayouts[i], layout)) return static_cast<uint32_t>(i);
    ArrayLayouts.push_back(layout);
    return static_cast<uint32_t>(ArrayLayouts.size() - 1);
}

// Makes the vertex array for this buffer, layout, offset and stride current: nothing to do if it
// is bound already, one bind if it was made before, else it is built attribute by attribute.
void CGLDevice::BindVertices(const GfxVertexLayout& layout, GLuint buffer, uintptr_t base, GLsizei stride) {
    if (BoundValid && BoundBuffer == buffer && BoundBase == base && BoundStride == stride &&
        SameLayout(BoundLayoutCopy, layout))
        return;
    const TGLVertexArrayKey key{buffer, base, stride, ArrayLayoutIndex(layout)};
    auto found = VertexArrays.find(key);
    if (found == VertexArrays.end()) {
        TGLVertexArray a;
        glGenVertexArrays(1, &a.Name);
        glBindVertexArray(a.Name);
        // glVertexAttribPointer records the buffer bound at the time of the call, so this bind
        // must come before the loop. Its pointer argument is a byte offset: base 64 and attribute
        // offset 12 give 76.
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        for (uint32_t i = 0; i < layout.Count; i++) {
            const GfxAttribute& at = layout.Attributes[i];
            TGLAttribFormat f = GLAttribFormat(at.Type);
            glEnableVertexAttribArray(at.Location);
            glVertexAttribPointer(at.Location, f.Size, f.Type, f.Normalized, stride,
                                  reinterpret_cast<const void*>(base + at.Offset));
        }
        found = VertexArrays.emplace(key, a).first;
    } else {
        glBindVertexArray(found->second.Name);
    }
    CurrentVao = found->second.Name;
    // Entries of a std::map stay where they are when others are added, so the pointer holds until
    // ReleaseBuffer erases the entry.
    BoundArray = &found->second;
    // Inputs the layout lacks read the generic values; put back the defaults where a draw from
    // an array may have left others.
    const uint32_t stale = DefaultsStale & ~layout.LocationMask;
    for (GLuint location = 0; location < ATTR_COUNT; location++)
        if (stale & (1u << location)) DefaultAttribute(location);
    DefaultsStale = (DefaultsStale & ~stale) | layout.LocationMask;
    BoundLayoutCopy = layout;
    BoundBuffer = buffer;
    BoundBase = base;
    BoundStride = stride;
    BoundValid = true;
}

// Call after BindVertices: the index buffer is bound into the current vertex array, which then
// remembers it.
void CGLDevice::BindElements(GLuint buffer) {
    if (!BoundArray || BoundArray->Elements == buffer) return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    BoundArray->Elements = buffer;
}

// Readies everything but the vertex inputs. False means no program variant could be had, and the
// draw must be skipped.
bool CGLDevice::PrepareDraw(const GfxVertexLayout& layout) {
    TGLProgram& p = Program ? Programs[Program - 1] : FixedProgram;
    // Only the built-in fragment stage depends on the stage key; other programs use the single key
    // 0.
    uint32_t key = p.FixedFragment ? StageKey() : 0;
    std::string log;
    TGLVariant* v = Variant(p, key, &log);
    if (!v) {
        if (!log.empty()) Log().Write("Program does not build: %s", log.c_str());
        return false;
    }
    if (UsedProgram != v->Name) {
        glUseProgram(v->Name);
        UsedProgram = v->Name;
    }
    // Switching between pretransformed and ordinary vertices changes what the engine uniforms must
    // hold, so the version moves on before UploadEngine.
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
    // Texture 0 stands for the back buffer: a draw to it makes an earlier resolve out of date.
    if (Target.Texture == 0) BackResolved = false;
    if (RenderStates[RS_STENCILENABLE])
        if (TGLStencil* held = TargetStencil()) held->Written = true;
    // Counted before the GL call, as both draw paths do their range checks ahead of this method.
    Counters.Draws++;
    return true;
}

void CGLDevice::DrawPrimitive(GfxPrimitive type, uint32_t startVertex, uint32_t primitiveCount) {
    const GfxVertexLayout* layout = CurrentLayout();
    const TGLBuffer* b = FindBuffer(Stream);
    if (!layout || !b || primitiveCount == 0 || StreamStride == 0 || !MakeCurrent()) return;
    uint64_t count = GfxVertexCount(type, primitiveCount);
    // End of the last vertex in bytes. Start 2, count 6, stride 32 and a layout of 24 bytes give
    // (2 + 6 - 1) * 32 + 24 = 248; the last vertex needs no padding after it. The 64-bit sum can't
    // wrap round as a 32-bit one could.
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
    // Whole vertices after the offset. With 312 bytes, offset 0, stride 32 and a layout of 24
    // bytes this is (312 - 24) / 32 + 1 = 10, so indices 0 to 9 pass. The size check above keeps
    // the subtraction from going below zero.
    int64_t vertices = int64_t((size - StreamOffset - layout->Stride) / StreamStride) + 1;
    // If even the largest index fits, no scan is needed. Otherwise the indices of this draw are
    // checked one by one, as the largest may lie outside its range.
    if (int64_t(ib->MaxIndex) + baseVertex >= vertices || baseVertex < 0) {
        const uint16_t* idx = reinterpret_cast<const uint16_t*>(ib->Shadow.data()) + startIndex;
        for (uint64_t i = 0; i < count; i++) {
            int64_t v = int64_t(idx[i]) + baseVertex;
            if (v < 0 || v >= vertices) return;
        }
    }
    if (!PrepareDraw(*layout)) return;
    BindVertices(*layout, b->Name, StreamOffset, StreamStride);
    BindElements(ib->Name);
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
    // Replaces the storage for each draw, but the buffer name stays, so vertex arrays built on
    // StreamVbo can be used again.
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
    // Indices count from the start of vertices, not from minIndex. With minIndex 4 and numVertices
    // 8, 4 to 11 are accepted and 12 vertices are uploaded below.
    for (uint64_t i = 0; i < count; i++)
        if (indices[i] < minIndex || indices[i] >= uint64_t(minIndex) + numVertices) return;
    if (!PrepareDraw(*layout)) return;
    glBindBuffer(GL_ARRAY_BUFFER, StreamVbo);
    glBufferData(GL_ARRAY_BUFFER, (uint64_t(minIndex) + numVertices) * stride, vertices, GL_STREAM_DRAW);
    BindVertices(*layout, StreamVbo, 0, stride);
    // Must come before the upload, which fills whatever index buffer the current vertex array
    // holds.
    BindElements(StreamIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, count * 2, indices, GL_STREAM_DRAW);
    glDrawElements(GLPrimitive(type), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, nullptr);
    // Both sources are dropped, so the next draw from buffers needs SetStreamSource and SetIndices
    // again.
    Stream = 0;
    IndexBuffer = 0;
}
