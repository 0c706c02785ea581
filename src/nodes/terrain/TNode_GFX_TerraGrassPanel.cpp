// The grass modifier's editor half: its panel (types, blade sizes, brush) and painting clump
// counts onto terrain vertices with the mouse.
#include <algorithm>
#include <cstdio>

#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "nodes/terrain/TNode_GFX_TerraGrass.h"
#include "nodes/terrain/TNode_Terra.h"
#include "nodes/terrain/TerraEditing.h"
#include "platform/Log.h"
#include "scene/TScene.h"

namespace {

constexpr int kBrushRange = 100;
// The order matches the four-element size arrays in FillPanel and OnPanelEvent, which pair field k
// with sizes[k]; reordering one side alone would put a height into a width field.
const char* const kSizeFields[] = {"IDTG_MinHgt", "IDTG_MaxHgt", "IDTG_MinWd", "IDTG_MaxWd"};

}  // namespace

void TNode_GFX_TerraGrass::ShowPanel(bool show) {
    // Hiding the panel drops the picked vertex: -1 in both fields means that none is picked.
    if (show) FillPanel();
    else PickedCol = PickedRow = -1;
}

void TNode_GFX_TerraGrass::SetEditing(bool on) {
    Editing = on;
    // While painting, clicks in the view belong to the grass (no picking of other nodes).
    Running = on;
    if (!on) PickedCol = PickedRow = -1;
}

// Fills the controls from the node's fields, so it has to follow a change to Types or CurrentType.
// Items are added in the order of Types, which makes a list index usable as a type index. A
// CurrentType outside Types selects index -1 and blanks the size fields.
void TNode_GFX_TerraGrass::FillPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    gui->ClearItems("IDTG_TexList");
    for (const GrassType& t : Types) gui->AddItem("IDTG_TexList", t.TexName);
    const bool current = CurrentType >= 0 && CurrentType < int(Types.size());
    gui->SetSelectedIndex("IDTG_TexList", current ? CurrentType : -1);
    char text[64];
    if (current) {
        const GrassType& t = Types[size_t(CurrentType)];
        const float sizes[4] = {t.MinHgt, t.MaxHgt, t.MinWd, t.MaxWd};
        for (int k = 0; k < 4; ++k) {
            snprintf(text, sizeof text, "%4.2f", double(sizes[k]));
            gui->SetText(kSizeFields[k], text);
        }
    } else {
        for (const char* field : kSizeFields) gui->SetText(field, "");
    }
    gui->SetRange("IDTG_Brush", kBrushRange);
    RefreshPanel();
}

void TNode_GFX_TerraGrass::RefreshPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    // The slider stops at kBrushRange while the text shows BrushValue as it is: a value of 150
    // puts the slider at 100 and the text at 150.
    gui->SetValue("IDTG_Brush", std::clamp(BrushValue, 0, kBrushRange));
    char text[32];
    snprintf(text, sizeof text, "%i", BrushValue);
    gui->SetText("IDTG_BrushValue", text);
    gui->SetValue("IDTG_ED", Editing ? 1 : 0);
}

void TNode_GFX_TerraGrass::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    const auto chooseTexture = [this, gui](const char* title, bool add) {
        gui->OpenDataFileDialog(title, "*.*", kTextureFolder,
                                [this, add](const std::string& folder, const std::string& file) {
                                    std::string name;
                                    if (!ChosenNameUnder(kTextureFolder, folder, file, sizeof(GrassType::TexName), name,
                                                         "Grass texture"))
                                        return;
                                    if (add) {
                                        const int index = AddType(name.c_str());
                                        RebuildType(index);
                                    } else {
                                        SetTexture(CurrentType, name.c_str());
                                    }
                                    FillPanel();
                                });
    };
    const bool current = CurrentType >= 0 && CurrentType < int(Types.size());
    if (PanelClicked(*gui, "IDTG_Add")) chooseTexture("Select Texture", true);
    if (PanelClicked(*gui, "IDTG_Load") && current) chooseTexture("SelectTexture", false);
    if (PanelClicked(*gui, "IDTG_Del") && current) {
        DeleteType(CurrentType);
        FillPanel();
    }
    if (gui->WasEvent("IDTG_TexList", GUI_EV_SELECTION)) {
        const int k = gui->GetSelectedIndex("IDTG_TexList");
        // An index outside the list keeps the current type, and FillPanel then selects that type
        // again.
        if (k >= 0 && k < int(Types.size())) CurrentType = k;
        FillPanel();
    }
    if (gui->WasEvent("IDTG_Brush", GUI_EV_VALUE)) BrushValue = std::clamp(gui->GetValue("IDTG_Brush"), 0, kBrushRange);
    if (PanelClicked(*gui, "IDTG_ED")) SetEditing(!Editing);
    for (int k = 0; k < 4; ++k) {
        if (!gui->WasEvent(kSizeFields[k], GUI_EV_ENTER) || !current) continue;
        GrassType& t = Types[size_t(CurrentType)];
        float sizes[4] = {t.MinHgt, t.MaxHgt, t.MinWd, t.MaxWd};
        // SetSizes takes all four sizes, so the edited one is parsed over a copy of the stored
        // ones. FillPanel runs even when the text does not parse, which puts the stored size back
        // into the field.
        if (ParseWholeFloat(gui->GetText(kSizeFields[k]), sizes[k]))
            SetSizes(CurrentType, sizes[0], sizes[1], sizes[2], sizes[3]);
        FillPanel();
    }
}

void TNode_GFX_TerraGrass::OnViewportClick(int x, int y) {
    if (!Editing) return;
    TTerraPointer pointer;
    if (ReadTerraPointer(Scene, x, y, pointer)) PaintAt(pointer);
}

void TNode_GFX_TerraGrass::PaintAt(const TTerraPointer& p) {
    if (!Editing) return;
    // Picking comes before the test for a press, so the picked vertex follows the pointer with no
    // button held. A miss ends here, which keeps a press beside the terrain from painting the
    // vertex picked earlier.
    if (!PickVertex(p.X, p.Y, p.View, p.Projection)) return;
    if (p.LeftPressed && !p.OverGui && CurrentType >= 0 && CurrentType < int(Types.size())) PaintPicked();
}
