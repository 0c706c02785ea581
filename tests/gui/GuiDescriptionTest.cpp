// The window and panel description files: the grammar as a table of small files, and a lint
// over every description file shipped in Data.
#include <dirent.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "GuiRig.h"
#include "gui/GUI_Button.h"
#include "gui/GUI_ListBox.h"
#include "gui/GUI_ScrollBar.h"
#include "gui/GUI_Static.h"
#include "gui/GuiDescription.h"
#include "gui/GuiTokens.h"

namespace guitest {
namespace {

// Feeds description text through the tokenizer and reader, then looks at the widgets this leaves
// in the manager. Most tests hand Read or InWindow a short text and look the results up by name,
// checking type, text, flags and placement. The last test instead walks the data folders and loads
// each description file it recognises by its first word. Widgets gather in the shared Gui during a
// test, so the tests that load many texts in a loop set it up anew for each one.
class GuiDescriptionTest : public GuiRig {
protected:
    // Reads a window file's text; returns the first window made.
    Base_Widget* Read(const std::string& text, TGuiLoad* load = nullptr) {
        CGuiTokens tokens(text);
        CGuiDescription reader(Gui);
        // New windows go after the children already there, so the count before reading is the
        // index of the first one made. That lets a test call Read several times.
        int before = Gui.Root().GetChildCount();
        reader.ReadEntries(tokens, &Gui.Root(), "Window", load);
        return Gui.Root().ChildAt(before);
    }
    // One window "w" holding body.
    Base_Widget* InWindow(const std::string& body) { return Read("Window w 0 0 1024 768 \"W\" begin " + body + " end"); }
};

TEST_F(GuiDescriptionTest, StaticEntryFromTheReferenceScreen) {
    Base_Widget* w = InWindow("Static lbl 10 20 100 16 1 0 0 \"Two words\"");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->IsVisible());  // windows are made hidden
    auto* s = dynamic_cast<GUI_Static*>(w->FindByName("lbl"));
    ASSERT_NE(s, nullptr);
    // File numbers are pixels of a 1024 by 768 screen, kept as fractions of it: x is 10 / 1024 =
    // 0.009765625, y is 20 / 768 = 0.0260417, width 100 / 1024 and height 16 / 768.
    EXPECT_FLOAT_EQ(s->GetX(), 0.009765625f);
    EXPECT_NEAR(s->GetY(), 0.026041668f, 1e-6);
    EXPECT_FLOAT_EQ(s->GetWidth(), 0.09765625f);
    EXPECT_NEAR(s->GetHeight(), 0.020833334f, 1e-6);
    // The three numbers after the placement are switches, here 1 0 0. The first centres the text,
    // and the two zeros leave frame and picture off.
    EXPECT_TRUE(s->IsTextCentred());
    EXPECT_FALSE(s->IsFramed());
    EXPECT_FALSE(s->IsPictureShown());
    EXPECT_STREQ(s->GetText(), "Two words");
}

TEST_F(GuiDescriptionTest, GrammarCases) {
    struct Case {
        const char* what;
        std::string body;
        const char* name;   // widget looked up
        const char* type;   // its type, or null when it must not exist
        const char* text;
    } cases[] = {
        {"keywords ignore case", "STATIC a 0 0 1 1 0 0 0 \"x\" static b 0 0 1 1 0 0 0 y", "b", "Static", "y"},
        {"empty text", "Button b 0 0 1 1 0 0 \"\"", "b", "Button", ""},
        {"picture button reads a file name", "Button b 0 0 1 1 1 1 \"none.tga\" \"Pic\"", "b", "Button", "Pic"},
        {"toggle with picture too", "Button b 0 0 1 1 0 3 \"none.tga\" \"T\"", "b", "Button", "T"},
        {"unknown keyword is one skipped token", "Gizmo Static s 0 0 1 1 0 0 0 \"S\"", "s", "Static", "S"},
        {"hex and octal numbers", "Button b 0 0 1 1 0x1 010 \"H\"", "b", "Button", "H"},
        {"nested panel", "Panel p 0 0 100 100 \"P\" BEGIN EditBox e 1 1 10 10 \"E\" END", "e", "EditBox", "E"},
        {"container without begin reads no block", "Panel p 0 0 100 100 \"P\" CheckBox c 0 0 1 1 \"C\"", "c", nullptr,
         ""},
        {"scroll bar orientation", "ScrollBar s 0 0 10 100 1 \"V\"", "s", "ScrollBar", "V"},
        {"every plain type", "WinButton a 0 0 1 1 A Slider b 0 0 1 1 B ListBox c 0 0 1 1 C TreeList d 0 0 1 1 D "
                             "ComboBox e 0 0 1 1 E TabControl f 0 0 1 1 F",
         "f", "TabControl", "F"},
        {"rollouts in a collector", "RolloutCollector rc 0 0 200 400 \"RC\" begin Rollout r 0 0 0 100 \"R\" begin "
                                    "end end",
         "r", "Rollout", "R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Null device, textures and buffers are enough, as nothing is drawn here.
        Gui.InitGui(nullptr, nullptr, nullptr);
        Base_Widget* w = InWindow(c.body);
        ASSERT_NE(w, nullptr);
        Base_Widget* found = w->FindByName(c.name);
        // A null type marks the panel without "begin". The lookup starts at the window and goes
        // down through nested containers, so c must be neither inside the panel nor beside it.
        if (!c.type) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->GetTypeName(), c.type);
        EXPECT_STREQ(found->GetText(), c.text);
    }
    // The values behind the cases above.
    Gui.InitGui(nullptr, nullptr, nullptr);
    // The table checks only type and text, so a number read wrongly could still pass there. This
    // text repeats three of its entries to check what their numbers turned into.
    Base_Widget* w = InWindow("Button b 0 0 1 1 0x1 010 \"H\" Button t 0 0 1 1 0 3 \"none.tga\" \"T\" "
                              "ScrollBar s 0 0 10 100 1 \"V\"");
    EXPECT_TRUE(w->FindByName("b")->IsTextCentred());
    // A leading 0 means octal, so 010 is style 8; read as decimal it would be 10. The 0x1 before
    // it is the centring switch.
    EXPECT_EQ(w->FindByName("b")->GetStyle(), 8);
    // Styles 1 and 3 put a picture file name between the style and the text, while with styles 0
    // and 8 the text follows at once. Taking the wrong form would shift the tokens after it.
    EXPECT_STREQ(w->FindByName("t")->GetPicture().Name, "none.tga");
    EXPECT_TRUE(dynamic_cast<GUI_ScrollBar*>(w->FindByName("s"))->IsVertical());
}

// Found by fuzzing: a list 6e94 pixels high overflowed its count of visible rows.
TEST_F(GuiDescriptionTest, PlacementsBeyondAnyScreenAreBroughtWithin) {
    // 6e94 and -1e39 are beyond the range of a float, 1e30 still fits in one, and nan and inf are
    // words rather than digits.
    Base_Widget* w = InWindow("ListBox l 4 2 228 6e94 \"L\" Static s -1e39 nan 1e30 inf 0 0 0 \"S\"");
    ASSERT_NE(w, nullptr);
    auto* list = dynamic_cast<GUI_ListBox*>(w->FindByName("l"));
    Base_Widget* s = w->FindByName("s");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(s, nullptr);
    // Oversized numbers are cut to 16384 pixels, while the ordinary width of 228 stays as written.
    EXPECT_FLOAT_EQ(list->GetHeight(), 16384 * kGuiPixelY);
    EXPECT_FLOAT_EQ(list->GetWidth(), 228 * kGuiPixelX);
    EXPECT_GT(list->VisibleRows(), 1);
    EXPECT_FLOAT_EQ(s->GetX(), -16384 * kGuiPixelX);
    // The words nan and inf count as 0, not as the limit, unlike a number with too many digits
    // such as 6e94 above.
    EXPECT_FLOAT_EQ(s->GetY(), 0);
    EXPECT_FLOAT_EQ(s->GetWidth(), 16384 * kGuiPixelX);
    EXPECT_FLOAT_EQ(s->GetHeight(), 0);
}

TEST_F(GuiDescriptionTest, SeveralWindowsAndWhatEndsAFile) {
    // An unknown word between windows ends the reading, whereas inside a block it is skipped as a
    // single token, as the Gizmo case shows.
    Read("Window a 0 0 10 10 \"A\" begin end Window b 0 0 10 10 \"B\" begin end Trailing Window c 0 0 1 1 \"C\"");
    EXPECT_NE(Gui.Find("a"), nullptr);
    EXPECT_NE(Gui.Find("b"), nullptr);
    EXPECT_EQ(Gui.Find("c"), nullptr);  // reading stops at the first token that is not "Window"
    EXPECT_STREQ(Gui.GetText("b"), "B");

    // A file that ends inside a block keeps what it made.
    Read("Window d 0 0 10 10 \"D\" begin Static s1 0 0 1 1 0 0 0 \"one\" Panel p 0 0 5 5 \"P\" begin Static s2 0 0");
    EXPECT_NE(Gui.Find("s1"), nullptr);
    // The text stops after the position of s2, so its size, switches and caption are missing, yet
    // the widget is still made.
    EXPECT_NE(Gui.Find("s2"), nullptr);

    // An unclosed quote runs to the end of the file and is cut to fit the text.
    std::string longText(600, 'x');
    Read("Window e 0 0 10 10 \"E\" begin Static s3 0 0 1 1 0 0 0 \"" + longText);
    ASSERT_NE(Gui.Find("s3"), nullptr);
    // 600 characters come back as 255.
    EXPECT_EQ(strlen(Gui.GetText("s3")), 255u);

    // Names longer than a name holds are cut, not overrun.
    std::string longName(300, 'n');
    Read("Window " + longName + " 0 0 10 10 \"F\" begin end");
    // The window is found under the first 127 of its 300 letters.
    EXPECT_NE(Gui.Find(std::string(127, 'n').c_str()), nullptr);
}

TEST_F(GuiDescriptionTest, DeepNestingStopsInsteadOfExhaustingTheStack) {
    std::string body;
    // No panel is ever closed, so each one lies a level deeper than the last.
    for (int i = 0; i < 5000; i++) body += "Panel p 0 0 1 1 \"\" begin ";
    TGuiLoad load;
    Base_Widget* w = Read("Window w 0 0 1 1 \"W\" begin " + body, &load);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(load.TooDeep);
    // Each block holds a single panel, so the number of widgets made also measures the depth
    // reached. Without the limit it would be 5001: the window and 5000 panels.
    EXPECT_LE(load.Created.size(), size_t(CGuiDescription::kMaxDepth) + 1);
}

TEST_F(GuiDescriptionTest, PanelFileGoesUnderItsParent) {
    Base_Widget* editor = Make("Window", nullptr, "IDD_NODEED", 0, 0, 0.3f, 1);
    CGuiTokens tokens("RolloutCollector rc 0 0 200 400 \"Model\" begin Rollout r 0 0 0 80 \"Mesh\" begin "
                      "EditBox IDE_File 5 5 100 20 \"\" end end");
    CGuiDescription reader(Gui);
    // The last argument is the keyword an outermost entry must start with. Panel files use
    // RolloutCollector where window files use Window.
    reader.ReadEntries(tokens, editor, "RolloutCollector");
    Base_Widget* rc = Gui.Find("rc");
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->GetParent(), editor);
    EXPECT_FALSE(rc->IsVisible());
    EXPECT_NE(Gui.Find("IDE_File"), nullptr);
    // A missing file is reported by the return value, even though the parent it names exists.
    EXPECT_FALSE(reader.LoadPanelFile("Data/GUI/no such file.txt", "IDD_NODEED"));
}

// Every description file in Data: it reads, it makes widgets, and no name is made twice in it.
TEST_F(GuiDescriptionTest, EveryShippedDescriptionFileParses) {
    std::vector<std::string> files;
    // A std::function, because the lambda calls itself for subfolders and so needs a name with a
    // known type.
    std::function<void(const std::string&)> scan = [&](const std::string& dir) {
        DIR* d = opendir(dir.c_str());
        // A folder that cannot be opened adds no files and raises no error; the count at the end
        // of the test catches the case where nothing was found.
        if (!d) return;
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            // Following these two entries would make the recursion go round for ever.
            if (name == "." || name == "..") continue;
            std::string path = dir + "/" + name;
            if (e->d_type == DT_DIR) scan(path);
            else if (path.size() > 4 && path.substr(path.size() - 4) == ".txt") files.push_back(path);
        }
        closedir(d);
    };
    scan("Data/GUI");
    scan("Data/Editor");
    int checked = 0;
    for (const std::string& path : files) {
        CGuiTokens probe;
        ASSERT_TRUE(probe.LoadFile(path.c_str())) << path;
        std::string first;
        // The first word decides how a file is loaded: Window, RolloutCollector, or neither, in
        // which case the file is passed over.
        probe.Next(first);
        bool window = CGuiTokens::IsKeyword(first, "Window");
        if (!window && !CGuiTokens::IsKeyword(first, "RolloutCollector")) continue;  // not a description file
        SCOPED_TRACE(path);
        Gui.InitGui(nullptr, nullptr, nullptr);
        // Panel files are attached to a parent looked up by this name, so it must exist before
        // loading. Setting up the manager comes first.
        Make("Window", nullptr, "IDD_NODEED", 0, 0, 1, 1);
        CGuiDescription reader(Gui);
        TGuiLoad load;
        ASSERT_TRUE(window ? reader.LoadWindowFile(path.c_str(), &load)
                           : reader.LoadPanelFile(path.c_str(), "IDD_NODEED", &load));
        EXPECT_FALSE(load.TooDeep);
        // The outer window or collector alone is not enough; at least one widget must come with
        // it.
        EXPECT_GT(load.Created.size(), 1u);
        std::set<std::string> names;
        // insert reports false for a name already in the set. Find returns one widget for a name,
        // so a twin could not be reached by it.
        for (Base_Widget* w : load.Created) EXPECT_TRUE(names.insert(w->GetName()).second) << "twice: " << w->GetName();
        checked++;
    }
    // Without this the test would pass with no file read, for example when run from a directory
    // that has no Data folder.
    EXPECT_GE(checked, 1) << "the gallery at least";
}

}  // namespace
}  // namespace guitest
