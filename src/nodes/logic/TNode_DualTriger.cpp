/*
 * Sends two commands to a list of targets in turn, on a timer that runs while the node is active
 * and the scene is running. OnStart restarts the cycle and fills the send buffers from the
 * parameter texts; Update counts down and calls Fire, which sends and sets the next delay.
 * TargetIndex and SecondPending hold the place in the cycle between calls. After the last target
 * the cycle begins again, or the node switches itself off when CycleWork is not set.
 */
#include "nodes/logic/TNode_DualTriger.h"

#include <tinyxml2.h>

#include "nodes/logic/ElementList.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

TNode_DualTriger& TNode_DualTriger::operator=(const TNode_DualTriger& o) {
    if (this == &o) return *this;
    Targets = o.Targets;
    // The pairs hold pointers to the text arrays, so writing through them reaches the members. The
    // array size is lost on the way and has to be given as 256.
    for (auto [to, from] : {std::pair{Cmd1Name, o.Cmd1Name}, {Cmd1P1, o.Cmd1P1}, {Cmd1P2, o.Cmd1P2}, {Cmd1P3, o.Cmd1P3},
                            {Cmd1P4, o.Cmd1P4}, {Cmd1P5, o.Cmd1P5}, {Cmd2Name, o.Cmd2Name}, {Cmd2P1, o.Cmd2P1},
                            {Cmd2P2, o.Cmd2P2}, {Cmd2P3, o.Cmd2P3}, {Cmd2P4, o.Cmd2P4}, {Cmd2P5, o.Cmd2P5}})
        CopyText(to, 256, from);
    Delay1 = o.Delay1;
    Delay2 = o.Delay2;
    return *this;
}

void TNode_DualTriger::DeclareProperties(TPropertyTable<TNode_DualTriger>& t) {
    t.Text("cmd1_name", "Command 1", &TNode_DualTriger::Cmd1Name);
    t.Text("cmd1_p1", "Command 1", &TNode_DualTriger::Cmd1P1);
    t.Text("cmd1_p2", "Command 1", &TNode_DualTriger::Cmd1P2);
    t.Text("cmd1_p3", "Command 1", &TNode_DualTriger::Cmd1P3);
    t.Text("cmd1_p4", "Command 1", &TNode_DualTriger::Cmd1P4);
    t.Text("cmd1_p5", "Command 1", &TNode_DualTriger::Cmd1P5);
    t.Text("cmd2_name", "Command 2", &TNode_DualTriger::Cmd2Name);
    t.Text("cmd2_p1", "Command 2", &TNode_DualTriger::Cmd2P1);
    t.Text("cmd2_p2", "Command 2", &TNode_DualTriger::Cmd2P2);
    t.Text("cmd2_p3", "Command 2", &TNode_DualTriger::Cmd2P3);
    t.Text("cmd2_p4", "Command 2", &TNode_DualTriger::Cmd2P4);
    t.Text("cmd2_p5", "Command 2", &TNode_DualTriger::Cmd2P5);
    t.Float("delay1", "Delay", &TNode_DualTriger::Delay1);
    t.Float("delay2", "Delay", &TNode_DualTriger::Delay2);
    t.Bool("CycleWork", "Work", &TNode_DualTriger::CycleWork);
    // Saved only; the targets are edited in their own list.
    t.Section(
        "command",
        [](TNode_DualTriger& n, TSceneWriter& w, int level) {
            WriteElementList(w, level, "command", n.Targets,
                             [&](const TTargetName& target, int in) { w.Text(in, "Node", target.Text); });
        },
        [](TNode_DualTriger& n, const tinyxml2::XMLElement* e) {
            int ignored = ReadElementList(
                e, "command", kMaxTargets, n.Targets,
                [](TTargetName& target, const tinyxml2::XMLElement* c) { ReadText(c, "Node", target.Text); });
            if (ignored)
                Log().Write("DualTriger %s: %d targets past the first %d were ignored", n.Name, ignored, kMaxTargets);
        });
    t.Bool("SendBothCmd", "", &TNode_DualTriger::SendBothCmd);
}

void TNode_DualTriger::Init() {
    RenderOrder = 0;
    Dirty = 2;
    ActiveOnStartUp = true;
    if (Scene) Scene->AddToTypeIndex(this, "Triger");
}

void TNode_DualTriger::Release() {
    // The key must match the one used in Init.
    if (Scene) Scene->RemoveFromTypeIndex(this, "Triger");
}

void TNode_DualTriger::Restart() {
    Countdown = Delay1;
    TargetIndex = 0;
    SecondPending = 0;
}

// A single run begins again at the first target whenever it is activated, even if already active.
// A cycling one goes on from where it stood.
void TNode_DualTriger::SetActive(bool active) {
    Active = active;
    if (active && !CycleWork) Restart();
}

// Fire sends these copies, so a parameter text changed later takes effect at the next start, while
// command names are read directly.
void TNode_DualTriger::OnStart() {
    Restart();
    const char* first[5] = {Cmd1P1, Cmd1P2, Cmd1P3, Cmd1P4, Cmd1P5};
    const char* second[5] = {Cmd2P1, Cmd2P2, Cmd2P3, Cmd2P4, Cmd2P5};
    for (int i = 0; i < 5; ++i) {
        CopyText(SendBuffer1[i], first[i]);
        CopyText(SendBuffer2[i], second[i]);
    }
}

void TNode_DualTriger::Update(float dt) {
    TNode::Update(dt);
    if (!IsActive() || !Scene || !Scene->IsSceneRunning()) return;
    Countdown -= dt;
    if (Countdown < 0) {
        // Time past zero is dropped, not carried into the next delay. With no targets the
        // countdown stays at 0, so Fire is tried again on later updates until there is one.
        Countdown = 0;
        Fire();
    }
}

// With targets A and B, Delay1 = 1 and Delay2 = 0.5, A gets command 1 at about 1 s and command 2
// at 1.5 s, then B at 2.5 s and 3 s. With SendBothCmd, A gets command 1 and B command 2 at 1 s,
// and the roles swap at 2 s.
void TNode_DualTriger::Fire() {
    int count = static_cast<int>(Targets.size());
    if (count == 0 || !Scene) return;
    // Targets may have been removed in the editor since the cycle was at this index.
    if (TargetIndex < 0 || TargetIndex >= count) TargetIndex = 0;
    // Copies: a command may reach this trigger and change its list.
    TTargetName current = Targets[static_cast<size_t>(TargetIndex)];
    // Sending both needs two different entries; a single target gets the commands one after the
    // other instead.
    if (SendBothCmd && count >= 2) {
        TTargetName next = Targets[static_cast<size_t>((TargetIndex + 1) % count)];
        Scene->SendCommand(current.Text, Cmd1Name, 5, SendBuffer1);
        Scene->SendCommand(next.Text, Cmd2Name, 5, SendBuffer2);
    } else {
        bool first = SecondPending == 0;
        SecondPending = first ? 1 : 0;
        if (first) {
            Scene->SendCommand(current.Text, Cmd1Name, 5, SendBuffer1);
            Countdown = Delay2;
            return;
        }
        Scene->SendCommand(current.Text, Cmd2Name, 5, SendBuffer2);
    }
    Countdown = Delay1;
    // The size is read again because a command just sent may have changed the list.
    if (++TargetIndex >= static_cast<int>(Targets.size())) {
        TargetIndex = 0;
        if (!CycleWork) SetActive(false);
    }
}

void TNode_DualTriger::AddTarget() {
    Targets.emplace_back();
    SelectedTarget = static_cast<int>(Targets.size()) - 1;
}

bool TNode_DualTriger::DeleteSelectedTarget() {
    if (SelectedTarget < 0 || SelectedTarget >= static_cast<int>(Targets.size())) return false;
    Targets.erase(Targets.begin() + SelectedTarget);
    // Clearing the selection keeps a repeated delete from removing the entry that moved into this
    // place.
    SelectedTarget = -1;
    return true;
}
