#pragma once
// The mesh manager's door to textures and geometry buffers. The render device implements it;
// without one the meshes keep their CPU data only (tools, headless tests), their texture slots
// and buffer ids stay -1 and nothing is drawn.
struct TEMDPart;

class IMeshDevice {
public:
    virtual ~IMeshDevice() = default;

    // A texture for a material slot, -1 when it cannot be loaded (the texture manager logs).
    virtual int LoadTexture(const char* file, const char* folder) = 0;
    virtual void ReleaseTexture(int texture) = 0;
    // Makes the part's vertex buffer from RenderVertices and one index buffer per group from
    // its Indices, storing the ids in VertexBuffer and IndexBuffer (-1 when not made).
    virtual void CreateBuffers(TEMDPart& part) = 0;
    // Copies the part's RenderVertices into its vertex buffer again (frame clips).
    virtual void UpdateVertices(TEMDPart& part) = 0;
};
