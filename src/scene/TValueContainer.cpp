#include "scene/TValueContainer.h"

#include <string>

#include "platform/Text.h"
#include "scene/SceneValues.h"

void TValueContainer::Declare() {
    if (Declared) return;
    Declared = true;
    DeclareAll();
}

void TValueContainer::SetNode(TNode* node) {
    Declare();
    Node = node;
}

void TValueContainer::BindAll() {
    int index = 0;
    Bind(index);
}

void TValueContainer::Bind(int& index) {
    for (; index >= 0 && index < static_cast<int>(Properties.size()); ++index) {
        TPropertyRecord& p = Properties[static_cast<size_t>(index)];
        p.Value = Node ? p.Locate(Node) : nullptr;
    }
}

void TValueContainer::Add(int kind, const char* name, const char* group, size_t capacity,
                          std::function<void*(TNode*)> locate) {
    TPropertyRecord& p = Properties.emplace_back();
    p.Kind = kind;
    CopyText(p.Name, name);
    CopyText(p.Group, group);
    p.Capacity = capacity;
    p.Locate = std::move(locate);
}

void TValueContainer::Write(TSceneWriter& w, int level) const {
    for (const TPropertyRecord& p : Properties) {
        if (!p.Value) continue;
        std::string name = p.Name;
        switch (p.Kind) {
            case PROP_BOOL: w.Bool(level, p.Name, *static_cast<bool*>(p.Value)); break;
            case PROP_INT: w.Int(level, p.Name, *static_cast<int*>(p.Value)); break;
            case PROP_FLOAT: w.Real(level, p.Name, *static_cast<float*>(p.Value)); break;
            case PROP_TEXT: w.Text(level, p.Name, static_cast<char*>(p.Value)); break;
            case PROP_COLOR: {
                const TColor& c = *static_cast<TColor*>(p.Value);
                w.Real(level, (name + "_R").c_str(), c.r);
                w.Real(level, (name + "_G").c_str(), c.g);
                w.Real(level, (name + "_B").c_str(), c.b);
                w.Real(level, (name + "_A").c_str(), c.a);
                break;
            }
            case PROP_TEXTURE: {
                const TTextureFile& t = *static_cast<TTextureFile*>(p.Value);
                w.Text(level, (name + "_filname").c_str(), t.File);
                w.Text(level, (name + "_path").c_str(), t.Folder);
                break;
            }
        }
    }
}

void TValueContainer::Read(const tinyxml2::XMLElement* e) const {
    for (const TPropertyRecord& p : Properties) {
        if (!p.Value) continue;
        std::string name = p.Name;
        switch (p.Kind) {
            case PROP_BOOL: ReadBool(e, p.Name, *static_cast<bool*>(p.Value)); break;
            case PROP_INT: ReadInt(e, p.Name, *static_cast<int*>(p.Value)); break;
            case PROP_FLOAT: ReadReal(e, p.Name, *static_cast<float*>(p.Value)); break;
            case PROP_TEXT: ReadText(e, p.Name, static_cast<char*>(p.Value), p.Capacity); break;
            case PROP_COLOR: {
                TColor& c = *static_cast<TColor*>(p.Value);
                ReadReal(e, (name + "_R").c_str(), c.r);
                ReadReal(e, (name + "_G").c_str(), c.g);
                ReadReal(e, (name + "_B").c_str(), c.b);
                ReadReal(e, (name + "_A").c_str(), c.a);
                break;
            }
            case PROP_TEXTURE: {
                TTextureFile& t = *static_cast<TTextureFile*>(p.Value);
                ReadText(e, (name + "_filname").c_str(), t.File);
                ReadText(e, (name + "_path").c_str(), t.Folder);
                break;
            }
        }
    }
}
