#pragma once
// The engine objects a node or modifier may use, in one place: the application fills one of
// these for its run and hands it to the scene (TScene::SetServices); nodes read it through their
// scene (Scene->Services()). Every member may be null: tools and tests run scenes without a
// device, without sound or with nothing at all, and a node does what it can without them.
//
// The scene tells every node and modifier when the services change (OnServicesChanged), so a
// node that loads files through a manager (music, models) loads them whatever the order of
// loading the scene and setting the services. The objects must outlive the scene's use of them:
// an application takes them away (SetServices with an empty set) before destroying them.
class CBufferManager;
class CClipLoader;
class CEffectManager;
class CInput;
class CMeshManager;
class CMeshRenderer;
class CPostProcess;
class CRenderDevice;
class CSoundManager;
class CTextureManager;
class GuiManager;
class TTransformState;

struct TSceneServices {
    // World, view and projection with the frustum (the render device's, or a test's own).
    TTransformState* Transforms = nullptr;
    CRenderDevice* Device = nullptr;
    CBufferManager* Buffers = nullptr;
    CTextureManager* Textures = nullptr;
    CEffectManager* Effects = nullptr;
    CMeshManager* Meshes = nullptr;
    CClipLoader* Clips = nullptr;
    CMeshRenderer* MeshRenderer = nullptr;
    CSoundManager* Sound = nullptr;
    CPostProcess* PostProcess = nullptr;
    CInput* Input = nullptr;
    // The editors' GUI, through which a node fills and reads its own panel; null outside the
    // editors (the saver, tools, tests without one).
    GuiManager* Gui = nullptr;
};
