/*
 * Gives the selection tests their scene: SceneFixture registers the types, and Add creates named,
 * placed nodes from them. Crate and Director count the calls they receive, so a test can tell
 * where updates and clicks went. View and Projection are plain members that a test may replace
 * before it projects or clicks.
 */
#pragma once
// A scene of plain node types for the selection tests: "Crate" objects that save position,
// rotation and scale, "Beacon" objects that save position only, and a "Director" controller;
// with a camera at (0, 0, -10) looking down +z.
#include <gtest/gtest.h>

#include <memory>

#include "render/Math.h"
#include "scene/TNode_Desc.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace selecttest {

class TNode_Crate : public TNode {
public:
    void Update(float dt) override {
        TNode::Update(dt);
        ++Updates;
    }
    void OnViewportClick(int x, int y) override {
        ++Clicks;
        LastClickX = x;
        LastClickY = y;
    }
    int Updates = 0;
    int Clicks = 0;
    int LastClickX = -1, LastClickY = -1;
};
class TNode_Beacon : public TNode {};
class TNode_Director : public TNode {
public:
    void OnViewportClick(int, int) override { ++Clicks; }
    int Clicks = 0;
};
class TNode_GFX_Wobble : public TNode_GFX {};

inline const TNodeTypeInfo kCrateInfo = {"Crate", "GeomObj", "Geometry", "Crate", "", "", true, false, true, true, true};
// Differs from Crate in the last two flags, and a Beacon takes neither rotation nor scale from the
// manipulator.
inline const TNodeTypeInfo kBeaconInfo = {"Beacon", "GeomObj", "Geometry", "Beacon", "", "", true, false, true, false, false};
inline const TNodeTypeInfo kDirectorInfo = {"Director", "SceneController", "Logic", "Director", "", "", false, true, false, false, false};

inline void RegisterSelectTypes(TTypeRegistry& reg) {
    reg.RegisterNodeType(std::make_unique<TNodeDescOf<TNode_Crate>>(kCrateInfo));
    reg.RegisterNodeType(std::make_unique<TNodeDescOf<TNode_Beacon>>(kBeaconInfo));
    reg.RegisterNodeType(std::make_unique<TNodeDescOf<TNode_Director>>(kDirectorInfo));
    reg.RegisterModifierType(std::make_unique<TModifierDescOf<TNode_GFX_Wobble>>(TModifierTypeInfo{"Wobble", "", {"Crate"}}));
    reg.RegisterModifierType(std::make_unique<TModifierDescOf<TNode_GFX_Wobble>>(TModifierTypeInfo{"Glint", "", {"Crate", "Beacon"}}));
    // Not meant for Crate, so it must be missing from the modifiers offered for one.
    reg.RegisterModifierType(std::make_unique<TModifierDescOf<TNode_GFX_Wobble>>(TModifierTypeInfo{"Elsewhere", "", {"Beacon"}}));
}

inline Matrix TestView() { return MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}); }
// One radian of view, square, from 0.5 to 100: with TestView that covers z from -9.5 to 90.
inline Matrix TestProjection() { return MatrixPerspectiveFovLH(1.0f, 1.0f, 0.5f, 100.0f); }

class SceneFixture : public ::testing::Test {
protected:
    SceneFixture() { RegisterSelectTypes(Types); }

    TNode* Add(const char* type, const char* name, Vec3 position) {
        TNode* n = Scene.CreateNode(type);
        EXPECT_NE(n, nullptr);
        // EXPECT_NE does not end the function, so null has to be caught here.
        if (!n) return nullptr;
        n->SetName(name);
        n->Position = position;
        return n;
    }

    // Must stay declared before Scene, which is constructed from it.
    TTypeRegistry Types;
    TScene Scene{Types};
    Matrix View = TestView();
    Matrix Projection = TestProjection();
};

}  // namespace selecttest
