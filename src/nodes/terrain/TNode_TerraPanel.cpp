// The terrain's editor half: its panel "IDD_Terra" (materials, brush, grid, fog) and brush
// strokes with the mouse. Everything an edit changes is node state the scene file saves, so the
// editor's whole-scene undo records a stroke when the button goes up.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gui/GUI_Static.h"
#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "nodes/terrain/TNode_Terra.h"
#include "nodes/terrain/TerraEditing.h"
#include "platform/Log.h"
#include "scene/TScene.h"

namespace {

// The position in this list is the brush index handed to SetBrush, so the entries have to stay in
// the order of Brushes.
const char* const kBrushSizes[] = {"1x1", "3x3", "5x5", "7x7"};
// Ordered by EditMode value: button k stands for mode k, both when shown in ApplyPanel and when
// clicked in OnPanelEvent.
const char* const kModeButtons[] = {"IDTR_Up", "IDTR_Dn", "IDTR_Paint"};
const char* const kFogSliders[] = {"IDTR_FGR", "IDTR_FGG", "IDTR_FGB"};

// Rounds to the nearest slider step, so 0.294 shows as 29. Truncating instead could lose a step
// whenever a stored value times 100 lands just below a whole number.
int SliderOf(float channel) { return int(std::lround(std::clamp(channel, 0.0f, 1.0f) * 100)); }

// Packs an opaque colour; 0.5 becomes 128, so the default fog gives 0xFF808080. The clamp keeps a
// channel above 1 from spilling into its neighbour's bits.
uint32_t Argb(float r, float g, float b) {
    const auto byte = [](float c) { return uint32_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)); };
    return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace

void TNode_Terra::ShowPanel(bool show) {
    if (show) {
        FillPanel();
        return;
    }
    // Leaving the terrain ends its brush: no stroke goes on and no brush stays drawn.
    MouseHeld = false;
    // Mode and TypeFlag change together: TypeFlag is set just while a brush mode is on, as in
    // ToggleEditMode.
    Mode = EditNone;
    TypeFlag = false;
    BrushCells.clear();
}

void TNode_Terra::OnStart() {
    MouseHeld = false;
    Mode = EditNone;
    TypeFlag = false;
    BrushCells.clear();
}

// Rewrites the controls from the node's state and overwrites the text fields, so it runs after
// discrete events and not per frame. ApplyPanel at the end supplies the values that are also
// refreshed each frame.
void TNode_Terra::FillPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    gui->ClearItems("IDTR_TexList");
    // The base material is not listed, so a list row is the material index minus 1; OnPanelEvent
    // adds the 1 back.
    for (int m = 1; m < MaterialCount(); ++m) gui->AddItem("IDTR_TexList", Materials[size_t(m)].FileName);
    const bool current = CurrentMaterial >= 1 && CurrentMaterial < MaterialCount();
    gui->SetSelectedIndex("IDTR_TexList", current ? CurrentMaterial - 1 : -1);
    if (auto* preview = dynamic_cast<GUI_Static*>(gui->Find("IDTR_Tex"))) {
        preview->SetPictureShown(current);
        if (current) preview->SetPicture(Materials[size_t(CurrentMaterial)].Texture);
        preview->SetText(current ? "" : "none");
    }
    gui->SetText("IDTR_Load", current ? Materials[size_t(CurrentMaterial)].FileName : "Not Loaded");

    gui->ClearItems("IDTR_BrushSz");
    for (const char* size : kBrushSizes) gui->AddItem("IDTR_BrushSz", size);
    // The list has four rows while the brush table may hold more: brush 7 shows as row 3, and
    // CurrentBrush itself stays 7.
    gui->SetSelectedIndex("IDTR_BrushSz", std::clamp(CurrentBrush, 0, 3));

    char text[64];
    snprintf(text, sizeof text, "%i", Grid.NumX);
    gui->SetText("IDNE_ClX", text);
    snprintf(text, sizeof text, "%i", Grid.NumZ);
    gui->SetText("IDNE_ClZ", text);
    snprintf(text, sizeof text, "%4.2f", double(Grid.SizeX));
    gui->SetText("IDNE_SzX", text);
    snprintf(text, sizeof text, "%4.2f", double(Grid.SizeZ));
    gui->SetText("IDNE_SzZ", text);

    for (const char* slider : kFogSliders) gui->SetRange(slider, 100);
    snprintf(text, sizeof text, "%4.3f", double(FogDistance));
    gui->SetText("IDTR_fgDist", text);
    if (auto* swatch = dynamic_cast<GUI_Static*>(gui->Find("IDTR_FGCLR"))) swatch->SetPictureShown(true);
    ApplyPanel();
}

// Every frame: the values other means change (the colour picker, a toggle) shown again; the
// text fields are left alone so typing is not overwritten.
void TNode_Terra::ApplyPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    // EditNone is -1 and matches no k, so all three buttons show as off.
    for (int k = 0; k < 3; ++k) gui->SetValue(kModeButtons[k], Mode == k ? 1 : 0);
    const float fog[3] = {FogR, FogG, FogB};
    for (int k = 0; k < 3; ++k) gui->SetValue(kFogSliders[k], SliderOf(fog[k]));
    gui->SetColor("IDTR_FGCLR", Argb(FogR, FogG, FogB));
    gui->SetValue("IDTR_fgEnable", IsFogged ? 1 : 0);
}

// With raise on, choosing paint switches straight to it, and choosing paint again gives EditNone.
// Any held stroke ends here, so the new mode does not go on with a press meant for the old one.
// Modes outside 0..2 are ignored.
void TNode_Terra::ToggleEditMode(int mode) {
    if (mode < EditRaise || mode > EditPaint) return;
    Mode = Mode == mode ? EditNone : mode;
    MouseHeld = false;
    if (Mode == EditNone) BrushCells.clear();
    // While brushing, clicks belong to the terrain: no picking and no manipulator handles.
    TypeFlag = Mode != EditNone;
    // The manipulator's Enabled depends on Mode, so it is pushed again at once while this node is
    // the selected one.
    if (Scene && Scene->Selected == this) PushToManipulator();
}

void TNode_Terra::PushToManipulator() {
    TNode::PushToManipulator();
    // Written after the base call so that the brush mode has the last word on Enabled.
    if (Scene) Scene->Manipulator.Enabled = Mode == EditNone;
}

void TNode_Terra::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    if (PanelChosen(*gui, "IDTR_TexList")) {
        const int k = gui->GetSelectedIndex("IDTR_TexList");
        // An index of -1 or one past the materials leaves the current material alone; FillPanel
        // then puts the highlight back on it.
        if (k >= 0 && k + 1 < MaterialCount()) CurrentMaterial = k + 1;
        FillPanel();
    }
    // The callback copies add and this, so it does not depend on locals of OnPanelEvent still
    // existing when it runs. CurrentMaterial is read at that moment, not when the dialog opens.
    const auto chooseTexture = [this, gui](bool add) {
        gui->OpenDataFileDialog("Select Texture", "*.*", kMaterialFolder,
                                [this, add](const std::string& folder, const std::string& file) {
                                    std::string name;
                                    if (!ChosenNameUnder(kMaterialFolder, folder, file, sizeof(TerraMaterial::FileName),
                                                         name, "Terrain material"))
                                        return;
                                    if (add) AddMaterial(name.c_str());
                                    else ReplaceMaterial(CurrentMaterial, name.c_str());
                                    FillPanel();
                                });
    };
    if (PanelClicked(*gui, "IDTR_Load") && CurrentMaterial >= 1 && CurrentMaterial < MaterialCount()) chooseTexture(false);
    if (PanelClicked(*gui, "IDTR_Add")) chooseTexture(true);
    // The test keeps the base at index 0 from being deleted and covers -1, where no material is
    // current.
    if (PanelClicked(*gui, "IDTR_Del") && CurrentMaterial >= 1) {
        DeleteMaterial(CurrentMaterial);
        FillPanel();
    }
    if (PanelChosen(*gui, "IDTR_BrushSz")) SetBrush(gui->GetSelectedIndex("IDTR_BrushSz"));
    for (int k = 0; k < 3; ++k)
        if (PanelClicked(*gui, kModeButtons[k])) ToggleEditMode(k);
    if (PanelClicked(*gui, "IDTR_ReBuild")) {
        int numX = 0, numZ = 0;
        float sizeX = 0, sizeZ = 0;
        // The four fields count only together: one that fails to parse leaves the grid as it was.
        // FillPanel then shows the grid's real values, replacing refused input.
        const bool parsed = ParseWholeInt(gui->GetText("IDNE_ClX"), numX) &&
                            ParseWholeInt(gui->GetText("IDNE_ClZ"), numZ) &&
                            ParseWholeFloat(gui->GetText("IDNE_SzX"), sizeX) &&
                            ParseWholeFloat(gui->GetText("IDNE_SzZ"), sizeZ);
        if (parsed && numX != 0 && numZ != 0 && sizeX != 0 && sizeZ != 0) ResizeGrid(sizeX, sizeZ, numX, numZ);
        FillPanel();
    }
    // Slider steps go back to channels at 0.01 each, so 37 stores 0.37, the reverse of SliderOf.
    float* fog[3] = {&FogR, &FogG, &FogB};
    for (int k = 0; k < 3; ++k)
        if (gui->WasEvent(kFogSliders[k], GUI_EV_VALUE))
            *fog[k] = float(std::clamp(gui->GetValue(kFogSliders[k]), 0, 100)) * 0.01f;
    // The picker gets the addresses of the node's own channels; ApplyPanel shows what it writes
    // there.
    if (gui->WasEvent("IDTR_FGCLR", GUI_EV_DOUBLE_CLICK)) gui->OpenColorPicker(&FogR, &FogG, &FogB);
    if (PanelClicked(*gui, "IDTR_fgEnable")) IsFogged = !IsFogged;
    // Typed text takes effect on Enter only. Text that does not parse keeps the old distance, and
    // the field is rewritten either way, so 12.5 turns into 12.500.
    if (gui->WasEvent("IDTR_fgDist", GUI_EV_ENTER)) {
        float distance = 0;
        if (ParseWholeFloat(gui->GetText("IDTR_fgDist"), distance)) FogDistance = distance;
        char text[64];
        snprintf(text, sizeof text, "%4.3f", double(FogDistance));
        gui->SetText("IDTR_fgDist", text);
    }
}

// ---- strokes ----------------------------------------------------------------------------------

void TNode_Terra::OnViewportClick(int x, int y) {
    if (Mode == EditNone) return;
    TTerraPointer pointer;
    if (ReadTerraPointer(Scene, x, y, pointer)) EditAt(pointer);
}

// MouseHeld is the only stroke state kept between calls. This method chooses the cells and starts
// or ends the stroke; StrokeStep is what changes the vertices.
void TNode_Terra::EditAt(const TTerraPointer& p) {
    if (Mode == EditNone) {
        MouseHeld = false;
        return;
    }
    if (!MouseHeld) {
        // Picking comes before the press test, so a new stroke begins with the cells under the
        // press itself.
        Pick(p.X, p.Y, p.View, p.Projection);
        // Needs a fresh press, not merely a held button, so dragging in from the panel with the
        // button down starts nothing.
        if (p.LeftPressed && !p.OverGui) MouseHeld = true;
        return;
    }
    if (!p.LeftHeld) {
        MouseHeld = false;
        return;
    }
    if (Mode == EditPaint) Pick(p.X, p.Y, p.View, p.Projection);
}
