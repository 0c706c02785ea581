#pragma once
// The two registries of types, filled once in the fixed order of the registration table
// (app/TypeTable.cpp) and read by the scene, its file and the editors. Node types and modifier
// types are separate: "Track" names one of each.
#include <memory>
#include <vector>

#include "scene/TNode_Desc.h"

class TTypeRegistry {
public:
    static constexpr int kCapacity = 100;

    // Appends; past the capacity the type is refused with a log line.
    void RegisterNodeType(std::unique_ptr<TNode_Desc> desc);
    // Byte-wise comparison of type names, first match in registration order; null if none.
    TNode_Desc* FindNodeType(const char* name) const;
    // A new node of the named type, after its Init; null (and nothing created) for an unknown name.
    TNode* CreateNode(const char* name, TScene* scene = nullptr) const;
    // A copy through the node's descriptor with Dirty = 2; null when the type cannot be copied.
    TNode* CopyNode(TNode* node) const;
    int NodeTypeCount() const { return static_cast<int>(NodeTypes.size()); }
    TNode_Desc* NodeTypeAt(int i) const;

    void RegisterModifierType(std::unique_ptr<TNode_GFX_Desc> desc);
    TNode_GFX_Desc* FindModifierType(const char* name) const;
    // True when the modifier type exists and lists the node type among its targets.
    bool ModifierFits(const char* nodeTypeName, const char* modifierTypeName) const;
    TNode_GFX* CreateModifier(const char* name) const;
    int ModifierTypeCount() const { return static_cast<int>(ModifierTypes.size()); }
    TNode_GFX_Desc* ModifierTypeAt(int i) const;

private:
    std::vector<std::unique_ptr<TNode_Desc>> NodeTypes;
    std::vector<std::unique_ptr<TNode_GFX_Desc>> ModifierTypes;
};
