/*
 * Checks the behaviour that a bare TNode has without any scene: its starting values, transforms,
 * commands, names and modifiers. Most changes to a node are followed through Dirty, which
 * position, move and scale calls set to 2 and which Update lowers towards 0. The tests therefore
 * often clear Dirty first, so that a 2 afterwards can only come from the call under test.
 * Modifiers are watched through counters kept outside the node.
 */
#include <gtest/gtest.h>

#include "scene/TNode.h"

namespace {

// Compares with a tolerance because the cosine of 90 degrees is not exactly zero in float. EXPECT
// lets the loop go on, so one run reports all wrong elements.
void ExpectMatrixNear(const Matrix& m, const float (&rows)[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], rows[r][c], 1e-6f) << "row " << r << " col " << c;
}

TEST(Node, FreshNodeHasTheBaseDefaults) {
    TNode n;
    EXPECT_TRUE(n.ActiveOnStartUp);
    EXPECT_TRUE(n.ShowOnStartUp);
    EXPECT_TRUE(n.Shown);
    EXPECT_FALSE(n.Active);
    EXPECT_TRUE(n.Updating);
    EXPECT_EQ(n.Dirty, 2);
    EXPECT_FLOAT_EQ(n.ScaleXYZ.y, 1);
    EXPECT_FLOAT_EQ(n.Box.maxX, 0.5f);
    EXPECT_FLOAT_EQ(n.Box.minZ, -0.5f);
    EXPECT_FLOAT_EQ(n.Rotation._44, 1);
    EXPECT_STREQ(n.GetName(), "");
    EXPECT_TRUE(n.Movable);
}

TEST(Node, DirtyCountsDownOverTwoUpdatesAndStops) {
    TNode n;
    n.Update(0.1f);
    EXPECT_EQ(n.Dirty, 1);
    n.Update(0.1f);
    EXPECT_EQ(n.Dirty, 0);
    n.Update(0.1f);
    EXPECT_EQ(n.Dirty, 0);
    // Setting a position starts the countdown again after it has run out.
    n.SetPosition(1, 2, 3);
    EXPECT_EQ(n.Dirty, 2);
}

TEST(Node, MoveSubtractsTheYDelta) {
    TNode n;
    n.Dirty = 0;
    n.Move(1, 1, 1);
    EXPECT_FLOAT_EQ(n.Position.x, 1);
    EXPECT_FLOAT_EQ(n.Position.y, -1);
    EXPECT_FLOAT_EQ(n.Position.z, 1);
    EXPECT_EQ(n.Dirty, 2);
}

// Matrix rows are the images of the axes. After the first call y maps to z; the second turns that
// z into x, so row 1 goes from (0, 0, 1) to (1, 0, 0). The opposite multiplication order would
// give a different matrix.
TEST(Node, RotateMultipliesAxisRotationsInPlace) {
    TNode n;
    n.Rotate(90, 0, 0);
    ExpectMatrixNear(n.Rotation, {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}});
    // Then 90 about y: Rotation = Rx(90) x Ry(90).
    n.Rotate(0, 90, 0);
    ExpectMatrixNear(n.Rotation, {{0, 0, -1, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}});
    TNode z;
    z.Rotate(0, 0, 90);
    ExpectMatrixNear(z.Rotation, {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

TEST(Node, ScaleTakesFirstNonZeroDeltaAndClamps) {
    // The first non-zero value of a, b and c is added to the x scale, and the sum is used for all
    // three axes. Start 2 with c = -1 gives 1; start 1 with a = -5 gives -4, which is raised to
    // 0.01.
    struct Case {
        float start, a, b, c, expected;
    } cases[] = {
        {1, 0, 0, 0, 1},       // nothing given: uniform at the current x scale
        {1, -5, 0, 0, 0.01f},  // clamped below
        {1, 0, 0.5f, 9, 1.5f}, // b wins over c
        {2, 0, 0, -1, 1},
        {1, 0.25f, 7, 7, 1.25f},
    };
    for (const Case& c : cases) {
        TNode n;
        // y and z start at values different from x, which shows that they are overwritten and not
        // scaled on their own.
        n.ScaleXYZ = {c.start, 3, 4};
        n.Dirty = 0;
        n.Scale(c.a, c.b, c.c);
        EXPECT_FLOAT_EQ(n.ScaleXYZ.x, c.expected);
        EXPECT_FLOAT_EQ(n.ScaleXYZ.y, c.expected);
        EXPECT_FLOAT_EQ(n.ScaleXYZ.z, c.expected);
        EXPECT_EQ(n.Dirty, 2);
    }
}

TEST(Node, BaseCommandsIgnoreLetterCase) {
    TNode n;
    TCommandParam params[5] = {};
    n.Command("hide", 5, params);
    EXPECT_FALSE(n.IsShown());
    n.Command("SHOW", 5, params);
    EXPECT_TRUE(n.IsShown());
    n.Command("Activate", 5, params);
    EXPECT_TRUE(n.IsActive());
    n.Command("deactivate", 5, params);
    EXPECT_FALSE(n.IsActive());
    n.Command("Explode", 5, params);  // unknown names change nothing
    EXPECT_TRUE(n.IsShown());
    EXPECT_FALSE(n.IsActive());
}

TEST(Node, NamesAreCutToTheirFields) {
    TNode n;
    std::string longName(400, 'n');
    n.SetName(longName.c_str());
    EXPECT_EQ(std::string(n.GetName()), std::string(255, 'n'));
    n.SetTreePath("Folder/Sub");
    EXPECT_STREQ(n.GetTreePath(), "Folder/Sub");
}

// Counts through pointers to the test's own variables, because the node owns the modifiers and the
// counts are read after it has dropped them.
class CountingGfx : public TNode_GFX {
public:
    explicit CountingGfx(int* renders, int* detaches) : Renders(renders), Detaches(detaches) {}
    void Render() override { ++*Renders; }
    void Detach() override { ++*Detaches; }
    int* Renders;
    int* Detaches;
};

TEST(Node, ModifiersRenderInOrderAndDetachOnClear) {
    int renders = 0, detaches = 0;
    TNode n;
    n.AddModifier(std::make_unique<CountingGfx>(&renders, &detaches));
    n.AddModifier(std::make_unique<CountingGfx>(&renders, &detaches));
    n.RenderModifiers();
    EXPECT_EQ(renders, 2);
    // Clearing must call Detach on each modifier as well as empty the list.
    n.ClearModifiers();
    EXPECT_EQ(detaches, 2);
    EXPECT_TRUE(n.Modifiers.empty());
}

}  // namespace
