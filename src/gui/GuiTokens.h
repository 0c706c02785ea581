#pragma once
// White-space separated tokens of the GUI description files and the skin file, with quoted text
// running over several tokens. Reads a whole file once (bounded) and hands out tokens in order;
// past the end every read answers false with an empty value, so a reader that ends inside a
// block stops there with whatever it has made.
#include <cstddef>
#include <string>
#include <string_view>

class CGuiTokens {
public:
    static constexpr size_t kMaxFileBytes = size_t(4) << 20;
    // Longest token and longest quoted text kept; the rest is read and dropped.
    static constexpr size_t kMaxText = 255;

    CGuiTokens() = default;
    explicit CGuiTokens(std::string_view text) { SetText(text); }

    // False (and no tokens) when the file is missing or larger than kMaxFileBytes.
    bool LoadFile(const char* path);
    void SetText(std::string_view text);

    bool AtEnd();
    // The next token, cut to kMaxText characters; false at the end.
    bool Next(std::string& token);
    // A C integer literal (0x hexadecimal, leading 0 octal), clamped to int; 0 and false when the
    // token is not a number or there is none.
    bool ReadInt(int& value);
    // A decimal real read the same whatever the process locale; 0 and false when not a number.
    bool ReadReal(float& value);
    // Quoted text: a token that begins with " opens it, following tokens join with one space
    // until one ends with " (a lone " only opens), then the quotes go. An unclosed text runs to
    // the end of the file. A token without a leading quote is a one-word text as it stands.
    // Cut to kMaxText and to capacity - 1 characters of out.
    bool ReadText(std::string& text);
    bool ReadText(char* out, size_t capacity);

    // Keywords compare without regard to ASCII letter case.
    static bool IsKeyword(std::string_view token, std::string_view keyword);

private:
    std::string_view NextView();

    std::string Text;
    size_t Pos = 0;
};
