#pragma once
// The glow ("Glow"): owns the entry "Glow" of the post-processing chain, supplies its three
// parameters and switches it with the node's activity. It has no render entry of its own; the
// chain draws the glow over the finished frame. Several Glow nodes share the one entry, which
// stays on while any of them wants it.
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

class TNode_PostEff_Glow : public TNode {
public:
    static void DeclareProperties(TPropertyTable<TNode_PostEff_Glow>& t);

    // Registers the entry with its technique and parameters and switches it on.
    void Init() override;
    // Switches the entry off unless another Glow node still wants it.
    void Release() override;
    // The chain may arrive after the node: the entry is registered then.
    void OnServicesChanged() override;
    // Values read from the scene file reach the chain at once.
    void AfterLoad() override;
    // Stores the flag and switches the entry; activating also hands over the current values.
    void SetActive(bool active) override;
    void OnPanelEvent() override;
    // "IDD_PostEff_Glow" holds only the property rollouts.
    void ShowPanel(bool show) override;
    // The glow has no place in the world: no handles.
    void PushToManipulator() override;

    // Hands luminance, cutoff and power to the chain's entry.
    void PushValues();
    bool WantsGlow() const { return Wanted; }

    float Luminance = 0.08f;
    float WhiteCutoff = 0.9f;
    float Power = 1.0f;

private:
    void RegisterEntry();
    // Enables the entry while any Glow node of the scene wants it (this one excluded when it goes).
    void UpdateEntry(const TNode* leaving = nullptr);
    bool Wanted = true;
};
