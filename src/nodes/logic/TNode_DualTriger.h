#pragma once
// A dual trigger ("DualTriger"): walks a list of target nodes and sends two alternating
// commands to them, the first Delay2 seconds before the second and Delay1 seconds after it,
// optionally starting over at the first target forever. Acts only while the scene runs.
#include <vector>

#include "scene/TNode.h"
#include "scene/TValueContainer.h"

struct TTargetName {
    char Text[64] = {};
};

class TNode_DualTriger : public TNode {
public:
    static constexpr int kMaxTargets = 10000;

    // A copy is a fresh node with the targets, both commands and both delays of the source.
    TNode_DualTriger& operator=(const TNode_DualTriger& other);

    // Both commands, the delays and CycleWork (the editor's rollouts), then one "command"
    // element per target and SendBothCmd; reading replaces the targets.
    static void DeclareProperties(TPropertyTable<TNode_DualTriger>& t);

    void Init() override;
    void Release() override;
    // Switching on with CycleWork off starts over at the first target; with CycleWork on the
    // cycle continues where it stands.
    void SetActive(bool active) override;
    void Update(float dt) override;
    // Starts at the first target and fills the send buffers from the parameters.
    void OnStart() override;

    // One sending step.
    virtual void Fire();
    // Refills the editor's target list, selecting SelectedTarget.
    virtual void RefreshList();

    // The editor panel "IDD_DualTriger" beside its property rollouts (TNode_DualTrigerPanel.cpp):
    // the target list, the selected target's text and "SendBothCmd".
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void ApplyPanel() override;

    // Editing: appends an empty target and selects it; removes the selected target.
    void AddTarget();
    bool DeleteSelectedTarget();

    char Cmd1Name[256] = {}, Cmd1P1[256] = {}, Cmd1P2[256] = {}, Cmd1P3[256] = {}, Cmd1P4[256] = {}, Cmd1P5[256] = {};
    char Cmd2Name[256] = {}, Cmd2P1[256] = {}, Cmd2P2[256] = {}, Cmd2P3[256] = {}, Cmd2P4[256] = {}, Cmd2P5[256] = {};
    float Delay1 = 1.0f;
    float Delay2 = 1.0f;
    bool CycleWork = true;
    // The parameters as sent: cut to the 31 characters of a slot.
    TCommandParam SendBuffer1[5] = {};
    TCommandParam SendBuffer2[5] = {};
    std::vector<TTargetName> Targets;
    int SelectedTarget = -1;
    float Countdown = 0;
    int TargetIndex = 0;
    int SecondPending = 0;
    bool SendBothCmd = true;

private:
    void Restart();
};
