#include "nodes/logic/TNode_Triger.h"

#include <tinyxml2.h>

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
    if (active) Countdown = TimeToSend;
}

void TNode_Triger::Update(float dt) {
    TNode::Update(dt);
    if (!IsActive() || !Scene || !Scene->IsSceneRunning()) return;
    Countdown -= dt;
    // Below zero, not at zero: with TimeToSend 0 the commands go on the first running update.
    if (Countdown < 0) {
        Countdown = 0;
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

void TNode_Triger::WriteProperties(TSceneWriter& w) {
    w.Real(5, "TimeToSend", TimeToSend);
    for (const TCommandRecord& r : Commands) {
        w.Line(5, "<command>\n");
        w.Text(6, "Node", r.Node);
        w.Text(6, "command", r.CommandName);
        w.Text(6, "p1", r.Params[0]);
        w.Text(6, "p2", r.Params[1]);
        w.Text(6, "p3", r.Params[2]);
        w.Text(6, "p4", r.Params[3]);
        w.Text(6, "p5", r.Params[4]);
        w.Line(5, "</command>\n");
    }
}

void TNode_Triger::ReadProperties(const tinyxml2::XMLElement* e) {
    ReadReal(e, "TimeToSend", TimeToSend);
    Commands.clear();
    int ignored = 0;
    for (const tinyxml2::XMLElement* c = e->FirstChildElement("command"); c; c = c->NextSiblingElement("command")) {
        if (static_cast<int>(Commands.size()) >= kMaxCommands) {
            ++ignored;
            continue;
        }
        TCommandRecord& r = Commands.emplace_back();
        ReadText(c, "Node", r.Node);
        ReadText(c, "command", r.CommandName);
        ReadText(c, "p1", r.Params[0]);
        ReadText(c, "p2", r.Params[1]);
        ReadText(c, "p3", r.Params[2]);
        ReadText(c, "p4", r.Params[3]);
        ReadText(c, "p5", r.Params[4]);
    }
    if (ignored) Log().Write("Triger %s: %d commands past the first %d were ignored", Name, ignored, kMaxCommands);
}

void TNode_Triger::AddCommand() {
    Commands.emplace_back();
    SelectedCommand = static_cast<int>(Commands.size()) - 1;
}

bool TNode_Triger::DeleteSelectedCommand() {
    if (SelectedCommand < 0 || SelectedCommand >= static_cast<int>(Commands.size())) return false;
    Commands.erase(Commands.begin() + SelectedCommand);
    SelectedCommand = -1;
    return true;
}
