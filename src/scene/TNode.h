#pragma once
// The base of everything in a scene. A node is created by its type's descriptor, held by the
// scene, saved in the scene file and driven by named commands; it owns an ordered list of
// modifiers (TNode_GFX) that add behaviour or drawing to it.
#include <memory>
#include <vector>

#include "render/MathTypes.h"
#include "scene/PropertyTypes.h"

class TScene;
class TNode_Desc;
class TNode_GFX;
class TSceneWriter;
namespace tinyxml2 {
class XMLElement;
}

class TNode {
public:
    // Indentation of the keys in a node's Properties element.
    static constexpr int kPropertyLevel = 5;

    TNode();
    virtual ~TNode();

    // Copies every base field except the owned modifier list and the scene, which belong to the
    // copy itself; the editor copies modifiers through their own descriptors.
    TNode& operator=(const TNode& other);
    TNode(const TNode&) = delete;

    virtual void SetSelected(bool selected);
    // Sets the type's defaults and RenderOrder, registers its render entry with the scene and
    // joins the scene's type index. Called once by the descriptor right after construction.
    virtual void Init();
    virtual void AfterLoad();
    // The keys its descriptor's property table declares, inside the node's Properties element.
    // A type that does more on loading calls this first.
    virtual void WriteProperties(TSceneWriter& writer);
    virtual void ReadProperties(const tinyxml2::XMLElement* properties);
    virtual void Render();
    virtual void RenderModifiers();
    virtual void Update(float dt);
    virtual const char* GetName();
    virtual void SetName(const char* name);
    virtual const char* GetTreePath();
    virtual void SetTreePath(const char* path);
    virtual void SetShow(bool show);
    virtual bool IsShown();
    virtual void SetActive(bool active);
    virtual bool IsActive();
    virtual void SetUpdating(bool updating);
    virtual bool IsUpdating();
    virtual void SetScene(TScene* scene);
    // The scene's engine services changed (or the node joined a scene that has some): a node
    // that loads through a manager loads again from the new one.
    virtual void OnServicesChanged();
    // The transform the descriptor saves (position, and rotation and scale when saved) from and
    // into the scene's manipulator; nothing without a scene. Pull sets Dirty 1 and runs
    // Update(0) when something changed, and leaves a node that is not Movable alone. Push
    // switches the manipulator off for a type whose file keeps none of the three.
    virtual void PullFromManipulator();
    virtual void PushToManipulator();
    virtual void OnPanelEvent();
    virtual void ShowPanel(bool show);
    virtual void ApplyPanel();
    virtual void OnViewportClick(int x, int y);
    virtual void OnEditorKeys();
    virtual void SetPosition(float x, float y, float z);
    // The y delta is subtracted: the editor hands over screen-style y.
    virtual void Move(float dx, float dy, float dz);
    // Degrees; Rotation = Rotation x Rx(ax), then x Ry(ay), then x Rz(az).
    virtual void Rotate(float ax, float ay, float az);
    // Uniform scaling by the first non-zero of a, b, c added to the x scale, at least 0.01.
    virtual void Scale(float a, float b, float c);
    virtual void OnStart();
    virtual void OnStop();
    // The four base commands "Show", "Hide", "Activate", "Deactivate" (any letter case);
    // types handle their own names and pass the rest on to this one.
    virtual void Command(const char* name, int count, const TCommandParam* params);
    // Unregisters the render entry and leaves the type index before deletion.
    virtual void Release();
    virtual TNode_Desc* GetDesc();
    // Around writing the scene (a save, an undo step): a node whose editor test run moved what
    // the file holds puts the authored values in place (true) and the run's back after (false),
    // so the file keeps what the author placed and the run carries on.
    virtual void SetWritingAuthored(bool writing);
    // The editor dialog of the node's type, as its descriptor names it; "" without one.
    const char* EditorDialog();

    void AddModifier(std::unique_ptr<TNode_GFX> modifier);
    // Detaches and deletes every modifier.
    void ClearModifiers();

    int RenderOrder = 0;
    TScene* Scene = nullptr;
    bool TypeFlag = false;
    bool ActiveOnStartUp = true;
    bool ShowOnStartUp = true;
    bool Shown = true;
    bool Active = false;
    bool Updating = true;
    Vec3 Position{0, 0, 0};
    Matrix LocalMatrix;
    Vec3 ScaleXYZ{1, 1, 1};
    Matrix Rotation;
    int Dirty = 2;
    char TreePath[256] = {};
    char Name[256] = {};
    bool BoxShown = true;
    TBox Box;
    Matrix World;
    bool RenderSuppressed = false;
    bool Movable = true;
    bool Selected = false;
    std::vector<std::unique_ptr<TNode_GFX>> Modifiers;
    // The descriptor that created the node; not copied.
    TNode_Desc* Desc = nullptr;
};

// A modifier: behaviour or drawing added to the node that carries it.
class TNode_GFX {
public:
    // Indentation of the keys in a modifier's Properties element.
    static constexpr int kPropertyLevel = 6;

    TNode_GFX();
    virtual ~TNode_GFX();
    TNode_GFX(const TNode_GFX&) = delete;
    TNode_GFX& operator=(const TNode_GFX&) = delete;

    virtual void SetSelected(bool selected);
    // As for a node: the keys of the descriptor's property table.
    virtual void WriteProperties(TSceneWriter& writer);
    virtual void ReadProperties(const tinyxml2::XMLElement* properties);
    // Stores Owner, resets the modifier's state and registers its render entry where it draws.
    // Called right after creation, before ReadProperties.
    virtual void AttachTo(TNode* owner);
    virtual void Update(float dt);
    virtual void Render();
    virtual void SetScene(TScene* scene);
    virtual void OnServicesChanged();
    virtual void PullFromManipulator();
    // Switches the scene's manipulator off; modifiers with a place of their own override it.
    virtual void PushToManipulator();
    virtual void OnPanelEvent();
    virtual void ShowPanel(bool show);
    virtual void RefreshPanel();
    virtual void OnViewportClick(int x, int y);
    virtual void OnEditorKeys();
    virtual void OnStart();
    virtual void OnStop();
    // Undoes AttachTo: unregisters render entries, gives back what was taken from the owner.
    virtual void Detach();
    virtual class TNode_GFX_Desc* GetDesc();
    // As for a node: a test run that moved the owner, or a target that places it every frame
    // (an attachment following an animated model), shows the owner as authored while the scene
    // is written.
    virtual void SetWritingAuthored(bool writing);
    // The editor dialog of the modifier's type, as its descriptor names it; "" without one.
    const char* EditorDialog();

    TScene* Scene = nullptr;
    bool Running = false;
    TNode* Owner = nullptr;
    bool Selected = false;
    class TNode_GFX_Desc* Desc = nullptr;
};
