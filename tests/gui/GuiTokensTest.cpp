// The tokenizer of the description and skin files: numbers, keywords and quoted text.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "TestFiles.h"
#include "gui/GuiTokens.h"

namespace {

// Feeds short strings and temporary files to CGuiTokens and checks both the value and how far each
// read moved. The tests share one contract: a read consumes a whole token or a whole quoted text
// even when the value is refused or cut, so the next read starts at the right place. A failed read
// clears its output, which is why the variables start with other values. The locale test changes
// state of the whole process and puts it back after its reads.
TEST(GuiTokens, SplitsOnAnyWhiteSpaceAndStopsAtTheEnd) {
    CGuiTokens t(" \tWindow\r\n\n  main \f 10\v");
    std::string s;
    ASSERT_TRUE(t.Next(s));
    EXPECT_EQ(s, "Window");
    ASSERT_TRUE(t.Next(s));
    EXPECT_EQ(s, "main");
    int v = -1;
    ASSERT_TRUE(t.ReadInt(v));
    EXPECT_EQ(v, 10);
    EXPECT_TRUE(t.AtEnd());
    EXPECT_FALSE(t.Next(s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(t.ReadInt(v));
    EXPECT_EQ(v, 0);
    float f = 1;
    EXPECT_FALSE(t.ReadReal(f));
    EXPECT_EQ(f, 0);
    EXPECT_FALSE(t.ReadText(s));
}

TEST(GuiTokens, IntegersAreCLiterals) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // A leading 0 means octal, so 017 is 8 + 7 = 15, and 08 stops at the 8 with the value 0, still
    // accepted. Values too large for an int stop at its limits. The lowest int is written as a
    // difference because 2147483648 does not fit an int.
    const Case cases[] = {
        {"12", true, 12},         {"0x1F", true, 31},          {"0X10", true, 16},
        {"017", true, 15},        {"0", true, 0},              {"-5", true, -5},
        {"+7", true, 7},          {"abc", false, 0},           {"99999999999", true, 2147483647},
        {"-99999999999", true, -2147483647 - 1},                {"08", true, 0},
    };
    for (const Case& c : cases) {
        CGuiTokens t(std::string(c.text) + " next");
        int v = 123;
        EXPECT_EQ(t.ReadInt(v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        std::string rest;
        ASSERT_TRUE(t.Next(rest)) << c.text;  // a bad number is still one token
        EXPECT_EQ(rest, "next");
    }
}

TEST(GuiTokens, RealsAreDecimal) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    // 1e99 is held at 3.4e38, a little below the largest float, and so stays finite; nan and inf
    // are refused like any other word.
    const Case cases[] = {{"1.5", true, 1.5f}, {"-2", true, -2.0f}, {"+3.25", true, 3.25f}, {"1e2", true, 100.0f},
                          {".5", true, 0.5f},  {"x1", false, 0.0f}, {"1e99", true, 3.4e38f}, {"nan", false, 0.0f}, {"inf", false, 0.0f}};
    for (const Case& c : cases) {
        CGuiTokens t(c.text);
        float v = 9;
        EXPECT_EQ(t.ReadReal(v), c.ok) << c.text;
        EXPECT_FLOAT_EQ(v, c.value) << c.text;
    }
}

// A process whose numeric locale writes a decimal comma still reads the files' points.
TEST(GuiTokens, RealsIgnoreTheProcessLocale) {
    TempDir dir;
    const char* name = "de_DE.UTF-8";
    // Copied into a string because a later setlocale call may overwrite the text its pointer
    // refers to.
    std::string saved = setlocale(LC_NUMERIC, nullptr);
    // Where the locale is not installed, one is built in the temporary directory and LOCPATH
    // points the C library to it.
    if (!setlocale(LC_NUMERIC, name)) {
        std::string cmd = "localedef -i de_DE -f UTF-8 " + dir.Path(name) + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0) {
            setenv("LOCPATH", dir.Path().c_str(), 1);
            setlocale(LC_NUMERIC, name);
        }
    }
    // Asks for the locale in force instead of trusting the steps above; a machine that can't
    // provide it skips the test.
    if (std::string(setlocale(LC_NUMERIC, nullptr)) != name) GTEST_SKIP() << "no comma-decimal locale here";
    ASSERT_EQ(std::strtod("0.5", nullptr), 0.0);  // the locale really reads points differently
    CGuiTokens t("0.5 12.25");
    float a = 0, b = 0;
    EXPECT_TRUE(t.ReadReal(a));
    EXPECT_TRUE(t.ReadReal(b));
    // The locale belongs to the whole process, so it goes back as soon as the reads are done.
    setlocale(LC_NUMERIC, saved.c_str());
    unsetenv("LOCPATH");
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_FLOAT_EQ(b, 12.25f);
}

TEST(GuiTokens, QuotedText) {
    const std::string longWord(300, 'w');
    std::string manyWords;
    // 500 characters; the cut at 255 falls after 51 words of five characters, so the expected text
    // ends in a space.
    for (int i = 0; i < 100; ++i) manyWords += "abcd ";
    struct Case {
        const char* what;
        std::string text;
        std::string value;
        std::string next;  // the token after the text ("" = at the end)
    };
    // Tokens are joined by one space whatever stood between them, and only a quote at the end of a
    // token closes the text, so the one in a"b stays. A lone opening quote is an empty first
    // token, hence the leading space.
    const Case cases[] = {
        {"one token", "\"Caption\" n", "Caption", "n"},
        {"joined", "\"Two   words\" n", "Two words", "n"},
        {"over lines", "\"a\n\tb\r\nc\" n", "a b c", "n"},
        {"empty", "\"\" n", "", "n"},
        {"lone quote opens", "\" lone\" n", " lone", "n"},
        {"two lone quotes", "\" \" n", " ", "n"},
        {"quote inside", "\"a\"b c\" n", "a\"b c", "n"},
        {"unquoted word", "plain n", "plain", "n"},
        {"unclosed runs to the end", "\"never closed here", "never closed here", ""},
        {"lone quote at the end", "\"", "", ""},
        {"long token cut", "\"" + longWord + "\" n", longWord.substr(0, 255), "n"},
        {"long join cut", "\"" + manyWords + "\" n", manyWords.substr(0, 255), "n"},
        {"long unquoted cut", longWord + " n", longWord.substr(0, 255), "n"},
    };
    for (const Case& c : cases) {
        CGuiTokens t(c.text);
        std::string value = "x";
        EXPECT_TRUE(t.ReadText(value)) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
        std::string next;
        // The result is not checked: at the end Next leaves an empty string, which is what those
        // cases expect.
        t.Next(next);
        EXPECT_EQ(next, c.next) << c.what;
    }
}

TEST(GuiTokens, TextIntoASmallBufferIsCut) {
    CGuiTokens t("\"a text longer than eight\" \"ok\"");
    char small[8];
    // Seven characters and the terminator fit. The rest of the quoted text is skipped, so the next
    // read gets "ok".
    EXPECT_TRUE(t.ReadText(small, sizeof small));
    EXPECT_STREQ(small, "a text ");
    EXPECT_TRUE(t.ReadText(small, sizeof small));
    EXPECT_STREQ(small, "ok");
    EXPECT_FALSE(t.ReadText(small, sizeof small));
    EXPECT_STREQ(small, "");
}

TEST(GuiTokens, KeywordsIgnoreCaseOnly) {
    EXPECT_TRUE(CGuiTokens::IsKeyword("STATIC", "Static"));
    EXPECT_TRUE(CGuiTokens::IsKeyword("static", "Static"));
    EXPECT_TRUE(CGuiTokens::IsKeyword("BEGIN", "begin"));
    // A prefix does not match in either direction.
    EXPECT_FALSE(CGuiTokens::IsKeyword("Statics", "Static"));
    EXPECT_FALSE(CGuiTokens::IsKeyword("Stat", "Static"));
    EXPECT_FALSE(CGuiTokens::IsKeyword("", "end"));
}

TEST(GuiTokens, FilesAreReadBounded) {
    TempDir dir;
    CGuiTokens t;
    EXPECT_TRUE(t.LoadFile(dir.Write("a.txt", "begin end").c_str()));
    std::string s;
    EXPECT_TRUE(t.Next(s));
    EXPECT_EQ(s, "begin");
    EXPECT_FALSE(t.LoadFile(dir.Path("missing.txt").c_str()));
    // The word "end" was still unread from the first file; a failed load drops it too.
    EXPECT_TRUE(t.AtEnd());
    // One byte over the limit refuses the whole file; nothing of it is kept.
    EXPECT_FALSE(t.LoadFile(dir.Write("big.txt", std::string(CGuiTokens::kMaxFileBytes + 1, 'a')).c_str()));
    EXPECT_TRUE(t.AtEnd());
}

}  // namespace
