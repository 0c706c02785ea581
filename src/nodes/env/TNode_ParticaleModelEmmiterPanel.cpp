// The panels of the model emitters, point ("IDD_ParticaleModelEmmiter", "IDPRMD_") and box
// ("IDD_ParticaleModelBoxEmmiter", "IDPRMDB_"): one slider per parameter, each mapping its
// position to the value by its own scale and offset, and the model to emit from.
#include <cmath>
#include <string>

#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "nodes/env/TNode_ParticaleModelEmmiter.h"
#include "platform/Text.h"
#include "scene/TScene.h"

namespace {

constexpr const char* kNoModel = "<none>";

enum Param { kTimeToSpawn, kNumPerSpawn, kMinCone, kMaxCone, kInitSize, kFinalSize, kMinSpeed, kMaxSpeed,
             kMinLife, kMaxLife, kGravity, kParamCount };

struct TParamSlider {
    const char* Suffix;
    TSliderMap Map;
};

constexpr TParamSlider kSliders[kParamCount] = {
    {"TMSP_SL", {0.05f, 0.1f, 100}}, {"SPNM_SL", {1, 1, 40}},       {"MINCONE_SL", {1, 0, 180}},
    {"MAXCONE_SL", {1, 0, 180}},     {"ISZ_SL", {0.25f, 0.1f, 40}}, {"FSZ_SL", {0.25f, 0.1f, 40}},
    {"MnSP_SL", {0.15f, 0.1f, 100}}, {"MxSP_SL", {0.15f, 0.1f, 100}}, {"MnLf_SL", {0.1f, 0.1f, 100}},
    {"MxLf_SL", {0.1f, 0.1f, 100}},  {"GRAV_SL", {0.2f, 0, 100}},
};

// Names are built from a prefix that ends in "_" (the panel lint reads such a literal as a prefix).
std::string Prefix(bool box) { return box ? "IDPRMDB_" : "IDPRMD_"; }

std::string SliderName(bool box, int i) { return Prefix(box) + kSliders[i].Suffix; }

}  // namespace

void TNode_ParticaleModelEmmiter::ShowPanel(bool show) {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    const bool box = UsesScaleBox();
    gui->Show(box ? "IDD_ParticaleModelBoxEmmiter" : "IDD_ParticaleModelEmmiter", show);
    if (!show) return;
    for (int i = 0; i < kParamCount; ++i) SetSliderRange(*gui, SliderName(box, i).c_str(), kSliders[i].Map);
    // The models of the scene as it is now, the chosen one selected.
    const std::string combo = Prefix(box) + "MDName";
    gui->ClearItems(combo.c_str());
    gui->AddItem(combo.c_str(), kNoModel);
    int chosen = 0;
    if (const TTypeEntry* models = Scene ? Scene->FindTypeList("Model") : nullptr)
        for (TNode* node : models->Nodes) {
            if (ModelName[0] && EqualNoCase(node->GetName(), ModelName)) chosen = gui->GetItemCount(combo.c_str());
            gui->AddItem(combo.c_str(), node->GetName());
        }
    gui->SetSelectedIndex(combo.c_str(), chosen);
    ApplyPanel();
}

void TNode_ParticaleModelEmmiter::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    const bool box = UsesScaleBox();
    float* values[kParamCount] = {&TimeToSpawn, nullptr,  &SpawnMinConus, &SpawnMaxConus, &InitSize, &FinalSize,
                                  &MinSpeed,    &MaxSpeed, &MinTimeLife,   &MaxTimeLife,   &Gravity};
    for (int i = 0; i < kParamCount; ++i) {
        const std::string name = SliderName(box, i);
        if (!SliderMoved(*gui, name.c_str())) continue;
        const float v = SliderReading(*gui, name.c_str(), kSliders[i].Map);
        if (i == kNumPerSpawn) NumPerSpawn = static_cast<int>(std::lround(v));
        else *values[i] = v;
        // A minimum never passes its maximum, nor a maximum its minimum: the one moved stops.
        if (i == kMinCone && SpawnMinConus > SpawnMaxConus) SpawnMinConus = SpawnMaxConus;
        if (i == kMaxCone && SpawnMaxConus < SpawnMinConus) SpawnMaxConus = SpawnMinConus;
        if (i == kMinLife && MinTimeLife > MaxTimeLife) MinTimeLife = MaxTimeLife;
        if (i == kMaxLife && MaxTimeLife < MinTimeLife) MaxTimeLife = MinTimeLife;
    }
    const std::string combo = Prefix(box) + "MDName";
    if (gui->WasEvent(combo.c_str(), GUI_EV_COMBO)) {
        const int i = gui->GetSelectedIndex(combo.c_str());
        if (i > 0) CopyText(ModelName, gui->GetItemText(combo.c_str(), i));
        else ModelName[0] = 0;
    }
}

void TNode_ParticaleModelEmmiter::ApplyPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    const bool box = UsesScaleBox();
    const float values[kParamCount] = {TimeToSpawn, static_cast<float>(NumPerSpawn), SpawnMinConus, SpawnMaxConus,
                                       InitSize,    FinalSize,   MinSpeed,    MaxSpeed,    MinTimeLife, MaxTimeLife,
                                       Gravity};
    for (int i = 0; i < kParamCount; ++i)
        ShowSliderValue(*gui, SliderName(box, i).c_str(), values[i], kSliders[i].Map);
}
