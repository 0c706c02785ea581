// The saver's settings layers: the INI reader, the packed settings file and text table, the
// user's stored settings (their file's place, the registry's reading rules, whole-file writes),
// and broken files at every layer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "../sound/LogCapture.h"
#include "TestFiles.h"
#include "packed/PackedData.h"
#include "packed/TRarWriter.h"
#include "saver/SaverSettings.h"
#include "saver/TIniFile.h"

namespace {

// A refused text is reported as a test failure, but the object is still returned, so the caller's
// own checks run as well.
TIniFile Ini(const std::string& text) {
    TIniFile f;
    EXPECT_TRUE(f.Parse(text.data(), text.size())) << text;
    return f;
}

// Binary mode keeps line endings as stored. A file that cannot be opened yields an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One text mixes a byte order mark, both line endings, comments, quotes and malformed lines. The
// lookups below then show that a bad line costs no more than itself or its section, and that
// parsing goes on after it.
TEST(SaverIni, ReadsSectionsKeysAndValuesAsTheProfileReaderDoes) {
    TIniFile f = Ini(
        "\xEF\xBB\xBF; comment\r\n"
        "[Settings]\r\n"
        "  ShowFPS = true  \r\n"
        "Quoted=\"  two words  \"\n"
        "showfps=false\n"
        "# another comment\n"
        "no equals sign here\n"
        "=no key\n"
        "[broken\n"
        "Width=1024\n"
        "[other]\n"
        "Width=640\n"
        "Last=no newline");
    EXPECT_EQ(f.Get("settings", "SHOWFPS", "x"), "true");  // first of two wins, any letter case
    // Quotes protect the inner spaces and are removed themselves, whereas the unquoted value of
    // ShowFPS above is trimmed on both sides.
    EXPECT_EQ(f.Get("settings", "Quoted", "x"), "  two words  ");
    EXPECT_EQ(f.Get("settings", "Width", "800"), "800");    // under the broken section line
    EXPECT_EQ(f.Get("other", "Width", "800"), "640");
    EXPECT_EQ(f.Get("other", "Last", ""), "no newline");
    // The line "=no key" is dropped, not stored under an empty name.
    EXPECT_EQ(f.Find("settings", ""), nullptr);

    // An overlong value is cut to kMaxValue characters; it does not make the parse fail.
    std::string longValue = "[s]\nk=" + std::string(3000, 'v') + "\n";
    EXPECT_EQ(Ini(longValue).Get("s", "k", "").size(), TIniFile::kMaxValue);

    // Not text, or too much of it: refused whole.
    TIniFile bad;
    std::string why;
    // The NUL is appended as a character because a string literal converted to std::string would
    // end at it. Parse gets the length separately and so can see it.
    std::string binary = std::string("[settings]\nShowFPS=true\n") + '\0' + "x";
    EXPECT_FALSE(bad.Parse(binary.data(), binary.size(), &why));
    EXPECT_NE(why.find("NUL"), std::string::npos);
    // A valid ShowFPS line stands before the NUL, yet no entry may remain: a refused text leaves
    // nothing half read.
    EXPECT_EQ(bad.Size(), 0u);
    // One byte over the limit, and made of empty lines, so size is the one reason left to refuse
    // it.
    std::string huge(TIniFile::kMaxBytes + 1, '\n');
    EXPECT_FALSE(bad.Parse(huge.data(), huge.size(), &why));
}

TEST(SaverIni, NumbersAreCIntegerLiterals) {
    // The prefix selects the base: 0x20 is 2 * 16 = 32, and 010 is octal, 8. Surrounding spaces
    // are accepted, and 2147483647 is the largest value a 32-bit int holds.
    const std::map<std::string, int> good = {{"100", 100}, {" 42 ", 42}, {"-7", -7}, {"0x20", 32}, {"010", 8},
                                             {"2147483647", 2147483647}};
    for (const auto& [text, value] : good) {
        int v = 0;
        EXPECT_TRUE(IniInt(text, v)) << text;
        EXPECT_EQ(v, value) << text;
    }
    // The whole text must be a number that fits. "12abc" is refused, not read as 12, 2147483648 is
    // one too large, and "0x" has no digits after its prefix.
    for (const char* text : {"", "abc", "12abc", "2147483648", "99999999999999999999", "0x"}) {
        int v = 5;
        EXPECT_FALSE(IniInt(text, v)) << text;
    }
    EXPECT_TRUE(IniBool("TRUE"));
    EXPECT_TRUE(IniBool("true"));
    EXPECT_FALSE(IniBool("yes"));
    EXPECT_FALSE(IniBool("1"));
}

// An empty section is enough to replace values, because a key that is absent from a present file
// takes the file layer's own fallback. With no file at all, the built-in defaults stay.
TEST(SaverSettingsFile, APresentFileGivesItsFallbacksNotTheBuiltInDefaults) {
    TSaverSettings s;
    char reg[kRegistryPathSize] = "Software\\Tavik\\Morvalen";
    ApplySettingsFile(Ini("[settings]\n"), s, reg);
    // Built in: ExitOnMouseMove, music, sound effects and desktop settings on; the file's
    // fallbacks turn them off.
    EXPECT_FALSE(s.ExitOnMouseMove);
    EXPECT_FALSE(s.EnableMusic);
    EXPECT_FALSE(s.EnableSFX);
    EXPECT_FALSE(s.UseDesktopSettings);
    EXPECT_TRUE(s.ShowTime);  // the file has no key for it
    EXPECT_EQ(s.Width, 800);
    EXPECT_EQ(s.Gamma, 100);
    EXPECT_STREQ(reg, "Software\\Tavik\\Morvalen");

    ApplySettingsFile(Ini("[settings]\nShowFPS=TRUE\nExitOnMouseMove=true\nMasterVolume=55\nMusicVolume=0x40\n"
                          "SoundVolume=30\nMusic=true\nSFX=yes\nWidth=1024\nHeight=768\nBitCount=16\nFSAA=4\n"
                          "UseDktpSet=true\nDigClock_24H=true\nGammControl=150\nReg_Path=Software\\Maker\\Demo\n"),
                      s, reg);
    // Comparing with a complete object also catches a field that was changed by mistake. The
    // expected music volume of 64 comes from 0x40 in the text.
    TSaverSettings want;
    want.ShowFPS = true;
    want.ExitOnMouseMove = true;
    want.MasterVolume = 55;
    want.MusicVolume = 64;
    want.SoundVolume = 30;
    want.EnableMusic = true;
    want.EnableSFX = false;  // only "true" is true
    want.Width = 1024;
    want.Height = 768;
    want.BitCount = 16;
    want.FSAA = 4;
    want.UseDesktopSettings = true;
    want.DigClock24H = true;
    want.Gamma = 150;
    EXPECT_EQ(s, want);
    EXPECT_STREQ(reg, "Software\\Maker\\Demo");

    // A value that is no number reads as the key's fallback, with a log line.
    LogCapture log;
    // The object still holds Width 1024 and Gamma 150 from the call before, so the 800 and 100
    // expected below show that a bad value resets the field instead of keeping the old one.
    ApplySettingsFile(Ini("[settings]\nWidth=wide\nGammControl=12abc\n"), s, reg);
    EXPECT_EQ(s.Width, 800);
    EXPECT_EQ(s.Gamma, 100);
    EXPECT_TRUE(log.Has("Width = 'wide' is not a number"));

    // A registry path longer than its field is cut to fit.
    ApplySettingsFile(Ini("[settings]\nReg_Path=" + std::string(900, 'k') + "\n"), s, reg);
    // The last byte of the array is kept for the terminator, so 900 characters shrink to
    // kRegistryPathSize - 1.
    EXPECT_EQ(strlen(reg), kRegistryPathSize - 1);
}

TEST(SaverSettingsFile, TextTableKeysWithTheirFallback) {
    TSaverTexts texts;
    ApplyTextFile(Ini("[DIALOG]\nOptionsCaption=Tavik options\nAboutCredits=Made by%us\nstyle12h=12 h\nGamma=" +
                      std::string(400, 'g') + "\n"),
                  texts);
    EXPECT_STREQ(texts.Get(SaverText::OptionsCaption), "Tavik options");
    // The percent sign comes through as plain text; loading a text does not treat it as a format.
    EXPECT_STREQ(texts.Get(SaverText::AboutCredits), "Made by%us");
    EXPECT_STREQ(texts.Get(SaverText::style12h), "12 h");
    // Cancel is not in the table above, and a key missing from a present file gives the literal
    // word "text".
    EXPECT_STREQ(texts.Get(SaverText::Cancel), "text");
    // The 400 characters are cut to the field, with one byte left for the terminator.
    EXPECT_EQ(strlen(texts.Get(SaverText::Gamma)), kSaverTextSize - 1);
    EXPECT_STREQ(TSaverTexts::Key(SaverText::ExitMouseMove), "ExitMouseMove");
    EXPECT_STREQ(TSaverTexts::Key(SaverText::AboutButton), "AboutButton");
}

// Installs a packed data image for one test and removes it afterwards.
class PackedConfig : public ::testing::Test {
protected:
    // A failed ASSERT here returns from this helper and not from the test, which then runs on and
    // fails at its own checks.
    void Install(const std::map<std::string, std::string>& members) {
        TRarWriter writer;
        for (const auto& [name, content] : members) ASSERT_TRUE(writer.AddFile(name.c_str(), content.data(), content.size()));
        SetPackedDataImage(kPackedDataId, writer.Finish());
    }
    // The data image outlives the fixture object, so without this reset the next test would read
    // this one's members.
    void TearDown() override { SetPackedDataFile(kPackedDataId, nullptr); }
};

// Both layers are read in one call, each with its own success flag. EnableMusic and About are
// absent from their files and therefore show the file fallbacks, false and "text".
TEST_F(PackedConfig, BothFilesComeFromThePackedData) {
    Install({{"Data\\cfg\\settings.txt", "[settings]\nWidth=1280\nHeight=1024\nExitOnMouseMove=true\nReg_Path=Soft\\X\n"},
             {"Data\\cfg\\text.txt", "[DIALOG]\nOk=Fine\n"}});
    TSaverSettings s;
    TSaverTexts texts;
    char reg[kRegistryPathSize] = "Software\\Tavik\\Morvalen";
    TPackedConfigResult r = ReadPackedConfig(s, reg, texts);
    EXPECT_TRUE(r.Settings);
    EXPECT_TRUE(r.Texts);
    EXPECT_EQ(s.Width, 1280);
    EXPECT_TRUE(s.ExitOnMouseMove);
    EXPECT_FALSE(s.EnableMusic);
    EXPECT_STREQ(reg, "Soft\\X");
    EXPECT_STREQ(texts.Get(SaverText::Ok), "Fine");
    EXPECT_STREQ(texts.Get(SaverText::About), "text");
}

TEST_F(PackedConfig, MissingOrBrokenMembersLeaveTheirLayer) {
    LogCapture log;
    // The explicit length of 24 keeps the 22 bytes of text and two NULs after them. Without it the
    // string would end before the first NUL and the file would be valid.
    Install({{"Data\\cfg\\settings.txt", std::string("[settings]\nWidth=1280\n\0\0\0", 24)}});
    TSaverSettings s;
    TSaverTexts texts;
    char reg[kRegistryPathSize] = "Software\\Tavik\\Morvalen";
    TPackedConfigResult r = ReadPackedConfig(s, reg, texts);
    EXPECT_FALSE(r.Settings);
    EXPECT_FALSE(r.Texts);
    // The Width=1280 line stands before the NULs but is not applied: the file is checked as a
    // whole before it touches the settings.
    EXPECT_EQ(s, TSaverSettings());
    EXPECT_STREQ(reg, "Software\\Tavik\\Morvalen");
    // An absent text file leaves the entries empty. The word "text" appears just when the file was
    // read and lacks the key.
    EXPECT_STREQ(texts.Get(SaverText::Ok), "");
    EXPECT_TRUE(log.Has("Data\\cfg\\settings.txt is not text"));

    // No archive at all.
    SetPackedDataImage(kPackedDataId, {});
    r = ReadPackedConfig(s, reg, texts);
    EXPECT_FALSE(r.Settings);
    EXPECT_EQ(s, TSaverSettings());
}

// ---- the user's store ---------------------------------------------------------------------

TEST(SaverUserSettings, FileNamedAfterTheRegistryKey) {
    std::map<std::string, std::string> env;
    // The lookup captures the map by reference, so later changes to env take effect in the next
    // call and the real environment plays no part.
    auto lookup = [&env](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    env["HOME"] = "/home/ann";
    // The leading "Software" is dropped, the middle parts become folders and the last part becomes
    // the file name.
    EXPECT_EQ(UserSettingsPath("Software\\Tavik\\Morvalen", lookup), "/home/ann/.config/tavik/Tavik/Morvalen.ini");
    env["XDG_CONFIG_HOME"] = "/cfg";
    EXPECT_EQ(UserSettingsPath("Software\\Tavik\\Morvalen", lookup), "/cfg/tavik/Tavik/Morvalen.ini");
    EXPECT_EQ(UserSettingsPath("Software\\Orvessa\\Test", lookup), "/cfg/tavik/Orvessa/Test.ini");
    // Forward slashes separate parts as well, and the space becomes an underscore.
    EXPECT_EQ(UserSettingsPath("Maker/Some Saver", lookup), "/cfg/tavik/Maker/Some_Saver.ini");
    // Nothing can climb out of the folder or hide.
    EXPECT_EQ(UserSettingsPath("Software\\..\\..\\etc\\passwd", lookup), "/cfg/tavik/etc/passwd.ini");
    // The ".." part is removed, and the leading dot of ".hidden" turns into an underscore so that
    // the file is visible.
    EXPECT_EQ(UserSettingsPath("..\\.hidden", lookup), "/cfg/tavik/_hidden.ini");
    // Nothing is left once "Software" is dropped, so the file gets the general name. An empty key
    // ends up in the same place.
    EXPECT_EQ(UserSettingsPath("Software", lookup), "/cfg/tavik/settings.ini");
    EXPECT_EQ(UserSettingsPath("", lookup), "/cfg/tavik/settings.ini");
    // A relative XDG_CONFIG_HOME is ignored; without HOME there is no place.
    env["XDG_CONFIG_HOME"] = "relative/cfg";
    EXPECT_EQ(UserSettingsPath("Software\\Tavik\\Morvalen", lookup), "/home/ann/.config/tavik/Tavik/Morvalen.ini");
    env.erase("HOME");
    // The empty string means that there is nowhere to store settings; WriteUserSettings refuses it
    // as a path.
    EXPECT_EQ(UserSettingsPath("Software\\Tavik\\Morvalen", lookup), "");
}

TEST(SaverUserSettings, ReadAsRegistryValues) {
    TempDir dir;
    // These start values stand for what the packed layer supplied. A stored value that means
    // "unchanged" has to leave them visible, for example Gamma at 120.
    TSaverSettings packed;
    packed.ShowFPS = true;
    packed.MusicVolume = 70;
    packed.Gamma = 120;
    struct Case {
        const char* Text;
        // Edits a copy of the packed settings into the expected result, so an empty body means
        // that the stored text changes nothing.
        std::function<void(TSaverSettings&)> Expect;
    };
    // Stored numbers are not plain booleans: 0 leaves a switch unchanged, 1 turns it off and 2
    // turns it on. ShowFPS starts as true, so 0, 2 and 3 all expect no change. For GmCntrl the low
    // byte counts: 0x1C8 leaves 0xC8, which is 200, while 256 leaves 0 and so changes nothing.
    // Clamping 256 as it stands would have given 200.
    const Case cases[] = {
        {"ShowFPS=0", [](TSaverSettings&) {}},
        {"ShowFPS=1", [](TSaverSettings& s) { s.ShowFPS = false; }},
        {"ShowFPS=2", [](TSaverSettings&) {}},
        {"ShowFPS=3", [](TSaverSettings&) {}},
        {"ShowFPS=false", [](TSaverSettings& s) { s.ShowFPS = false; }},
        {"ShowFPS=Off\nShowTime=no\nEnableSFX=YES\nEnableMusic=on", [](TSaverSettings& s) {
             // Words are accepted beside the numbers, in any letter case: off and no clear a
             // switch, on and yes set it.
             s.ShowFPS = s.ShowTime = false;
             s.EnableSFX = s.EnableMusic = true;
         }},
        // Out of the dialog's ranges: brought to the nearest end.
        {"MusicVolume=400\nGmCntrl=5", [](TSaverSettings& s) {
             // The key MusicVolume lands in MasterVolume, where 400 is brought down to 100.
             // GmCntrl=5 is raised to 10, the low end of its range.
             s.MasterVolume = 100;
             s.Gamma = 10;
         }},
        {"GmCntrl=0xFF", [](TSaverSettings& s) { s.Gamma = 200; }},
        {"ExitOnMouseMove=1\nUseDesktopSettings=1\nEnableMusic=1\nEnableSFX=1\nShowTime=1\nDigClock_24H=2",
         [](TSaverSettings& s) {
             // The same number 1 clears all five switches, while the 2 stored for the clock sets
             // it.
             s.ExitOnMouseMove = s.UseDesktopSettings = s.EnableMusic = s.EnableSFX = s.ShowTime = false;
             s.DigClock24H = true;
         }},
        // The stored "MusicVolume" is the master volume; the music volume keeps the file's.
        {"MusicVolume=40", [](TSaverSettings& s) { s.MasterVolume = 40; }},
        {"Width=0\nHeight=0", [](TSaverSettings&) {}},
        {"Width=1280\nHeight=1024\nBitCount=16\nFSAA=4", [](TSaverSettings& s) {
             // Nonzero sizes are taken as they are, without a range. Text that is no number, a
             // minus sign or more than 32 bits leaves the field alone, but 4294967295 still fits
             // in 32 bits and reads as -1.
             s.Width = 1280;
             s.Height = 1024;
             s.BitCount = 16;
             s.FSAA = 4;
         }},
        {"GmCntrl=0x1C8", [](TSaverSettings& s) { s.Gamma = 200; }},
        {"GmCntrl=256", [](TSaverSettings&) {}},
        {"Width=wide\nHeight=-5\nFSAA=0x1FFFFFFFF", [](TSaverSettings&) {}},
        {"Width=4294967295", [](TSaverSettings& s) { s.Width = -1; }},
        // 0 is "no limit" here, not "unchanged"; more than the limit's range is left alone.
        {"MaxFPS=0", [](TSaverSettings& s) { s.MaxFPS = 0; }},
        {"MaxFPS=60", [](TSaverSettings& s) { s.MaxFPS = 60; }},
        {"MaxFPS=1001", [](TSaverSettings& s) { s.MaxFPS = 1000; }},  // out of range: brought to the end
        {"MaxFPS=fast", [](TSaverSettings&) {}},
    };
    for (const Case& c : cases) {
        std::string path = dir.Write("Morvalen.ini", std::string("[settings]\n") + c.Text + "\n");
        // Both objects start afresh from the packed values, so no case depends on the one before
        // it.
        TSaverSettings live = packed, want = packed;
        c.Expect(want);
        EXPECT_TRUE(ReadUserSettings(path.c_str(), live)) << c.Text;
        EXPECT_EQ(live, want) << c.Text;
        // The stored key is called MusicVolume, so this guards against its value reaching the
        // field of the same name.
        EXPECT_EQ(live.MusicVolume, 70) << c.Text;
    }
    // Missing: nothing read, nothing said.
    TSaverSettings live = packed;
    // False says that no file was read. A readable file gives true even when none of its values
    // changes anything.
    EXPECT_FALSE(ReadUserSettings(dir.Path("none.ini").c_str(), live));
    EXPECT_EQ(live, packed);
}

TEST(SaverUserSettings, BrokenStoredFilesAreLoggedAndLeftAlone) {
    TempDir dir;
    LogCapture log;
    TSaverSettings packed;
    // The length of 25 carries the NUL and part of the junk into the file; a plain literal would
    // have stopped at the NUL and left a good file.
    std::string nul = dir.Write("nul.ini", std::string("[settings]\nShowFPS=2\n\0junk", 25));
    TSaverSettings live = packed;
    EXPECT_FALSE(ReadUserSettings(nul.c_str(), live));
    EXPECT_EQ(live, packed);
    EXPECT_TRUE(log.Has("nul.ini are not text"));

    // A run of semicolons would be one harmless comment if it were read, so the refusal comes from
    // the size.
    std::string big = dir.Write("big.ini", std::string(TIniFile::kMaxBytes + 10, ';'));
    EXPECT_FALSE(ReadUserSettings(big.c_str(), live));
    EXPECT_TRUE(log.Has("big.ini cannot be read or are larger than"));

    // A folder where the file should be.
    std::filesystem::create_directories(dir.Path("folder.ini"));
    EXPECT_FALSE(ReadUserSettings(dir.Path("folder.ini").c_str(), live));
    EXPECT_EQ(live, packed);

    dir.Write("junk.ini", "[settings]\nShowFPS=maybe\nWidth=12abc\n");
    // Bad values are skipped one by one with a log line, and the file still counts as read. A NUL
    // or too many bytes refuses the whole file.
    EXPECT_TRUE(ReadUserSettings(dir.Path("junk.ini").c_str(), live));
    EXPECT_EQ(live, packed);
    EXPECT_TRUE(log.Has("ShowFPS = 'maybe' is not a number"));
}

TEST(SaverUserSettings, WrittenWholeInRegistryOrderAndReadBack) {
    TempDir dir;
    std::string path = dir.Path("cfg/tavik/Tavik/Morvalen.ini");
    TSaverSettings s;
    s.ShowFPS = true;
    s.ExitOnMouseMove = false;
    s.MasterVolume = 33;
    s.MusicVolume = 77;  // not stored
    s.Width = 1024;
    s.Height = 768;
    s.Gamma = 150;
    s.MaxFPS = 0;
    ASSERT_TRUE(WriteUserSettings(path.c_str(), s));
    struct stat st {};
    ASSERT_EQ(stat(dir.Path("cfg/tavik/Tavik").c_str(), &st), 0);
    // The folders did not exist before the write. The one that holds the file must be created with
    // access for its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::string text = ReadAll(path);
    // Switches are written as words because the numbers mean something else on reading: a false
    // stored as 0 would come back as "unchanged". The line MusicVolume=33 carries the master
    // volume.
    const char* order[] = {"ShowFPS=true", "DigClock_24H=false", "ShowTime=true", "ExitOnMouseMove=false",
                           "UseDesktopSettings=true", "EnableMusic=true", "EnableSFX=true", "GmCntrl=150",
                           "Height=768", "Width=1024", "BitCount=32", "FSAA=0", "MusicVolume=33", "MaxFPS=0"};
    size_t at = 0;
    for (const char* line : order) {
        size_t found = text.find(std::string("\n") + line + "\n", at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
        // The next search starts at the text after the opening newline, not after the whole match.
        // The newline that ends this line can then also open the next one, and a line out of order
        // is not found.
        at = found + 1;
    }

    TSaverSettings back;
    // A value unlike the 77 that was written shows that reading leaves the music volume alone
    // instead of restoring or resetting it.
    back.MusicVolume = 90;
    ASSERT_TRUE(ReadUserSettings(path.c_str(), back));
    TSaverSettings want = s;
    want.MusicVolume = 90;
    EXPECT_EQ(back, want);
    // FSAA 0 reads as "unchanged": the live value stays.
    back.FSAA = 8;
    ASSERT_TRUE(ReadUserSettings(path.c_str(), back));
    EXPECT_EQ(back.FSAA, 8);
}

TEST(SaverUserSettings, AFailedWriteLeavesTheOldFileWhole) {
    TempDir dir;
    LogCapture log;
    {
        // A folder in the file's place cannot be replaced; nothing is left beside it.
        std::filesystem::create_directories(dir.Path("blocked/Morvalen.ini/inside"));
        EXPECT_FALSE(WriteUserSettings(dir.Path("blocked/Morvalen.ini").c_str(), TSaverSettings()));
        EXPECT_TRUE(std::filesystem::is_directory(dir.Path("blocked/Morvalen.ini/inside")));
        int entries = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.Path("blocked"))) {
            (void)e;
            ++entries;
        }
        // The blocked folder itself is the one entry; a leftover temporary file would make it two.
        EXPECT_EQ(entries, 1);
        EXPECT_FALSE(WriteUserSettings("", TSaverSettings()));
    }
    // Root ignores permission bits, so the second half could not fail as intended. The first half
    // does not rely on them and has already run.
    if (geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop root";
    std::string path = dir.Path("tavik/Tavik/Morvalen.ini");
    TSaverSettings s;
    s.Width = 1280;
    ASSERT_TRUE(WriteUserSettings(path.c_str(), s));
    std::string before = ReadAll(path);
    // The folder can be read and entered, but no entry can be added or replaced. The old file
    // stays writable, so overwriting it in place would succeed; the failure expected below shows
    // that the write needs a new entry in the folder.
    chmod(dir.Path("tavik/Tavik").c_str(), 0500);
    s.Width = 640;
    EXPECT_FALSE(WriteUserSettings(path.c_str(), s));
    // Permissions return before the remaining checks, because the temporary folder cannot be
    // emptied while this one is read-only. EXPECT above does not leave the test, so this line is
    // reached even if that check fails.
    chmod(dir.Path("tavik/Tavik").c_str(), 0700);
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_TRUE(log.Has("cannot write"));
    // Nothing half written is left beside it.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.Path("tavik/Tavik"))) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

}  // namespace
