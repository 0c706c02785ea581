/*
 * Edits the scene's folders in a GUI tree that serves as a working copy. Open fills the tree from
 * the scene, Process turns button events into changes to the tree and to the marks, and Apply
 * walks the tree back into folder records and node paths. Tree items carry raw node pointers, so
 * Apply looks each pointer up in the scene before using it, and Forget must be told of a node that
 * goes away while the window is open. A rename spans frames: one Process call opens the entry
 * window and a later one takes its text.
 */
#include "editor/CNodeListWindow.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "editor/CEditorCommands.h"
#include "gui/GUI_TreeList.h"
#include "gui/GuiManager.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "scene/TNode.h"
#include "scene/TScene.h"

namespace {

bool Clicked(GuiManager& gui, const char* name) {
    return gui.WasEvent(name, GUI_EV_LEFT_UP) || gui.WasEvent(name, GUI_EV_ENTER);
}

// The longest folder path both the folder record and a node's tree path hold whole.
constexpr size_t kMaxPath = std::min(sizeof(TSceneFolder::Path), sizeof(TNode::TreePath)) - 1;

// Compares addresses only and never reads through node, so it can be asked about a pointer whose
// node may already be deleted.
bool InScene(const TScene& scene, const TNode* node) {
    for (const auto* list : {&scene.Objects, &scene.Controllers})
        for (const auto& n : *list)
            if (n.get() == node) return true;
    return false;
}

}  // namespace

CNodeListWindow::CNodeListWindow(TScene& scene, GuiManager& gui, CEditorCommands& commands)
    : Scene(scene), Gui(gui), Commands(commands) {}

// Looked up afresh on each call; null when the widget is missing or of another type, which callers
// test for.
GUI_TreeList* CNodeListWindow::Tree() const { return dynamic_cast<GUI_TreeList*>(Gui.Find(kList)); }

void CNodeListWindow::Open() {
    GUI_TreeList* tree = Tree();
    if (!tree) return;
    tree->ClearItems();
    Marked.clear();
    RenameId.clear();
    // NewFolder advances this copy, and the scene's counter changes only in Apply, so Cancel uses
    // up no folder numbers.
    Counter = Scene.FolderCounter;
    for (const TSceneFolder& f : Scene.Folders) {
        TTreeFolder* made = tree->AddFolder(f.Path);
        // The root has no saved state of its own, so its open flag is left alone.
        if (made && made != &tree->Root()) made->Open = f.State != 0;
    }
    // The node pointer travels as the item's data; a selection with null data is therefore a
    // folder.
    for (const auto* list : {&Scene.Controllers, &Scene.Objects})
        for (const auto& n : *list) tree->AddTreeItem(n->TreePath, n->Name, n.get());
    tree->UpdateScroll();
    Gui.Show(kDialog, true);
    Gui.SetOnTop(kDialog, true);
    Shown = true;
}

void CNodeListWindow::Close() {
    Gui.Show(kDialog, false);
    if (GUI_TreeList* tree = Tree()) tree->ClearItems();
    Marked.clear();
    RenameId.clear();
    Shown = false;
}

void CNodeListWindow::Process() {
    if (!Shown) return;
    if (!RenameId.empty()) {
        // The entry window owns the keyboard until it closes.
        if (Gui.GetModal() != GuiManager::kNoModal) return;
        FinishRename();
    }
    if (Clicked(Gui, "IDNL_NewFolder")) NewFolder();
    if (Clicked(Gui, "IDNL_RenameFolder") || Gui.WasEvent(kList, GUI_EV_DOUBLE_CLICK)) StartRename();
    if (Clicked(Gui, "IDNL_DeleteFolder")) DeleteSelected();
    // Apply closes the window itself when it succeeds, and leaves it open when a path is too long.
    if (Clicked(Gui, "IDNL_Sel")) Apply();
    else if (Clicked(Gui, "IDNL_Cancel")) Close();
}

void CNodeListWindow::NewFolder() {
    GUI_TreeList* tree = Tree();
    if (!tree) return;
    std::string text, parent;
    void* data = nullptr;
    // With nothing selected the new folder goes under the root, whose path is the empty string.
    // With a node selected it goes into that node's folder.
    if (!tree->GetSelection(text, parent, data)) parent.clear();
    TTreeFolder* under = tree->FindPath(parent.c_str());
    if (!under) return;
    // A loaded scene may hold a folder of the counter's next name already.
    std::string name;
    for (;;) {
        // With Counter at 3 and a sibling "folder3" present, the loop makes "folder4" and leaves
        // Counter at 5.
        name = "folder" + std::to_string(Counter++);
        bool taken = false;
        for (const auto& f : under->Folders) taken = taken || f->Name == name;
        if (!taken) break;
    }
    const std::string path = parent.empty() ? name : parent + "/" + name;
    if (path.size() > kMaxPath) {
        if (Report) Report("The folder would be nested too deep for its path");
        return;
    }
    tree->AddFolder(path.c_str());
    under->Open = true;
    tree->UpdateScroll();
}

void CNodeListWindow::DeleteSelected() {
    GUI_TreeList* tree = Tree();
    if (!tree) return;
    std::string text, path;
    void* data = nullptr;
    if (!tree->GetSelection(text, path, data)) return;
    TTreeFolder* folder = tree->FindPath(path.c_str());
    if (!folder) return;
    if (data) {
        // The node only leaves the tree here; the scene keeps it until Apply deletes what is
        // marked.
        Marked.push_back(static_cast<TNode*>(data));
        tree->RemoveTreeItem(text.c_str(), folder->Id.c_str());
        return;
    }
    if (folder == &tree->Root()) return;
    // The folder's nodes go with it, those of its subfolders too.
    tree->SetIterationFolder(folder->Id.c_str());
    std::string t, p;
    void* d = nullptr;
    // Marks are collected before RemoveFolder, because the iteration needs the folder still in the
    // tree. Entries without data are not nodes and are skipped.
    while (tree->NextInFolder(t, p, d))
        if (d) Marked.push_back(static_cast<TNode*>(d));
    tree->RemoveFolder(folder->Id.c_str());
}

void CNodeListWindow::StartRename() {
    GUI_TreeList* tree = Tree();
    if (!tree || Gui.GetModal() != GuiManager::kNoModal) return;
    std::string text, path;
    void* data = nullptr;
    if (!tree->GetSelection(text, path, data) || data || path.empty()) return;
    TTreeFolder* folder = tree->FindPath(path.c_str());
    if (!folder || folder == &tree->Root()) return;
    // The id is kept instead of the folder pointer because the rename ends in a later frame, when
    // FindFolder looks it up again and copes with a folder that has gone.
    RenameId = folder->Id;
    // The entry window edits this buffer after the function returns, so it has to be a member and
    // not a local.
    CopyText(RenameText, folder->Name.c_str());
    Gui.OpenTextEntry("Rename Folder", RenameText, sizeof RenameText, 0);
}

void CNodeListWindow::FinishRename() {
    // RenameId doubles as the flag for a pending rename, so it is cleared whether or not the new
    // name is accepted.
    const std::string id = RenameId;
    RenameId.clear();
    RenameFolder(id, RenameText);
}

bool CNodeListWindow::RenameFolder(const std::string& id, const char* name) {
    GUI_TreeList* tree = Tree();
    TTreeFolder* folder = tree ? tree->FindFolder(id.c_str()) : nullptr;
    if (!folder || !name) return false;
    // An unchanged name counts as success, before the sibling check could report the folder's
    // clash with itself.
    if (folder->Name == name) return true;
    // A separator would make the name a path of folders that do not exist.
    if (!name[0] || strpbrk(name, "/\\")) {
        if (Report) Report("A folder name cannot be empty or hold / or \\");
        return false;
    }
    if (!tree->RenameFolder(id.c_str(), name)) {
        if (Report) Report("A folder of that name is there already");
        return false;
    }
    return true;
}

bool CNodeListWindow::Apply() {
    GUI_TreeList* tree = Tree();
    if (!tree) return false;
    std::vector<TSceneFolder> folders;
    std::vector<std::pair<TNode*, std::string>> filed;
    bool fits = true;
    // Visits a folder before its subfolders, so a parent's record precedes its children's. It
    // gathers into locals, which lets an overlong path abandon the whole Apply with the scene
    // untouched.
    std::function<void(const TTreeFolder&)> walk = [&](const TTreeFolder& f) {
        const std::string path = tree->PathOf(&f);
        if (path.size() > kMaxPath) fits = false;
        if (&f != &tree->Root()) {
            TSceneFolder record;
            CopyText(record.Path, path.c_str());
            record.State = f.Open ? 1 : 0;
            folders.push_back(record);
        }
        for (const TTreeItem& item : f.Items) filed.emplace_back(static_cast<TNode*>(item.Data), path);
        for (const auto& c : f.Folders) walk(*c);
    };
    walk(tree->Root());
    // Deeper nesting is refused, never cut into another folder's path.
    if (!fits) {
        if (Report) Report("A folder is nested too deep for its path: move it up first");
        return false;
    }
    std::string text, path;
    void* data = nullptr;
    // The selection is read now because Close empties the tree.
    TNode* chosen = tree->GetSelection(text, path, data) ? static_cast<TNode*>(data) : nullptr;
    // Marked nodes go first. Each lookup is repeated just before use, since an earlier command may
    // have removed the node.
    for (TNode* n : Marked)
        if (InScene(Scene, n)) Commands.DeleteNode(n);
    Marked.clear();
    Scene.Folders = std::move(folders);
    Scene.FolderCounter = Counter;
    for (auto& [node, where] : filed)
        if (InScene(Scene, node)) Commands.MoveToFolder(node, where.c_str());
    Close();
    if (chosen && InScene(Scene, chosen) && Select) Select(chosen);
    return true;
}

TNode* CNodeListWindow::NodeAt(float x, float y) const {
    GUI_TreeList* tree = Shown ? Tree() : nullptr;
    if (!tree || !tree->IsVisible()) return nullptr;
    const TGuiRect r = tree->GetAbsoluteRect();
    // The right and bottom edges are outside, so a point on a shared border belongs to one
    // rectangle only.
    if (x < r.x || x >= r.x + r.width || y < r.y || y >= r.y + r.height) return nullptr;
    const std::vector<GUI_TreeList::TRow> rows = tree->Rows();
    const int row = tree->RowAt(y);
    // A negative Item means the row shows a folder, which has no node to return.
    if (row < 0 || row >= int(rows.size()) || rows[size_t(row)].Item < 0) return nullptr;
    return static_cast<TNode*>(rows[size_t(row)].Folder->Items[size_t(rows[size_t(row)].Item)].Data);
}

void CNodeListWindow::Forget(const TNode* node) {
    // Marks are purged even when the window is hidden or the tree is missing.
    std::erase(Marked, node);
    GUI_TreeList* tree = Tree();
    if (!tree || !Shown) return;
    std::function<bool(const TTreeFolder&)> drop = [&](const TTreeFolder& f) {
        for (const TTreeItem& item : f.Items)
            if (item.Data == node) {
                // The text is copied because removing the item destroys the string it came from.
                // Returning at once also ends the loop over a list that has just changed.
                const std::string text = item.Text;
                return tree->RemoveTreeItem(text.c_str(), f.Id.c_str());
            }
        for (const auto& c : f.Folders)
            if (drop(*c)) return true;
        return false;
    };
    drop(tree->Root());
}
