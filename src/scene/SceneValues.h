#pragma once
// Value elements of the scene file. Every value is an element carrying it in the attribute
// "val", closing tag on the next line:
//   <Name val="1.500000">
//   </Name>
// Only the opening line is indented, two spaces per level. Text values are escaped, so a name
// holding '"', '<', '>' or '&' survives a round trip.
#include <string>

#include "render/MathTypes.h"

namespace tinyxml2 {
class XMLElement;
}

class TSceneWriter {
public:
    void Real(int level, const char* name, float value);
    void Int(int level, const char* name, int value);
    void Bool(int level, const char* name, bool value);
    void Text(int level, const char* name, const char* value);
    // <name> then m11 m12 m13 m21 .. m43 one level deeper, then </name>; the fourth column is
    // not stored.
    void MatrixElement(int level, const char* name, const Matrix& m);
    // One formatted line (the caller supplies its own line break).
    void Line(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // An element as read, in this layout: attributes in their order, value elements (those with
    // attributes and no children) closed on the next line, containers closed at their own level. An element this writer made comes
    // back byte for byte; comments are not kept.
    void Element(int level, const tinyxml2::XMLElement* element);
    // Text made by another writer, taken as it is.
    void Raw(const std::string& text) { Out += text; }

    const std::string& Str() const { return Out; }

private:
    void Indent(int level);
    std::string Out;
};

// Escapes '"', '<', '>' and '&' for an attribute value.
std::string EscapeXmlText(const char* text);

// Readers: each takes the parent element and the child's name. A missing child, or a child
// without a "val" attribute, leaves the target unchanged; the return says whether it was read.
bool ReadReal(const tinyxml2::XMLElement* parent, const char* name, float& out);
bool ReadInt(const tinyxml2::XMLElement* parent, const char* name, int& out);
bool ReadBool(const tinyxml2::XMLElement* parent, const char* name, bool& out);
// Copies the text, cut to capacity - 1 characters.
bool ReadText(const tinyxml2::XMLElement* parent, const char* name, char* out, size_t capacity);
template <size_t N>
bool ReadText(const tinyxml2::XMLElement* parent, const char* name, char (&out)[N]) {
    return ReadText(parent, name, out, N);
}
// Sets identity, then reads each of the twelve elements that is present. A missing matrix
// element leaves the target unchanged.
bool ReadMatrix(const tinyxml2::XMLElement* parent, const char* name, Matrix& out);

// The "val" text of child name, or null.
const char* ValueText(const tinyxml2::XMLElement* parent, const char* name);
// C-locale number parsing with atof / atoi meaning: leading blanks, then as much of a number as
// there is; nothing numeric gives 0; integers out of range are clamped.
float ParseReal(const char* text);
int ParseInt(const char* text);
// A command parameter slot as a number, as ParseReal reads it; the slot need not be terminated,
// and "nan" or "inf" read as 0, so a command never leaves a value without one.
float ParamReal(const char (&slot)[32]);
