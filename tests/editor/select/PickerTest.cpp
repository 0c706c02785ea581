/*
 * Tests click picking on a scene whose clock stands still unless a test moves it. Each test adds
 * nodes, sends clicks at screen spots and checks the node handed back and the picker's hit list.
 * The picker keeps that list and its place in it from one click to the next, so the order and
 * timing of clicks within a test matter.
 */
#include <gtest/gtest.h>

#include "editor/select/CScenePicker.h"
#include "platform/Clock.h"
#include "SelectTypes.h"

namespace {

class Picker : public selecttest::SceneFixture {
protected:
    void SetUp() override { SetClockSource([this] { return Now; }); }
    // The source set above captures this fixture, so it has to be dropped before the fixture is
    // destroyed.
    void TearDown() override { SetClockSource({}); }

    // A click at (x, y) a while after the last one; the node picked.
    TNode* Click(float x = 0.5f, float y = 0.5f, uint32_t after = 300) {
        Now += after;
        // A marker that is no node: a click on empty space must overwrite it with null, so an
        // untouched result cannot pass for a miss.
        TNode* picked = reinterpret_cast<TNode*>(1);
        EXPECT_TRUE(Pick.Click(Scene, x, y, View, Projection, picked));
        return picked;
    }

    uint32_t Now = 1000;
    CScenePicker Pick;
};

TEST_F(Picker, ClickingOneSpotCyclesThroughStackedNodesNearestFirst) {
    // Added out of depth order, so the expected sequence can only come from the distance to the
    // camera.
    TNode* far = Add("Crate", "far", {0, 0, 4});
    TNode* nearest = Add("Crate", "nearest", {0, 0, -2});
    TNode* middle = Add("Beacon", "middle", {0, 0, 1});
    Add("Crate", "aside", {5, 0, 0});
    EXPECT_EQ(Click(), nearest);
    ASSERT_EQ(Pick.Hits().size(), 3u);
    EXPECT_EQ(Click(0.505f, 0.495f), middle);  // within 0.01 is the same spot
    EXPECT_EQ(Click(), far);
    EXPECT_EQ(Click(), nearest);
    EXPECT_EQ(Pick.HitIndex(), 0);
    // Elsewhere starts a new pick.
    Vec2 aside;
    ASSERT_TRUE(ProjectToScreen({5, 0, 0}, View * Projection, aside));
    EXPECT_EQ(Click(aside.x, aside.y)->GetName(), std::string("aside"));
    EXPECT_EQ(Pick.Hits().size(), 1u);
}

TEST_F(Picker, OnlyShownObjectsWithBoxesInFrontOfTheCamera) {
    Add("Director", "controller", {0, 0, 0});
    Add("Crate", "hidden", {0, 0, 1})->SetShow(false);
    Add("Crate", "boxless", {0, 0, 2})->BoxShown = false;
    Add("Crate", "behind", {0, 0, -20});
    EXPECT_EQ(Click(), nullptr);
    EXPECT_TRUE(Pick.Hits().empty());
    TNode* visible = Add("Crate", "visible", {0, 0, 3});
    EXPECT_EQ(Click(0.7f, 0.5f), nullptr);  // empty space
    EXPECT_EQ(Click(), visible);
}

TEST_F(Picker, TheBoxIsMovedButNeitherTurnedNorScaled) {
    TNode* n = Add("Crate", "wide", {3, 0, 0});
    n->ScaleXYZ = {10, 10, 10};
    n->Rotation = MatrixRotationY(DegToRad(45));
    // The scale of 10 would stretch the box across the middle of the screen, so this miss shows
    // that it is ignored.
    EXPECT_EQ(Click(), nullptr);
    Vec2 s;
    ASSERT_TRUE(ProjectToScreen({3.4f, 0.4f, 0}, View * Projection, s));
    EXPECT_EQ(Click(s.x, s.y), n);
}

TEST_F(Picker, KeepsTheHundredNearestOfMoreHits) {
    // Added far to near, so the list has to make room for nearer ones.
    for (int i = 150; i >= 1; --i) Add("Crate", ("n" + std::to_string(i)).c_str(), {0, 0, float(i) * 0.5f});
    TNode* picked = Click();
    ASSERT_EQ(Pick.Hits().size(), CScenePicker::kMaxHits);
    EXPECT_STREQ(picked->GetName(), "n1");
    EXPECT_STREQ(Pick.Hits().back().Node->GetName(), "n100");
    for (size_t i = 1; i < Pick.Hits().size(); ++i) EXPECT_LT(Pick.Hits()[i - 1].Depth, Pick.Hits()[i].Depth);
}

TEST_F(Picker, ClicksRightAfterAHandledOneAreIgnoredWithoutWaiting) {
    TNode* a = Add("Crate", "a", {0, 0, 0});
    Add("Crate", "b", {0, 0, 2});
    EXPECT_EQ(Click(), a);
    Now += 150;
    TNode* picked = nullptr;
    EXPECT_FALSE(Pick.Click(Scene, 0.5f, 0.5f, View, Projection, picked));
    EXPECT_EQ(Pick.HitIndex(), 0);
    // The wait runs from the handled click. Had the refused one restarted it, only 50 ms would
    // have passed here.
    Now += 50;  // 200 ms after the handled click
    EXPECT_TRUE(Pick.Click(Scene, 0.5f, 0.5f, View, Projection, picked));
    EXPECT_STREQ(picked->GetName(), "b");
}

TEST_F(Picker, ForgottenNodesLeaveTheCycle) {
    TNode* a = Add("Crate", "a", {0, 0, 0});
    TNode* b = Add("Crate", "b", {0, 0, 2});
    EXPECT_EQ(Click(), a);
    // Forget comes before the delete, while the pointer in the hit list is still valid.
    Pick.Forget(b);
    Scene.DeleteNode(b);
    EXPECT_EQ(Click(), a);
    EXPECT_EQ(Click(), a);
}

}  // namespace
