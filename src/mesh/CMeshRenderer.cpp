/*
 * Creates GPU buffers for mesh parts and draws meshes through an effect, with fixed render states,
 * or as a flat tint in solid and wireframe. Each of these ways ends in DrawParts, which walks the
 * parts and their face groups and binds materials as they change. CreateBuffers has to run before
 * a part can be drawn, because DrawParts skips a part or group whose buffer it cannot find. The
 * draw methods save the render states they set and put them back, while stage 0's address modes
 * and the bound textures are reset to fixed values instead.
 */
#include "mesh/CMeshRenderer.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <cstring>

#include "mesh/TEMDMesh.h"
#include "platform/Log.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/CTextureManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"

namespace {

// RestoreSamplers clears this many texture stages, 0 to 3.
constexpr int kUnboundStages = 4;

// The eight corners of a part's raw box, in world space.
void PartCorners(const TEMDPart& part, const Matrix& world, Vec3 out[8]) {
    // Bits 0, 1 and 2 of i choose max or min for x, y and z: i = 5 (binary 101) takes max x, min
    // y, max z.
    for (int i = 0; i < 8; ++i) {
        const Vec3 c{(i & 1) ? part.BoxMax.x : part.BoxMin.x, (i & 2) ? part.BoxMax.y : part.BoxMin.y,
                     (i & 4) ? part.BoxMax.z : part.BoxMin.z};
        out[i] = Vec3TransformCoord(c, world);
    }
}

}  // namespace

CMeshRenderer::CMeshRenderer(CRenderDevice& device, CBufferManager& buffers, CTextureManager* textures)
    : RenderDevice(device), BufferManager(buffers), TextureManager(textures) {}

int CMeshRenderer::LoadTexture(const char* file, const char* folder) {
    // Without a texture manager a load reports -1, the same value the mesh slots use for no
    // texture.
    if (!TextureManager) return -1;
    return TextureManager->Load(file, folder, true).Index;
}

void CMeshRenderer::ReleaseTexture(int texture) {
    if (TextureManager) TextureManager->Free(texture);
}

void CMeshRenderer::CreateBuffers(TEMDPart& part) {
    // The buffer is sized by CornerCount but filled from RenderVertices, so the two have to agree.
    if (part.CornerCount <= 0 || part.RenderVertices.size() != static_cast<size_t>(part.CornerCount)) return;
    // The index buffers below hold 16-bit values, so a part that needs wider ones is turned away
    // before any buffer is made.
    if (part.NeedsWideIndices()) {
        Log().Write("EMD part %s has %d corners, more than 16-bit indices reach: it is not drawn", part.Name,
                    part.CornerCount);
        return;
    }
    if (!BufferManager.CreateVertexBuffer(part.VertexBuffer, kFormatSkinned64, static_cast<uint32_t>(part.CornerCount))) {
        Log().Write("EMD part %s: no vertex buffer of %d vertices", part.Name, part.CornerCount);
        part.VertexBuffer = -1;
        return;
    }
    UpdateVertices(part);
    for (TEMDFaceGroup& g : part.Groups) {
        if (g.Indices.empty()) continue;
        if (!BufferManager.CreateIndexBuffer(g.IndexBuffer, static_cast<uint32_t>(g.Indices.size()))) {
            g.IndexBuffer = -1;
            // One group's failure does not stop the others from getting their buffers.
            continue;
        }
        uint16_t* out = BufferManager.LockIndexBuffer(g.IndexBuffer);
        if (!out) continue;
        // The narrowing relies on the NeedsWideIndices check above.
        for (size_t i = 0; i < g.Indices.size(); ++i) out[i] = static_cast<uint16_t>(g.Indices[i]);
        BufferManager.UnlockIndexBuffer(g.IndexBuffer);
    }
}

void CMeshRenderer::UpdateVertices(TEMDPart& part) {
    const CBufferManager::TVertexBuffer* vb = BufferManager.VertexBuffer(part.VertexBuffer);
    // The copy below is sized by RenderVertices, so a buffer of another length is left alone
    // rather than overrun.
    if (!vb || vb->Count != part.RenderVertices.size()) return;
    void* out = BufferManager.LockVertexBuffer(part.VertexBuffer);
    if (!out) return;
    // The structs are copied byte for byte, so TEMDRenderVertex has to match the layout of
    // kFormatSkinned64, the format the buffer was created with.
    memcpy(out, part.RenderVertices.data(), part.RenderVertices.size() * sizeof(TEMDRenderVertex));
    BufferManager.UnlockVertexBuffer(part.VertexBuffer);
}

void CMeshRenderer::BindMaterial(const TEMDMesh& mesh, int material) {
    // An index outside the material list clears stage 0 and leaves the address modes as they were.
    if (material < 0 || material >= mesh.MaterialCount()) {
        RenderDevice.SetTexture(0, 0);
        return;
    }
    const TEMDMaterial& mat = mesh.Materials[material];
    // Only stage 0 gets the material's address modes, which is why RestoreSamplers resets just
    // that stage to wrap.
    RenderDevice.SetSamplerState(0, SAMP_ADDRESSU, mat.WrapU ? TADDRESS_WRAP : TADDRESS_MIRROR);
    RenderDevice.SetSamplerState(0, SAMP_ADDRESSV, mat.WrapV ? TADDRESS_WRAP : TADDRESS_MIRROR);
    for (int k = 0; k < mat.TextureCount; ++k) {
        if (TextureManager) TextureManager->Bind(static_cast<uint32_t>(k), mat.Slots[k].Texture);
        else RenderDevice.SetTexture(static_cast<uint32_t>(k), 0);
    }
}

void CMeshRenderer::DrawTinted(TEMDMesh& mesh, uint32_t fill, uint32_t wire) {
    // These two lists drive both the save and the restore, so a further state set in this method
    // has to be added to them or it leaks into later drawing.
    static constexpr uint32_t kStates[] = {RS_ALPHABLENDENABLE, RS_SRCBLEND,  RS_DESTBLEND,    RS_ALPHATESTENABLE,
                                           RS_ZWRITEENABLE,     RS_FILLMODE,  RS_TEXTUREFACTOR};
    static constexpr uint32_t kStageStates[] = {TSS_COLOROP, TSS_COLORARG1, TSS_COLORARG2,
                                                TSS_ALPHAOP, TSS_ALPHAARG1, TSS_ALPHAARG2};
    uint32_t saved[std::size(kStates)], savedStage[std::size(kStageStates)];
    for (size_t i = 0; i < std::size(kStates); ++i) saved[i] = RenderDevice.GetRenderState(kStates[i]);
    for (size_t i = 0; i < std::size(kStageStates); ++i) savedStage[i] = RenderDevice.GetTextureStageState(0, kStageStates[i]);
    const Matrix savedWorld = RenderDevice.Transforms().GetWorld();
    const bool textures = mesh.UseTextures;

    RenderDevice.Transforms().SetWorld(mesh.World);
    RenderDevice.SetTexture(0, 0);
    // Colour and alpha each become the tint times the vertex diffuse. With a tint alpha of 0.5 and
    // a diffuse alpha of 1, the blending set below mixes half tint with half of what is already on
    // screen.
    RenderDevice.SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    RenderDevice.SetTextureStageState(0, TSS_COLORARG1, TA_TFACTOR);
    RenderDevice.SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    RenderDevice.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    RenderDevice.SetTextureStageState(0, TSS_ALPHAARG1, TA_TFACTOR);
    RenderDevice.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    RenderDevice.SetRenderState(RS_ALPHABLENDENABLE, 1);
    RenderDevice.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    RenderDevice.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    RenderDevice.SetRenderState(RS_ALPHATESTENABLE, 0);
    // The translucent tint leaves the depth buffer alone, so it cannot hide what is drawn after
    // it.
    RenderDevice.SetRenderState(RS_ZWRITEENABLE, 0);
    mesh.UseTextures = false;  // the materials would bind their textures over the tint
    const uint32_t passes[2][2] = {{fill, FILL_SOLID}, {wire, FILL_WIREFRAME}};
    for (const auto& pass : passes) {
        // A colour of 0 skips its pass: fill 0 with a nonzero wire draws the wireframe alone. When
        // both are set, the wire comes second and lies over the fill.
        if (pass[0] == 0) continue;
        RenderDevice.SetRenderState(RS_TEXTUREFACTOR, pass[0]);
        RenderDevice.SetRenderState(RS_FILLMODE, pass[1]);
        DrawParts(mesh, true);
    }
    // The flag belongs to the mesh and DrawParts reads it in later draws, so it must not stay off.
    mesh.UseTextures = textures;

    for (size_t i = 0; i < std::size(kStates); ++i) RenderDevice.SetRenderState(kStates[i], saved[i]);
    for (size_t i = 0; i < std::size(kStageStates); ++i) RenderDevice.SetTextureStageState(0, kStageStates[i], savedStage[i]);
    RestoreSamplers();
    RenderDevice.Transforms().SetWorld(savedWorld);
}

void CMeshRenderer::DrawParts(TEMDMesh& mesh, bool cullParts) {
    // INT_MIN is no real material index, so the first group binds even when its material is -1;
    // starting from -1 would skip the call that clears stage 0.
    int lastMaterial = INT_MIN;
    for (TEMDPart& part : mesh.Parts) {
        if (part.Vertices.empty() || !BufferManager.VertexBuffer(part.VertexBuffer)) continue;
        if (cullParts) {
            Vec3 corners[8];
            // The corners go through mesh.World, which the callers that ask for culling have also
            // set as the device's world matrix, so the test and the draw use the same placement.
            PartCorners(part, mesh.World, corners);
            if (!RenderDevice.Transforms().IsBoxVisible(corners)) continue;
        }
        BufferManager.SetStream(0, part.VertexBuffer);
        for (const TEMDFaceGroup& g : part.Groups) {
            if (g.FaceCount() == 0 || !BufferManager.IndexBuffer(g.IndexBuffer)) continue;
            // lastMaterial lives outside the part loop, so neighbouring groups with one material
            // bind it once, even across parts: materials 2, 2, 3 cost two binds.
            if (mesh.UseTextures && g.Material != lastMaterial) {
                BindMaterial(mesh, g.Material);
                lastMaterial = g.Material;
            }
            BufferManager.SetIndices(g.IndexBuffer);
            // Each group starts at index 0 of its own index buffer, while its indices may reach
            // any vertex of the part.
            RenderDevice.DrawIndexedPrimitive(PT_TRIANGLELIST, 0, static_cast<uint32_t>(part.CornerCount), 0,
                                              static_cast<uint32_t>(g.FaceCount()));
            ++DrawCalls;
        }
    }
}

// Resets to fixed values rather than saved ones, so a texture bound before a mesh is drawn is no
// longer bound afterwards.
void CMeshRenderer::RestoreSamplers() {
    RenderDevice.SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_WRAP);
    RenderDevice.SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_WRAP);
    for (uint32_t s = 0; s < kUnboundStages; ++s) RenderDevice.SetTexture(s, 0);
}

void CMeshRenderer::UpdateSkin(TEMDMesh& mesh, CEffectManager* effects, const TEffectHandle* effect,
                               std::string& technique) {
    if (!mesh.Animation) return;
    // The mesh gets the technique name by pointer and may change it, so DrawWithEffect has to call
    // this before it passes the name to Begin.
    mesh.UpdateSkin(&technique);
    if (effects && effect && effect->Index >= 0 && mesh.BoneCount() > 0) {
        // The smaller count keeps the upload from reading past the palette: 60 bones with 50
        // matrices send 50.
        const int count = std::min(mesh.BoneCount(), static_cast<int>(mesh.Palette.size()));
        if (count > 0) effects->SetMatrixArray(*effect, "Bones", mesh.Palette[0].Data(), static_cast<uint32_t>(count));
    }
}

void CMeshRenderer::DrawWithEffect(TEMDMesh& mesh, CEffectManager& effects, const TEffectHandle& effect,
                                   const char* technique) {
    // Leaves before any state is touched, so this path has nothing to restore.
    if (!effects.Get(effect)) return;
    std::string name = technique ? technique : "";
    UpdateSkin(mesh, &effects, &effect, name);

    // Passes inherit what they do not set, so the instance's blending reaches effects that leave
    // it to the frame.
    const uint32_t savedBlend = RenderDevice.GetRenderState(RS_ALPHABLENDENABLE);
    const uint32_t savedSrc = RenderDevice.GetRenderState(RS_SRCBLEND);
    const uint32_t savedDest = RenderDevice.GetRenderState(RS_DESTBLEND);
    const uint32_t savedTest = RenderDevice.GetRenderState(RS_ALPHATESTENABLE);
    const uint32_t savedRef = RenderDevice.GetRenderState(RS_ALPHAREF);
    // Blending is switched on here but not off: a mesh without Blend keeps the frame's setting.
    // The alpha test below works the same way.
    if (mesh.Blend) {
        RenderDevice.SetRenderState(RS_ALPHABLENDENABLE, 1);
        RenderDevice.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        RenderDevice.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    }
    if (mesh.AlphaTest) RenderDevice.SetRenderState(RS_ALPHATESTENABLE, 1);

    effects.Begin(effect, name.c_str());
    while (effects.NextPass(effect)) {
        // Set after each NextPass, so the mesh's reference holds even if starting the pass changed
        // the state. The clamp turns 300 into 255 and -5 into 0 before the cast to unsigned.
        RenderDevice.SetRenderState(RS_ALPHAREF, static_cast<uint32_t>(std::clamp(mesh.AlphaRef, 0, 255)));
        // No box test here: parts with buffers are submitted even when they are out of view.
        DrawParts(mesh, false);
        effects.EndPass(effect);
    }
    effects.End(effect);

    RenderDevice.SetRenderState(RS_ALPHABLENDENABLE, savedBlend);
    RenderDevice.SetRenderState(RS_SRCBLEND, savedSrc);
    RenderDevice.SetRenderState(RS_DESTBLEND, savedDest);
    RenderDevice.SetRenderState(RS_ALPHATESTENABLE, savedTest);
    RenderDevice.SetRenderState(RS_ALPHAREF, savedRef);
    RestoreSamplers();
}

// Draws the buffers as they stand. UpdateSkin is not called here, so bringing a moving mesh up to
// date is left to the caller.
void CMeshRenderer::DrawFixed(TEMDMesh& mesh) {
    const Matrix savedWorld = RenderDevice.Transforms().GetWorld();
    const uint32_t savedBlend = RenderDevice.GetRenderState(RS_ALPHABLENDENABLE);
    const uint32_t savedSrc = RenderDevice.GetRenderState(RS_SRCBLEND);
    const uint32_t savedDest = RenderDevice.GetRenderState(RS_DESTBLEND);
    const uint32_t savedTest = RenderDevice.GetRenderState(RS_ALPHATESTENABLE);
    const uint32_t savedRef = RenderDevice.GetRenderState(RS_ALPHAREF);

    RenderDevice.Transforms().SetWorld(mesh.World);
    // The first pass uses a reference of 20 whatever the mesh's AlphaRef is, and keeps the
    // blending the frame had.
    RenderDevice.SetRenderState(RS_ALPHAREF, 20);
    RenderDevice.SetRenderState(RS_ALPHATESTENABLE, 1);
    DrawParts(mesh, true);
    // A blended mesh is drawn a second time over the first pass, now with its own alpha test and
    // reference.
    if (mesh.Blend) {
        RenderDevice.SetRenderState(RS_ALPHABLENDENABLE, 1);
        RenderDevice.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        RenderDevice.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        // Written in both cases, unlike in DrawWithEffect, because the first pass left the test on
        // and a mesh without AlphaTest needs it off.
        RenderDevice.SetRenderState(RS_ALPHATESTENABLE, mesh.AlphaTest ? 1 : 0);
        RenderDevice.SetRenderState(RS_ALPHAREF, static_cast<uint32_t>(std::clamp(mesh.AlphaRef, 0, 255)));
        DrawParts(mesh, true);
    }

    RenderDevice.SetRenderState(RS_ALPHABLENDENABLE, savedBlend);
    RenderDevice.SetRenderState(RS_SRCBLEND, savedSrc);
    RenderDevice.SetRenderState(RS_DESTBLEND, savedDest);
    RenderDevice.SetRenderState(RS_ALPHATESTENABLE, savedTest);
    RenderDevice.SetRenderState(RS_ALPHAREF, savedRef);
    RestoreSamplers();
    RenderDevice.Transforms().SetWorld(savedWorld);
}
