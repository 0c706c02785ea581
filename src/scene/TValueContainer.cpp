/*
 * Saves and loads the properties of a node or modifier by walking a table of records in
 * declaration order. The table is built once, on first use; each record then finds its value in an
 * owner through Locate, and the record's kind selects the cast and the keys. There are two ways
 * in: SetNode or SetModifier followed by BindAll stores the value pointers for the short Write and
 * Read, while the overloads taking an owner look each value up as they go.
 */
#include "scene/TValueContainer.h"

#include <string>

#include "platform/Text.h"
#include "scene/SceneValues.h"

namespace {

// The value arrives untyped, so Kind must match the type that Locate points at; each cast here
// relies on it.
void WriteValue(const TPropertyRecord& p, void* value, TSceneWriter& w, int level) {
    std::string name = p.Name;
    switch (p.Kind) {
        case PROP_BOOL: w.Bool(level, p.Name, *static_cast<bool*>(value)); break;
        case PROP_INT: w.Int(level, p.Name, *static_cast<int*>(value)); break;
        case PROP_FLOAT: w.Real(level, p.Name, *static_cast<float*>(value)); break;
        case PROP_TEXT: w.Text(level, p.Name, static_cast<char*>(value)); break;
        // One color takes four keys: "sun_color" becomes sun_color_R, sun_color_G, sun_color_B and
        // sun_color_A.
        case PROP_COLOR: {
            const TColor& c = *static_cast<TColor*>(value);
            w.Real(level, (name + "_R").c_str(), c.r);
            w.Real(level, (name + "_G").c_str(), c.g);
            w.Real(level, (name + "_B").c_str(), c.b);
            w.Real(level, (name + "_A").c_str(), c.a);
            break;
        }
        // These suffixes are part of the file format and must stay the same as in ReadValue, or
        // saved textures would not be found again.
        case PROP_TEXTURE: {
            const TTextureFile& t = *static_cast<TTextureFile*>(value);
            w.Text(level, (name + "_filname").c_str(), t.File);
            w.Text(level, (name + "_path").c_str(), t.Folder);
            break;
        }
        case PROP_MATRIX: w.MatrixElement(level, p.Name, *static_cast<Matrix*>(value)); break;
        case PROP_SECTION: p.WriteSection(value, w, level); break;
    }
}

// Mirrors WriteValue case by case: a kind or key changed in one has to change in the other.
void ReadValue(const TPropertyRecord& p, void* value, const tinyxml2::XMLElement* e) {
    std::string name = p.Name;
    switch (p.Kind) {
        case PROP_BOOL: ReadBool(e, p.Name, *static_cast<bool*>(value)); break;
        case PROP_INT: ReadInt(e, p.Name, *static_cast<int*>(value)); break;
        case PROP_FLOAT: ReadReal(e, p.Name, *static_cast<float*>(value)); break;
        case PROP_TEXT: ReadText(e, p.Name, static_cast<char*>(value), p.Capacity); break;
        case PROP_COLOR: {
            TColor& c = *static_cast<TColor*>(value);
            ReadReal(e, (name + "_R").c_str(), c.r);
            ReadReal(e, (name + "_G").c_str(), c.g);
            ReadReal(e, (name + "_B").c_str(), c.b);
            ReadReal(e, (name + "_A").c_str(), c.a);
            break;
        }
        case PROP_TEXTURE: {
            TTextureFile& t = *static_cast<TTextureFile*>(value);
            ReadText(e, (name + "_filname").c_str(), t.File);
            ReadText(e, (name + "_path").c_str(), t.Folder);
            break;
        }
        case PROP_MATRIX: ReadMatrix(e, p.Name, *static_cast<Matrix*>(value)); break;
        case PROP_SECTION: p.ReadSection(value, e); break;
    }
}

}  // namespace

// The flag guards the list: a second DeclareAll would append every record again and double each
// key in the file.
void TValueContainer::Declare() {
    if (Declared) return;
    Declared = true;
    DeclareAll();
}

// Clears the modifier so that the owner is only ever one of the two. The records still point at
// the previous owner's values until BindAll runs.
void TValueContainer::SetNode(TNode* node) {
    Declare();
    Node = node;
    Modifier = nullptr;
}

void TValueContainer::SetModifier(TNode_GFX* modifier) {
    Declare();
    Node = nullptr;
    Modifier = modifier;
}

void TValueContainer::BindAll() {
    int index = 0;
    Bind(index);
}

// Leaves index at the size of the table; a negative index binds nothing. With neither node nor
// modifier set, the values become null, and Write and Read skip them.
void TValueContainer::Bind(int& index) {
    const TPropertyOwner owner{Node, Modifier};
    for (; index >= 0 && index < static_cast<int>(Properties.size()); ++index) {
        TPropertyRecord& p = Properties[static_cast<size_t>(index)];
        p.Value = Node || Modifier ? p.Locate(owner) : nullptr;
    }
}

// The reference returned is good only until the next Add, which may move the records.
TPropertyRecord& TValueContainer::Add(int kind, const char* name, const char* group, size_t capacity,
                                      std::function<void*(const TPropertyOwner&)> locate) {
    TPropertyRecord& p = Properties.emplace_back();
    p.Kind = kind;
    CopyText(p.Name, name);
    CopyText(p.Group, group);
    p.Capacity = capacity;
    p.Locate = std::move(locate);
    return p;
}

void TValueContainer::Write(TSceneWriter& w, int level) const {
    for (const TPropertyRecord& p : Properties)
        if (p.Value) WriteValue(p, p.Value, w, level);
}

void TValueContainer::Read(const tinyxml2::XMLElement* e) const {
    for (const TPropertyRecord& p : Properties)
        if (p.Value) ReadValue(p, p.Value, e);
}

// Uses a local pointer and leaves p.Value alone, so an object can be saved while the table is
// bound to another one.
void TValueContainer::Write(const TPropertyOwner& owner, TSceneWriter& w, int level) {
    Declare();
    for (const TPropertyRecord& p : Properties)
        if (void* value = p.Locate(owner)) WriteValue(p, value, w, level);
}

void TValueContainer::Read(const TPropertyOwner& owner, const tinyxml2::XMLElement* e) {
    Declare();
    for (const TPropertyRecord& p : Properties)
        if (void* value = p.Locate(owner)) ReadValue(p, value, e);
}
