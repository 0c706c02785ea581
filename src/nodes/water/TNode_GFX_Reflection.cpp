/*
 * Lists the owning node, not the modifier, in the scene's reflected-geometry index between attach
 * and detach; RenderWaterReflection walks that entry to draw the mirrored scene.
 */
#include "nodes/water/TNode_GFX_Reflection.h"

#include "gui/GuiManager.h"
#include "nodes/water/WaterReflection.h"
#include "scene/TScene.h"

void TNode_GFX_Reflection::AttachTo(TNode* owner) {
    Owner = owner;
    if (!Scene && owner) Scene = owner->Scene;
    if (Scene && Owner) Scene->AddToTypeIndex(Owner, kReflectedGeometry);
}

void TNode_GFX_Reflection::Detach() {
    if (Scene && Owner) Scene->RemoveFromTypeIndex(Owner, kReflectedGeometry);
}

void TNode_GFX_Reflection::ShowPanel(bool show) {
    if (GuiManager* gui = ServicesOf(Scene).Gui) gui->Show(EditorDialog(), show);
}
