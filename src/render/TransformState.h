#pragma once
// The world, view and projection transforms the render device draws with, the products kept
// beside them and the view frustum used to cull models.
//
// Every Set* stores its matrix, refreshes WorldViewProj and, for view and projection only,
// rebuilds the six frustum planes (so culling many objects costs no plane work per object).
// Then it calls OnTransformChanged(kind, matrix) with the matrix just set. The render device
// derives from this class and overrides that hook to hand the matrix to the GPU device; the
// base does nothing, so the class is usable on its own in tests and tools.
#include "render/MathTypes.h"

enum class TransformKind { World, View, Projection };

class TTransformState {
public:
    TTransformState();
    virtual ~TTransformState() = default;

    void SetWorld(const Matrix& m);
    // Also keeps the inverse view; a singular view leaves identity there.
    void SetView(const Matrix& m);
    void SetProjection(const Matrix& m);

    const Matrix& GetWorld() const { return World; }
    const Matrix& GetView() const { return View; }
    const Matrix& GetInvView() const { return InvView; }
    const Matrix& GetProjection() const { return Projection; }
    const Matrix& GetWorldViewProj() const { return WorldViewProj; }
    // Six planes of View x Projection (see FrustumFromMatrix); all zero until a view or
    // projection is set, which lets every box through.
    const Plane* GetFrustum() const { return Frustum; }

    // True = draw: false only when all 8 corners lie outside one frustum plane.
    bool IsBoxVisible(const Vec3 corners[8]) const;
    bool IsBoxVisible(const TBox& box) const;

protected:
    virtual void OnTransformChanged(TransformKind kind, const Matrix& m) {}

private:
    void UpdateWorldViewProj();
    void UpdateFrustum();

    Matrix World, View, InvView, Projection, WorldViewProj;
    Plane Frustum[6];
};
