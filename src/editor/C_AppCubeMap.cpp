// The editor's cube-map capture (Ctrl+J): the scene seen from the camera's place along the six
// axes, without anything only the editor draws, saved as one cube texture.
#include "editor/C_App.h"
#include "render/Math.h"
#include "scene/TNode.h"
#include "scene/TScene.h"

namespace {

constexpr uint32_t kCubeEdge = 256;
constexpr uint32_t kCubeClearColor = 0x000000FF;  // A 0, R 0, G 0, B 255

}  // namespace

bool C_App::CaptureCubeMap() {
    CRenderDevice& d = Device;
    if (!d.Gfx()) return false;
    GfxId cube = 0, depth = 0;
    if (!d.CreateTexture(cube, kCubeEdge, kCubeEdge, TEXKIND_CUBERENDERTARGET, FMT_A8R8G8B8) ||
        !d.CreateDepthSurface(depth, kCubeEdge, kCubeEdge)) {
        d.ReleaseTexture(cube, TEXKIND_CUBERENDERTARGET);
        d.ReleaseTexture(depth, TEXKIND_DEPTH);
        Status("Cannot make the cube map's render target");
        return false;
    }
    // Editor icons, and the marker a selected node draws even without them, stay out of it.
    const bool icons = Scene.ShowEditorIcons;
    Scene.ShowEditorIcons = false;
    TNode* selected = Scene.Selected;
    const bool wasSelected = selected && selected->Selected;
    if (selected) selected->Selected = false;

    const GfxSurface oldTarget = d.GetRenderTarget();
    const GfxId oldDepth = d.GetDepthStencilSurface();
    const GfxViewport oldViewport = d.GetViewport();
    const Matrix oldView = d.Transforms().GetView(), oldProjection = d.Transforms().GetProjection();
    d.Transforms().SetProjection(MatrixPerspectiveFovLH(1.5707964f, 1.0f, 0.01f, 2000.0f));
    const Vec3 eye{Scene.SceneCamera.X, Scene.SceneCamera.Y, Scene.SceneCamera.Z};
    for (uint32_t face = 0; face < 6; face++) {
        d.SetRenderTarget(GfxSurface{cube, face, 0}, depth);
        GfxViewport vp;
        vp.Width = vp.Height = kCubeEdge;
        d.SetViewport(vp);
        d.Transforms().SetView(CubeFaceView(int(face), eye));
        d.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, kCubeClearColor, 1.0f);
        d.BeginScene();
        d.SetRenderState(RS_ZENABLE, ZB_TRUE);
        Scene.Render();
        d.EndScene();
    }
    const bool saved = d.SaveTexture(CubeMapPath.c_str(), cube, TEXKIND_CUBERENDERTARGET);

    d.SetRenderTarget(oldTarget, oldDepth);
    d.SetViewport(oldViewport);
    d.Transforms().SetView(oldView);
    d.Transforms().SetProjection(oldProjection);
    Scene.ShowEditorIcons = icons;
    if (selected) selected->Selected = wasSelected;
    d.ReleaseTexture(cube, TEXKIND_CUBERENDERTARGET);
    d.ReleaseTexture(depth, TEXKIND_DEPTH);
    Status(saved ? "Saved the cube map as " + CubeMapPath : "Cannot write " + CubeMapPath);
    return saved;
}
