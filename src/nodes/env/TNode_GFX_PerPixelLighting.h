#pragma once
// Per-vertex lighting of a model by the scene's light nodes ("DynamicLghting", a modifier of
// "Model" nodes): it takes over the model's drawing (render layer 10) and draws the mesh with the
// effect "DynamicLighting", first ambient light and first four directional lights.
#include "scene/TNode.h"

class TNode_GFX_PerPixelLighting : public TNode_GFX {
public:
    // Suppresses the model's own render entry and registers this one.
    void AttachTo(TNode* owner) override;
    // Gives the model its drawing back.
    void Detach() override;
    void Render() override;
    // "IDD_PPLight" has nothing to edit: it is only shown and hidden.
    void ShowPanel(bool show) override;
};
