/*
 * Sets world, view and projection matrices on a transform state and checks what it derives from
 * them: the inverse view, the combined product, the six frustum planes and the visibility of
 * boxes. Expected values are recomputed with the free matrix functions. The tolerance is 0 where a
 * value should be kept exactly or reset, and 1e-5 where it results from arithmetic. Each test
 * builds its own state, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MathExpect.h"
#include "render/Math.h"
#include "render/TransformState.h"

namespace {

// Records what a render device would be asked to push to the GPU.
struct RecordingState {
    struct Change {
        TransformKind kind;
        Matrix m;
    };
    TTransformState state;
    std::vector<Change> changes;

    // The listener captures this, so a recorder has to stay where it was constructed for as long
    // as its state can report changes.
    RecordingState() {
        state.SetChangeListener([this](TransformKind kind, const Matrix& m) { changes.push_back({kind, m}); });
    }
};

Matrix SomeWorld() { return MatrixRotationY(0.3f) * MatrixTranslation(1, 2, 3); }
Matrix SomeView() { return MatrixLookAtLH({5, 4, -10}, {0, 1, 0}, {0, 1, 0}); }
Matrix SomeProjection() { return MatrixPerspectiveFovLH(0.9f, 1.25f, 0.5f, 200); }

TEST(TransformState, StartsAtIdentityWithZeroPlanes) {
    TTransformState s;
    ExpectNear(s.GetWorld(), Matrix(), 0);
    ExpectNear(s.GetView(), Matrix(), 0);
    ExpectNear(s.GetInvView(), Matrix(), 0);
    ExpectNear(s.GetProjection(), Matrix(), 0);
    ExpectNear(s.GetWorldViewProj(), Matrix(), 0);
    for (int i = 0; i < 6; ++i) ExpectNear(s.GetFrustum()[i], Plane{}, 0);
    TBox far;
    far.maxX = far.minX = 1e6f;
    // The distance to a zero plane is 0 for every corner, so this holds only if a distance of
    // exactly 0 counts as inside.
    EXPECT_TRUE(s.IsBoxVisible(far));  // zero planes let everything through
}

TEST(TransformState, InvViewIsTheInverseOfTheLatestView) {
    TTransformState s;
    s.SetView(SomeView());
    ExpectNear(s.GetInvView() * s.GetView(), Matrix(), 1e-5f);
    // The camera sits at the origin of view space, so the inverse view must carry that origin back
    // to the eye position given to SomeView.
    ExpectNear(Vec3TransformCoord({0, 0, 0}, s.GetInvView()), {5, 4, -10}, 1e-5f);
    // The determinant is 1 * 0 * 1 = 0. A valid view was set before, so a kept old inverse would
    // fail here too.
    s.SetView(MatrixScaling(1, 0, 1));  // singular: identity rather than garbage
    ExpectNear(s.GetInvView(), Matrix(), 0);
}

TEST(TransformState, WorldViewProjFollowsWhicheverWasSetLast) {
    const Matrix w = SomeWorld(), v = SomeView(), p = SomeProjection();
    const Matrix w2 = MatrixScaling(2, 2, 2), v2 = MatrixTranslation(0, 0, 7);
    enum Step { W, V, P, W2, V2 };
    const std::vector<std::vector<Step>> sequences = {
        {W, V, P}, {P, V, W}, {V, P, W}, {W, V, P, W2}, {W, V, P, V2}, {P, W2, V, W}};
    for (const auto& seq : sequences) {
        TTransformState s;
        // These start as identity like the state's own matrices, so the product can be compared
        // before all three have been set.
        Matrix cw, cv, cp;
        for (Step step : seq) {
            switch (step) {
                case W: s.SetWorld(cw = w); break;
                case V: s.SetView(cv = v); break;
                case P: s.SetProjection(cp = p); break;
                case W2: s.SetWorld(cw = w2); break;
                case V2: s.SetView(cv = v2); break;
            }
            // Checked after each step, so a stale product shows up at the setter that caused it.
            ExpectNear(s.GetWorldViewProj(), cw * cv * cp, 1e-5f);
        }
        Plane expected[6];
        // The world matrix is left out of this product because the planes are in world space.
        FrustumFromMatrix(cv * cp, expected);
        for (int i = 0; i < 6; ++i) ExpectNear(s.GetFrustum()[i], expected[i], 1e-5f);
    }
}

TEST(TransformState, WorldLeavesTheFrustumAlone) {
    TTransformState s;
    s.SetView(SomeView());
    s.SetProjection(SomeProjection());
    Plane before[6];
    for (int i = 0; i < 6; ++i) before[i] = s.GetFrustum()[i];
    s.SetWorld(MatrixTranslation(100, 0, 0));
    for (int i = 0; i < 6; ++i) ExpectNear(s.GetFrustum()[i], before[i], 0);
}

TEST(TransformState, ReportsEachChangeWithItsMatrix) {
    RecordingState s;
    s.state.SetProjection(SomeProjection());
    s.state.SetWorld(SomeWorld());
    s.state.SetView(SomeView());
    // Stops the test here on a wrong count, since the lines below index three entries.
    ASSERT_EQ(s.changes.size(), 3u);
    EXPECT_EQ(s.changes[0].kind, TransformKind::Projection);
    ExpectNear(s.changes[0].m, SomeProjection(), 0);
    EXPECT_EQ(s.changes[1].kind, TransformKind::World);
    ExpectNear(s.changes[1].m, SomeWorld(), 0);
    EXPECT_EQ(s.changes[2].kind, TransformKind::View);
    ExpectNear(s.changes[2].m, SomeView(), 0);
}

TEST(TransformState, CullsBoxesAgainstTheCamera) {
    TTransformState s;
    // eye at (0,0,-10) looking at the origin
    s.SetView(MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}));
    // The angle is a quarter turn and the depth range 1 to 100, so from the eye at z = -10 the
    // view covers z = -9 to 90.
    s.SetProjection(MatrixPerspectiveFovLH(1.5707963f, 1, 1, 100));
    TBox ahead;  // the default unit box at the origin
    EXPECT_TRUE(s.IsBoxVisible(ahead));
    TBox behind;
    behind.minZ = -30;
    behind.maxZ = -20;
    EXPECT_FALSE(s.IsBoxVisible(behind));
    Vec3 corners[8];
    BoxCorners(behind, corners);
    EXPECT_FALSE(s.IsBoxVisible(corners));
    // moving the world does not move the frustum: boxes are tested in world space
    s.SetWorld(MatrixTranslation(0, 0, -25));
    EXPECT_FALSE(s.IsBoxVisible(behind));
    // Had the world matrix been applied to this box, it would lie around z = -25, behind the eye,
    // and be culled.
    EXPECT_TRUE(s.IsBoxVisible(ahead));
}

}  // namespace
