/*
 * Keeps the descriptors of node types and of modifier types in two lists it owns, and makes
 * objects by passing the work to the descriptor found under a name. Creating a node or modifier
 * goes through the lookup, so a null or unknown name ends as a null result. The code also holds
 * the target list of a modifier descriptor, which ModifierFits searches, and the rule that picks
 * the dialog name of a panel.
 */
#include "scene/TTypeRegistry.h"

#include <cstring>

#include "platform/Log.h"
#include "platform/Text.h"

// The descriptor is passed by value, so one that is refused is destroyed on return.
void TTypeRegistry::RegisterNodeType(std::unique_ptr<TNode_Desc> desc) {
    if (!desc) return;
    if (NodeTypes.size() >= kCapacity) {
        Log().Write("Node type %s not registered: the registry is full", desc->GetTypeName());
        return;
    }
    // The list holds pointers, so a descriptor handed out earlier stays valid when the vector
    // grows.
    NodeTypes.push_back(std::move(desc));
}

TNode_Desc* TTypeRegistry::FindNodeType(const char* name) const {
    if (!name) return nullptr;
    for (const auto& d : NodeTypes)
        if (strcmp(d->GetTypeName(), name) == 0) return d.get();
    return nullptr;
}

TNode* TTypeRegistry::CreateNode(const char* name, TScene* scene) const {
    TNode_Desc* desc = FindNodeType(name);
    return desc ? desc->Create(scene) : nullptr;
}

TNode* TTypeRegistry::CopyNode(TNode* node) const {
    if (!node || !node->GetDesc()) return nullptr;
    TNode* copy = node->GetDesc()->Copy(node);
    if (copy) copy->Dirty = 2;
    return copy;
}

TNode_Desc* TTypeRegistry::NodeTypeAt(int i) const {
    return (i >= 0 && i < NodeTypeCount()) ? NodeTypes[static_cast<size_t>(i)].get() : nullptr;
}

void TTypeRegistry::RegisterModifierType(std::unique_ptr<TNode_GFX_Desc> desc) {
    if (!desc) return;
    if (ModifierTypes.size() >= kCapacity) {
        Log().Write("Modifier type %s not registered: the registry is full", desc->GetTypeName());
        return;
    }
    ModifierTypes.push_back(std::move(desc));
}

TNode_GFX_Desc* TTypeRegistry::FindModifierType(const char* name) const {
    if (!name) return nullptr;
    for (const auto& d : ModifierTypes)
        if (strcmp(d->GetTypeName(), name) == 0) return d.get();
    return nullptr;
}

bool TTypeRegistry::ModifierFits(const char* nodeTypeName, const char* modifierTypeName) const {
    TNode_GFX_Desc* desc = FindModifierType(modifierTypeName);
    if (!desc || !nodeTypeName) return false;
    for (int i = 0; i < desc->GetTargetCount(); ++i)
        if (strcmp(desc->GetTargetType(i), nodeTypeName) == 0) return true;
    return false;
}

TNode_GFX* TTypeRegistry::CreateModifier(const char* name) const {
    TNode_GFX_Desc* desc = FindModifierType(name);
    return desc ? desc->Create() : nullptr;
}

TNode_GFX_Desc* TTypeRegistry::ModifierTypeAt(int i) const {
    return (i >= 0 && i < ModifierTypeCount()) ? ModifierTypes[static_cast<size_t>(i)].get() : nullptr;
}

// The first name that is not empty wins: dialog, then property panel, then one made from the panel
// file. "panels/Sun_GUI.txt" loses its folder and suffix and gives "IDD_Sun"; a file without the
// suffix keeps its whole name.
std::string PanelDialogName(const char* dialog, const char* propertyPanel, const char* panelFile) {
    if (dialog && *dialog) return dialog;
    if (propertyPanel && *propertyPanel) return propertyPanel;
    if (!panelFile || !*panelFile) return "";
    std::string f = panelFile;
    const size_t slash = f.find_last_of("\\/");
    if (slash != std::string::npos) f = f.substr(slash + 1);
    return "IDD_" + f.substr(0, f.rfind("_GUI.txt"));
}

// Past the list the answer is an empty string, not null, so a caller can compare it directly.
const char* TNode_GFX_Desc::GetTargetType(int i) {
    return (i >= 0 && i < TargetCount) ? TargetTypes[i] : "";
}

// A target beyond kMaxTargets is dropped without a log line.
void TNode_GFX_Desc::AddTargetType(const char* name) {
    if (TargetCount >= kMaxTargets) return;
    CopyText(TargetTypes[TargetCount++], name);
}
