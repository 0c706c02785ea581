#pragma once
// INI text as the saver's configuration files use it: "[section]" lines, "key=value" lines,
// comments starting with ";" or "#". Sections and keys compare without regard to letter case,
// blanks around keys and values are dropped, one pair of quotes around a value is removed, and
// the first of two equal keys wins. The text is read from memory with a size limit; a file that
// is too large or holds NUL bytes (not text at all) is refused whole.
#include <cstddef>
#include <string>
#include <vector>

class TIniFile {
public:
    static constexpr size_t kMaxBytes = size_t(1) << 20;
    // Longest value handed out, as the fixed 1024-byte buffers of the readers allow.
    static constexpr size_t kMaxValue = 1023;

    // False (and nothing kept) for text that is not an INI file; why tells the reason.
    bool Parse(const void* data, size_t size, std::string* why = nullptr);
    void Clear() { Entries.clear(); }

    // The value, or null when the key is not in the section.
    const std::string* Find(const char* section, const char* key) const;
    // The value cut to kMaxValue characters, or fallback.
    std::string Get(const char* section, const char* key, const char* fallback) const;

    size_t Size() const { return Entries.size(); }

private:
    struct TEntry {
        std::string Section, Key, Value;
    };
    std::vector<TEntry> Entries;
};

// "true" in any letter case is true, any other text false.
bool IniBool(const std::string& text);
// A C integer literal (decimal, 0x hex, leading 0 octal) with optional sign and blanks around;
// false for anything else or a value outside 32 signed bits.
bool IniInt(const std::string& text, int& out);
