#pragma once
// Property tables: a declarative list of named, typed properties of one node or modifier type,
// in the order of the scene file. The one declaration drives saving, loading and the editor's
// rollouts, so a key is never listed twice.
#include <cstddef>
#include <functional>
#include <type_traits>
#include <string>
#include <vector>

#include "render/MathTypes.h"
#include "scene/PropertyTypes.h"

class TNode;
class TNode_GFX;
class TSceneWriter;
namespace tinyxml2 {
class XMLElement;
}

enum TPropertyKind {
    PROP_BOOL = 0,
    PROP_INT = 1,
    PROP_FLOAT = 2,
    PROP_TEXT = 3,
    PROP_COLOR = 4,     // TColor: four floats R, G, B, A
    PROP_TEXTURE = 8,   // TTextureFile: file name, then folder
    PROP_MATRIX = 9,    // Matrix: one element holding m11 .. m43
    // Keys a value element cannot hold (lists, nested elements, values read together), written
    // and read by the type's own pair of functions at this place in the order. No editor widget.
    PROP_SECTION = 10,
};

// What a table's records are found in: a node, or a modifier (the other one null).
struct TPropertyOwner {
    TNode* Node = nullptr;
    TNode_GFX* Modifier = nullptr;
};

struct TPropertyRecord {
    int Kind = PROP_BOOL;
    void* Value = nullptr;   // inside the bound node; set by Bind
    char Name[256] = {};
    char Widget[128] = {};   // the editor widget that edits the value, filled with the rollout
    char Group[128] = {};    // one editor rollout per distinct group; "": saved and loaded only
    size_t Capacity = 0;     // size of a text buffer
    // Where the value lives in an owner of the type; null for an owner of another type. A
    // section's value is the owner itself.
    std::function<void*(const TPropertyOwner&)> Locate;
    std::function<void(void* owner, TSceneWriter& writer, int level)> WriteSection;
    std::function<void(void* owner, const tinyxml2::XMLElement* properties)> ReadSection;
};

class TValueContainer {
public:
    virtual ~TValueContainer() = default;

    // Appends one record per property, in declaration order. Runs once; later calls do nothing.
    virtual void Declare();
    // Binds every record to the current node.
    virtual void BindAll();
    // Binds records from index on, advancing index past them.
    virtual void Bind(int& index);
    // Declares (once) and remembers the node (or modifier) the next BindAll binds to.
    void SetNode(TNode* node);
    void SetModifier(TNode_GFX* modifier);

    // Writes the bound node's properties as value elements at the given indentation level.
    void Write(TSceneWriter& writer, int level) const;
    // Reads them back from the node's Properties element; missing elements keep their values.
    void Read(const tinyxml2::XMLElement* properties) const;

    // The same for one owner, found afresh for each record, leaving the binding alone: how a
    // node or modifier saves and loads its own keys.
    void Write(const TPropertyOwner& owner, TSceneWriter& writer, int level);
    void Read(const TPropertyOwner& owner, const tinyxml2::XMLElement* properties);

    TNode* Node = nullptr;
    TNode_GFX* Modifier = nullptr;
    std::vector<TPropertyRecord> Properties;

protected:
    TPropertyRecord& Add(int kind, const char* name, const char* group, size_t capacity,
                         std::function<void*(const TPropertyOwner&)> locate);
    virtual void DeclareAll() {}

private:
    bool Declared = false;
};

// The table of node (or modifier) class NodeT. The declaring function lists the properties in
// the order of the file, base-most first:
//   static void DeclareProperties(TPropertyTable<TNode_Sun>& t) {
//       t.Color("sun_color", "Properties", &TNode_Sun::SunColor); ... }
// A value is named by a member pointer, or by a function giving it from the node where a member
// pointer cannot (an array element, a member of a member):
//       t.Float("R", "Colour", [](TNode_Model& n) -> float& { return n.Color[0]; });
template <class NodeT>
class TPropertyTable : public TValueContainer {
public:
    using DeclareFn = void (*)(TPropertyTable<NodeT>&);
    using SectionWriteFn = void (*)(NodeT& owner, TSceneWriter& writer, int level);
    using SectionReadFn = void (*)(NodeT& owner, const tinyxml2::XMLElement* properties);
    explicit TPropertyTable(DeclareFn declare) : DeclareList(declare) {}

    template <class At>
    void Bool(const char* name, const char* group, At at) { AddField<bool>(PROP_BOOL, name, group, 0, at); }
    template <class At>
    void Int(const char* name, const char* group, At at) { AddField<int>(PROP_INT, name, group, 0, at); }
    template <class At>
    void Float(const char* name, const char* group, At at) { AddField<float>(PROP_FLOAT, name, group, 0, at); }
    template <class At>
    void Text(const char* name, const char* group, At at) {
        using Buffer = std::remove_reference_t<std::invoke_result_t<At, NodeT&>>;
        static_assert(std::is_array_v<Buffer> && std::is_same_v<std::remove_extent_t<Buffer>, char>,
                      "a text property is a fixed-size char field");
        AddField<Buffer>(PROP_TEXT, name, group, sizeof(Buffer), at);
    }
    template <class At>
    void Color(const char* name, const char* group, At at) { AddField<TColor>(PROP_COLOR, name, group, 0, at); }
    template <class At>
    void Texture(const char* name, const char* group, At at) { AddField<TTextureFile>(PROP_TEXTURE, name, group, 0, at); }
    template <class At>
    void Matrix(const char* name, const char* group, At at) { AddField<::Matrix>(PROP_MATRIX, name, group, 0, at); }
    // Hand-written keys at this place in the file; the two functions sit side by side.
    void Section(const char* name, SectionWriteFn write, SectionReadFn read) {
        TPropertyRecord& p = Add(PROP_SECTION, name, "", 0, [](const TPropertyOwner& o) -> void* { return Typed(o); });
        p.WriteSection = [write](void* owner, TSceneWriter& w, int level) { write(*static_cast<NodeT*>(owner), w, level); };
        p.ReadSection = [read](void* owner, const tinyxml2::XMLElement* e) { read(*static_cast<NodeT*>(owner), e); };
    }

protected:
    void DeclareAll() override { DeclareList(*this); }

private:
    // An owner of another type is found as nothing.
    static NodeT* Typed(const TPropertyOwner& o) {
        if constexpr (std::is_base_of_v<TNode_GFX, NodeT>)
            return dynamic_cast<NodeT*>(o.Modifier);
        else
            return dynamic_cast<NodeT*>(o.Node);
    }

    template <class T, class At>
    void AddField(int kind, const char* name, const char* group, size_t capacity, At at) {
        static_assert(std::is_same_v<std::invoke_result_t<At, NodeT&>, T&>, "the property's value has another type");
        Add(kind, name, group, capacity, [at](const TPropertyOwner& o) -> void* {
            NodeT* typed = Typed(o);
            return typed ? static_cast<void*>(&std::invoke(at, *typed)) : nullptr;
        });
    }

    DeclareFn DeclareList;
};
