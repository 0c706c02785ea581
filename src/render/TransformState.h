#pragma once
// The world, view and projection transforms the render device draws with, the products kept
// beside them and the view frustum used to cull models.
//
// Every Set* stores its matrix, refreshes WorldViewProj and, for view and projection only,
// rebuilds the six frustum planes (so culling many objects costs no plane work per object).
// Then it tells the change listener, if one is set, the kind and the matrix just set. The
// render device holds one of these and listens to hand each matrix to the GPU device; without a
// listener the class is usable on its own in tests and tools.
#include <functional>
#include <utility>

#include "render/MathTypes.h"

enum class TransformKind { World, View, Projection };

class TTransformState {
public:
    using ChangeListener = std::function<void(TransformKind kind, const Matrix& m)>;

    TTransformState();

    // Replaces the listener; an empty one stops the reports. The listener must not outlive
    // what it captures: copies of this object keep calling it.
    void SetChangeListener(ChangeListener listener) { Listener = std::move(listener); }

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

private:
    void UpdateWorldViewProj();
    void UpdateFrustum();
    void Report(TransformKind kind, const Matrix& m) const {
        if (Listener) Listener(kind, m);
    }

    ChangeListener Listener;

    Matrix World, View, InvView, Projection, WorldViewProj;
    Plane Frustum[6];
};
