#pragma once
// Node and modifier types that write down every call the scene makes on them, to check the
// scene's order of updates, starts, stops, renders, commands and releases.
#include <string>
#include <vector>

#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

// The calls of all probes of one test, in order ("update A", "render A", ...).
inline std::vector<std::string>& ProbeCalls() {
    static std::vector<std::string> calls;
    return calls;
}

class TNode_Probe : public TNode {
public:
    // The render priority (and RenderOrder) the next probes take in Init.
    static inline int NextPriority = 1;

    void Init() override {
        RenderOrder = NextPriority;
        if (!Scene) return;
        Scene->RegisterRender(this, RenderOrder);
        Scene->AddToTypeIndex(this, "Probe");
    }
    void Release() override {
        ProbeCalls().push_back(std::string("release ") + Name);
        if (!Scene) return;
        Scene->UnregisterRender(this);
        Scene->RemoveFromTypeIndex(this, "Probe");
    }
    void Update(float dt) override {
        TNode::Update(dt);
        ProbeCalls().push_back(std::string("update ") + Name);
        LastDt = dt;
    }
    void Render() override { ProbeCalls().push_back(std::string("render ") + Name); }
    void OnStart() override { ProbeCalls().push_back(std::string("start ") + Name); }
    void OnStop() override { ProbeCalls().push_back(std::string("stop ") + Name); }
    void Command(const char* name, int count, const TCommandParam* params) override {
        std::string call = std::string("command ") + Name + " " + name;
        for (int i = 0; i < count; ++i) call += std::string(" ") + params[i];
        ProbeCalls().push_back(call);
        TNode::Command(name, count, params);
    }
    void AfterLoad() override { ProbeCalls().push_back(std::string("afterload ") + Name); }

    float LastDt = -1;
};

class TNode_GFX_Probe : public TNode_GFX {
public:
    void AttachTo(TNode* owner) override {
        Owner = owner;
        if (Scene) Scene->RegisterRender(this, 10);
    }
    void Detach() override {
        ProbeCalls().push_back(std::string("detach ") + Owner->Name);
        if (Scene) Scene->UnregisterRender(this);
    }
    void Update(float) override { ProbeCalls().push_back(std::string("gfx update ") + Owner->Name); }
    void Render() override { ProbeCalls().push_back(std::string("gfx render ") + Owner->Name); }
    void OnStart() override { ProbeCalls().push_back(std::string("gfx start ") + Owner->Name); }
    void OnStop() override { ProbeCalls().push_back(std::string("gfx stop ") + Owner->Name); }
};

// "Probe" (object list, not drawn while running), "ProbeController" (controller list) and the
// modifier "ProbeGfx" that fits "Probe" only.
inline void RegisterProbeTypes(TTypeRegistry& reg) {
    reg.RegisterNodeType(std::make_unique<TNodeDescOf<TNode_Probe>>(
        TNodeTypeInfo{"Probe", "GeomObj", "Logic", "Probe", "", "", true, false, true, false, false}));
    reg.RegisterNodeType(std::make_unique<TNodeDescOf<TNode_Probe>>(
        TNodeTypeInfo{"ProbeController", "SceneController", "Logic", "Probe", "", "", false, true, false, false, false}));
    reg.RegisterModifierType(
        std::make_unique<TModifierDescOf<TNode_GFX_Probe>>(TModifierTypeInfo{"ProbeGfx", "", {"Probe"}}));
}

// A probe of the given type and name, added to the scene.
inline TNode_Probe* AddProbe(TScene& scene, const char* type, const char* name, const char* folder = "") {
    auto* node = static_cast<TNode_Probe*>(scene.CreateNode(type));
    node->SetName(name);
    node->SetTreePath(folder);
    return node;
}

inline TNode_GFX_Probe* AddProbeGfx(TScene& scene, TNode* owner) {
    auto* gfx = static_cast<TNode_GFX_Probe*>(scene.Types().CreateModifier("ProbeGfx"));
    gfx->SetScene(&scene);
    gfx->AttachTo(owner);
    owner->AddModifier(std::unique_ptr<TNode_GFX>(gfx));
    return gfx;
}
