/*
 * Splits one text into white-space separated tokens and converts them to integers, reals and
 * quoted text. The reading methods share the position Pos and move it through NextView, so a token
 * that fails to convert is still consumed. Loading or setting a text starts again at its
 * beginning.
 */
#include "gui/GuiTokens.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Log.h"
#include "platform/Paths.h"

namespace {

// A fixed set that ignores the locale; bytes above 127 are not blanks, so UTF-8 letters stay
// inside their token.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

bool CGuiTokens::LoadFile(const char* path) {
    Text.clear();
    Pos = 0;
    std::vector<uint8_t> bytes;
    if (!path || !ReadFileBytes(path, bytes, kMaxFileBytes)) {
        Log().Write("GUI file %s not read (missing or over %zu bytes)", path ? path : "", kMaxFileBytes);
        return false;
    }
    Text.assign(bytes.begin(), bytes.end());
    return true;
}

void CGuiTokens::SetText(std::string_view text) {
    Text.assign(text);
    Pos = 0;
}

// Moves Pos past blanks before testing, so a text with only blanks left counts as ended.
bool CGuiTokens::AtEnd() {
    while (Pos < Text.size() && IsSpace(Text[Pos])) ++Pos;
    return Pos >= Text.size();
}

// The view points into Text and holds only until LoadFile or SetText changes it. It is empty only
// at the end, which callers use as their end test.
std::string_view CGuiTokens::NextView() {
    if (AtEnd()) return {};
    size_t start = Pos;
    while (Pos < Text.size() && !IsSpace(Text[Pos])) ++Pos;
    return std::string_view(Text).substr(start, Pos - start);
}

bool CGuiTokens::Next(std::string& token) {
    token.clear();
    std::string_view view = NextView();
    if (view.empty()) return false;
    token.assign(view.substr(0, kMaxText));
    return true;
}

bool CGuiTokens::ReadInt(int& value) {
    value = 0;
    std::string token;
    if (!Next(token)) return false;
    // strtol's prefixes are the C literal rules; it does not depend on the locale for integers.
    const char* begin = token.c_str();
    char* end = nullptr;
    errno = 0;
    // Only the start of the token has to be a number: "12abc" gives 12, "0x1F" gives 31 and "010"
    // gives 8.
    long v = std::strtol(begin, &end, 0);
    if (end == begin) return false;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    value = static_cast<int>(v);
    return true;
}

bool CGuiTokens::ReadReal(float& value) {
    value = 0;
    std::string token;
    if (!Next(token)) return false;
    const char* begin = token.c_str();
    const char* end = begin + token.size();
    // from_chars refuses a leading plus sign, so it is stepped over here.
    if (begin != end && *begin == '+') ++begin;
    // from_chars never looks at the locale, so "0.5" stays one half under a comma locale.
    float v = 0;
    auto result = std::from_chars(begin, end, v);
    if (result.ec == std::errc::result_out_of_range) {
        double wide = 0;
        std::from_chars(begin, end, wide);
        v = wide > 0 ? 3.4e38f : (wide < 0 ? -3.4e38f : 0.0f);
    } else if (result.ec != std::errc() || result.ptr == begin || !std::isfinite(v)) {
        return false;  // "nan" and "inf" would poison every comparison made with the value
    }
    value = v;
    return true;
}

bool CGuiTokens::ReadText(std::string& text) {
    text.clear();
    std::string_view token = NextView();
    if (token.empty()) return false;
    if (token[0] != '"') {
        text.assign(token.substr(0, kMaxText));
        return true;
    }
    // Joined text past kMaxText is read (so the next token is the right one) but not kept; the
    // quotes are judged on whole tokens, so a long token still closes its text.
    constexpr size_t kKeep = kMaxText + 2;
    // Room for 255 characters and both quotes. The tokens "Load and file" are joined as "Load
    // file" with one space, whatever blanks stood between them.
    std::string joined(token.substr(0, kKeep));
    bool cut = token.size() > kKeep;
    bool closed = token.size() >= 2 && token.back() == '"';
    while (!closed) {
        token = NextView();
        if (token.empty()) break;
        if (joined.size() < kKeep) {
            joined += ' ';
            joined += token.substr(0, kKeep);
        }
        if (joined.size() > kKeep) {
            joined.resize(kKeep);
            cut = true;
        }
        closed = token.back() == '"';
    }
    text.assign(joined, 1, std::string::npos);
    // The last character is known to be the closing quote only when nothing was cut off.
    if (closed && !cut) text.pop_back();
    if (text.size() > kMaxText) text.resize(kMaxText);
    return true;
}

bool CGuiTokens::ReadText(char* out, size_t capacity) {
    std::string text;
    bool ok = ReadText(text);
    // With no buffer the text is still consumed and the result still reported; a failed read
    // leaves an empty string in out.
    if (out && capacity > 0) {
        size_t n = std::min(text.size(), capacity - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return ok;
}

bool CGuiTokens::IsKeyword(std::string_view token, std::string_view keyword) {
    if (token.size() != keyword.size()) return false;
    for (size_t i = 0; i < token.size(); ++i)
        if (Lower(token[i]) != Lower(keyword[i])) return false;
    return true;
}
