#pragma once
// A scene with every registered type plus the probe types, a clock that runs it in fixed steps,
// and a list of the commands it delivered with their times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TypeTable.h"
#include "platform/Random.h"
#include "render/TransformState.h"
#include "scene/ProbeTypes.h"
#include "scene/TNode_Desc.h"

struct TDelivered {
    float Time;
    std::string Text;  // "Target:command p1 p2 p3 p4 p5" (empty parameters left out)
};

class LogicScene : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes(Reg);
        RegisterProbeTypes(Reg);
        ProbeCalls().clear();
        SeedRandom(7);
        S.CommandObserver = [this](TNode* n, const char* name, int count, const TCommandParam* params) {
            std::string text = std::string(n->Name) + ":" + name;
            for (int i = 0; i < count; ++i)
                if (params[i][0]) text += std::string(" ") + params[i];
            Delivered.push_back({Now, text});
        };
    }

    template <class NodeT>
    NodeT* Add(const char* type, const char* name, const char* folder = "") {
        TNode* node = S.CreateNode(type);
        EXPECT_NE(node, nullptr) << type;
        node->SetName(name);
        node->SetTreePath(folder);
        auto* typed = dynamic_cast<NodeT*>(node);
        EXPECT_NE(typed, nullptr) << type;
        return typed;
    }

    // Runs updates of dt until `seconds` more have passed.
    void Run(float seconds, float dt) {
        int steps = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < steps; ++i) {
            Now += dt;
            S.Update(dt);
        }
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const TDelivered& d : Delivered) out.push_back(d.Text);
        return out;
    }

    TTypeRegistry Reg;
    // Outlives the scene, which keeps a pointer to it once a test hands it over.
    TTransformState Transforms;
    TScene S{Reg};
    float Now = 0;
    std::vector<TDelivered> Delivered;
};
