#pragma once
// A terrain-wide shadow ("GlobalShadow", a modifier of "Terrain" nodes, render layer 1): the
// whole terrain surface drawn once more with a 1024 x 1024 shadow texture stretched over it.
// Nothing renders shadows into it yet; the texture starts white and the overlay multiplies the
// frame, so until something fills it the overlay changes nothing.
#include "render/CTextureManager.h"
#include "scene/TNode.h"

class TNode_Terra;

class TNode_GFX_GlobalTerraShadow : public TNode_GFX {
public:
    static constexpr uint32_t kTargetSize = 1024;

    ~TNode_GFX_GlobalTerraShadow() override;
    void AttachTo(TNode* owner) override;
    void Detach() override;
    void OnServicesChanged() override;
    void Update(float dt) override;
    void Render() override;

    // Whoever casts shadows draws into ShadowTarget (with DepthTarget) and leaves white where
    // the ground is lit.
    void ClearTargets();
    void BuildOverlay();
    TNode_Terra* Terrain() const;

    TTextureHandle WorkTarget, ShadowTarget, DepthTarget;
    int Buffer = -1;
    uint32_t Capacity = 0;
    int Triangles = 0;

private:
    void MakeTargets();
    int SeenVersion = -1;
    const void* BufferSource = nullptr;
    const void* TextureSource = nullptr;
};
