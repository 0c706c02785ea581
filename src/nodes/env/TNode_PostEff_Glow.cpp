/*
 * Feeds three glow settings into the scene's post-process chain. All glow nodes of a scene share
 * one chain entry, so its parameters hold whatever a node pushed last, and the entry is on as long
 * as at least one node wants it. Init and a change of services register the entry; loading, panel
 * events and activation push values into it.
 */
#include "nodes/env/TNode_PostEff_Glow.h"

#include "gui/GuiManager.h"
#include "render/CPostProcess.h"
#include "scene/TScene.h"

namespace {

constexpr const char* kEntry = "Glow";

}  // namespace

void TNode_PostEff_Glow::DeclareProperties(TPropertyTable<TNode_PostEff_Glow>& t) {
    t.Float("Luminance", "properties", &TNode_PostEff_Glow::Luminance);
    t.Float("WhiteCutoff", "properties", &TNode_PostEff_Glow::WhiteCutoff);
    t.Float("power", "properties", &TNode_PostEff_Glow::Power);
}

void TNode_PostEff_Glow::Init() {
    Luminance = 0.08f;
    WhiteCutoff = 0.9f;
    Power = 1.0f;
    // Set before RegisterEntry, which ends by reading it to decide whether the entry is enabled.
    Wanted = true;
    RegisterEntry();
}

// Also runs when the services change, handing the node's present values to the chain it finds
// then. The parameter names must match those in PushValues.
void TNode_PostEff_Glow::RegisterEntry() {
    CPostProcess* chain = ServicesOf(Scene).PostProcess;
    if (!chain) return;
    chain->AddEntry(kEntry, 0);
    chain->AddTechnique(kEntry);
    chain->AddParam("fLuminance", Luminance);
    chain->AddParam("fWhiteCutoff", WhiteCutoff);
    chain->AddParam("fPower", Power);
    UpdateEntry();
}

void TNode_PostEff_Glow::Release() {
    // The node can still be in the scene's lists at this point, so it names itself as leaving and
    // its own wish is not counted.
    UpdateEntry(this);
}

void TNode_PostEff_Glow::OnServicesChanged() { RegisterEntry(); }

void TNode_PostEff_Glow::AfterLoad() { PushValues(); }

void TNode_PostEff_Glow::SetActive(bool active) {
    TNode::SetActive(active);
    Wanted = active;
    // Another glow node may have pushed its values since, so this node's go in before the entry is
    // switched.
    if (active) PushValues();
    UpdateEntry();
}

// Pushes all three values on any panel event, without asking which control changed.
void TNode_PostEff_Glow::OnPanelEvent() { PushValues(); }

void TNode_PostEff_Glow::ShowPanel(bool show) {
    if (GuiManager* gui = ServicesOf(Scene).Gui) gui->Show("IDD_PostEff_Glow", show);
}

void TNode_PostEff_Glow::PushToManipulator() {
    if (Scene) Scene->Manipulator.Enabled = false;
}

void TNode_PostEff_Glow::PushValues() {
    CPostProcess* chain = ServicesOf(Scene).PostProcess;
    if (!chain) return;
    chain->SetParam(kEntry, "fLuminance", Luminance);
    chain->SetParam(kEntry, "fWhiteCutoff", WhiteCutoff);
    chain->SetParam(kEntry, "fPower", Power);
}

// Recounts the wishes of all glow nodes instead of switching by this one alone. With two active
// nodes, releasing or deactivating one leaves the entry on; it goes off when the second follows.
void TNode_PostEff_Glow::UpdateEntry(const TNode* leaving) {
    CPostProcess* chain = ServicesOf(Scene).PostProcess;
    if (!chain) return;
    bool wanted = leaving != this && Wanted;
    // The scene's own lists, not its type index: while the scene clears, nodes already gone are
    // empty slots there.
    if (Scene)
        for (const auto* list : {&Scene->Objects, &Scene->Controllers})
            for (const auto& node : *list)
                if (node && node.get() != leaving)
                    if (const auto* glow = dynamic_cast<const TNode_PostEff_Glow*>(node.get()))
                        wanted = wanted || glow->Wanted;
    chain->Enable(kEntry, wanted);
}
