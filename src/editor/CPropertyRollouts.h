#pragma once
// The generic editor rollouts of a node type with a property table: one rollout per property
// group in the type's panel, a label and an editing widget per property, filled from the node
// the table is bound to and written back from the widgets' events.
#include <string>

class GuiManager;
class TNode;
class TValueContainer;

class CPropertyRollouts {
public:
    // Builds the rollouts into the panel (a rollout collector); nothing for an empty panel
    // name or a panel that is not there. Declares the table. Returns the rollouts made.
    static int Build(GuiManager& gui, const char* panel, TValueContainer& table);
    // Shows the bound node's values in the widgets.
    static void Fill(GuiManager& gui, const TValueContainer& table);
    // The frame's GUI event applied to the bound node. True when a value was written (or a
    // dialog that writes it was opened). node gets AfterLoad when a texture changed.
    static bool Apply(GuiManager& gui, TValueContainer& table, TNode* node);
    // A texture typed in the entry window (a data path) is stored when the window closes.
    static bool FinishTextureEntry(GuiManager& gui, TValueContainer& table, TNode* node);

    // A colour as the swatch shows it: A, R, G, B bytes, each component x 255, truncated.
    static unsigned PackColor(float r, float g, float b, float a);
};
