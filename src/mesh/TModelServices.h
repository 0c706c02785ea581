#pragma once
// What model nodes load and draw with: the mesh manager, the clip loader, the effect manager and
// the mesh renderer (which holds the render device, the buffer manager and the texture manager).
// A scene without them (tools, headless runs) still keeps its models' properties, bounds and
// animation; only loading meshes and drawing need them.
//
// The application hands them to a scene with SetModelServices; nodes find them through their
// scene.
class CClipLoader;
class CEffectManager;
class CMeshManager;
class CMeshRenderer;
class TScene;

struct TModelServices {
    CMeshManager* Meshes = nullptr;
    CClipLoader* Clips = nullptr;
    CEffectManager* Effects = nullptr;
    CMeshRenderer* Renderer = nullptr;
};

// Null takes them away. The services must outlive the scene's nodes (or be taken away first).
void SetModelServices(TScene* scene, TModelServices* services);
// The services of that scene, or null.
TModelServices* GetModelServices(const TScene* scene);
