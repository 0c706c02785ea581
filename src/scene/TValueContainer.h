#pragma once
// Property tables: a declarative list of named, typed properties of one node type, bound to one
// node at a time. The one declaration drives saving, loading and the editor's rollouts, so a
// property is never listed twice.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "scene/PropertyTypes.h"

class TNode;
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
};

struct TPropertyRecord {
    int Kind = PROP_BOOL;
    void* Value = nullptr;   // inside the bound node; set by Bind
    char Name[256] = {};
    char Widget[128] = {};   // the editor widget that edits the value, filled with the rollout
    char Group[128] = {};    // one editor rollout per distinct group
    size_t Capacity = 0;     // size of a text buffer
    std::function<void*(TNode*)> Locate;  // where the value lives in a node of the type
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
    // Declares (once) and remembers the node the next BindAll binds to.
    void SetNode(TNode* node);

    // Writes the bound node's properties as value elements at the given indentation level.
    void Write(TSceneWriter& writer, int level) const;
    // Reads them back from the node's Properties element; missing elements keep their values.
    void Read(const tinyxml2::XMLElement* properties) const;

    TNode* Node = nullptr;
    std::vector<TPropertyRecord> Properties;

protected:
    void Add(int kind, const char* name, const char* group, size_t capacity, std::function<void*(TNode*)> locate);
    virtual void DeclareAll() {}

private:
    bool Declared = false;
};

// The table of node class NodeT. The declaring function lists the properties, base-most first:
//   static void DeclareProperties(TPropertyTable<TNode_Sun>& t) {
//       t.Color("sun_color", "Properties", &TNode_Sun::SunColor); ... }
template <class NodeT>
class TPropertyTable : public TValueContainer {
public:
    using DeclareFn = void (*)(TPropertyTable<NodeT>&);
    explicit TPropertyTable(DeclareFn declare) : DeclareList(declare) {}

    void Bool(const char* name, const char* group, bool NodeT::*field) { AddField(PROP_BOOL, name, group, 0, field); }
    void Int(const char* name, const char* group, int NodeT::*field) { AddField(PROP_INT, name, group, 0, field); }
    void Float(const char* name, const char* group, float NodeT::*field) { AddField(PROP_FLOAT, name, group, 0, field); }
    template <size_t N>
    void Text(const char* name, const char* group, char (NodeT::*field)[N]) { AddField(PROP_TEXT, name, group, N, field); }
    void Color(const char* name, const char* group, TColor NodeT::*field) { AddField(PROP_COLOR, name, group, 0, field); }
    void Texture(const char* name, const char* group, TTextureFile NodeT::*field) { AddField(PROP_TEXTURE, name, group, 0, field); }

protected:
    void DeclareAll() override { DeclareList(*this); }

private:
    template <class Field>
    void AddField(int kind, const char* name, const char* group, size_t capacity, Field field) {
        Add(kind, name, group, capacity, [field](TNode* node) -> void* {
            NodeT* typed = dynamic_cast<NodeT*>(node);  // a node of another type binds to nothing
            return typed ? static_cast<void*>(&(typed->*field)) : nullptr;
        });
    }

    DeclareFn DeclareList;
};
