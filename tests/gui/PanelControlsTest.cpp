// The panels' shared field and file-choice rules: a number applies only when the whole text is
// one, and a file chosen in the data-file dialog names itself under its type's folder or not at
// all.
#include <gtest/gtest.h>

#include <string>

#include "gui/PanelControls.h"

namespace {

// The chosen folder is compared with the root "Data/Textures/Terra/" regardless of letter case,
// slash direction or a missing final slash, and what lies below the root becomes part of the name.
// The match must end at a folder boundary, so "TerraX" fails although its text begins like the
// root, and ".." is refused even after a matching start.
TEST(PanelControls, ChosenFilesStayInsideTheirFolder) {
    struct Case {
        const char* folder;
        const char* file;
        bool ok;
        const char* name;
    };
    // At 130 characters this is longer than the limit of 128 passed below, so the name is refused
    // rather than cut.
    const std::string longName(130, 'x');
    const Case cases[] = {
        {"Data/Textures/Terra/", "rock.png", true, "rock.png"},
        {"Data/Textures/Terra/cliffs/", "rock.png", true, "cliffs/rock.png"},
        {"data\\textures\\terra\\", "rock.png", true, "rock.png"},
        {"Data/Textures/Terra", "rock.png", true, "rock.png"},
        {"Data/Textures/", "rock.png", false, ""},
        {"Data/Textures/TerraX/", "rock.png", false, ""},
        {"Data/Textures/Terra/../Decals/", "scorch.png", false, ""},
        {"Data/Textures/Terra/..", "scorch.png", false, ""},
        {"Data/Textures/Terra/", "", false, ""},
        {"Data/Textures/Terra/", "../rock.png", false, ""},
        {"Data/Textures/Terra/", longName.c_str(), false, ""},
    };
    for (const Case& c : cases) {
        // A marker value, so a refusal that still writes to the output is caught.
        std::string name = "unchanged";
        EXPECT_EQ(ChosenNameUnder("Data/Textures/Terra/", c.folder, c.file, 128, name, "Test"), c.ok)
            << c.folder << c.file;
        EXPECT_EQ(name, c.ok ? c.name : "unchanged") << c.folder << c.file;
    }
}

TEST(PanelControls, AFixedFieldTakesTheWholeNameOrNothing) {
    char field[8] = "old";
    EXPECT_FALSE(ChosenNameUnder("Data/", "Data/", "eight.ab", field, sizeof field, "Test"));  // 8 + terminator
    EXPECT_STREQ(field, "old");
    // Seven characters and the terminator fill the 8-byte field exactly, which is the longest name
    // it can take.
    EXPECT_TRUE(ChosenNameUnder("Data/", "Data/", "seven.a", field, sizeof field, "Test"));
    EXPECT_STREQ(field, "seven.a");
}

TEST(PanelControls, NumbersApplyOnlyWhenTheWholeTextParses) {
    struct Case {
        const char* text;
        bool real, whole;
        float value;
    };
    // The last entry separates the two parsers: 99999999999 is a valid float but does not fit an
    // int. 1e99 overflows even the float, so both refuse it.
    const Case cases[] = {
        {" -2.5 ", true, false, -2.5f}, {" 42 ", true, true, 42},   {"1e11", true, false, 1e11f},
        {"", false, false, 0},          {" ", false, false, 0},     {"-", false, false, 0},
        {"1e", false, false, 0},        {"3x", false, false, 0},    {"inf", false, false, 0},
        {"nan", false, false, 0},       {"1e99", false, false, 0},  {"99999999999", true, false, 1e11f},
    };
    for (const Case& c : cases) {
        // Both outputs start at 7, a value no row expects, so a failed parse must leave 7 behind.
        float f = 7;
        int i = 7;
        EXPECT_EQ(ParseWholeFloat(c.text, f), c.real) << c.text;
        EXPECT_FLOAT_EQ(f, c.real ? c.value : 7) << c.text;
        EXPECT_EQ(ParseWholeInt(c.text, i), c.whole) << c.text;
        EXPECT_EQ(i, c.whole ? int(c.value) : 7) << c.text;
    }
    float f = 7;
    EXPECT_FALSE(ParseWholeFloat(nullptr, f));
}

}  // namespace
