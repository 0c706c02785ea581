#pragma once
// Vertex and index buffers addressed by small integer ids, the vertex formats they use, and
// screen-space quads for the GUI, text, overlays and full-screen passes.
#include <cstdint>
#include <vector>

#include "platform/gfx/GfxTypes.h"

class CRenderDevice;

// A vertex format as callers describe it: flexible-format code, element list and stride.
struct TVertexFormatDesc {
    uint32_t Fvf = 0;
    const GfxVertexElement* Elements = nullptr;
    uint32_t ElementCount = 0;
    uint32_t Stride = 0;
};

// The four formats the engine uses.
extern const TVertexFormatDesc kFormatMesh36;    // 0x152: position, normal, colour, one texture set
extern const TVertexFormatDesc kFormatMesh44;    // 0x252: ... two texture sets (particles)
extern const TVertexFormatDesc kFormatSkinned64; // 0x125E: the skinned mesh vertex
extern const TVertexFormatDesc kFormatScreen28;  // 0x144: screen-space quad vertex

struct ScreenQuadVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ScreenQuadVertex) == 28);

class CBufferManager {
public:
    struct TFormat {
        uint32_t Fvf = 0;
        std::vector<GfxVertexElement> Elements;
        GfxId Declaration = 0;
        uint32_t Stride = 0;
    };
    struct TVertexBuffer {
        int Format = -1;
        GfxId Buffer = 0;
        uint32_t Count = 0;
        uint8_t Valid = 0;
    };
    struct TIndexBuffer {
        GfxId Buffer = 0;
        uint32_t Count = 0;
        uint8_t Valid = 0;
    };

    explicit CBufferManager(CRenderDevice& device) : Device(device) {}
    ~CBufferManager() = default;
    CBufferManager(const CBufferManager&) = delete;
    CBufferManager& operator=(const CBufferManager&) = delete;

    // id -1 or unknown gets a new id; an existing id has its buffer replaced in the same slot.
    // False (id untouched when new) when the device cannot make the buffer.
    bool CreateVertexBuffer(int& id, const TVertexFormatDesc& format, uint32_t vertexCount);
    bool CreateIndexBuffer(int& id, uint32_t indexCount);
    void* LockVertexBuffer(int id);
    void UnlockVertexBuffer(int id);
    // For buffers refilled every frame: hands only the first vertexCount vertices to the device,
    // in fresh storage, so the refill never waits for a draw still reading the last contents.
    void UnlockVertexBuffer(int id, uint32_t vertexCount);
    uint16_t* LockIndexBuffer(int id);
    void UnlockIndexBuffer(int id);
    void ReleaseVertexBuffer(int id);
    void ReleaseIndexBuffer(int id);
    // Every buffer, declaration and format (before the device goes).
    void Release();

    // Declaration, flexible format and stream source with the format's stride.
    void SetStream(uint32_t stream, int id);
    void SetIndices(int id);

    // Four screen vertices into buffer id: corners (x, y+h), (x, y), (x+w, y+h), (x+w, y) as
    // fractions of the current viewport, with the matching corners of the texture rectangle, in
    // the order a two-triangle strip draws them. The caller binds and draws the buffer.
    bool ScreenQuad(int id, float x, float y, float w, float h, uint32_t color, float left, float top,
                    float right, float bottom, float z);
    // Colours per corner: top left, top right, bottom left, bottom right.
    bool ScreenQuadColours(int id, float x, float y, float w, float h, const uint32_t colors[4], float left,
                           float top, float right, float bottom, float z);
    // Turned by `angle` degrees around its centre on a 4:3 screen, so a square stays square.
    bool ScreenQuadRotated(int id, float x, float y, float w, float h, uint32_t color, float left, float top,
                           float right, float bottom, float z, float angle);

    // A batch of quads (six vertices each, a triangle list) written into buffer id, which must be
    // of the screen format; AddQuad answers false when the buffer is full. EndQuads hands the
    // buffer to the device and draws what was added; it returns the number of quads.
    bool BeginQuads(int id);
    bool AddQuad(float x, float y, float w, float h, uint32_t color, float left, float top, float right,
                 float bottom, float z);
    bool AddQuad(float x, float y, float w, float h, const uint32_t colors[4], float left, float top,
                 float right, float bottom, float z);
    uint32_t EndQuads(bool draw = true);

    const TVertexBuffer* VertexBuffer(int id) const;
    const TIndexBuffer* IndexBuffer(int id) const;
    const TFormat* Format(int index) const;
    int FormatCount() const { return static_cast<int>(Formats.size()); }
    int VertexBufferCount() const { return static_cast<int>(VertexBuffers.size()); }
    int IndexBufferCount() const { return static_cast<int>(IndexBuffers.size()); }
    int CurrentIndexBuffer() const { return CurrentIndices; }

private:
    int FindFormat(const TVertexFormatDesc& format);
    bool WriteQuad(ScreenQuadVertex* out, float x, float y, float w, float h, const uint32_t colors[4],
                   float left, float top, float right, float bottom, float z, const GfxViewport& vp);

    CRenderDevice& Device;
    std::vector<TVertexBuffer> VertexBuffers;
    std::vector<TIndexBuffer> IndexBuffers;
    std::vector<TFormat> Formats;
    int CurrentIndices = -1;
    // Quad batch
    int BatchId = -1;
    ScreenQuadVertex* BatchVertices = nullptr;
    uint32_t BatchQuads = 0;
    uint32_t BatchCapacity = 0;
    GfxViewport BatchViewport;
};
