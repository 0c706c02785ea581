#pragma once
// "Reflection": tags its node as reflected geometry, drawn into the water reflections. It only
// joins the scene's "ReflectedGeometry" entry while attached.
#include "scene/TNode.h"

class TNode_GFX_Reflection : public TNode_GFX {
public:
    void AttachTo(TNode* owner) override;
    void Detach() override;
    // Shows or hides "IDD_Reflection"; there is nothing to edit.
    void ShowPanel(bool show) override;
};
