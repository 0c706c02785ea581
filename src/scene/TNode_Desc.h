#pragma once
// Type descriptors: the scene knows node and modifier types by name, not by class. A descriptor
// answers questions about its type (name, list, editor panel, which transform parts are saved)
// and creates and copies instances.
#include <memory>
#include <string>
#include <vector>

#include "scene/TNode.h"
#include "scene/TValueContainer.h"

class TNode_Desc {
public:
    virtual ~TNode_Desc() = default;

    virtual bool CanCopy() { return true; }
    virtual const char* GetTypeName() { return ""; }
    // "GeomObj" (the scene's object list) or "SceneController" (the controller list).
    virtual const char* GetKind() { return ""; }
    // While the scene runs, the node's render entry is called only when this is true.
    virtual bool ShownWhileRunning() { return true; }
    virtual bool SavesPosition() { return true; }
    virtual bool SavesScale() { return true; }
    virtual bool SavesRotation() { return false; }
    virtual const char* GetPanelFile() { return ""; }
    // The editor dialog that receives the property rollouts; "" without a property table.
    virtual const char* GetPropertyPanel() { return ""; }
    // The editor dialog the type's panel shows ("IDD_EMD"); "" for none.
    virtual const char* GetDialog() { return ""; }
    virtual const char* GetCategory() { return "Geometry"; }
    virtual const char* GetCaption() { return ""; }
    // A new node of the type, given the scene it will live in, after its Init.
    virtual TNode* Create(TScene* scene) { return nullptr; }
    // A new node with every field of the given one; null for types that cannot be copied.
    virtual TNode* Copy(TNode* node) { return nullptr; }
    virtual TValueContainer* GetPropertyTable() { return nullptr; }
};

// Everything a node type's descriptor answers, as one row of the registration table.
struct TNodeTypeInfo {
    const char* TypeName;
    const char* Kind;
    const char* Category;
    const char* Caption;
    const char* PanelFile;
    const char* PropertyPanel;
    bool CanCopy;
    bool ShownWhileRunning;
    bool SavesPosition;
    bool SavesScale;
    bool SavesRotation;
    // Given only where the panel file's dialog is not named after the file (below).
    const char* Dialog = nullptr;
};

// The dialog a type's panel file makes: dialog when given, else the property panel, else "IDD_"
// and the file's base name ("Data\Editor\Node GUI\Sun_GUI.txt" -> "IDD_Sun").
std::string PanelDialogName(const char* dialog, const char* propertyPanel, const char* panelFile);

// A node or modifier type whose property table (if any) is declared by NodeT::DeclareProperties.
template <class NodeT>
concept HasPropertyTable = requires(TPropertyTable<NodeT>& t) { NodeT::DeclareProperties(t); };

// The descriptor of node class NodeT, answering from its table row. Copy assigns the whole
// node, so a type copies its own fields through its copy assignment.
template <class NodeT>
class TNodeDescOf : public TNode_Desc {
public:
    explicit TNodeDescOf(const TNodeTypeInfo& info)
        : Info(info), Dialog(PanelDialogName(info.Dialog, info.PropertyPanel, info.PanelFile)) {
        if constexpr (HasPropertyTable<NodeT>) Table = std::make_unique<TPropertyTable<NodeT>>(&NodeT::DeclareProperties);
    }

    bool CanCopy() override { return Info.CanCopy; }
    const char* GetTypeName() override { return Info.TypeName; }
    const char* GetKind() override { return Info.Kind; }
    bool ShownWhileRunning() override { return Info.ShownWhileRunning; }
    bool SavesPosition() override { return Info.SavesPosition; }
    bool SavesScale() override { return Info.SavesScale; }
    bool SavesRotation() override { return Info.SavesRotation; }
    const char* GetPanelFile() override { return Info.PanelFile; }
    const char* GetPropertyPanel() override { return Info.PropertyPanel; }
    const char* GetDialog() override { return Dialog.c_str(); }
    const char* GetCategory() override { return Info.Category; }
    const char* GetCaption() override { return Info.Caption; }
    TValueContainer* GetPropertyTable() override { return Table.get(); }

    TNode* Create(TScene* scene) override {
        NodeT* node = new NodeT();
        node->Desc = this;
        node->SetScene(scene);
        node->Init();
        return node;
    }

    TNode* Copy(TNode* source) override {
        if constexpr (std::is_copy_assignable_v<NodeT>) {
            if (!source || source->GetDesc() != this) return nullptr;
            TNode* copy = Create(source->Scene);
            *static_cast<NodeT*>(copy) = *static_cast<NodeT*>(source);
            return copy;
        } else {
            return nullptr;
        }
    }

private:
    TNodeTypeInfo Info;
    std::string Dialog;
    std::unique_ptr<TValueContainer> Table;
};

class TNode_GFX_Desc {
public:
    static constexpr int kMaxTargets = 20;

    TNode_GFX_Desc() = default;
    virtual ~TNode_GFX_Desc() = default;

    virtual const char* GetTypeName() { return ""; }
    virtual const char* GetTargetType(int i);
    virtual int GetTargetCount() { return TargetCount; }
    // Appends a node type name the modifier may be attached to; names past the 20th are dropped.
    virtual void AddTargetType(const char* name);
    // Whether one node may carry several modifiers of this type.
    virtual bool AllowsSeveral() { return false; }
    virtual const char* GetPanelFile() { return ""; }
    // The editor dialog the type's panel shows; "" for none.
    virtual const char* GetDialog() { return ""; }
    // A new modifier; the caller then attaches it with AttachTo.
    virtual TNode_GFX* Create() { return nullptr; }
    // A new modifier attached to the source's owner, with the source's own fields.
    virtual TNode_GFX* Copy(TNode_GFX* source) { return nullptr; }
    // Copies the modifier's own fields between two existing instances.
    virtual void CopyFields(TNode_GFX* from, TNode_GFX* to) {}
    virtual TValueContainer* GetPropertyTable() { return nullptr; }

protected:
    int TargetCount = 0;
    char TargetTypes[kMaxTargets][64] = {};
};

struct TModifierTypeInfo {
    const char* TypeName;
    const char* PanelFile;
    std::vector<const char*> Targets;
    // Given only where the panel file's dialog is not named after the file.
    const char* Dialog = nullptr;
};

// The descriptor of modifier class GfxT. Copy and CopyFields use GfxT::CopyFieldsFrom when the
// type has own fields to copy; the keys it saves come from GfxT::DeclareProperties.
template <class GfxT>
class TModifierDescOf : public TNode_GFX_Desc {
public:
    explicit TModifierDescOf(const TModifierTypeInfo& info)
        : Name(info.TypeName), Panel(info.PanelFile), Dialog(PanelDialogName(info.Dialog, "", info.PanelFile)) {
        for (const char* t : info.Targets) AddTargetType(t);
        if constexpr (HasPropertyTable<GfxT>) Table = std::make_unique<TPropertyTable<GfxT>>(&GfxT::DeclareProperties);
    }

    const char* GetTypeName() override { return Name; }
    const char* GetPanelFile() override { return Panel; }
    const char* GetDialog() override { return Dialog.c_str(); }
    TValueContainer* GetPropertyTable() override { return Table.get(); }

    TNode_GFX* Create() override {
        GfxT* gfx = new GfxT();
        gfx->Desc = this;
        return gfx;
    }

    TNode_GFX* Copy(TNode_GFX* source) override {
        if (!source || source->GetDesc() != this) return nullptr;
        TNode_GFX* copy = Create();
        copy->SetScene(source->Scene);
        copy->AttachTo(source->Owner);
        CopyFields(source, copy);
        return copy;
    }

    void CopyFields(TNode_GFX* from, TNode_GFX* to) override {
        if constexpr (requires(GfxT& a, const GfxT& b) { a.CopyFieldsFrom(b); }) {
            if (from && to && from->GetDesc() == this && to->GetDesc() == this)
                static_cast<GfxT*>(to)->CopyFieldsFrom(*static_cast<GfxT*>(from));
        }
    }

private:
    const char* Name;
    const char* Panel;
    std::string Dialog;
    std::unique_ptr<TValueContainer> Table;
};
