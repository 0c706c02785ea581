// The sun in the editor: its panel "IDD_Sun" has nothing of its own (the values are in the
// property rollouts), and the rotate tool aims it.
#include "gui/GuiManager.h"
#include "nodes/env/TNode_Sun.h"
#include "scene/OwnRotationPull.h"
#include "scene/TScene.h"

void TNode_Sun::ShowPanel(bool show) {
    if (GuiManager* gui = ServicesOf(Scene).Gui) gui->Show("IDD_Sun", show);
}

void TNode_Sun::PullFromManipulator() { PullWithOwnRotation(*this); }
