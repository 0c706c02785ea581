/*
 * Picks path points with the mouse and passes a point's edits through the scene's manipulator.
 * TakeViewClick decides whether a click is meant for the view and records its matrices and size,
 * which PickPathPoint needs to project the points. PushPointToManipulator then loads a point, and
 * PullPointFromManipulator reports what has changed since.
 */
#include "nodes/logic/PathEditing.h"

#include <algorithm>
#include <cmath>

#include "gui/GuiManager.h"
#include "platform/window/KeyCodes.h"
#include "render/Input.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "render/TransformState.h"
#include "scene/TScene.h"

bool ProjectToScreen(const Vec3& p, const Matrix& m, float width, float height, float& sx, float& sy, float& depth) {
    const float x = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
    const float y = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
    const float w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
    // Points at or behind the camera plane have no usable projection; the outputs stay unset, so
    // callers must check the result first.
    if (!(w > 1e-6f)) return false;
    sx = (x / w + 1) * 0.5f * width;
    sy = (1 - y / w) * 0.5f * height;
    depth = w;
    return true;
}

int PickPathPoint(const Vec3* points, int count, bool skipLast, const Matrix& view, const Matrix& projection,
                  float width, float height, float px, float py) {
    const Matrix viewProj = view * projection;
    int best = -1;
    float bestDepth = 0;
    const int last = skipLast ? count - 1 : count;
    for (int i = 0; i < last; ++i) {
        float sx, sy, depth;
        if (!ProjectToScreen(points[i], viewProj, width, height, sx, sy, depth)) continue;
        // The box shrinks as depth grows, half as large at twice the depth, until the pixel
        // minimum keeps distant points clickable.
        const float hx = std::max(kPathPointMinPixels, kPathPointHalfSize * std::fabs(projection._11) / depth * width / 2);
        const float hy = std::max(kPathPointMinPixels, kPathPointHalfSize * std::fabs(projection._22) / depth * height / 2);
        if (std::fabs(px - sx) > hx || std::fabs(py - sy) > hy) continue;
        // The nearest hit wins; at equal depth the lower index stays.
        if (best < 0 || depth < bestDepth) {
            best = i;
            bestDepth = depth;
        }
    }
    return best;
}

bool TakeViewClick(TScene* scene, int x, int y, TViewClick& click) {
    const TSceneServices& s = ServicesOf(scene);
    if (!s.Gui || !s.Transforms || !s.Device) return false;
    const int32_t state = s.Gui->GetMouseState();
    if (state != GuiManager::kLeftPressed && state != GuiManager::kDoubleClicked &&
        state != GuiManager::kTripleClicked)
        return false;
    if (s.Input && (s.Input->KeyDown(DIK_LCONTROL) || s.Input->KeyDown(DIK_RCONTROL))) return false;
    // While an axis is grabbed the mouse belongs to the manipulator, so the click must not change
    // the selection too.
    if (scene->Manipulator.GrabbedAxis() >= 0) return false;
    const GfxViewport v = s.Device->GetViewport();
    // Both sizes are divisors in the next check.
    if (v.Width == 0 || v.Height == 0) return false;
    if (s.Gui->IsOverGui(float(x) / float(v.Width), float(y) / float(v.Height))) return false;
    click.View = s.Transforms->GetView();
    click.Projection = s.Transforms->GetProjection();
    click.Width = float(v.Width);
    click.Height = float(v.Height);
    return true;
}

void PushPointToManipulator(TScene* scene, const Vec3& point) {
    if (!scene) return;
    TManipulator& m = scene->Manipulator;
    m.Position = point;
    m.Rotation = Matrix();
    m.ScaleXYZ = {1, 1, 1};
    m.ScaleAxes = 0;
}

bool PullPointFromManipulator(TScene* scene, const Vec3& point, Vec3& movedTo, bool& moved, Matrix& turn,
                              bool& turned) {
    if (!scene) return false;
    TManipulator& m = scene->Manipulator;
    // The comparison is exact to the bit, so even the smallest drag counts as a move.
    moved = std::memcmp(&m.Position, &point, sizeof(Vec3)) != 0;
    movedTo = m.Position;
    const Matrix rest;
    turned = std::memcmp(m.Rotation.Data(), rest.Data(), sizeof(float) * 16) != 0;
    turn = m.Rotation;
    // The turn is handed over once: without this reset the next pull would report it again.
    // Position is not reset, so the caller has to store movedTo in its point, or the same move is
    // reported again.
    m.Rotation = rest;
    m.ScaleXYZ = {1, 1, 1};
    return moved || turned;
}
