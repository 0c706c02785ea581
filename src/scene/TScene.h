#pragma once
// The scene: owns every node, advances them each frame, starts and stops running (the mode in
// which logic nodes act), draws them through priority-ordered render layers that nodes and
// modifiers register into, and keeps a per-type index so nodes find partners by type. It is
// built on the type registry it creates nodes from; nodes reach it through TNode::Scene.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "render/MathTypes.h"
#include "scene/PropertyTypes.h"
#include "scene/SceneCamera.h"
#include "scene/TManipulator.h"
#include "scene/TSceneServices.h"

class CRenderDevice;
class TNode;
class TNode_GFX;
class TTypeRegistry;
namespace tinyxml2 {
class XMLDocument;
}

// The scene loader's failure code (the value Windows gives this name).
inline constexpr int E_FAIL = -2147467259;

// One entry of a render layer: exactly one of the two is set.
struct TRenderEntry {
    TNode* Node = nullptr;
    TNode_GFX* Modifier = nullptr;
};

struct TRenderLayer {
    int Priority = 0;
    std::vector<TRenderEntry> Entries;
    std::unordered_set<const void*> Members;  // the objects of Entries, for the duplicate test
};

// The live nodes of one type, kept sorted by ascending RenderOrder (stable among equals).
struct TTypeEntry {
    char TypeName[128] = {};
    std::vector<TNode*> Nodes;
    std::unordered_set<const TNode*> Members;  // the nodes of Nodes, for the duplicate test
};

// A folder of the editor's scene tree.
struct TSceneFolder {
    char Path[512] = {};
    int State = 0;
};

// What a load met besides the nodes it added; the tools print it.
struct TSceneLoadReport {
    int Nodes = 0;
    int Modifiers = 0;
    std::vector<std::string> UnknownTypes;        // node types no descriptor has, once per node
    std::vector<std::string> UnfittingModifiers;  // "NodeType/ModifierType", once per modifier
    int Kept = 0;  // how many of both this load kept unread (TScene::Kept)
};

enum class TNodeList { Objects, Controllers };

// A node or modifier whose type this build does not run (unknown, empty, or a modifier that does
// not fit its node): never created, but kept as the file had it, so a save writes it back in its
// place and a scene made by a newer build survives this one.
struct TKeptElement {
    TNodeList List = TNodeList::Objects;
    const TNode* Owner = nullptr;  // a modifier's node; null for a node
    // What it followed in its list (a node, or for a modifier one of its owner's modifiers);
    // null at the start. An anchor that is gone puts it at the end of its list, never away.
    const void* After = nullptr;
    std::string TypeName;
    std::string Text;  // the element in the scene file's layout, indented for its place
    int Count = 1;     // what it adds to NumofNodes: itself and any modifiers inside it
};

class TScene {
public:
    // Largest scene file the loader reads.
    static constexpr size_t kMaxFileBytes = size_t(256) << 20;

    explicit TScene(const TTypeRegistry& types);
    ~TScene();
    TScene(const TScene&) = delete;
    TScene& operator=(const TScene&) = delete;

    const TTypeRegistry& Types() const { return Registry; }

    // Start-up before the first frame: empties both lists and shows the editor icons.
    void Init();

    // ---- nodes ---------------------------------------------------------------------------

    // A new node of the named type (after its Init) appended to the list of its kind; null for
    // an unknown type.
    TNode* CreateNode(const char* typeName);
    // Takes a node into the list of its descriptor's kind (objects when it has none).
    TNode* AddNode(std::unique_ptr<TNode> node);
    TNode* AddNode(std::unique_ptr<TNode> node, TNodeList list);
    // First node named so (any letter case), objects first, then controllers; null if none.
    TNode* FindNode(const char* name) const;
    // Detaches its modifiers, releases and destroys the node; the other nodes keep their order.
    void DeleteNode(TNode* node);
    // Destroys every node and modifier and clears the selection.
    void Clear();
    int NodeCount() const { return static_cast<int>(Objects.size() + Controllers.size()); }

    // ---- running -------------------------------------------------------------------------

    // Controllers, then objects: each node's Update (when it is updating), then its modifiers'.
    void Update(float dt);
    // Saves the camera, then start-up visibility, activity and OnStart of every node and modifier.
    void StartRunning();
    // Shows and deactivates every node, OnStop, and gives the saved camera back.
    void StopRunning();
    bool IsSceneRunning() const { return IsRunning; }
    bool AreEditorIconsShown() const { return ShowEditorIcons; }

    // ---- commands ------------------------------------------------------------------------

    // Delivers a command to the node named target, or, when no node has that name, to every
    // node whose folder path is target (objects first); names and paths in any letter case. An
    // empty target reaches nobody. params is a block of count 32-byte text slots.
    void SendCommand(const char* target, const char* name, int count, const TCommandParam* params);

    // ---- render layers -------------------------------------------------------------------

    // Adds an entry to the layer of that priority (creating it in priority order) unless the
    // object is already in that layer.
    void RegisterRender(TNode* node, int priority);
    void RegisterRender(TNode_GFX* modifier, int priority);
    // Removes the first entry of the object, in any layer.
    void UnregisterRender(TNode* node);
    void UnregisterRender(TNode_GFX* modifier);
    // Every layer in ascending priority: shown nodes (while running only those whose type is
    // shown while running; never those whose drawing a modifier took over) and the modifiers
    // of shown owners. The editor draws its grid and overlays around this.
    void Render();
    // The same walk, restricted to one node and, when asked, its modifiers (reflection passes).
    void RenderObject(TNode* node, bool withModifiers);

    // ---- type index ----------------------------------------------------------------------

    void AddToTypeIndex(TNode* node, const char* typeName);
    void RemoveFromTypeIndex(TNode* node, const char* typeName);
    // The entry of that type (exact letter case), or null.
    const TTypeEntry* FindTypeList(const char* typeName) const;
    bool IsInTypeIndex(const TNode* node, const char* typeName) const;

    // ---- scene file ----------------------------------------------------------------------

    // Writes the scene file; 0, or E_FAIL (and a log line) when it cannot be written. The file
    // is replaced whole, never left half written.
    int SaveScene(const char* path);
    // The text SaveScene writes.
    std::string SaveSceneText();
    // Adds the file's nodes to the scene and runs one update with dt 0; 0, or E_FAIL (and a log
    // line, no node added) for a missing, oversized or unparsable file or one without Scene.
    int LoadScene(const char* path, TSceneLoadReport* report = nullptr);
    int LoadSceneText(const char* text, size_t size, TSceneLoadReport* report = nullptr);

    // ---- engine services -----------------------------------------------------------------

    // Replaces the services and tells every node and modifier (OnServicesChanged). An empty set
    // takes them away; do that before the objects in it are destroyed.
    void SetServices(const TSceneServices& services);
    const TSceneServices& Services() const { return EngineServices; }

    // ---- state ---------------------------------------------------------------------------

    std::vector<std::unique_ptr<TNode>> Controllers;
    std::vector<std::unique_ptr<TNode>> Objects;
    bool IsRunning = false;
    bool ShowEditorIcons = false;
    TSceneCamera SceneCamera;
    TSceneCamera SavedCamera;
    // The nodes and modifiers a load kept unread, in file order.
    std::vector<TKeptElement> Kept;
    std::vector<TRenderLayer> Layers;
    std::vector<TTypeEntry> TypeIndex;

    // Editor state kept with the scene.
    TNode* Selected = nullptr;
    TNode_GFX* SelectedModifier = nullptr;
    TManipulator Manipulator;
    std::vector<TSceneFolder> Folders;
    int FolderCounter = 0;
    char SceneFolder[256] = {};
    char SceneFileName[256] = {};

    // Called for every node a command reaches, before the node handles it (tools and tests).
    std::function<void(TNode* target, const char* name, int count, const TCommandParam* params)> CommandObserver;

private:
    void ClearSelection();
    void DestroyNode(std::unique_ptr<TNode>& node);
    void Deliver(TNode* node, const char* name, int count, const TCommandParam* params);
    void RememberPath(const char* path);
    int LoadDocument(const tinyxml2::XMLDocument& doc, TSceneLoadReport* report);

    const TTypeRegistry& Registry;
    TSceneServices EngineServices;
    // Set while Clear tears everything down, so releases skip their one-by-one removals.
    bool Clearing = false;
};

// The services of a node's scene; an empty set for a node outside any scene.
const TSceneServices& ServicesOf(const TScene* scene);
