/*
 * Turns INI text in memory into a flat list of section, key and value entries in file order, and
 * answers lookups by scanning that list from the front. Parse replaces the whole list, so a
 * pointer from Find holds only until the next Parse or Clear. Get builds on Find, and two free
 * functions turn a value's text into a bool or an int.
 */
#include "saver/TIniFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/Text.h"

namespace {

std::string Trim(const char* begin, const char* end) {
    while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\r')) ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
    return std::string(begin, static_cast<size_t>(end - begin));
}

}  // namespace

bool TIniFile::Parse(const void* data, size_t size, std::string* why) {
    Entries.clear();
    // A null pointer counts as empty text whatever the size says, so Parse then succeeds with no
    // entries.
    if (!data && size) size = 0;
    if (size > kMaxBytes) {
        if (why) *why = "larger than " + std::to_string(kMaxBytes) + " bytes";
        return false;
    }
    const char* text = static_cast<const char*>(data);
    if (size && memchr(text, 0, size)) {
        if (why) *why = "not text (it holds NUL bytes)";
        return false;
    }
    const char* p = text;
    const char* end = text + size;
    // A UTF-8 byte order mark left in place would hide a "[" at the start of the first line.
    if (size >= 3 && memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    std::string section;
    while (p < end) {
        const char* eol = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol) eol = end;
        std::string line = Trim(p, eol);
        p = eol < end ? eol + 1 : end;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // Text after the bracket is ignored: "[ main ] x" gives the section "main".
            size_t close = line.find(']');
            // A broken section line starts a section nobody asks for, so its keys stay unread
            // rather than landing in the section before it.
            section = close == std::string::npos ? std::string("\x01") : Trim(line.c_str() + 1, line.c_str() + close);
            continue;
        }
        // Only the first "=" splits, so "a=b=c" gives the key "a" and the value "b=c".
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        TEntry e;
        e.Section = section;
        e.Key = Trim(line.c_str(), line.c_str() + eq);
        e.Value = Trim(line.c_str() + eq + 1, line.c_str() + line.size());
        // Quotes go after trimming, so blanks inside them survive. The length test stops a lone
        // quote from counting as both ends.
        if (e.Value.size() >= 2 && (e.Value[0] == '"' || e.Value[0] == '\'') && e.Value.back() == e.Value[0])
            e.Value = e.Value.substr(1, e.Value.size() - 2);
        if (e.Key.empty()) continue;
        Entries.push_back(std::move(e));
    }
    return true;
}

const std::string* TIniFile::Find(const char* section, const char* key) const {
    for (const TEntry& e : Entries)
        if (EqualNoCase(e.Section.c_str(), section) && EqualNoCase(e.Key.c_str(), key)) return &e.Value;
    return nullptr;
}

std::string TIniFile::Get(const char* section, const char* key, const char* fallback) const {
    const std::string* v = Find(section, key);
    std::string out = v ? *v : std::string(fallback ? fallback : "");
    if (out.size() > kMaxValue) out.resize(kMaxValue);
    return out;
}

bool IniBool(const std::string& text) { return EqualNoCase(text.c_str(), "true"); }

bool IniInt(const std::string& text, int& out) {
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    if (!*s) return false;
    // strtoll sets errno only on failure, so an old ERANGE would otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(s, &end, 0);
    if (end == s || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // Trailing text such as "12px" is refused, and out is written only on success.
    if (*end) return false;
    if (v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}
