/*
 * Gives registry and property-table code something small to work on. RegisterTestTypes is the way
 * in: it wraps each class in a descriptor together with its info and moves the descriptor into the
 * given registry, which then owns it. The lamp carries fields of six property kinds with known
 * defaults, the controller cannot be copied, and the modifier copies its own field, so the three
 * cover different demands on a descriptor.
 */
#pragma once
// Node and modifier types that exist only in tests, to drive the registries and property tables.
#include <memory>

#include "scene/TTypeRegistry.h"

class TNode_TestLamp : public TNode {
public:
    void Init() override {
        RenderOrder = 7;
        // Counts the calls, so a test can see whether and how often a new lamp was initialised.
        ++InitCalls;
    }
    // Member pointers belong to the class and not to one lamp, so a single table serves all
    // instances.
    static void DeclareProperties(TPropertyTable<TNode_TestLamp>& t) {
        t.Bool("Blink", "Work", &TNode_TestLamp::Blink);
        t.Int("Count", "Work", &TNode_TestLamp::Count);
        t.Float("power", "Properties", &TNode_TestLamp::Power);
        t.Text("cmd1_name", "Command 1", &TNode_TestLamp::CmdName);
        t.Color("sun_color", "Properties", &TNode_TestLamp::SunColor);
        t.Texture("Cubemap", "Textures", &TNode_TestLamp::Cubemap);
    }

    bool Blink = false;
    int Count = 3;
    float Power = 1.5f;
    char CmdName[32] = "Show";
    TColor SunColor{1, 0.5f, 0.25f, 1};
    TTextureFile Cubemap{"cubemap.dds", "Data\\Textures\\"};
    int InitCalls = 0;
};

class TNode_TestController : public TNode {
public:
    std::unique_ptr<int> OwnedState;  // makes the type impossible to copy
};

class TNode_GFX_TestSpin : public TNode_GFX {
public:
    void CopyFieldsFrom(const TNode_GFX_TestSpin& o) { Speed = o.Speed; }
    float Speed = 1;
};

inline const TNodeTypeInfo kTestLampInfo = {"Lamp", "GeomObj", "Lighting", "Lamp", "Data\\Editor\\Node GUI\\Lamp_GUI.txt",
                                            "IDD_Lamp", true, false, true, false, true};
inline const TNodeTypeInfo kTestControllerInfo = {"Controller", "SceneController", "Screen Saver", "Controller", "",
                                                  "", false, true, false, false, false};

inline void RegisterTestTypes(TTypeRegistry& reg) {
    reg.RegisterNodeType(std::make_unique<TNodeDescOf<TNode_TestLamp>>(kTestLampInfo));
    reg.RegisterNodeType(std::make_unique<TNodeDescOf<TNode_TestController>>(kTestControllerInfo));
    reg.RegisterModifierType(std::make_unique<TModifierDescOf<TNode_GFX_TestSpin>>(
        TModifierTypeInfo{"Spin", "Data\\Editor\\Node GUI\\GFX_Spin_GUI.txt", {"Lamp", "Model"}}));
    // The same class is registered a second time under another name, with an empty list where Spin
    // names Lamp and Model.
    reg.RegisterModifierType(std::make_unique<TModifierDescOf<TNode_GFX_TestSpin>>(
        TModifierTypeInfo{"Nowhere", "", {}}));
}
