/*
 * Runs editing commands directly on the referenced scene and keeps undo as whole scene texts
 * rather than as reversals of single commands. Node and folder commands change the scene but
 * record nothing; a step enters the history when Checkpoint runs, which Undo, Redo and saving do
 * themselves. Undo, redo and a failed load all go through Restore, which rebuilds the scene from
 * text, so node pointers kept from before must not be used afterwards. Loading and saving first
 * pass the path through ResolveScenePath, and Document keeps the relative result. Wherever nodes
 * are about to go, the selection and the Forget hook let go of them first.
 */
#include "editor/CEditorCommands.h"

#include <cstring>
#include <filesystem>

#include "platform/Log.h"
#include "platform/Text.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"
#include "scene/TTypeRegistry.h"

namespace fs = std::filesystem;

namespace {

bool IsController(const TScene& scene, const TNode* node) {
    for (const auto& n : scene.Controllers)
        if (n.get() == node) return true;
    return false;
}

// True for the folder itself and for what lies below it, in any letter case. The character after
// the prefix must end the path or be a slash: "folder1" covers "folder1/folder2" but not
// "folder10". A path shorter than the folder fails the comparison first, so path[n] is not read
// beyond its end.
bool HasPrefixFolder(const char* path, const char* folder) {
    size_t n = strlen(folder);
    return EqualNoCase(std::string(path).substr(0, n).c_str(), folder) && (path[n] == 0 || path[n] == '/');
}

}  // namespace

CEditorCommands::CEditorCommands(TScene& scene) : Scene(scene) {
    // The default hook captures this object, so it writes to the scene of the instance it was made
    // in.
    Select = [this](TNode* node, TNode_GFX* modifier) {
        Scene.Selected = node;
        Scene.SelectedModifier = modifier;
    };
    // The scene as handed over becomes the starting state that undo can return to.
    History.Reset(Scene.SaveSceneText());
}

void CEditorCommands::SelectNode(TNode* node, TNode_GFX* modifier) {
    if (Select) {
        Select(node, modifier);
        return;
    }
    Scene.Selected = node;
    Scene.SelectedModifier = modifier;
}

// ---- nodes -----------------------------------------------------------------------------------

bool CEditorCommands::NameTaken(const TScene& scene, const char* name, const TNode* except) {
    // Node names share one space across objects and controllers. The node given as except is
    // skipped, so a node does not clash with itself.
    for (const auto* list : {&scene.Objects, &scene.Controllers})
        for (const auto& n : *list)
            if (n.get() != except && EqualNoCase(n->Name, name)) return true;
    return false;
}

std::string CEditorCommands::UniqueName(const TScene& scene, const char* base, TNodeList list) {
    const auto& nodes = list == TNodeList::Controllers ? scene.Controllers : scene.Objects;
    // Counting starts at the list's size: with three nodes the first try is "<base>_3", then
    // "<base>_4" if that is taken. The loop ends because only finitely many names are in use.
    for (size_t i = nodes.size();; ++i) {
        std::string name = std::string(base) + "_" + std::to_string(i);
        bool taken = false;
        for (const auto& n : nodes) taken = taken || EqualNoCase(n->Name, name.c_str());
        // Names must be unique across both lists, or commands reach the wrong node.
        if (!taken && !NameTaken(scene, name.c_str(), nullptr)) return name;
    }
}

TNode* CEditorCommands::CreateNode(const char* typeName, const Vec3& at) {
    TNode_Desc* desc = Scene.Types().FindNodeType(typeName);
    if (!desc) return nullptr;
    const TNodeList list = strcmp(desc->GetKind(), "SceneController") == 0 ? TNodeList::Controllers : TNodeList::Objects;
    // Chosen before the node is created, so the new node cannot count towards the list size the
    // number starts from.
    const std::string name = UniqueName(Scene, typeName, list);
    TNode* node = Scene.CreateNode(typeName);
    if (!node) return nullptr;
    node->Dirty = 2;
    node->SetPosition(at.x, at.y, at.z);
    node->SetName(name.c_str());
    SelectNode(node, nullptr);
    return node;
}

TNode* CEditorCommands::CopySelected() {
    TNode* source = Scene.Selected;
    if (!source || IsController(Scene, source)) return nullptr;
    TNode* copy = Scene.Types().CopyNode(source);
    if (!copy) return nullptr;
    // Owns the copy until AddNode takes it over.
    std::unique_ptr<TNode> owned(copy);
    owned->Selected = false;
    // The copy's modifiers are built anew from the source's, so that each belongs to the copy and
    // is attached to it rather than to the source. One without a type description, or whose type
    // cannot be created, is left out.
    owned->Modifiers.clear();
    for (const auto& m : source->Modifiers) {
        TNode_GFX_Desc* mdesc = m->GetDesc();
        if (!mdesc) continue;
        TNode_GFX* added = Scene.Types().CreateModifier(mdesc->GetTypeName());
        if (!added) continue;
        added->AttachTo(owned.get());
        mdesc->CopyFields(m.get(), added);
        owned->AddModifier(std::unique_ptr<TNode_GFX>(added));
    }
    const char* type = source->GetDesc() ? source->GetDesc()->GetTypeName() : "Node";
    owned->SetName(UniqueName(Scene, type, TNodeList::Objects).c_str());
    TNode* added = Scene.AddNode(std::move(owned), TNodeList::Objects);
    SelectNode(added, nullptr);
    return added;
}

// The order matters: the selection and the Forget hook let go while the node still exists, and
// only then does the scene delete it.
void CEditorCommands::DeleteNode(TNode* node) {
    if (!node) return;
    if (Scene.Selected == node) SelectNode(nullptr, nullptr);
    if (Forget) Forget(node);
    Scene.DeleteNode(node);
}

bool CEditorCommands::DeleteSelected() {
    TNode* node = Scene.Selected;
    if (!node) return false;
    DeleteNode(node);
    return true;
}

TNode_GFX* CEditorCommands::AddModifier(const char* typeName) {
    TNode* node = Scene.Selected;
    if (!node || !node->GetDesc()) return nullptr;
    const TTypeRegistry& types = Scene.Types();
    TNode_GFX_Desc* desc = types.FindModifierType(typeName);
    if (!desc || !types.ModifierFits(node->GetDesc()->GetTypeName(), typeName)) return nullptr;
    // Descriptions are compared by address, so a second modifier of the same type is refused
    // unless the type allows several.
    if (!desc->AllowsSeveral())
        for (const auto& m : node->Modifiers)
            if (m->GetDesc() == desc) return nullptr;
    TNode_GFX* modifier = types.CreateModifier(typeName);
    if (!modifier) return nullptr;
    modifier->AttachTo(node);
    node->AddModifier(std::unique_ptr<TNode_GFX>(modifier));
    SelectNode(node, modifier);
    return modifier;
}

bool CEditorCommands::RemoveSelectedModifier() {
    TNode* node = Scene.Selected;
    TNode_GFX* modifier = Scene.SelectedModifier;
    if (!node || !modifier) return false;
    // Deselecting comes first, while the modifier is still alive; the local pointer keeps hold of
    // it, since the scene's own selection is cleared here.
    SelectNode(node, nullptr);
    modifier->ShowPanel(false);
    modifier->Detach();
    // The node's list owns the modifier, so erasing the entry destroys it. Hiding its panel and
    // detaching it must therefore happen before.
    std::erase_if(node->Modifiers, [modifier](const auto& m) { return m.get() == modifier; });
    return true;
}

bool CEditorCommands::Rename(TNode* node, const char* name) {
    if (!node || !name || !*name) return false;
    // A name as long as the field is refused too, because the terminating zero needs a place.
    if (strlen(name) >= sizeof(node->Name)) {
        Log().Write("The name %s is too long", name);
        return false;
    }
    // Passing the node as the exception lets it keep its name or change only its letter case.
    if (NameTaken(Scene, name, node)) {
        Log().Write("Another node is named %s already", name);
        return false;
    }
    node->SetName(name);
    return true;
}

// ---- folders ---------------------------------------------------------------------------------

std::string CEditorCommands::NewFolder(const char* parent) {
    // The counter goes up only once the folder is added, so a refused folder uses up no number.
    // With the counter at 3 and parent "a" the path is "a/folder3".
    std::string name = "folder" + std::to_string(Scene.FolderCounter);
    std::string path = parent && *parent ? std::string(parent) + "/" + name : name;
    // Both the folder record and every node's tree path must hold it whole.
    if (path.size() >= sizeof(TSceneFolder::Path) || path.size() >= sizeof(TNode::TreePath)) {
        Log().Write("%s", "The folder is nested too deep for its path");
        return "";
    }
    TSceneFolder f;
    CopyText(f.Path, path.c_str());
    Scene.Folders.push_back(f);
    Scene.FolderCounter++;
    return path;
}

int CEditorCommands::DeleteFolder(const char* path) {
    // An empty path must stop here: as a prefix of length zero it would match every node filed at
    // the top.
    if (!path || !*path) return 0;
    std::erase_if(Scene.Folders, [path](const TSceneFolder& f) { return HasPrefixFolder(f.Path, path); });
    // Nodes are collected first and deleted afterwards, because deleting while walking the scene's
    // lists would change them under the loop. The result counts deleted nodes, not folders, so
    // removing an empty folder gives 0.
    std::vector<TNode*> doomed;
    for (const auto* list : {&Scene.Objects, &Scene.Controllers})
        for (const auto& n : *list)
            if (HasPrefixFolder(n->TreePath, path)) doomed.push_back(n.get());
    for (TNode* n : doomed) DeleteNode(n);
    return int(doomed.size());
}

bool CEditorCommands::MoveToFolder(TNode* node, const char* path) {
    if (!node || !path || strlen(path) >= sizeof(node->TreePath)) return false;
    node->SetTreePath(path);
    return true;
}

// ---- scene files -----------------------------------------------------------------------------

std::string CEditorCommands::FullPath(const std::string& relative) const { return (fs::path(Root) / relative).string(); }

// Builds an absolute path, normalizes it, and only then checks where it lies, so ".." steps are
// judged by where they lead. With the default folder, "a.xml" becomes "Data/Scenes/a.xml",
// "../a.xml" becomes "Data/a.xml", and "../../a.xml" ends outside Data and is refused.
bool CEditorCommands::ResolveScenePath(const std::string& chosen, std::string& relative) const {
    if (chosen.empty()) return false;
    std::string text = chosen;
    // Backslashes become slashes so that the Data prefix test and the path splitting work the same
    // on every platform.
    for (char& c : text)
        if (c == '\\') c = '/';
    fs::path p(text);
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::absolute(Root, ec), ec);
    fs::path full;
    if (p.is_absolute())
        full = p;
    else if (HasPrefixFolder(text.c_str(), "Data"))
        full = root / p;
    else
        full = root / kScenesFolder / p;
    full = fs::weakly_canonical(full, ec).lexically_normal();
    fs::path rel = full.lexically_relative(root);
    if (ec || rel.empty() || rel.is_absolute()) return false;
    auto first = rel.begin();
    // The first component must be Data itself; a path leading out of the root starts with ".." and
    // fails here.
    if (first == rel.end() || !EqualNoCase(first->string().c_str(), "Data")) return false;
    const std::string ext = rel.extension().string();
    if (!EqualNoCase(ext.c_str(), ".xml")) return false;
    relative = rel.generic_string();
    // The limit is the text the scene's folder and file name fields can hold together, each less
    // its terminating zero. The output is already set at this point, so callers use it only when
    // the result is true.
    return relative.size() < sizeof(Scene.SceneFolder) + sizeof(Scene.SceneFileName) - 1;
}

void CEditorCommands::NewScene() {
    SelectNode(nullptr, nullptr);
    // The hook gets each node while it still exists, before Clear.
    for (const auto* list : {&Scene.Objects, &Scene.Controllers})
        for (const auto& n : *list)
            if (Forget) Forget(n.get());
    Scene.Clear();
    Scene.Folders.clear();
    Scene.FolderCounter = 0;
    Scene.SceneFolder[0] = Scene.SceneFileName[0] = 0;
    Document.clear();
    History.Reset(Scene.SaveSceneText());
}

bool CEditorCommands::LoadScene(const std::string& path, std::string& error) {
    std::string relative;
    if (!ResolveScenePath(path, relative)) {
        error = "A scene must be an .xml file inside the Data folder: " + path;
        return false;
    }
    // Both are taken before NewScene, which empties the scene and Document. A refused path has
    // returned by now with nothing touched.
    const std::string before = Scene.SaveSceneText();
    const std::string oldDocument = Document;
    NewScene();
    if (Scene.LoadScene(FullPath(relative).c_str()) != 0) {
        error = "Cannot load " + relative;
        Log().Write("%s", error.c_str());
        // What was open stays open.
        Restore(before);
        // Restore does not set Document, so the path is put back separately.
        Document = oldDocument;
        History.Reset(before);
        return false;
    }
    Document = relative;
    History.Reset(Scene.SaveSceneText());
    return true;
}

bool CEditorCommands::SaveScene(std::string& error) {
    if (Document.empty()) {
        error = "The scene has no file yet: use Save As";
        return false;
    }
    // Document is already relative and starts with Data, so resolving it again leads to the same
    // file.
    return SaveSceneAs(Document, error);
}

bool CEditorCommands::SaveSceneAs(const std::string& path, std::string& error) {
    std::string relative;
    if (!ResolveScenePath(path, relative)) {
        error = "A scene must be saved as an .xml file inside the Data folder: " + path;
        Log().Write("%s", error.c_str());
        return false;
    }
    std::error_code ec;
    // An error here is not reported on its own; if the folder is still missing, the write below
    // fails and reports it.
    fs::create_directories(fs::path(FullPath(relative)).parent_path(), ec);
    // Every edit up to now is one step, so an undo after saving goes back past the save.
    Checkpoint();
    if (Scene.SaveScene(FullPath(relative).c_str()) != 0) {
        error = "Cannot write " + relative;
        Log().Write("%s", error.c_str());
        return false;
    }
    // The document path and the saved mark change only after a successful write, so a failed Save
    // As leaves the scene tied to its earlier file.
    Document = relative;
    History.MarkSaved();
    return true;
}

std::string CEditorCommands::DocumentName() const {
    if (Document.empty()) return "Untitled";
    return fs::path(Document).filename().string();
}

// ---- undo ------------------------------------------------------------------------------------

bool CEditorCommands::Checkpoint() { return History.Record(Scene.SaveSceneText()); }

void CEditorCommands::Restore(const std::string& state) {
    // The selection is remembered by name, since the node itself does not survive the reload.
    std::string selected = Scene.Selected ? Scene.Selected->Name : "";
    char folder[sizeof Scene.SceneFolder], file[sizeof Scene.SceneFileName];
    CopyText(folder, Scene.SceneFolder);
    CopyText(file, Scene.SceneFileName);
    // Deselecting first gives back the editor camera a camera node was looking through.
    SelectNode(nullptr, nullptr);
    // Must be read after the deselection above, or a camera node's view could be kept as the
    // editor's.
    const TSceneCamera camera = Scene.SceneCamera;
    for (const auto* list : {&Scene.Objects, &Scene.Controllers})
        for (const auto& n : *list)
            if (Forget) Forget(n.get());
    Scene.Clear();
    Scene.Folders.clear();
    Scene.FolderCounter = 0;
    Scene.LoadSceneText(state.data(), state.size());
    // The author's view stays where it is; only the scene goes back.
    Scene.SceneCamera = camera;
    CopyText(Scene.SceneFolder, folder);
    CopyText(Scene.SceneFileName, file);
    // The node is looked up again by name. If the restored state has no such name, as after
    // undoing the creation of the selected node, nothing is selected; a selected modifier is not
    // selected again.
    if (!selected.empty())
        if (TNode* n = Scene.FindNode(selected.c_str())) SelectNode(n, nullptr);
}

bool CEditorCommands::Undo() {
    // An edit not yet recorded is undone first.
    Checkpoint();
    // With states A and B recorded and an unrecorded edit C, the checkpoint adds C and this step
    // goes back to B rather than to A.
    const std::string* state = History.Undo();
    if (!state) return false;
    Restore(*state);
    return true;
}

bool CEditorCommands::Redo() {
    if (Checkpoint()) return false;  // a new edit ends the redo chain
    const std::string* state = History.Redo();
    if (!state) return false;
    // Restore must leave History alone, because the text it reads is reached through the history's
    // pointer.
    Restore(*state);
    return true;
}
