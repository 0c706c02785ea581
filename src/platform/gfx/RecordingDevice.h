#pragma once
// A device that draws nothing and writes down what it is asked: every state change that got
// past the cache, every draw with the vertices it read and the states it was made with, every
// program parameter. Node logic is tested on it without a GPU; benchmarks use it to measure the
// render layer's own cost per draw.
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/GfxDeviceBase.h"
#include "platform/gfx/VertexLayout.h"

enum class GfxCall : uint8_t {
    Reset,
    BeginScene,
    EndScene,
    Clear,            // A flags, B colour, C stencil, Floats {z}
    Present,          // A the GfxPresentPath taken
    GammaRamp,        // A..C red, green, blue of entry 255, Floats: the 256 red entries
    RenderState,      // A state, B value
    StageState,       // A stage, B type, C value
    SamplerState,     // A sampler, B type, C value
    Transform,        // A which, Floats the matrix
    ClipPlane,        // A 1 for a world-space plane, Floats the plane
    Viewport,         // A x, B y, C width, D height, Floats {min z, max z}
    SetFVF,           // A code
    SetDeclaration,   // A id
    SetStream,        // A stream, B buffer, C offset, D stride
    SetIndices,       // A buffer
    SetTexture,       // A stage, B texture
    SetRenderTarget,  // A texture, B face, C level, D depth surface
    SetProgram,       // A program
    ProgramFloats,    // A program, Name, Floats
    Draw,             // A primitive, B primitive count, C vertex count, D stride, E start vertex
    DrawIndexed,      // A primitive, B primitive count, C vertex count, D stride, E start index
    DrawUP,           // as Draw
    DrawIndexedUP,    // as DrawIndexed
    BeginQuery,       // A query
    EndQuery,         // A query
    CreateTexture,    // A id, B width, C height, D type, E format
    UpdateTexture,    // A id, B face, C level
    ReleaseTexture,   // A id
    StretchCopy,      // A source texture, B target texture
    CreateBuffer,     // A id, B bytes
    UnlockBuffer,     // A id
    ReleaseBuffer,    // A id
    UnlockDiscard,    // A id, B bytes handed over
};

// What a draw was made with.
struct GfxDrawState {
    uint32_t RenderStates[RS_COUNT];
    uint32_t StageStates[kGfxFixedStages][TSS_COUNT];
    GfxId Textures[kGfxStages];
    float World[16];
    float View[16];
    float Projection[16];
    GfxId Program;
    GfxSurface Target;
    uint32_t Fvf;             // 0 when a declaration decided the layout
    bool Pretransformed;
};

struct GfxRecord {
    GfxCall Call = GfxCall::Reset;
    uint32_t A = 0, B = 0, C = 0, D = 0, E = 0;
    std::string Name;
    std::vector<float> Floats;
    // Draws, when capturing: the vertex bytes the draw read (from the first vertex it can reach),
    // the indices, and the states.
    std::vector<uint8_t> Vertices;
    std::vector<uint16_t> Indices;
    std::shared_ptr<const GfxDrawState> State;
};

class CRecordingDevice : public CGfxDeviceBase {
public:
    explicit CRecordingDevice(const GfxCreateParams& params = GfxCreateParams(),
                              const GfxCaps& caps = GfxCaps());

    std::vector<GfxRecord> Records;
    // Off: no records at all (benchmarks). CaptureDraws off: draw records without vertices and
    // states.
    bool Recording = true;
    bool CaptureDraws = true;
    // What GetQueryResult answers for an issued query: its entry in QueryAnswers, else QueryAnswer.
    uint32_t QueryAnswer = 0;
    std::map<GfxId, uint32_t> QueryAnswers;

    size_t Count(GfxCall call) const;
    // Records of one kind, in order.
    std::vector<const GfxRecord*> Find(GfxCall call) const;
    const GfxRecord* Last(GfxCall call) const;
    void ClearRecords() { Records.clear(); }
    uint32_t PresentCount() const { return Presents; }

    // IGfxDevice
    const GfxCaps& Caps() const override { return DeviceCaps; }
    const GfxCreateParams& Params() const override { return CreateParams; }
    bool Reset(const GfxCreateParams& params) override;
    void BeginScene() override;
    void EndScene() override;
    void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    void Present() override;
    void SetGammaRamp(const GfxGammaRamp& ramp) override;
    void GetGammaRamp(GfxGammaRamp& ramp) const override { ramp = Gamma; }
    void SetViewport(const GfxViewport& viewport) override;
    GfxViewport GetViewport() const override { return Viewport; }

    GfxId CreateVertexBuffer(uint32_t bytes) override;
    GfxId CreateIndexBuffer(uint32_t indexCount) override;
    void* LockBuffer(GfxId buffer) override;
    void UnlockBuffer(GfxId buffer) override;
    void UnlockBufferDiscard(GfxId buffer, uint32_t bytes) override;
    uint32_t BufferSize(GfxId buffer) const override;
    void ReleaseBuffer(GfxId buffer) override;
    GfxId CreateVertexDeclaration(const GfxVertexElement* elements, uint32_t count) override;
    void SetVertexDeclaration(GfxId declaration) override;
    void SetFVF(uint32_t fvf) override;
    void SetStreamSource(uint32_t stream, GfxId buffer, uint32_t offset, uint32_t stride) override;
    void SetIndices(GfxId buffer) override;
    void DrawPrimitive(GfxPrimitive type, uint32_t startVertex, uint32_t primitiveCount) override;
    void DrawIndexedPrimitive(GfxPrimitive type, int32_t baseVertex, uint32_t minIndex,
                              uint32_t numVertices, uint32_t startIndex,
                              uint32_t primitiveCount) override;
    void DrawPrimitiveUP(GfxPrimitive type, uint32_t primitiveCount, const void* vertices,
                         uint32_t stride) override;
    void DrawIndexedPrimitiveUP(GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                uint32_t primitiveCount, const uint16_t* indices,
                                const void* vertices, uint32_t stride) override;

    GfxId CreateTexture(const GfxTextureDesc& desc) override;
    bool UpdateTexture(GfxId texture, uint32_t face, uint32_t level, const void* pixels,
                       GfxPixels layout, uint32_t rowPitch) override;
    const GfxTextureDesc* TextureDesc(GfxId texture) const override;
    void ReleaseTexture(GfxId texture) override;
    void SetTexture(uint32_t stage, GfxId texture) override;
    void SetRenderTarget(const GfxSurface& color, GfxId depthSurface) override;
    GfxSurface GetRenderTarget() const override { return Target; }
    GfxId GetDepthSurface() const override { return Depth; }
    bool StretchCopy(const GfxSurface& source, const GfxSurface& target, bool linear) override;
    bool ReadPixels(const GfxSurface& source, int x, int y, int w, int h, uint8_t* out) override;
    bool ReadFrontBuffer(int x, int y, int w, int h, uint8_t* out) override;

    GfxId CreateQuery() override;
    void ReleaseQuery(GfxId query) override;
    void BeginQuery(GfxId query) override;
    void EndQuery(GfxId query) override;
    uint32_t GetQueryResult(GfxId query) override;

    GfxId CreateProgram(const char* vertexSource, const char* fragmentSource,
                        std::string* log) override;
    void ReleaseProgram(GfxId program) override;
    void SetProgram(GfxId program) override;
    bool SetProgramFloats(GfxId program, const char* name, const float* values,
                          uint32_t count) override;
    bool HasProgramParameter(GfxId program, const char* name) const override;

protected:
    void OnRenderState(uint32_t state, uint32_t value) override;
    void OnStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    void OnSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    void OnTransform(GfxTransform which) override;
    void OnClipPlane() override;

private:
    struct TBuffer {
        bool Live = false;
        bool Index = false;
        std::vector<uint8_t> Bytes;
        uint32_t MaxIndex = 0;  // index buffers: largest index at the last unlock
    };
    struct TTexture {
        bool Live = false;
        GfxTextureDesc Desc;
    };
    struct TQuery {
        bool Live = false;
        bool Open = false;
        bool Issued = false;
    };
    struct TProgram {
        bool Live = false;
        std::string Source;
    };

    GfxRecord& Add(GfxCall call, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0,
                   uint32_t e = 0);
    void AddDraw(GfxCall call, GfxPrimitive type, uint32_t primitiveCount, uint32_t stride,
                 uint32_t first, const uint8_t* vertices, size_t vertexBytes,
                 const uint16_t* indices, uint32_t indexCount);
    const GfxVertexLayout* CurrentLayout() const;
    TBuffer* FindBuffer(GfxId id);
    const TBuffer* FindBuffer(GfxId id) const;
    TTexture* FindTexture(GfxId id);
    uint32_t TargetWidth() const;
    uint32_t TargetHeight() const;

    GfxCaps DeviceCaps;
    GfxCreateParams CreateParams;
    GfxGammaRamp Gamma = GfxGammaRamp::Identity();
    GfxViewport Viewport;
    GfxSurface Target;
    GfxId Depth = 0;
    uint32_t Presents = 0;

    std::vector<TBuffer> Buffers;
    std::vector<TTexture> TextureList;
    std::vector<TQuery> Queries;
    std::vector<TProgram> Programs;
    std::vector<GfxVertexLayout> Declarations;
    GfxVertexLayout FvfLayout;
    uint32_t Fvf = 0;
    GfxId Declaration = 0;
    bool LayoutFromFvf = true;
    GfxId Stream = 0;
    uint32_t StreamOffset = 0;
    uint32_t StreamStride = 0;
    GfxId IndexBuffer = 0;
};

// Makes recording devices; FailCount devices fail before the next one is made.
class CRecordingBackend : public IGfxBackend {
public:
    GfxCaps Caps;
    int FailCount = 0;
    std::vector<GfxCreateParams> Requests;  // every CreateDevice call, in order
    CRecordingDevice* LastDevice = nullptr;

    const char* Name() const override { return "recording"; }
    GfxCaps AdapterCaps() const override { return Caps; }
    std::unique_ptr<IGfxDevice> CreateDevice(const GfxCreateParams& params) override;
};
