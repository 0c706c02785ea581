/*
 * Recomputes the derived matrices and the frustum as soon as a source matrix changes, so the
 * getters and box tests only read.
 */
#include "render/TransformState.h"

#include "render/Math.h"

TTransformState::TTransformState() = default;

void TTransformState::UpdateWorldViewProj() {
    MatrixMultiply(WorldViewProj, World, View);
    // The product is both input and output here, so MatrixMultiply must allow that.
    MatrixMultiply(WorldViewProj, WorldViewProj, Projection);
}

void TTransformState::UpdateFrustum() {
    Matrix viewProj;
    // World is left out: the planes are in world space, and boxes must be too.
    MatrixMultiply(viewProj, View, Projection);
    FrustumFromMatrix(viewProj, Frustum);
}

void TTransformState::SetWorld(const Matrix& m) {
    World = m;
    UpdateWorldViewProj();
    Report(TransformKind::World, World);
}

void TTransformState::SetView(const Matrix& m) {
    View = m;
    UpdateWorldViewProj();
    UpdateFrustum();
    MatrixInverse(InvView, View);
    // Reported last, so a listener sees everything refreshed.
    Report(TransformKind::View, View);
}

void TTransformState::SetProjection(const Matrix& m) {
    Projection = m;
    UpdateWorldViewProj();
    UpdateFrustum();
    Report(TransformKind::Projection, Projection);
}

bool TTransformState::IsBoxVisible(const Vec3 corners[8]) const {
    return IsBoxInFrustum(Frustum, corners);
}

bool TTransformState::IsBoxVisible(const TBox& box) const {
    Vec3 corners[8];
    BoxCorners(box, corners);
    return IsBoxInFrustum(Frustum, corners);
}
