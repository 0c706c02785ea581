#pragma once
// The scene editor's commands on the scene, without the window: create, copy and delete nodes,
// add and remove modifiers, rename, the node list's folders, new, load, save and save-as, and
// undo and redo of all of them. The editor application calls these from its panels and keys;
// tests call them directly.
//
// Scene files are named by paths relative to the data root (the folder holding "Data"), and
// must stay inside "Data/": a path that leaves it is refused, never cut into something else.
#include <functional>
#include <string>

#include "editor/CUndoHistory.h"
#include "render/MathTypes.h"
#include "scene/TScene.h"

class TNode;
class TNode_GFX;

class CEditorCommands {
public:
    static constexpr const char* kScenesFolder = "Data/Scenes/";

    explicit CEditorCommands(TScene& scene);

    // Selecting goes through the editor's selection (the node editor fields follow); by default
    // the scene's selection is set directly.
    std::function<void(TNode* node, TNode_GFX* modifier)> Select;
    // A node is about to be destroyed (the selection forgets it).
    std::function<void(const TNode* node)> Forget;
    // The folder holding "Data" (default: the working directory).
    std::string Root = ".";

    // ---- nodes ----
    // A node of the type at the given place, named "<type>_<n>" unique in its list, selected.
    TNode* CreateNode(const char* typeName, const Vec3& at);
    // The selected object copied with its modifiers, named uniquely, appended and selected; null
    // for a controller, a type that cannot be copied or no selection.
    TNode* CopySelected();
    bool DeleteSelected();
    // Deletes a node of the scene (the selection and the Forget hook let go of it first).
    void DeleteNode(TNode* node);
    // Adds a modifier of that type to the selected node and selects it; null when it does not
    // fit the node or the node has one of that type already.
    TNode_GFX* AddModifier(const char* typeName);
    bool RemoveSelectedModifier();
    // Renames a node unless the name is empty, too long or taken by another node of either list
    // (any letter case). False (with a log line) when refused.
    bool Rename(TNode* node, const char* name);
    // "<base>_<n>" with n from the list's size upwards, free in that list.
    static std::string UniqueName(const TScene& scene, const char* base, TNodeList list);
    static bool NameTaken(const TScene& scene, const char* name, const TNode* except);

    // ---- folders of the node list ----
    // A new folder "folder<counter>" under parent ("" for the top); its path, or "" when the
    // path would not fit the field (deeper nesting is refused rather than cut).
    std::string NewFolder(const char* parent);
    // Removes the folder, the folders below it, and deletes every node filed in any of them.
    int DeleteFolder(const char* path);
    // Files a node under a folder path ("" = top); false when the path does not fit the field.
    bool MoveToFolder(TNode* node, const char* path);

    // ---- scene files ----
    void NewScene();
    // Replaces the scene with the file (relative to Root); on failure the scene stays as it was.
    bool LoadScene(const std::string& path, std::string& error);
    // Writes to the file the scene came from or was last saved to; false (and error) when there
    // is none yet or writing failed.
    bool SaveScene(std::string& error);
    bool SaveSceneAs(const std::string& path, std::string& error);
    // The path relative to Root of the current scene file; "" for a new scene.
    const std::string& DocumentPath() const { return Document; }
    // The file name shown in the title ("Untitled" for a new scene).
    std::string DocumentName() const;

    // A chosen path made relative to Root: a name alone goes to Data/Scenes/, a path naming
    // "Data/..." stays, an absolute path must lie inside Root/Data. False for anything that
    // leaves the data tree or does not end in ".xml".
    bool ResolveScenePath(const std::string& chosen, std::string& relative) const;

    // ---- undo ----
    // Records the scene as it is now as one step when it changed since the last record.
    bool Checkpoint();
    bool Undo();
    bool Redo();
    bool IsDirty() const { return History.IsDirty(); }
    const CUndoHistory& Undos() const { return History; }

    TScene& Scene;

private:
    void SelectNode(TNode* node, TNode_GFX* modifier);
    void Restore(const std::string& state);
    std::string FullPath(const std::string& relative) const;

    CUndoHistory History;
    std::string Document;
};
