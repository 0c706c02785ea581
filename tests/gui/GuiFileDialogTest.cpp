// The data-file window driven by clicks and typing over a small data tree of its own.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "GuiRig.h"
#include "gui/GUI_ListBox.h"

namespace fs = std::filesystem;

namespace guitest {
namespace {

// Drives the data-file dialog through simulated clicks over a small folder tree made for each
// test. Open shows the dialog, Items reads its list back, and DoubleClickRow, Type and ClickWidget
// act as the user. The dialog's callback adds each choice to Chosen as "folder|file", so an empty
// Chosen means that nothing was picked. The tree is the current directory while a test runs,
// because the dialog's paths are relative and begin with Data/.
class GuiFileDialogTest : public GuiRig {
protected:
    void SetUp() override {
        GuiRig::SetUp();
        Home = fs::current_path();
        Tree = fs::temp_directory_path() / ("tavik-filedlg-" + std::to_string(::getpid()));
        // The process id keeps runs at the same time apart; this clears what an earlier run with
        // the same id may have left.
        fs::remove_all(Tree);
        for (const char* f : {"Data/Meshes/a.emd", "Data/Meshes/B.EMD", "Data/Meshes/notes.txt",
                              "Data/Meshes/sub/c.emd", "Data/Textures/t.jpg"}) {
            fs::create_directories((Tree / f).parent_path());
            std::ofstream(Tree / f) << "x";
        }
        fs::current_path(Tree);
    }
    void TearDown() override {
        // Leave the tree before deleting it, so that later tests again find files relative to the
        // original directory.
        fs::current_path(Home);
        fs::remove_all(Tree);
        GuiRig::TearDown();
    }

    void Open(const char* pattern, const char* folder) {
        Gui.OpenDataFileDialog("Select Model", pattern, folder, [this](const std::string& d, const std::string& f) {
            Chosen.push_back(d + "|" + f);
        });
        Frame(0, 0);
    }
    std::vector<std::string> Items() {
        std::vector<std::string> out;
        for (int i = 0; i < Gui.GetItemCount("IDD_DFW_LIST"); i++) out.push_back(Gui.GetItemText("IDD_DFW_LIST", i));
        return out;
    }
    void ClickWidget(const char* name) {
        float x, y;
        Centre(Gui.Find(name), x, y);
        Click(x, y);
        Now += 1000;  // the next click is not the second of a double click
    }
    void DoubleClickRow(int row) {
        auto* list = static_cast<GUI_ListBox*>(Gui.Find("IDD_DFW_LIST"));
        TGuiRect r = list->GetAbsoluteRect();
        // Aims at the middle of the row: row 1 is 1.5 item heights below the top of the list. This
        // counts from the first row shown, so the list must not be scrolled.
        const float x = r.x + 0.3f * r.width, y = r.y + (row + 0.5f) * list->ItemHeight();
        Click(x, y);
        // Now is not moved on between the two clicks, so they count as a double click.
        Click(x, y);
        Now += 1000;
    }
    void Type(const char* text) {
        Gui.SetText("IDD_DFW_NAME", text);
        ClickWidget("IDD_DFW_OK");
    }

    fs::path Home, Tree;
    std::vector<std::string> Chosen;
};

TEST_F(GuiFileDialogTest, ListsSubfoldersAndMatchingFilesAndWalksTheTree) {
    Open("*.emd", "Data\\Meshes\\");
    EXPECT_EQ(Gui.GetModal(), GuiManager::kFileModal);
    EXPECT_STREQ(Gui.GetText(GuiManager::kFileDialogName), "Select Model");
    EXPECT_STREQ(Gui.GetText("IDD_DFW_FOLDER"), "Data/Meshes/");
    // The way up comes first, then folders, then files. B.EMD matches *.emd despite its case and
    // sorts before a.emd, since capitals have lower codes; notes.txt is left out.
    EXPECT_EQ(Items(), (std::vector<std::string>{"../", "sub/", "B.EMD", "a.emd"}));

    DoubleClickRow(1);  // into sub/
    EXPECT_EQ(Items(), (std::vector<std::string>{"../", "c.emd"}));
    EXPECT_TRUE(Chosen.empty());
    DoubleClickRow(1);
    EXPECT_EQ(Chosen, (std::vector<std::string>{"Data/Meshes/sub/|c.emd"}));
    EXPECT_EQ(Gui.GetModal(), GuiManager::kNoModal);
    EXPECT_FALSE(Gui.IsVisible(GuiManager::kFileDialogName));

    // Up to the top of the data tree and no further; several patterns at once.
    Open("*.jpg; *.txt", "Data/Meshes/sub");
    // Two steps up lead from Data/Meshes/sub to Data/, where the list no longer offers "../".
    DoubleClickRow(0);
    DoubleClickRow(0);
    EXPECT_STREQ(Gui.GetText("IDD_DFW_FOLDER"), "Data/");
    EXPECT_EQ(Items(), (std::vector<std::string>{"Meshes/", "Textures/"}));
    // Typing a folder's name enters it, while typing a matching file's name chooses it.
    Type("Textures");
    EXPECT_EQ(Items(), (std::vector<std::string>{"../", "t.jpg"}));
    Type("t.jpg");
    ASSERT_FALSE(Chosen.empty());
    EXPECT_EQ(Chosen.back(), "Data/Textures/|t.jpg");
}

TEST_F(GuiFileDialogTest, OnlyAnExistingFileOfTheDataTreeIsEverChosen) {
    // Each of these falls back to Data/. Meshes/ does too, as a start folder must be given from
    // Data down.
    for (const char* start : {"/etc/", "Data/../..", "../", "Data/Nowhere/", "", "Meshes/"}) {
        Open("*.*", start);
        EXPECT_STREQ(Gui.GetText("IDD_DFW_FOLDER"), "Data/") << start;
        ClickWidget("IDD_DFW_CANCEL");
    }
    Open("*.*", "Data/Meshes/");
    // Two of these lead to real files, ../Textures/t.jpg and sub/c.emd, but a typed name may not
    // contain a path. After each one the dialog stays open.
    for (const char* name : {"missing.emd", "../Textures/t.jpg", "/etc/passwd", "..", "sub/c.emd", ""}) {
        Type(name);
        EXPECT_EQ(Gui.GetModal(), GuiManager::kFileModal) << name;
    }
    EXPECT_TRUE(Chosen.empty());
    ClickWidget("IDD_DFW_CANCEL");
    EXPECT_EQ(Gui.GetModal(), GuiManager::kNoModal);
    EXPECT_TRUE(Chosen.empty());

    // Another modal window replacing the dialog drops its caller's wish.
    Open("*.*", "Data/Meshes/");
    char text[16] = "";
    Gui.OpenTextEntry("Name", text, sizeof text, 0);
    // This OK belongs to the text entry, so the callback of the file dialog it replaced must not
    // run.
    ClickWidget("IDD_EBW_OK");
    EXPECT_TRUE(Chosen.empty());
}

}  // namespace
}  // namespace guitest
