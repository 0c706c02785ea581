// The scene file: an indented XML text written by hand (so its layout is fixed to the space) and
// read back through the tinyxml2 document model.
#include <tinyxml2.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "scene/SceneValues.h"
#include "scene/TNode_Desc.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace {

// A node without a descriptor yields an empty type name, so it is still written.
const char* TypeNameOf(TNode* node) {
    TNode_Desc* desc = node->GetDesc();
    return desc ? desc->GetTypeName() : "";
}

const char* TypeNameOf(TNode_GFX* modifier) {
    TNode_GFX_Desc* desc = modifier->GetDesc();
    return desc ? desc->GetTypeName() : "";
}

// The kept elements of one place (a list, or one node's modifiers) anchored to after.
void WriteKept(TSceneWriter& w, const std::vector<TKeptElement>& kept, TNodeList list, const TNode* owner,
               const void* after) {
    // An owner alone names the place, so the list matters only for kept nodes, which have no
    // owner. A null after picks the elements that stood before the first loaded item.
    for (const TKeptElement& k : kept)
        if (k.Owner == owner && (owner || k.List == list) && k.After == after) w.Raw(k.Text);
}

// Those whose anchor is no longer there.
template <class Items>
void WriteKeptOrphans(TSceneWriter& w, const std::vector<TKeptElement>& kept, TNodeList list, const TNode* owner,
                      const Items& items) {
    for (const TKeptElement& k : kept) {
        // Elements with a null anchor are skipped because WriteKept has already written them at
        // the head of their place; taking them here would write them twice.
        if (k.Owner != owner || (!owner && k.List != list) || !k.After) continue;
        bool found = false;
        // The anchor is only compared and never dereferenced, so it may point to an item that has
        // since been deleted.
        for (const auto& item : items) found = found || item.get() == k.After;
        if (!found) w.Raw(k.Text);
    }
}

void WriteNode(TSceneWriter& w, TNode* node, const std::vector<TKeptElement>& kept) {
    TNode_Desc* desc = node->GetDesc();
    w.Line(3, "<Node>\n");
    w.Text(4, "Name", node->GetName());
    w.Text(4, "TreePath", node->GetTreePath());
    w.Text(4, "Type", TypeNameOf(node));
    w.Line(4, "<Properties>\n");
    w.Bool(5, "ActiveOnStartUp", node->ActiveOnStartUp);
    w.Bool(5, "ShowOnStartUp", node->ShowOnStartUp);
    // LoadDocument asks the descriptor the same three questions, so a key written here is also
    // read back. A change to one side needs the same change to the other.
    if (desc && desc->SavesPosition()) {
        w.Real(5, "x", node->Position.x);
        w.Real(5, "y", node->Position.y);
        w.Real(5, "z", node->Position.z);
    }
    if (desc && desc->SavesScale()) {
        w.Real(5, "sx", node->ScaleXYZ.x);
        w.Real(5, "sy", node->ScaleXYZ.y);
        w.Real(5, "sz", node->ScaleXYZ.z);
    }
    if (desc && desc->SavesRotation()) w.MatrixElement(5, "Mat_Rotate", node->Rotation);
    // The type's own keys land in the same Properties element as the common ones above, so they
    // share one set of names with "x", "sx" and the rest.
    node->WriteProperties(w);
    w.Line(4, "</Properties>\n");
    // Kept modifiers go back between the loaded ones: first those with no anchor, then after each
    // modifier those anchored to it, and last those whose anchor is gone.
    WriteKept(w, kept, TNodeList::Objects, node, nullptr);
    for (auto& m : node->Modifiers) {
        w.Line(4, "<GFX>\n");
        w.Text(5, "Type", TypeNameOf(m.get()));
        w.Line(5, "<Properties>\n");
        m->WriteProperties(w);
        w.Line(5, "</Properties>\n");
        w.Line(4, "</GFX>\n");
        WriteKept(w, kept, TNodeList::Objects, node, m.get());
    }
    WriteKeptOrphans(w, kept, TNodeList::Objects, node, node->Modifiers);
    w.Line(3, "</Node>\n");
}

std::string FormatParseError(const tinyxml2::XMLDocument& doc) {
    const char* what = doc.ErrorStr();
    return what ? what : "unknown error";
}

// Every node and modifier shows its authored state while the scene is written, and takes its
// running state back after, in the reverse order.
class TAuthoredWhileWriting {
public:
    // All pointers are collected before the first switch, and nodes switch before modifiers. The
    // pointers do not own anything, so no node or modifier may be removed while this object lives.
    explicit TAuthoredWhileWriting(TScene& scene) {
        for (auto* list : {&scene.Objects, &scene.Controllers})
            for (auto& n : *list) {
                Nodes.push_back(n.get());
                for (auto& m : n->Modifiers) Modifiers.push_back(m.get());
            }
        for (TNode* n : Nodes) n->SetWritingAuthored(true);
        for (TNode_GFX* m : Modifiers) m->SetWritingAuthored(true);
    }
    // Modifiers go back first and nodes last, each from the end of its list, which exactly mirrors
    // the constructor.
    ~TAuthoredWhileWriting() {
        for (auto it = Modifiers.rbegin(); it != Modifiers.rend(); ++it) (*it)->SetWritingAuthored(false);
        for (auto it = Nodes.rbegin(); it != Nodes.rend(); ++it) (*it)->SetWritingAuthored(false);
    }
    TAuthoredWhileWriting(const TAuthoredWhileWriting&) = delete;
    TAuthoredWhileWriting& operator=(const TAuthoredWhileWriting&) = delete;

private:
    std::vector<TNode*> Nodes;
    std::vector<TNode_GFX*> Modifiers;
};

}  // namespace

std::string TScene::SaveSceneText() {
    // Declared first and so destroyed last: the running state returns only after the text is
    // finished, and also when writing throws.
    const TAuthoredWhileWriting authored(*this);
    TSceneWriter w;
    // The total covers modifiers as well as nodes. Each kept element adds its own Count, which
    // loading raised by one for every GFX child of a kept node.
    int count = NodeCount();
    for (auto* list : {&Objects, &Controllers})
        for (auto& n : *list) count += static_cast<int>(n->Modifiers.size());
    for (const TKeptElement& k : Kept) count += k.Count;

    w.Line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    w.Line(1, "<Scene>\n");
    w.Int(2, "NumofNodes", count);
    w.Real(2, "xc", SceneCamera.X);
    w.Real(2, "yc", SceneCamera.Y);
    w.Real(2, "zc", SceneCamera.Z);
    w.Real(2, "alpha", SceneCamera.Yaw);
    w.Real(2, "betta", SceneCamera.Pitch);
    w.Int(2, "folder_index", FolderCounter);
    w.Line(2, "<sceneFolders>\n");
    for (const TSceneFolder& f : Folders) {
        w.Line(3, "<Folder>\n");
        w.Text(4, "path", f.Path);
        w.Int(4, "state", f.State);
        w.Line(3, "</Folder>\n");
    }
    w.Line(2, "</sceneFolders>\n");
    // Puts kept nodes back where they stood. If a file held A, X, Y, B and only A and B could be
    // created, X and Y are both anchored to A and follow it in their old order. If A has since
    // been deleted, they are orphans and the result is B, X, Y.
    auto writeList = [&](const char* section, TNodeList which, const std::vector<std::unique_ptr<TNode>>& nodes) {
        w.Line(2, "<%s>\n", section);
        WriteKept(w, Kept, which, nullptr, nullptr);
        for (auto& n : nodes) {
            WriteNode(w, n.get(), Kept);
            WriteKept(w, Kept, which, nullptr, n.get());
        }
        WriteKeptOrphans(w, Kept, which, nullptr, nodes);
        w.Line(2, "</%s>\n", section);
    };
    writeList("SceneObjects", TNodeList::Objects, Objects);
    writeList("SceneControllers", TNodeList::Controllers, Controllers);
    w.Line(1, "</Scene>\n");
    return w.Str();
}

int TScene::SaveScene(const char* path) {
    if (!path || !*path) return E_FAIL;
    // The path is remembered before writing, so the scene's folder and file name change even when
    // the save fails.
    RememberPath(path);
    // The whole text is built in memory before the file is touched.
    std::string text = SaveSceneText();
    if (!WriteFileAtomic(path, text.data(), text.size())) {
        Log().Write("Scene file %s could not be written", path);
        return E_FAIL;
    }
    return 0;
}

// Splits at the last slash or backslash, and the folder keeps its separator: "a/b/c.xml" becomes
// "a/b/" and "c.xml". A path without a separator gets an empty folder. The path must not be null,
// which both callers check first.
void TScene::RememberPath(const char* path) {
    const char* slash = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') slash = p;
    if (slash) {
        std::string folder(path, static_cast<size_t>(slash - path + 1));
        CopyText(SceneFolder, folder.c_str());
        CopyText(SceneFileName, slash + 1);
    } else {
        CopyText(SceneFolder, "");
        CopyText(SceneFileName, path);
    }
}

int TScene::LoadScene(const char* path, TSceneLoadReport* report) {
    if (!path) return E_FAIL;
    RememberPath(path);
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes, kMaxFileBytes)) {
        Log().Write("Scene file %s is missing, unreadable or larger than %zu bytes", path, kMaxFileBytes);
        return E_FAIL;
    }
    tinyxml2::XMLDocument doc;
    // The length is passed along because the bytes read from the file carry no terminating zero.
    if (doc.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != tinyxml2::XML_SUCCESS) {
        Log().Write("Scene file %s is not a readable XML document: %s", path, FormatParseError(doc).c_str());
        return E_FAIL;
    }
    int result = LoadDocument(doc, report);
    if (result != 0) Log().Write("Scene file %s has no Scene element", path);
    return result;
}

// Loads from memory under the same size limit as a file, but leaves SceneFolder and SceneFileName
// as they are.
int TScene::LoadSceneText(const char* text, size_t size, TSceneLoadReport* report) {
    if (!text || size > kMaxFileBytes) {
        Log().Write("Scene text of %zu bytes refused", size);
        return E_FAIL;
    }
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text, size) != tinyxml2::XML_SUCCESS) {
        Log().Write("Scene text is not a readable XML document: %s", FormatParseError(doc).c_str());
        return E_FAIL;
    }
    int result = LoadDocument(doc, report);
    if (result != 0) Log().Write("%s", "Scene text has no Scene element");
    return result;
}

// Appends to the folders, the kept elements and both node lists without clearing them, so a caller
// who wants this scene alone must start with empty lists. Without a Scene element it fails before
// changing anything.
int TScene::LoadDocument(const tinyxml2::XMLDocument& doc, TSceneLoadReport* report) {
    using tinyxml2::XMLElement;
    const XMLElement* scene = doc.FirstChildElement("Scene");
    if (!scene) return E_FAIL;

    int numOfNodes = 0;  // informational only
    ReadInt(scene, "NumofNodes", numOfNodes);
    ReadReal(scene, "xc", SceneCamera.X);
    ReadReal(scene, "yc", SceneCamera.Y);
    ReadReal(scene, "zc", SceneCamera.Z);
    ReadReal(scene, "alpha", SceneCamera.Yaw);
    ReadReal(scene, "betta", SceneCamera.Pitch);
    ReadInt(scene, "folder_index", FolderCounter);

    if (const XMLElement* folders = scene->FirstChildElement("sceneFolders")) {
        for (const XMLElement* f = folders->FirstChildElement("Folder"); f; f = f->NextSiblingElement("Folder")) {
            TSceneFolder& folder = Folders.emplace_back();
            ReadText(f, "path", folder.Path);
            ReadInt(f, "state", folder.State);
        }
    }

    int keptNodes = 0, keptModifiers = 0;
    // Stores an element that cannot be created as finished text, together with the place it came
    // from. The level must be the depth at which saving puts it back, 3 for a node and 4 for a
    // modifier, because the text already carries its indentation.
    auto keep = [&](const XMLElement* e, int level, TNodeList list, const TNode* owner, const void* after,
                    const char* type) {
        TKeptElement& k = Kept.emplace_back();
        k.List = list;
        k.Owner = owner;
        k.After = after;
        k.TypeName = type;
        TSceneWriter text;
        text.Element(level, e);
        k.Text = text.Str();
        // A kept node takes its modifiers along inside its text, so they are counted here; a kept
        // modifier has no such children to add.
        if (!owner)
            for (const XMLElement* g = e->FirstChildElement("GFX"); g; g = g->NextSiblingElement("GFX")) ++k.Count;
        ++(owner ? keptModifiers : keptNodes);
        if (report) ++report->Kept;
    };

    auto loadSection = [&](const char* sectionName, TNodeList list) {
        const XMLElement* section = scene->FirstChildElement(sectionName);
        if (!section) return;
        auto& target = list == TNodeList::Controllers ? Controllers : Objects;
        for (const XMLElement* e = section->FirstChildElement("Node"); e; e = e->NextSiblingElement("Node")) {
            const char* type = ValueText(e, "Type");
            TNode* node = Registry.CreateNode(type ? type : "", this);
            if (!node) {
                if (report) report->UnknownTypes.emplace_back(type ? type : "");
                // The anchor is the last node in the target list, or null if there is none yet.
                // Several unknown nodes in a row therefore share one anchor, and their order in
                // Kept preserves their order in the file.
                keep(e, 3, list, nullptr, target.empty() ? nullptr : target.back().get(), type ? type : "");
                continue;
            }
            // Owns the node until AddNode takes it, so an exception while reading frees it. The
            // raw pointer stays usable meanwhile.
            std::unique_ptr<TNode> owned(node);
            char text[256];
            // The buffer is shared by both reads, so each setter runs only when its own read
            // succeeded; otherwise the tree path could receive the name.
            if (ReadText(e, "Name", text)) node->SetName(text);
            if (ReadText(e, "TreePath", text)) node->SetTreePath(text);

            TNode_Desc* desc = node->GetDesc();
            if (const XMLElement* props = e->FirstChildElement("Properties")) {
                ReadBool(props, "ActiveOnStartUp", node->ActiveOnStartUp);
                ReadBool(props, "ShowOnStartUp", node->ShowOnStartUp);
                if (desc->SavesPosition()) {
                    ReadReal(props, "x", node->Position.x);
                    ReadReal(props, "y", node->Position.y);
                    ReadReal(props, "z", node->Position.z);
                }
                if (desc->SavesScale()) {
                    ReadReal(props, "sx", node->ScaleXYZ.x);
                    ReadReal(props, "sy", node->ScaleXYZ.y);
                    ReadReal(props, "sz", node->ScaleXYZ.z);
                }
                if (desc->SavesRotation()) ReadMatrix(props, "Mat_Rotate", node->Rotation);
                node->ReadProperties(props);
                // Runs once the common and the type's own properties are read, but before the
                // modifiers are loaded and before the node joins its list, so it can rely on
                // neither. A node without a Properties element does not get this call.
                node->AfterLoad();
            }
            node->Dirty = 2;

            for (const XMLElement* g = e->FirstChildElement("GFX"); g; g = g->NextSiblingElement("GFX")) {
                const char* gfxType = ValueText(g, "Type");
                if (!gfxType) gfxType = "";
                // The fit is asked before anything is created, so a known modifier that does not
                // suit this node type is treated like an unknown one and kept as text.
                TNode_GFX* modifier =
                    Registry.ModifierFits(desc->GetTypeName(), gfxType) ? Registry.CreateModifier(gfxType) : nullptr;
                if (!modifier) {
                    std::string message = std::string("GFX type ") + gfxType + " not found. That may lead to crash editor.";
                    Log().Write("%s", message.c_str());
                    if (report) report->UnfittingModifiers.push_back(std::string(desc->GetTypeName()) + "/" + gfxType);
                    // The node's address serves as the owner mark and stays valid later, because
                    // moving the unique_ptr into the list does not move the node itself.
                    keep(g, 4, list, node, node->Modifiers.empty() ? nullptr : node->Modifiers.back().get(), gfxType);
                    continue;
                }
                // Scene and node are set before the properties are read, so ReadProperties can
                // already use both. Ownership passes to the node only with AddModifier.
                modifier->SetScene(this);
                modifier->AttachTo(node);
                if (const XMLElement* props = g->FirstChildElement("Properties")) modifier->ReadProperties(props);
                node->AddModifier(std::unique_ptr<TNode_GFX>(modifier));
                if (report) ++report->Modifiers;
            }
            // The node joins the scene only now, with its properties and modifiers in place, so
            // AddNode receives it fully loaded.
            AddNode(std::move(owned), list);
            if (report) ++report->Nodes;
        }
    };
    loadSection("SceneObjects", TNodeList::Objects);
    loadSection("SceneControllers", TNodeList::Controllers);
    if (keptNodes + keptModifiers > 0)
        Log().Write("Scene: %d node(s) and %d modifier(s) of types this build does not run kept unread; a save "
                    "writes them back as they were",
                    keptNodes, keptModifiers);

    // Runs once after both sections, so this first update finds objects and controllers all in
    // their lists.
    Update(0);
    return 0;
}
