/*
 * Draws the owning model with a lighting effect in place of the model's own draw. Attaching raises
 * the owner's RenderSuppressed flag and enters this node in the scene's render list; detaching
 * undoes both. On each draw the mesh borrows the model's transform and animation, the effect
 * receives matrices, colours and the gathered lights, and the borrowed state is cleared again
 * afterwards.
 */
#include "nodes/env/TNode_GFX_PerPixelLighting.h"

#include "gui/GuiManager.h"
#include "mesh/CMeshRenderer.h"
#include "mesh/TEMDMesh.h"
#include "mesh/TNode_Model.h"
#include "render/Math.h"
#include "render/CEffectManager.h"
#include "render/RenderDevice.h"
#include "scene/SceneLights.h"
#include "scene/TScene.h"

namespace {

// Alpha below this counts as invisible and the draw is skipped: 0.04 draws nothing, 0.05 still
// draws.
constexpr float kMinVisibleAlpha = 0.05f;

}  // namespace

void TNode_GFX_PerPixelLighting::AttachTo(TNode* owner) {
    Owner = owner;
    // A scene that is already set is kept; otherwise the owner's is taken, and this must come
    // before the registration below, which needs it.
    if (!Scene && owner) Scene = owner->Scene;
    if (owner) owner->RenderSuppressed = true;
    if (Scene) Scene->RegisterRender(this, 10);
}

void TNode_GFX_PerPixelLighting::Detach() {
    if (Owner) Owner->RenderSuppressed = false;
    if (Scene) Scene->UnregisterRender(this);
}

void TNode_GFX_PerPixelLighting::Render() {
    auto* model = dynamic_cast<TNode_Model*>(Owner);
    const TSceneServices& s = ServicesOf(Scene);
    if (!model || !s.MeshRenderer || !s.Effects || !s.Transforms) return;
    TEMDMesh* mesh = model->Mesh();
    // Every early return stands before the mesh or the world transform is touched, so leaving here
    // needs no clean-up.
    if (!mesh || model->Alpha() < kMinVisibleAlpha || !s.Transforms->IsBoxVisible(model->WorldCorners)) return;
    CEffectManager& effects = *s.Effects;
    const TEffectHandle effect = effects.Find("DynamicLighting");
    if (effect.Index < 0) return;
    TTransformState& t = *s.Transforms;

    // The mesh carries per-draw state, so it is filled from this model right before drawing.
    // AlphaRef is the alpha on a 0..255 scale, cut down to a whole number: 0.5 gives 127.
    mesh->World = model->World;
    mesh->AlphaRef = static_cast<int>(model->Alpha() * 255);
    mesh->Blend = mesh->AlphaTest = false;
    mesh->AttachAnimation(model->AnimGraph.get());
    // Must precede GetWorldViewProj below, which would otherwise be built from the world matrix of
    // an earlier draw.
    t.SetWorld(model->World);

    const TSceneLights lights = GatherSceneLights(Scene);
    // Without an ambient light the model's own colour stands in for it.
    const float* ambient = lights.HasAmbient ? lights.Ambient : model->Color;
    // The ambient source supplies three channels and the fourth is fixed at 1, so the model's
    // alpha reaches the effect through "Color" alone.
    const float ambient4[4] = {ambient[0], ambient[1], ambient[2], 1};
    effects.SetMatrix(effect, "matWorldViewProj", t.GetWorldViewProj().Data());
    effects.SetMatrix(effect, "mRot", model->Rotation.Data());
    effects.SetMatrix(effect, "mWorldView", (model->World * t.GetView()).Data());
    effects.SetFloatArray(effect, "Color", model->Color, 4);
    effects.SetFloatArray(effect, "Ambient", ambient4, 4);
    effects.SetVectorArray(effect, "Dir", lights.Dir, TSceneLights::kMaxDirections);
    effects.SetVectorArray(effect, "DirColor", lights.DirColor, TSceneLights::kMaxDirections);
    s.MeshRenderer->DrawWithEffect(*mesh, effects, effect, "RenderEMD");

    // Puts back what the draw borrowed: later draws start from an identity world, and the mesh
    // keeps no pointer to an animation graph that the model owns.
    t.SetWorld(Matrix::Identity());
    mesh->AttachAnimation(nullptr);
}

void TNode_GFX_PerPixelLighting::ShowPanel(bool show) {
    if (GuiManager* gui = ServicesOf(Scene).Gui) gui->Show(EditorDialog(), show);
}
