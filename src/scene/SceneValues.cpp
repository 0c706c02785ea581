/*
 * Writes and reads the scene file's value elements. TSceneWriter appends text to one growing
 * string, with its typed methods going through Line and Format, while Element copies a parsed tree
 * recursively. On the reading side the Read functions fetch the attribute text through ValueText
 * and hand it to ParseReal, ParseInt or CopyText. Both sides must agree on element names and on
 * the "val" attribute.
 */
#include "scene/SceneValues.h"

#include <tinyxml2.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/Text.h"

namespace {

// Runs vsnprintf twice, first to measure and then to write. The first run uses a copy because it
// consumes its argument list. An error or an empty result gives an empty string.
__attribute__((format(printf, 1, 0))) std::string Format(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    // One extra byte holds the terminator vsnprintf writes; the resize below drops it again.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(s.data(), s.size(), format, args);
    s.resize(static_cast<size_t>(n));
    return s;
}

const char* SkipBlanks(const char* t) {
    while (*t && isspace(static_cast<unsigned char>(*t))) ++t;
    // from_chars accepts a leading minus but not a plus, so "+5" has to reach it as "5".
    if (*t == '+') ++t;
    return t;
}

}  // namespace

void TSceneWriter::Indent(int level) {
    // The test keeps a negative level from turning into a huge size_t count.
    if (level > 0) Out.append(static_cast<size_t>(level) * 2, ' ');
}

void TSceneWriter::Line(int level, const char* format, ...) {
    Indent(level);
    va_list args;
    va_start(args, format);
    Out += Format(format, args);
    va_end(args);
}

void TSceneWriter::Element(int level, const tinyxml2::XMLElement* element) {
    Indent(level);
    Out += '<';
    Out += element->Name();
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        Out += ' ';
        Out += a->Name();
        Out += "=\"";
        Out += EscapeXmlText(a->Value());
        Out += '"';
    }
    Out += '>';
    const tinyxml2::XMLElement* child = element->FirstChildElement();
    const char* text = element->GetText();
    bool blank = true;
    // The cast matters because isspace is undefined for negative char values, which bytes above
    // 127 can be.
    for (const char* t = text; t && *t && blank; ++t) blank = isspace(static_cast<unsigned char>(*t)) != 0;
    if (!blank && !child) {
        // Text content is not this layout's, but it is a value all the same.
        Out += EscapeXmlText(text);
        Out += "</";
        Out += element->Name();
        Out += ">\n";
        return;
    }
    Out += '\n';
    for (; child; child = child->NextSiblingElement()) Element(level + 1, child);
    // A value carries attributes; an element without any is a container, empty or not.
    if (element->FirstChildElement() || !element->FirstAttribute()) Indent(level);
    Out += "</";
    Out += element->Name();
    Out += ">\n";
}

void TSceneWriter::Real(int level, const char* name, float value) {
    Line(level, "<%s val=\"%f\">\n</%s>\n", name, static_cast<double>(value), name);
}

void TSceneWriter::Int(int level, const char* name, int value) {
    Line(level, "<%s val=\"%i\">\n</%s>\n", name, value, name);
}

void TSceneWriter::Bool(int level, const char* name, bool value) {
    Line(level, "<%s val=\"%s\">\n</%s>\n", name, value ? "1" : "0", name);
}

void TSceneWriter::Text(int level, const char* name, const char* value) {
    // The escaped temporary lives until the call ends, so its c_str pointer stays valid while Line
    // formats it. The name is written unescaped.
    Line(level, "<%s val=\"%s\">\n</%s>\n", name, EscapeXmlText(value).c_str(), name);
}

void TSceneWriter::MatrixElement(int level, const char* name, const Matrix& m) {
    static const char* const kNames[4][3] = {
        {"m11", "m12", "m13"}, {"m21", "m22", "m23"}, {"m31", "m32", "m33"}, {"m41", "m42", "m43"}};
    Line(level, "<%s>\n", name);
    // Row 3 holds m41 to m43. ReadMatrix uses the same name table, so the two must stay in step.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) Real(level + 1, kNames[r][c], m.m[r][c]);
    Line(level, "</%s>\n", name);
}

// A single pass over the input means the ampersand that starts a replacement is not escaped again.
// Null gives an empty string.
std::string EscapeXmlText(const char* text) {
    std::string out;
    if (!text) return out;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
            case '"': out += "&quot;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            default: out += *p;
        }
    }
    return out;
}

float ParamReal(const char (&slot)[32]) {
    // A slot with all 32 characters in use has no terminator; the extra zeroed byte supplies it
    // before ParseReal measures the text.
    char text[sizeof slot + 1] = {};
    memcpy(text, slot, sizeof slot);
    const float v = ParseReal(text);
    return std::isfinite(v) ? v : 0.0f;
}

float ParseReal(const char* text) {
    if (!text) return 0;
    text = SkipBlanks(text);
    float value = 0;
    auto result = std::from_chars(text, text + strlen(text), value);
    // This error covers both too large and too small and leaves value untouched, so the text is
    // parsed again in a wider type to tell them apart. "1e39" then gives FLT_MAX and "1e-60" gives
    // 0.
    if (result.ec == std::errc::result_out_of_range) {
        // as strtof does: an overflowing value saturates, an underflowing one is zero
        long double wide = 0;
        std::from_chars(text, text + strlen(text), wide);
        if (wide > FLT_MAX) return FLT_MAX;
        if (wide < -FLT_MAX) return -FLT_MAX;
        return 0.0f;
    }
    return result.ec == std::errc() ? value : 0.0f;
}

int ParseInt(const char* text) {
    if (!text) return 0;
    text = SkipBlanks(text);
    long long value = 0;
    auto result = std::from_chars(text, text + strlen(text), value);
    // Too long even for long long, so no number is available and the sign is taken from the text
    // itself.
    if (result.ec == std::errc::result_out_of_range) return *text == '-' ? INT_MIN : INT_MAX;
    if (result.ec != std::errc()) return 0;
    // "3000000000" fits long long but not a 32-bit int, so it becomes INT_MAX.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// With duplicate names the first child counts. The text belongs to the XML document and must not
// be used after that is gone.
const char* ValueText(const tinyxml2::XMLElement* parent, const char* name) {
    if (!parent) return nullptr;
    const tinyxml2::XMLElement* child = parent->FirstChildElement(name);
    return child ? child->Attribute("val") : nullptr;
}

bool ReadReal(const tinyxml2::XMLElement* parent, const char* name, float& out) {
    const char* v = ValueText(parent, name);
    if (!v) return false;
    // Text without a number, such as "abc", still counts as read and sets 0.
    out = ParseReal(v);
    return true;
}

bool ReadInt(const tinyxml2::XMLElement* parent, const char* name, int& out) {
    const char* v = ValueText(parent, name);
    if (!v) return false;
    out = ParseInt(v);
    return true;
}

bool ReadBool(const tinyxml2::XMLElement* parent, const char* name, bool& out) {
    const char* v = ValueText(parent, name);
    if (!v) return false;
    // Only a non-zero integer is true; the word "true" parses as 0 and reads as false.
    out = ParseInt(v) != 0;
    return true;
}

bool ReadText(const tinyxml2::XMLElement* parent, const char* name, char* out, size_t capacity) {
    const char* v = ValueText(parent, name);
    if (!v) return false;
    CopyText(out, capacity, v);
    return true;
}

bool ReadMatrix(const tinyxml2::XMLElement* parent, const char* name, Matrix& out) {
    if (!parent) return false;
    const tinyxml2::XMLElement* element = parent->FirstChildElement(name);
    if (!element) return false;
    static const char* const kNames[4][3] = {
        {"m11", "m12", "m13"}, {"m21", "m22", "m23"}, {"m31", "m32", "m33"}, {"m41", "m42", "m43"}};
    // Reset only once the element is found, so a missing matrix keeps the caller's value. The
    // identity also supplies the fourth column, which the file does not hold.
    out = Matrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) ReadReal(element, kNames[r][c], out.m[r][c]);
    return true;
}
