// The model's editor panel "IDD_EMD": the mesh and animation graph chosen through the data-file
// dialog, texture reload, the size, turn and place the mesh was authored with, the colour and
// alpha sliders (value x 100), the swatch and the material effect.
#include <cstring>

#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "mesh/CMeshManager.h"
#include "mesh/TEMDMesh.h"
#include "mesh/TNode_Model.h"
#include "platform/Text.h"
#include "render/CEffectManager.h"
#include "scene/OwnRotationPull.h"
#include "scene/TScene.h"

namespace {

constexpr const char* kMeshFolder = "Data/Meshes/";
constexpr TSliderMap kUnit{0.01f, 0, 100};
// The sliders in the order of the values they edit: R, G, B, Alpha (Color[0..3]).
constexpr const char* kColorSliders[4] = {"IDEMD_R", "IDEMD_G", "IDEMD_B", "IDEMD_Alpha"};
// The height a flat mesh shows at scale 1 (its size is scaled by this factor).
constexpr float kFlatHeightFactor = 0.019996002f;

// The file name without its extension.
std::string BaseName(const char* file) {
    std::string s = file;
    const size_t dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

}  // namespace

void TNode_Model::ShowPanel(bool show) {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    gui->Show(EditorDialog(), show);
    if (!show) return;
    for (const char* s : kColorSliders) SetSliderRange(*gui, s, kUnit);
    SetSliderRange(*gui, "IDEMD_AlphaRef", kUnit);
    // The effects a mesh may be drawn with: those of the mesh effect folder.
    gui->ClearItems("ID_EMD_Th");
    int chosen = -1;
    if (const CEffectManager* effects = ServicesOf(Scene).Effects)
        for (const TEffectRecord& r : effects->Effects) {
            if (!r.IsMeshEffect) continue;
            const std::string name = BaseName(r.FileName);
            if (EqualNoCase(name.c_str(), Technique)) chosen = gui->GetItemCount("ID_EMD_Th");
            gui->AddItem("ID_EMD_Th", name.c_str());
        }
    gui->SetSelectedIndex("ID_EMD_Th", chosen);
    ApplyPanel();
}

void TNode_Model::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    if (PanelClicked(*gui, "ID_EMD_EMDLoad"))
        gui->OpenDataFileDialog("Select Model", "*.emd", kMeshFolder,
                                [this](const std::string& folder, const std::string& file) { OnMeshChosen(folder, file); });
    if (PanelClicked(*gui, "ID_EMD_ESALoad"))
        gui->OpenDataFileDialog("Select Model", "*.eap", kMeshFolder,
                                [this](const std::string& folder, const std::string& file) {
                                    OnAnimGraphChosen(folder, file);
                                });
    if (PanelClicked(*gui, "ID_EMD_ReloadTex"))
        if (CMeshManager* meshes = ServicesOf(Scene).Meshes) meshes->ReloadTextures(MeshHandle.Index);
    bool moved = false;
    if (PanelClicked(*gui, "ID_EMD_OrgSize")) moved |= SetOwnSize();
    if (PanelClicked(*gui, "ID_EMD_ResetRot")) {
        ResetRotation();
        moved = true;
    }
    if (PanelClicked(*gui, "ID_EMD_OrgPos")) moved |= MoveToAuthoredPlace();
    // The handles follow the node to where the panel put it.
    if (moved) PushToManipulator();
    for (int i = 0; i < 4; ++i)
        if (SliderMoved(*gui, kColorSliders[i])) Color[i] = SliderReading(*gui, kColorSliders[i], kUnit);
    if (SliderMoved(*gui, "IDEMD_AlphaRef")) AlphaRef = SliderReading(*gui, "IDEMD_AlphaRef", kUnit);
    if (SwatchPressed(*gui, "IDEMD_CLR")) gui->OpenColorPicker(&Color[0], &Color[1], &Color[2]);
    if (gui->WasEvent("ID_EMD_Th", GUI_EV_COMBO)) {
        const int i = gui->GetSelectedIndex("ID_EMD_Th");
        if (i >= 0) CopyText(Technique, gui->GetItemText("ID_EMD_Th", i));
    }
}

void TNode_Model::ApplyPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    for (int i = 0; i < 4; ++i) ShowSliderValue(*gui, kColorSliders[i], Color[i], kUnit);
    ShowSliderValue(*gui, "IDEMD_AlphaRef", AlphaRef, kUnit);
    ShowSwatch(*gui, "IDEMD_CLR", Color[0], Color[1], Color[2]);
    gui->SetText("ID_EMD_EMD", MeshHandle.FileName[0] ? MeshHandle.FileName : "-");
    gui->SetText("ID_EMD_ESA", AnimGraphName[0] ? AnimGraphName : "-");
}

void TNode_Model::OnMeshChosen(const std::string& folder, const std::string& file) {
    // The mesh keeps its folder ("Path" in the scene file), so one from a subfolder loads again.
    LoadMesh(file.c_str(), folder.c_str());
}

bool TNode_Model::OnAnimGraphChosen(const std::string& folder, const std::string& file) {
    // The scene file keeps only the graph's name and reads it from "Data/Meshes/".
    char name[sizeof AnimGraphName];
    if (!ChosenNameUnder(kMeshFolder, folder, file, name, sizeof name, "Model animation graph")) return false;
    LoadAnimGraph(name, kMeshFolder);
    return true;
}

bool TNode_Model::SetOwnSize() {
    const TEMDMesh* mesh = Mesh();
    if (!mesh) return false;
    const float height = mesh->BoxMax.y - mesh->BoxMin.y;
    const float size = height > 0 ? height : 1 / kFlatHeightFactor;
    ScaleXYZ = {size, size, size};
    Dirty = 2;
    return true;
}

bool TNode_Model::MoveToAuthoredPlace() {
    const TEMDMesh* mesh = Mesh();
    if (!mesh) return false;
    SetPosition((mesh->BoxMax.x + mesh->BoxMin.x) / 2, (mesh->BoxMax.y + mesh->BoxMin.y) / 2,
                (mesh->BoxMax.z + mesh->BoxMin.z) / 2);
    return true;
}

void TNode_Model::ResetRotation() {
    Rotation = Matrix::Identity();
    Dirty = 2;
}

void TNode_Model::PullFromManipulator() { PullWithOwnRotation(*this); }
