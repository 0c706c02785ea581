/*
 * Takes the calls of a graphics device without drawing: it keeps the bindings a draw depends on
 * and appends GfxRecords to Records, which Count, Find and Last search. Draws are first checked
 * against the current layout and their vertex and index data, and with CaptureDraws on they also
 * carry copies of that data and a snapshot of the state. Resources sit in lists where an id is the
 * index plus one, so 0 means none, and a released slot is marked dead rather than reused.
 * CRecordingBackend creates the devices and can be told to fail.
 */
#include "platform/gfx/RecordingDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/PresentPath.h"

namespace {

// Finds word only where no identifier character touches it. Looking for "Fog" in "eng_Fog Fog",
// the hit at 4 is refused because of the '_' before it, and the search goes on to the one at 8.
bool WordIn(const std::string& text, const char* word) {
    size_t n = strlen(word);
    // find() matches an empty word at any position, so an empty name could otherwise count as
    // present.
    if (n == 0) return false;
    auto isWord = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        bool before = at == 0 || !isWord(text[at - 1]);
        bool after = at + n >= text.size() || !isWord(text[at + n]);
        if (before && after) return true;
    }
    return false;
}

}  // namespace

CRecordingDevice::CRecordingDevice(const GfxCreateParams& params, const GfxCaps& caps)
    : DeviceCaps(caps), CreateParams(params) {
    Viewport.Width = params.Width;
    Viewport.Height = params.Height;
}

size_t CRecordingDevice::Count(GfxCall call) const {
    size_t n = 0;
    for (const GfxRecord& r : Records) n += r.Call == call;
    return n;
}

// The pointers refer to elements of Records itself, so use them before Records changes again.
std::vector<const GfxRecord*> CRecordingDevice::Find(GfxCall call) const {
    std::vector<const GfxRecord*> out;
    for (const GfxRecord& r : Records)
        if (r.Call == call) out.push_back(&r);
    return out;
}

const GfxRecord* CRecordingDevice::Last(GfxCall call) const {
    for (auto it = Records.rbegin(); it != Records.rend(); ++it)
        if (it->Call == call) return &*it;
    return nullptr;
}

// Returns the new record so the caller can attach Floats, Name or draw data to it. With Recording
// off it returns a shared sink instead, so callers may write to the result without checking; those
// with larger payloads test Recording first to save the copy.
GfxRecord& CRecordingDevice::Add(GfxCall call, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
    static GfxRecord sink;
    if (!Recording) {
        // Clears whatever the previous caller attached to the sink.
        sink = GfxRecord();
        sink.Call = call;
        return sink;
    }
    GfxRecord& r = Records.emplace_back();
    r.Call = call;
    r.A = a;
    r.B = b;
    r.C = c;
    r.D = d;
    r.E = e;
    return r;
}

// Puts states, target, depth and viewport back to their defaults for the new back buffer size.
// Buffers, textures and programs are not released here, and earlier records stay.
bool CRecordingDevice::Reset(const GfxCreateParams& params) {
    CreateParams = params;
    ResetStates();
    Target = GfxSurface();
    Depth = 0;
    Viewport = GfxViewport();
    Viewport.Width = params.Width;
    Viewport.Height = params.Height;
    Add(GfxCall::Reset, params.Width, params.Height);
    return true;
}

void CRecordingDevice::BeginScene() { Add(GfxCall::BeginScene); }
void CRecordingDevice::EndScene() { Add(GfxCall::EndScene); }

void CRecordingDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    // Depth is a float, so it travels in Floats; A to C hold the integer arguments.
    Add(GfxCall::Clear, flags, color, stencil).Floats = {z};
}

void CRecordingDevice::Present() {
    // Counted even while Recording is off, unlike the record below.
    Presents++;
    // The path the GL device would take, so the choice is testable without a GPU.
    Add(GfxCall::Present, static_cast<uint32_t>(ChoosePresentPath(Gamma, CreateParams.Window != nullptr)));
}

// The whole ramp is kept in Gamma, where Present judges it. The record holds the last entry of
// each channel in A to C, and the full curve of red only.
void CRecordingDevice::SetGammaRamp(const GfxGammaRamp& ramp) {
    Gamma = ramp;
    GfxRecord& r = Add(GfxCall::GammaRamp, ramp.Red[255], ramp.Green[255], ramp.Blue[255]);
    if (Recording) r.Floats.assign(ramp.Red, ramp.Red + 256);
}

void CRecordingDevice::SetViewport(const GfxViewport& viewport) {
    Viewport = viewport;
    Add(GfxCall::Viewport, viewport.X, viewport.Y, viewport.Width, viewport.Height).Floats = {viewport.MinZ, viewport.MaxZ};
}

void CRecordingDevice::OnRenderState(uint32_t state, uint32_t value) { Add(GfxCall::RenderState, state, value); }
void CRecordingDevice::OnStageState(uint32_t stage, uint32_t type, uint32_t value) { Add(GfxCall::StageState, stage, type, value); }
void CRecordingDevice::OnSamplerState(uint32_t sampler, uint32_t type, uint32_t value) { Add(GfxCall::SamplerState, sampler, type, value); }

// Copies the matrix out of Transforms, so the new value must already be stored there when this
// runs. The GfxTransform value is the array index, an order AddDraw relies on as well.
void CRecordingDevice::OnTransform(GfxTransform which) {
    GfxRecord& r = Add(GfxCall::Transform, static_cast<uint32_t>(which));
    if (Recording) r.Floats.assign(Transforms[static_cast<int>(which)], Transforms[static_cast<int>(which)] + 16);
}

void CRecordingDevice::OnClipPlane() {
    GfxRecord& r = Add(GfxCall::ClipPlane, ClipPlaneWorld ? 1u : 0u);
    if (Recording) r.Floats.assign(ClipPlane0, ClipPlane0 + 4);
}

// ---- buffers ----

CRecordingDevice::TBuffer* CRecordingDevice::FindBuffer(GfxId id) {
    // Id 3 is slot 2. Because slots are not reused, the id of a released buffer keeps giving null
    // and cannot reach a buffer made later.
    if (id == 0 || id > Buffers.size() || !Buffers[id - 1].Live) return nullptr;
    return &Buffers[id - 1];
}

const CRecordingDevice::TBuffer* CRecordingDevice::FindBuffer(GfxId id) const {
    if (id == 0 || id > Buffers.size() || !Buffers[id - 1].Live) return nullptr;
    return &Buffers[id - 1];
}

GfxId CRecordingDevice::CreateVertexBuffer(uint32_t bytes) {
    if (bytes == 0) return 0;
    // The storage starts zeroed, and the id is the list's size after the push.
    Buffers.push_back(TBuffer{true, false, std::vector<uint8_t>(bytes)});
    GfxId id = static_cast<GfxId>(Buffers.size());
    Add(GfxCall::CreateBuffer, id, bytes);
    return id;
}

GfxId CRecordingDevice::CreateIndexBuffer(uint32_t indexCount) {
    if (indexCount == 0) return 0;
    // Indices are 16-bit, so 6 indices take 12 bytes; the record also gives the size in bytes.
    Buffers.push_back(TBuffer{true, true, std::vector<uint8_t>(size_t(indexCount) * 2)});
    GfxId id = static_cast<GfxId>(Buffers.size());
    Add(GfxCall::CreateBuffer, id, indexCount * 2);
    return id;
}

// Hands out the storage itself, not a copy, so writes reach later draws even without an unlock.
// The pointer is good until ReleaseBuffer frees the bytes.
void* CRecordingDevice::LockBuffer(GfxId buffer) {
    TBuffer* b = FindBuffer(buffer);
    return b ? b->Bytes.data() : nullptr;
}

void CRecordingDevice::UnlockBuffer(GfxId buffer) {
    TBuffer* b = FindBuffer(buffer);
    if (!b) return;
    // The largest index is taken over the whole buffer, so DrawIndexedPrimitive can usually accept
    // a draw without scanning its indices.
    if (b->Index) {
        const uint16_t* i = reinterpret_cast<const uint16_t*>(b->Bytes.data());
        // max_element on an empty range returns the end, which must not be dereferenced.
        b->MaxIndex = b->Bytes.empty() ? 0 : *std::max_element(i, i + b->Bytes.size() / 2);
    }
    Add(GfxCall::UnlockBuffer, buffer);
}

void CRecordingDevice::UnlockBufferDiscard(GfxId buffer, uint32_t bytes) {
    TBuffer* b = FindBuffer(buffer);
    // Index buffers take the ordinary unlock so that MaxIndex is refreshed; an unknown id ends
    // there without a record.
    if (!b || b->Index) {
        UnlockBuffer(buffer);
        return;
    }
    // Records how much was written, capped at the buffer: 500 bytes claimed for a 256-byte buffer
    // are logged as 256. The stored contents are left alone.
    Add(GfxCall::UnlockDiscard, buffer, std::min<uint32_t>(bytes, static_cast<uint32_t>(b->Bytes.size())));
}

uint32_t CRecordingDevice::BufferSize(GfxId buffer) const {
    const TBuffer* b = FindBuffer(buffer);
    return b ? static_cast<uint32_t>(b->Bytes.size()) : 0;
}

void CRecordingDevice::ReleaseBuffer(GfxId buffer) {
    TBuffer* b = FindBuffer(buffer);
    if (!b) return;
    // The slot stays in the list so that the ids of later buffers keep pointing at their own
    // entries; only its memory is given up.
    b->Live = false;
    b->Bytes.clear();
    b->Bytes.shrink_to_fit();
    if (Stream == buffer) Stream = 0;
    if (IndexBuffer == buffer) IndexBuffer = 0;
    Add(GfxCall::ReleaseBuffer, buffer);
}

GfxId CRecordingDevice::CreateVertexDeclaration(const GfxVertexElement* elements, uint32_t count) {
    GfxVertexLayout layout;
    if (!LayoutFromElements(elements, count, layout)) return 0;
    Declarations.push_back(layout);
    return static_cast<GfxId>(Declarations.size());
}

void CRecordingDevice::SetVertexDeclaration(GfxId declaration) {
    // An unknown id leaves the previous layout in force, whereas SetStreamSource and SetIndices
    // unbind on one.
    if (declaration == 0 || declaration > Declarations.size()) return;
    Declaration = declaration;
    LayoutFromFvf = false;
    Add(GfxCall::SetDeclaration, declaration);
}

void CRecordingDevice::SetFVF(uint32_t fvf) {
    // Built in a local first, so an FVF that cannot be converted leaves the current layout
    // untouched.
    GfxVertexLayout layout;
    if (!LayoutFromFVF(fvf, layout)) return;
    Fvf = fvf;
    FvfLayout = layout;
    LayoutFromFvf = true;
    Add(GfxCall::SetFVF, fvf);
}

void CRecordingDevice::SetStreamSource(uint32_t stream, GfxId buffer, uint32_t offset, uint32_t stride) {
    if (stream != 0) return;
    // A dead or unknown id is stored and logged as 0, and stream draws are then dropped until a
    // live buffer is set.
    Stream = FindBuffer(buffer) ? buffer : 0;
    StreamOffset = offset;
    StreamStride = stride;
    Add(GfxCall::SetStream, stream, Stream, offset, stride);
}

void CRecordingDevice::SetIndices(GfxId buffer) {
    IndexBuffer = FindBuffer(buffer) ? buffer : 0;
    Add(GfxCall::SetIndices, IndexBuffer);
}

// LayoutFromFvf tells which of SetFVF and SetVertexDeclaration succeeded last, and that one wins.
// Null means no layout is set, and the draw methods then do nothing.
const GfxVertexLayout* CRecordingDevice::CurrentLayout() const {
    if (LayoutFromFvf) return Fvf ? &FvfLayout : nullptr;
    return Declaration ? &Declarations[Declaration - 1] : nullptr;
}

// Common last step of the four draw methods, which have done their checks by now. Vertex and index
// data are copied because the caller's memory or the buffers may change after the draw.
void CRecordingDevice::AddDraw(GfxCall call, GfxPrimitive type, uint32_t primitiveCount, uint32_t stride,
                               uint32_t first, const uint8_t* vertices, size_t vertexBytes,
                               const uint16_t* indices, uint32_t indexCount) {
    uint32_t vertexCount = GfxVertexCount(type, primitiveCount);
    // C is the count GfxVertexCount gives, for example 6 for a list of 2 triangles; in indexed
    // draws that is the number of indices. This much is logged even without CaptureDraws.
    GfxRecord& r = Add(call, type, primitiveCount, vertexCount, stride, first);
    if (!Recording || !CaptureDraws) return;
    if (vertices && vertexBytes) r.Vertices.assign(vertices, vertices + vertexBytes);
    if (indices && indexCount) r.Indices.assign(indices, indices + indexCount);
    auto state = std::make_shared<GfxDrawState>();
    memcpy(state->RenderStates, RenderStates, sizeof RenderStates);
    // Only the stages the built-in combiner evaluates are kept.
    for (uint32_t s = 0; s < kGfxFixedStages; s++)
        memcpy(state->StageStates[s], StageStates[s], sizeof StageStates[s]);
    memcpy(state->Textures, Textures, sizeof state->Textures);
    memcpy(state->World, Transforms[0], sizeof state->World);
    memcpy(state->View, Transforms[1], sizeof state->View);
    memcpy(state->Projection, Transforms[2], sizeof state->Projection);
    state->Program = Program;
    state->Target = Target;
    // 0 tells the reader that a vertex declaration was in use.
    state->Fvf = LayoutFromFvf ? Fvf : 0;
    const GfxVertexLayout* layout = CurrentLayout();
    state->Pretransformed = layout && layout->Pretransformed;
    r.State = std::move(state);
}

void CRecordingDevice::DrawPrimitive(GfxPrimitive type, uint32_t startVertex, uint32_t primitiveCount) {
    const TBuffer* b = FindBuffer(Stream);
    if (!b || !CurrentLayout() || primitiveCount == 0) return;
    // Widened to 64 bits so a large start or stride cannot wrap and pass the check. With 256
    // bytes, stride 16 and a list of 2 triangles (96 bytes), start 10 ends at exactly 256 and is
    // drawn; start 11 ends at 272 and is dropped.
    uint64_t begin = StreamOffset + uint64_t(startVertex) * StreamStride;
    uint64_t bytes = uint64_t(GfxVertexCount(type, primitiveCount)) * StreamStride;
    if (begin + bytes > b->Bytes.size()) return;  // reads past the buffer: the draw is dropped
    AddDraw(GfxCall::Draw, type, primitiveCount, StreamStride, startVertex, b->Bytes.data() + begin,
            bytes, nullptr, 0);
}

void CRecordingDevice::DrawIndexedPrimitive(GfxPrimitive type, int32_t baseVertex, uint32_t minIndex,
                                            uint32_t numVertices, uint32_t startIndex,
                                            uint32_t primitiveCount) {
    const TBuffer* b = FindBuffer(Stream);
    const TBuffer* ib = FindBuffer(IndexBuffer);
    if (!b || !ib || !CurrentLayout() || primitiveCount == 0) return;
    uint32_t indexCount = GfxVertexCount(type, primitiveCount);
    // Two bytes per index: in a 12-byte buffer one triangle may start at index 3, since (3 + 3) *
    // 2 = 12, but not at 4.
    if ((uint64_t(startIndex) + indexCount) * 2 > ib->Bytes.size()) return;
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(ib->Bytes.data()) + startIndex;
    // Every index must name a vertex inside the buffer.
    uint64_t available = StreamStride ? (b->Bytes.size() - std::min<uint64_t>(StreamOffset, b->Bytes.size())) / StreamStride : 0;
    // The largest index at unlock answers most draws; the range itself is checked otherwise
    // (or when the buffer was written without an unlock).
    if (baseVertex < 0 || int64_t(ib->MaxIndex) + baseVertex >= int64_t(available) || CaptureDraws) {
        // Only the drawn range is scanned, so a large index elsewhere in the buffer does not drop
        // the draw. With 4 vertices available and baseVertex 2, index 1 names vertex 3 and passes,
        // while index 2 names vertex 4 and drops the draw.
        for (uint32_t i = 0; i < indexCount; i++) {
            int64_t v = int64_t(indices[i]) + baseVertex;
            if (v < 0 || uint64_t(v) >= available) return;
        }
    }
    // Captured vertices start at baseVertex + minIndex, while the captured indices stay as they
    // were. With base 10 and minIndex 4 the copy begins at vertex 14, so index 6 is its vertex 2.
    uint64_t begin = StreamOffset + uint64_t(std::max<int64_t>(0, int64_t(baseVertex) + minIndex)) * StreamStride;
    // numVertices reaching past the end is trimmed rather than refused: at stride 16, 4 vertices
    // from byte 128 of a 160-byte buffer become 32 bytes.
    uint64_t bytes = std::min<uint64_t>(uint64_t(numVertices) * StreamStride, b->Bytes.size() - std::min<uint64_t>(begin, b->Bytes.size()));
    AddDraw(GfxCall::DrawIndexed, type, primitiveCount, StreamStride, startIndex,
            begin < b->Bytes.size() ? b->Bytes.data() + begin : nullptr, bytes, indices, indexCount);
}

void CRecordingDevice::DrawPrimitiveUP(GfxPrimitive type, uint32_t primitiveCount, const void* vertices,
                                       uint32_t stride) {
    if (!vertices || !CurrentLayout() || primitiveCount == 0) return;
    // The size of the caller's memory cannot be checked; it must hold this many bytes when
    // CaptureDraws is on, as AddDraw then copies them.
    size_t bytes = size_t(GfxVertexCount(type, primitiveCount)) * stride;
    AddDraw(GfxCall::DrawUP, type, primitiveCount, stride, 0, static_cast<const uint8_t*>(vertices),
            bytes, nullptr, 0);
    Stream = 0;  // a draw from memory leaves no stream source behind
}

void CRecordingDevice::DrawIndexedPrimitiveUP(GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                              uint32_t primitiveCount, const uint16_t* indices,
                                              const void* vertices, uint32_t stride) {
    if (!vertices || !indices || !CurrentLayout() || primitiveCount == 0) return;
    uint32_t indexCount = GfxVertexCount(type, primitiveCount);
    // With minIndex 4 and numVertices 3, indices 4 to 6 are accepted; any other drops the whole
    // draw.
    for (uint32_t i = 0; i < indexCount; i++)
        if (indices[i] < minIndex || indices[i] >= minIndex + numVertices) return;
    // Unlike DrawIndexedPrimitive, the copy starts at vertex 0, so captured indices apply to it
    // directly. In the same example that is 7 vertices, or 112 bytes at stride 16.
    size_t bytes = size_t(minIndex + numVertices) * stride;
    AddDraw(GfxCall::DrawIndexedUP, type, primitiveCount, stride, 0,
            static_cast<const uint8_t*>(vertices), bytes, indices, indexCount);
    // Both bindings go, so buffer draws need SetStreamSource and SetIndices again. A draw refused
    // above leaves them in place.
    Stream = 0;
    IndexBuffer = 0;
}

// ---- textures ----

CRecordingDevice::TTexture* CRecordingDevice::FindTexture(GfxId id) {
    if (id == 0 || id > TextureList.size() || !TextureList[id - 1].Live) return nullptr;
    return &TextureList[id - 1];
}

GfxId CRecordingDevice::CreateTexture(const GfxTextureDesc& desc) {
    // The depth limit holds for every texture type, so a flat texture must keep Depth at 1 or
    // more.
    if (desc.Width == 0 || desc.Height == 0 || desc.Width > DeviceCaps.MaxTextureWidth ||
        desc.Height > DeviceCaps.MaxTextureHeight || desc.Depth == 0 || desc.Depth > 2048)
        return 0;
    TextureList.push_back(TTexture{true, desc});
    GfxId id = static_cast<GfxId>(TextureList.size());
    Add(GfxCall::CreateTexture, id, desc.Width, desc.Height, static_cast<uint32_t>(desc.Type), desc.Format);
    return id;
}

// Checks the arguments and logs the update, but keeps no pixels and ignores their layout.
bool CRecordingDevice::UpdateTexture(GfxId texture, uint32_t face, uint32_t level, const void* pixels,
                                     GfxPixels, uint32_t) {
    TTexture* t = FindTexture(texture);
    if (!t || !pixels || t->Desc.Type == GfxTextureType::DepthSurface) return false;
    // A cube has faces 0 to 5; the other types accept face 0 only.
    if (face >= (t->Desc.Type == GfxTextureType::Cube ? 6u : 1u)) return false;
    Add(GfxCall::UpdateTexture, texture, face, level);
    return true;
}

const GfxTextureDesc* CRecordingDevice::TextureDesc(GfxId texture) const {
    if (texture == 0 || texture > TextureList.size() || !TextureList[texture - 1].Live) return nullptr;
    return &TextureList[texture - 1].Desc;
}

void CRecordingDevice::ReleaseTexture(GfxId texture) {
    TTexture* t = FindTexture(texture);
    if (!t) return;
    t->Live = false;
    // Cleared directly, so no SetTexture records appear for these unbindings.
    for (GfxId& bound : Textures)
        if (bound == texture) bound = 0;
    // Falls back to the back buffer through SetRenderTarget, which also resets the viewport and
    // logs its own record ahead of ReleaseTexture.
    if (Target.Texture == texture) SetRenderTarget(GfxSurface(), Depth);
    if (Depth == texture) Depth = 0;
    Add(GfxCall::ReleaseTexture, texture);
}

void CRecordingDevice::SetTexture(uint32_t stage, GfxId texture) {
    if (stage >= kGfxSamplers) return;
    const GfxTextureDesc* d = TextureDesc(texture);
    // Depth surfaces cannot be sampled, so they unbind the stage just as dead ids do. This comes
    // before the comparison below, so such an id on an already empty stage counts as a skipped
    // change.
    if (!d || d->Type == GfxTextureType::DepthSurface) texture = 0;
    if (Textures[stage] == texture) {
        Stats.StatesSkipped++;
        return;
    }
    Textures[stage] = texture;
    Add(GfxCall::SetTexture, stage, texture);
}

uint32_t CRecordingDevice::TargetWidth() const {
    const GfxTextureDesc* d = TextureDesc(Target.Texture);
    // Each level halves the size but never below 1: width 256 at level 3 gives 32. Texture 0 has
    // no description, which selects the back buffer's size.
    return d ? std::max(1u, d->Width >> Target.Level) : CreateParams.Width;
}

uint32_t CRecordingDevice::TargetHeight() const {
    const GfxTextureDesc* d = TextureDesc(Target.Texture);
    return d ? std::max(1u, d->Height >> Target.Level) : CreateParams.Height;
}

// A colour texture that is dead or not a render target is replaced by the back buffer. A depth id
// that is neither kGfxNoDepth nor a live depth surface becomes 0, the back buffer's own depth.
void CRecordingDevice::SetRenderTarget(const GfxSurface& color, GfxId depthSurface) {
    GfxSurface target = color;
    const GfxTextureDesc* d = TextureDesc(color.Texture);
    if (!d || !d->RenderTarget) target = GfxSurface();
    const GfxTextureDesc* dd = TextureDesc(depthSurface);
    Target = target;
    Depth = depthSurface == kGfxNoDepth || (dd && dd->Type == GfxTextureType::DepthSurface) ? depthSurface : 0;
    // Each target change resets the viewport to the full target and depth 0..1, so a custom
    // viewport has to be set afterwards. Target must be assigned first, because the two size
    // methods read it.
    Viewport = GfxViewport();
    Viewport.Width = TargetWidth();
    Viewport.Height = TargetHeight();
    Add(GfxCall::SetRenderTarget, Target.Texture, Target.Face, Target.Level, Depth);
}

bool CRecordingDevice::StretchCopy(const GfxSurface& source, const GfxSurface& target, bool) {
    // Texture 0 is the back buffer and needs no lookup; other ids must be live. Faces and levels
    // are not recorded.
    if ((source.Texture && !TextureDesc(source.Texture)) || (target.Texture && !TextureDesc(target.Texture)))
        return false;
    Add(GfxCall::StretchCopy, source.Texture, target.Texture);
    return true;
}

// Nothing is rendered, so both reads report failure and leave the caller's memory untouched.
bool CRecordingDevice::ReadPixels(const GfxSurface&, int, int, int, int, uint8_t*) { return false; }
bool CRecordingDevice::ReadFrontBuffer(int, int, int, int, uint8_t*) { return false; }

// ---- queries ----

GfxId CRecordingDevice::CreateQuery() {
    Queries.push_back(TQuery{true});
    return static_cast<GfxId>(Queries.size());
}

void CRecordingDevice::ReleaseQuery(GfxId query) {
    // Replaced by a default entry rather than erased, so other query ids keep their slots.
    if (query && query <= Queries.size()) Queries[query - 1] = TQuery();
}

void CRecordingDevice::BeginQuery(GfxId query) {
    if (!query || query > Queries.size() || !Queries[query - 1].Live) return;
    Queries[query - 1].Open = true;
    Add(GfxCall::BeginQuery, query);
}

void CRecordingDevice::EndQuery(GfxId query) {
    // Only an open query can end, so a second EndQuery without a new BeginQuery is ignored.
    if (!query || query > Queries.size() || !Queries[query - 1].Open) return;
    Queries[query - 1].Open = false;
    Queries[query - 1].Issued = true;
    Add(GfxCall::EndQuery, query);
}

// Gives 0 until the query has ended once. After that the answer is preset: the entry in
// QueryAnswers for this id if there is one, otherwise the shared QueryAnswer.
uint32_t CRecordingDevice::GetQueryResult(GfxId query) {
    if (!query || query > Queries.size() || !Queries[query - 1].Issued) return 0;
    const auto it = QueryAnswers.find(query);
    return it != QueryAnswers.end() ? it->second : QueryAnswer;
}

// ---- programs ----

GfxId CRecordingDevice::CreateProgram(const char* vertexSource, const char* fragmentSource, std::string* log) {
    // Nothing is compiled, so a missing vertex text is the one failure. A null fragment text is
    // accepted and stands for the built-in stage.
    if (!vertexSource) {
        if (log) *log = "no vertex stage";
        return 0;
    }
    // Both texts are joined for HasProgramParameter to search; the newline keeps the last word of
    // one from merging with the first of the other.
    TProgram p{true, std::string(vertexSource) + "\n" + (fragmentSource ? fragmentSource : "")};
    Programs.push_back(std::move(p));
    return static_cast<GfxId>(Programs.size());
}

void CRecordingDevice::ReleaseProgram(GfxId program) {
    if (!program || program > Programs.size()) return;
    Programs[program - 1] = TProgram();
    if (Program == program) Program = 0;
}

void CRecordingDevice::SetProgram(GfxId program) {
    // A dead or unknown program becomes 0 before the comparison, so choosing one while none is set
    // counts as skipped.
    if (program && (program > Programs.size() || !Programs[program - 1].Live)) program = 0;
    if (Program == program) {
        Stats.StatesSkipped++;
        return;
    }
    Program = program;
    Add(GfxCall::SetProgram, program);
}

bool CRecordingDevice::SetProgramFloats(GfxId program, const char* name, const float* values, uint32_t count) {
    // Null values are allowed only with a count of 0. A name missing from the program's text fails
    // without a record.
    if (!HasProgramParameter(program, name) || (!values && count)) return false;
    GfxRecord& r = Add(GfxCall::ProgramFloats, program);
    if (Recording) {
        r.Name = name;
        r.Floats.assign(values, values + count);
    }
    return true;
}

bool CRecordingDevice::HasProgramParameter(GfxId program, const char* name) const {
    if (!program || program > Programs.size() || !Programs[program - 1].Live || !name) return false;
    // A plain text search: the name counts wherever it stands as a whole word in either stage,
    // even in a GLSL comment. Prelude names that the program's text does not mention are not
    // found.
    return WordIn(Programs[program - 1].Source, name);
}

std::unique_ptr<IGfxDevice> CRecordingBackend::CreateDevice(const GfxCreateParams& params) {
    // Stored before the failure check, so refused attempts can be examined too.
    Requests.push_back(params);
    // With FailCount at 2, the next two calls return null and the third succeeds.
    if (FailCount > 0) {
        FailCount--;
        return nullptr;
    }
    auto device = std::make_unique<CRecordingDevice>(params, Caps);
    // A plain pointer without ownership: it is valid only while the caller keeps the returned
    // device. A failed call leaves it at the previous device.
    LastDevice = device.get();
    return device;
}
