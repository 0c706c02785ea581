#pragma once
// The node list: a window showing the scene's folders (open or closed as last left) with every
// controller and object filed under its tree path. The author makes, renames, deletes and moves
// folders, marks nodes for deletion and picks a node; nothing reaches the scene until Apply, so
// Cancel leaves the scene exactly as it was.
#include <functional>
#include <string>
#include <vector>

class CEditorCommands;
class GUI_TreeList;
class GuiManager;
class TNode;
class TScene;

class CNodeListWindow {
public:
    static constexpr const char* kDialog = "IDD_NODELIST";
    static constexpr const char* kList = "IDNL_LIST";
    static constexpr size_t kFolderNameSize = 64;

    CNodeListWindow(TScene& scene, GuiManager& gui, CEditorCommands& commands);

    // Fills the tree from the scene and shows the window.
    void Open();
    void Close();
    bool IsOpen() const { return Shown; }
    // The window's buttons for this frame (after the GUI update).
    void Process();
    // Applies the window's state to the scene: marked nodes deleted, the chosen node selected,
    // the folders and every node's tree path taken from the tree. False (window left open)
    // when a path would not fit its field.
    bool Apply();
    // The node of the row under the point (screen fractions), or null.
    TNode* NodeAt(float x, float y) const;
    // Renames a folder of the tree (by its tree id); false, with a report, for an empty name, one
    // holding a separator, or one a sibling has.
    bool RenameFolder(const std::string& id, const char* name);
    // A node is going away: it leaves the tree and the marks.
    void Forget(const TNode* node);

    // Reports refusals (status line).
    std::function<void(const std::string&)> Report;
    // Selects a node (the editor's selection).
    std::function<void(TNode*)> Select;

private:
    GUI_TreeList* Tree() const;
    void NewFolder();
    void DeleteSelected();
    void StartRename();
    void FinishRename();

    TScene& Scene;
    GuiManager& Gui;
    CEditorCommands& Commands;
    bool Shown = false;
    int Counter = 0;
    std::vector<TNode*> Marked;
    std::string RenameId;
    char RenameText[kFolderNameSize] = {};
};
