// The decal modifier's editor half: its panel "IDD_TerraDecals", picking decals in the view and
// placing the selected one with the editor's manipulator.
//
// The editor shows a modifier's panel by the name it makes from the panel file's name; the decal
// panel carries a name of its own, so the modifier shows and hides it itself.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gui/GUI_Static.h"
#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "nodes/terrain/TNode_GFX_TerraDecal.h"
#include "nodes/terrain/TNode_Terra.h"
#include "nodes/terrain/TerraEditing.h"
#include "platform/Log.h"
#include "render/Math.h"
#include "scene/TScene.h"

namespace {

// The tolerance is 1e-5 up to a magnitude of 1 and grows with a beyond that: at 1000 a difference
// of 0.01 still counts as equal, which leaves room for float rounding far from the origin.
bool Near(float a, float b) { return std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::fabs(a)); }
bool Near(const Vec3& a, const Vec3& b) { return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z); }

}  // namespace

void TNode_GFX_TerraDecal::ShowPanel(bool show) {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (gui) gui->Show(EditorDialog(), show);
    if (show) FillPanel();
}

void TNode_GFX_TerraDecal::SetEditing(bool on) {
    Editing = on;
    // While editing, clicks in the view pick decals instead of nodes.
    Running = on;
}

// An index outside the list means no selection. The manipulator is shared through the scene, so it
// is pushed to only while this modifier is the selected one.
void TNode_GFX_TerraDecal::Select(int index) {
    SelectedDecal = index >= 0 && index < int(Decals.size()) ? index : -1;
    FillPanel();
    if (Scene && Scene->SelectedModifier == this) PushToManipulator();
}

void TNode_GFX_TerraDecal::FillPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    gui->ClearItems("IDTDC_TexList");
    // Room for the longest entry: 20 digits, the separator, 127 characters of name and the
    // terminator make 150.
    char text[160];
    for (size_t k = 0; k < Decals.size(); ++k) {
        snprintf(text, sizeof text, "%zu: %s", k + 1, Decals[k].TexName);
        gui->AddItem("IDTDC_TexList", text);
    }
    const bool selected = SelectedDecal >= 0 && SelectedDecal < int(Decals.size());
    gui->SetSelectedIndex("IDTDC_TexList", selected ? SelectedDecal : -1);
    if (auto* preview = dynamic_cast<GUI_Static*>(gui->Find("IDTDC_Tex"))) {
        const TerraDecal* d = selected ? &Decals[size_t(SelectedDecal)] : nullptr;
        // A texture handle with a negative index has a name but no picture, so the preview shows
        // text instead.
        const bool loaded = d && d->Texture.Index >= 0;
        preview->SetPictureShown(loaded);
        if (d) preview->SetPicture(d->Texture);
        preview->SetText(!d ? "none" : loaded ? "" : "Not Loaded");
    }
    gui->SetRange("IDTDC_Alpha", 100);
    RefreshPanel();
}

// Updates only the alpha and editing controls, without refilling the list. Alpha is rounded rather
// than cut, so a percentage set with the slider comes back as the same number.
void TNode_GFX_TerraDecal::RefreshPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    const bool selected = SelectedDecal >= 0 && SelectedDecal < int(Decals.size());
    if (selected) gui->SetValue("IDTDC_Alpha", int(std::lround(Decals[size_t(SelectedDecal)].alpha * 100)));
    gui->SetValue("IDTDC_ED", Editing ? 1 : 0);
}

void TNode_GFX_TerraDecal::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    // Worked out once, before any button is handled, so the tests below refer to the selection as
    // it was when the event came in.
    const bool selected = SelectedDecal >= 0 && SelectedDecal < int(Decals.size());
    if (PanelClicked(*gui, "IDTDC_Add")) {
        const int index = AddDecal();
        // AddDecal sets only the Editing flag; SetEditing also sets Running, which sends view
        // clicks here.
        SetEditing(true);
        Select(index);
    }
    if (PanelClicked(*gui, "IDTDC_Del") && selected) {
        DeleteDecal(SelectedDecal);
        Select(-1);
    }
    if (PanelClicked(*gui, "IDTDC_Copy") && selected) Select(CopyDecal(SelectedDecal));
    if (PanelClicked(*gui, "IDTDC_Load") && selected) {
        // The callback reads SelectedDecal when it runs, not when the button was pressed. If
        // nothing is selected by then, SetTexture ignores the index of -1.
        gui->OpenDataFileDialog("Select Texture", "*.*", kTextureFolder,
                                [this](const std::string& folder, const std::string& file) {
                                    std::string name;
                                    if (!ChosenNameUnder(kTextureFolder, folder, file, sizeof(TerraDecal::TexName), name,
                                                         "Decal texture"))
                                        return;
                                    SetTexture(SelectedDecal, name.c_str());
                                    FillPanel();
                                });
    }
    // Needs no check of its own, as Select turns an index outside the list into no selection.
    if (gui->WasEvent("IDTDC_TexList", GUI_EV_SELECTION)) Select(gui->GetSelectedIndex("IDTDC_TexList"));
    if (gui->WasEvent("IDTDC_Alpha", GUI_EV_VALUE) && selected)
        SetAlpha(SelectedDecal, 0.01f * float(std::clamp(gui->GetValue("IDTDC_Alpha"), 0, 100)));
    if (PanelClicked(*gui, "IDTDC_ED")) SetEditing(!Editing);
}

// ---- picking and the manipulator -------------------------------------------------------------

void TNode_GFX_TerraDecal::OnViewportClick(int x, int y) {
    if (!Editing) return;
    TTerraPointer pointer;
    if (ReadTerraPointer(Scene, x, y, pointer)) PickAt(pointer);
}

void TNode_GFX_TerraDecal::PickAt(const TTerraPointer& p) {
    if (!Editing || !p.LeftHeld || p.OverGui) return;
    // While a manipulator handle is being dragged, the held button belongs to the drag and must
    // not change the selection under it.
    if (Scene && Scene->Manipulator.GrabbedAxis() >= 0) return;
    // PickDecal overwrites SelectedDecal, so the old value has to be saved before the call.
    const int before = SelectedDecal;
    const int picked = PickDecal(p.X, p.Y, p.View, p.Projection);
    // Select runs only on a change; otherwise a button held over one decal would refill the panel
    // and reset the manipulator each time.
    if (picked != before) Select(picked);
}

void TNode_GFX_TerraDecal::PushToManipulator() {
    if (!Scene) return;
    TManipulator& m = Scene->Manipulator;
    const TNode_Terra* terrain = Terrain();
    if (!terrain || SelectedDecal < 0 || SelectedDecal >= int(Decals.size())) {
        m.Enabled = false;
        return;
    }
    const TerraDecal& d = Decals[size_t(SelectedDecal)];
    Vec3 centre = Vec3TransformCoord({d.x, terrain->HeightAt(d.x, d.z), d.z}, terrain->WorldMatrix());
    // The lift does not have to be taken off again, because PlaceDecal uses only x and z of the
    // terrain-local position.
    centre.y += 0.5f;
    m.Enabled = true;
    m.Position = centre;
    // Its x axis is (cos a, 0, sin a): the angle the pull reads back from it.
    m.Rotation = MatrixRotationY(-DegToRad(d.angle));
    // The width is used on all three axes, and the pull reads x back as the new dx.
    m.ScaleXYZ = {d.dx, d.dx, d.dx};
    m.ScaleAxes = 0;
    // These copies let PullFromManipulator tell a user's move from the values set here. The axis
    // is the first row of the rotation, the same one the pull takes.
    PushedPosition = m.Position;
    PushedAxis = {m.Rotation._11, m.Rotation._12, m.Rotation._13};
    PushedScale = m.ScaleXYZ.x;
}

void TNode_GFX_TerraDecal::PullFromManipulator() {
    if (!Scene || SelectedDecal < 0 || SelectedDecal >= int(Decals.size())) return;
    const TManipulator& m = Scene->Manipulator;
    const Vec3 axis{m.Rotation._11, m.Rotation._12, m.Rotation._13};
    // Without this test each pull would place the decal again and rebuild its mesh although
    // nothing had moved.
    if (Near(m.Position, PushedPosition) && Near(axis, PushedAxis) && Near(m.ScaleXYZ.x, PushedScale)) return;
    PlaceDecal(SelectedDecal, m.Position, axis, m.ScaleXYZ.x);
    // Keeps what the manipulator holds, not what the decal became: PlaceDecal may have clamped the
    // centre to the terrain's edge. The next pull then does nothing until the manipulator moves
    // again.
    PushedPosition = m.Position;
    PushedAxis = axis;
    PushedScale = m.ScaleXYZ.x;
}
