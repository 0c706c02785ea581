#include "nodes/water/WaterReflection.h"

#include "render/CEffectManager.h"
#include "render/CTextureManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/TScene.h"

void RenderWaterReflection(TScene& scene, const TReflectionSetup& setup) {
    const TSceneServices& s = scene.Services();
    // A reflected node that draws water of its own would start another pass inside this one,
    // and so on without end: the inner one is skipped.
    static bool inside = false;
    if (inside || !s.Device || !s.Transforms || !s.Textures || setup.Target < 0) return;
    struct TGuard {
        bool& Flag;
        ~TGuard() { Flag = false; }
    } guard{inside};
    inside = true;
    CRenderDevice& device = *s.Device;
    TTransformState& transforms = *s.Transforms;
    if (s.Textures->PushTarget() < 0) return;
    if (!s.Textures->SetTarget(setup.Target, setup.Depth)) {
        s.Textures->PopTarget();
        return;
    }
    const uint32_t blend = device.GetRenderState(RS_ALPHABLENDENABLE);
    const uint32_t zEnable = device.GetRenderState(RS_ZENABLE);
    const uint32_t colorWrite = device.GetRenderState(RS_COLORWRITEENABLE);
    device.SetRenderState(RS_ALPHABLENDENABLE, 0);
    device.SetRenderState(RS_ZENABLE, 1);
    // The water reads the target's alpha to tell reflected geometry from empty sky: a colour
    // mask left without alpha by an earlier pass would lose it.
    device.SetRenderState(RS_COLORWRITEENABLE, 0xF);
    device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, setup.ClearColor, 1.0f);
    if (setup.CullClockwise) device.SetRenderState(RS_CULLMODE, CULL_CW);
    if (s.Effects) s.Effects->SetNoCullInPasses(1);

    const Matrix savedView = transforms.GetView();
    const Matrix reflected = MatrixReflect(Plane{0, 1, 0, -setup.MirrorY}) * savedView;
    transforms.SetView(reflected);
    // In world space: the reflected nodes draw with effects and with the built-in stage alike, and
    // the device moves the plane into the clip space of the very view and projection they use.
    device.SetWorldClipPlane(Plane{0, 1, 0, -setup.ClipY});
    device.SetRenderState(RS_CLIPPLANEENABLE, 1);

    if (const TTypeEntry* entry = scene.FindTypeList(kReflectedGeometry)) {
        // A copy: drawing must not be upset by a node joining or leaving the entry meanwhile.
        const std::vector<TNode*> nodes = entry->Nodes;
        for (TNode* node : nodes) scene.RenderObject(node, true);
    }

    device.SetRenderState(RS_CLIPPLANEENABLE, 0);
    device.SetRenderState(RS_CULLMODE, CULL_CCW);
    transforms.SetView(savedView);
    if (s.Effects) s.Effects->SetNoCullInPasses(0);
    s.Textures->PopTarget();
    device.SetRenderState(RS_ALPHABLENDENABLE, blend);
    device.SetRenderState(RS_ZENABLE, zEnable);
    device.SetRenderState(RS_COLORWRITEENABLE, colorWrite);
}
