/*
 * Counts down a delay and then sends a list of commands through the scene. SetActive(true) loads
 * Countdown, Update runs it down while the node is active, and dropping below zero switches the
 * node off and calls Fire. Another run needs another activation, which one of the sent commands
 * may itself bring about.
 */
#include "nodes/logic/TNode_Triger.h"

#include <tinyxml2.h>

#include "nodes/logic/ElementList.h"
#include "platform/Log.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

void TNode_Triger::Init() {
    RenderOrder = 0;
    Dirty = 2;
    ActiveOnStartUp = true;
    Commands.clear();
    SelectedCommand = -1;
    TimeToSend = 0;
    Countdown = 0;
    if (Scene) Scene->AddToTypeIndex(this, "Triger");
}

void TNode_Triger::Release() {
    if (Scene) Scene->RemoveFromTypeIndex(this, "Triger");
}

void TNode_Triger::SetActive(bool active) {
    Active = active;
    // Activating a trigger that is already counting starts the full delay again; deactivating
    // leaves Countdown as it is.
    if (active) Countdown = TimeToSend;
}

void TNode_Triger::Update(float dt) {
    TNode::Update(dt);
    if (!IsActive() || !Scene || !Scene->IsSceneRunning()) return;
    // With TimeToSend 0.05 and steps of 0.02 this leaves 0.03, 0.01, then -0.01, so the third
    // update fires.
    Countdown -= dt;
    // Below zero, not at zero: with TimeToSend 0 the commands go on the first running update.
    if (Countdown < 0) {
        Countdown = 0;
        // Must precede Fire: if a command activates this trigger again, switching off afterwards
        // would cancel the new countdown.
        SetActive(false);
        Fire();
    }
}

void TNode_Triger::Fire() {
    if (!Scene) return;
    // Indexed: a command may reach this trigger itself.
    for (size_t i = 0; i < Commands.size(); ++i) {
        const TCommandRecord& r = Commands[i];
        Scene->SendCommand(r.Node, r.CommandName, 5, r.Params);
    }
}

namespace {

// The keys of one record, each named once for writing and reading.
template <class Record, class Visit>
void EachRecordKey(Record& r, Visit visit) {
    visit("Node", r.Node);
    visit("command", r.CommandName);
    visit("p1", r.Params[0]);
    visit("p2", r.Params[1]);
    visit("p3", r.Params[2]);
    visit("p4", r.Params[3]);
    visit("p5", r.Params[4]);
}

}  // namespace

void TNode_Triger::DeclareProperties(TPropertyTable<TNode_Triger>& t) {
    t.Float("TimeToSend", "", &TNode_Triger::TimeToSend);
    t.Section(
        "command",
        [](TNode_Triger& n, TSceneWriter& w, int level) {
            WriteElementList(w, level, "command", n.Commands, [&](const TCommandRecord& r, int in) {
                // The text arrives as a reference to the whole array, so its capacity stays part
                // of the type; the reader below relies on the same form.
                EachRecordKey(r, [&](const char* key, const auto& text) { w.Text(in, key, text); });
            });
        },
        [](TNode_Triger& n, const tinyxml2::XMLElement* e) {
            // Counts the elements beyond the limit: 10003 in the file keep 10000 and report 3.
            int ignored = ReadElementList(
                e, "command", kMaxCommands, n.Commands, [](TCommandRecord& r, const tinyxml2::XMLElement* c) {
                    EachRecordKey(r, [&](const char* key, auto& text) { ReadText(c, key, text); });
                });
            if (ignored)
                Log().Write("Triger %s: %d commands past the first %d were ignored", n.Name, ignored, kMaxCommands);
        });
}

void TNode_Triger::AddCommand() {
    Commands.emplace_back();
    SelectedCommand = static_cast<int>(Commands.size()) - 1;
}

bool TNode_Triger::DeleteSelectedCommand() {
    if (SelectedCommand < 0 || SelectedCommand >= static_cast<int>(Commands.size())) return false;
    Commands.erase(Commands.begin() + SelectedCommand);
    // Left alone, the index would name the record that moved into the gap, or lie past the end.
    SelectedCommand = -1;
    return true;
}
