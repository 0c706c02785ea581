#pragma once
// The GPU side of EMD meshes: the mesh manager's device (textures through the texture manager,
// one 64-byte vertex buffer per part and one 16-bit index buffer per face group, made once per
// file and shared by every node that shows it) and the three ways a mesh is drawn:
//
//  - DrawWithEffect: with a material effect, skinned on the GPU through the effect's "Bones";
//  - UpdateSkin: the palette for the effect, and the CPU rewrite of parts driven by frame clips;
//  - DrawFixed: without an effect, for marker and particle models of other node types.
//
// A mesh is drawn with whatever instance state its current user put on it (World, AlphaRef,
// Blend, AlphaTest, UseTextures, Animation); these calls never change that state.
#include <string>

#include "mesh/IMeshDevice.h"

class CBufferManager;
class CEffectManager;
class CRenderDevice;
class CTextureManager;
class TEMDMesh;
struct TEffectHandle;

// The matrices the material effects declare for skinning.
constexpr int kEffectBones = 55;

class CMeshRenderer : public IMeshDevice {
public:
    // textures may be null: materials then bind nothing and every stage samples white.
    CMeshRenderer(CRenderDevice& device, CBufferManager& buffers, CTextureManager* textures);

    // IMeshDevice
    int LoadTexture(const char* file, const char* folder) override;
    void ReleaseTexture(int texture) override;
    // Parts beyond the reach of 16-bit indices get no buffers (a log line) and draw nothing.
    void CreateBuffers(TEMDPart& part) override;
    void UpdateVertices(TEMDPart& part) override;

    // UpdateSkin, then every pass of the technique over every part and face group that has
    // buffers. The mesh's Blend and AlphaTest flags become the frame's blending and alpha test
    // for passes that do not set their own.
    void DrawWithEffect(TEMDMesh& mesh, CEffectManager& effects, const TEffectHandle& effect,
                        const char* technique);
    // With an animation attached: lets it rename the technique, fills the palette, hands it to
    // the effect as "Bones" (when effects and a loaded effect are given) and rewrites the
    // vertices of parts driven by frame clips. Without one, nothing happens.
    void UpdateSkin(TEMDMesh& mesh, CEffectManager* effects, const TEffectHandle* effect,
                    std::string& technique);
    // The built-in stages with the mesh's World: alpha test at 20, then, with Blend on, a second
    // blended pass; parts whose box lies outside the frustum are skipped.
    void DrawFixed(TEMDMesh& mesh);
    // An editor marker in one colour (A, R, G, B) instead of its materials: the faces see-through
    // at `fill`, then the edges at `wire`, neither writing depth, so the marker shows its shape
    // without hiding what stands behind it. A zero colour skips its pass.
    void DrawTinted(TEMDMesh& mesh, uint32_t fill, uint32_t wire);

    CRenderDevice& Device() { return RenderDevice; }
    CBufferManager& Buffers() { return BufferManager; }
    CTextureManager* Textures() { return TextureManager; }

    // Draw calls made since the last reset (tests, benchmarks).
    int DrawCalls = 0;

private:
    // Binds a material's textures and address modes; -1 binds no texture to stage 0.
    void BindMaterial(const TEMDMesh& mesh, int material);
    void DrawParts(TEMDMesh& mesh, bool cullParts);
    void RestoreSamplers();

    CRenderDevice& RenderDevice;
    CBufferManager& BufferManager;
    CTextureManager* TextureManager;
};
