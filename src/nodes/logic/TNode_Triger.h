#pragma once
// A trigger ("Triger"): waits TimeToSend seconds after it is activated, then sends its whole
// list of commands at once and switches itself off. It acts only while the scene runs.
#include <vector>

#include "scene/TNode.h"
#include "scene/TValueContainer.h"

// One command of a trigger: target text, command name and the five parameter slots, laid out
// so the slots are the command's parameter block.
struct TCommandRecord {
    char Node[64] = {};
    char CommandName[32] = {};
    TCommandParam Params[5] = {};
};
static_assert(sizeof(TCommandRecord) == 256);

class TNode_Triger : public TNode {
public:
    // Most records one trigger reads from a file.
    static constexpr int kMaxCommands = 10000;

    void Init() override;
    void Release() override;
    // Switching on restarts the countdown from TimeToSend.
    void SetActive(bool active) override;
    void Update(float dt) override;
    // "TimeToSend", then one "command" element per record; reading replaces the records.
    static void DeclareProperties(TPropertyTable<TNode_Triger>& t);

    // Sends every record, in order.
    virtual void Fire();
    // Refills the editor's command list, selecting SelectedCommand.
    virtual void RefreshList();

    // The editor panel "IDD_Triger" (TNode_TrigerPanel.cpp): the delay, the command list and
    // the selected record's fields, copied back into the record every frame.
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void ApplyPanel() override;
    // The selected record (or empty fields) into the panel.
    void ShowSelectedCommand();

    // Editing: appends an empty record and selects it; removes the selected record.
    void AddCommand();
    bool DeleteSelectedCommand();

    std::vector<TCommandRecord> Commands;
    int SelectedCommand = -1;
    float TimeToSend = 0;
    float Countdown = 0;
};
