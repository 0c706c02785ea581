// The scene editor's file window (load and save-as, with the recent files first), the question
// asked before unsaved work is lost, and closing.
#include <algorithm>
#include <filesystem>

#include "editor/C_App.h"
#include "platform/Log.h"

namespace {

// ControlPanel passes kActionNew as a plain 1 and ProcessKeys clears PendingAction with a plain 0,
// so these values cannot be renumbered here alone.
enum : int { kActionNone = 0, kActionNew = 1, kActionClose = 2, kActionLoad = 3 };

// The path chosen in FileWindow, kept here because the answer to the question may come many frames
// later; RunAction reads it for kActionLoad.
std::string g_PendingLoad;

// Scene files under Data/Scenes, as paths from the data root, at most a few hundred.
std::vector<std::string> SceneFiles(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    // With an error code the file system calls do not throw: a missing Data/Scenes folder simply
    // gives an empty list.
    std::error_code ec;
    const fs::path base = fs::path(root) / "Data" / "Scenes";
    for (fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end && out.size() < 500; it.increment(ec)) {
        // Direct children of the base have depth 0, so folders at depth 9 are listed through but
        // not entered. This bounds the walk in very deep trees.
        if (it.depth() > 8) it.disable_recursion_pending();
        // The extension is compared exactly, so a file ending in .XML is not listed.
        if (!it->is_regular_file(ec) || it->path().extension() != ".xml") continue;
        // Gives a form such as Data/Scenes/New.xml with forward slashes on every platform, which
        // lets OpenFileWindow compare it with the recent paths.
        out.push_back(it->path().lexically_relative(root).generic_string());
    }
    // Directory order is unspecified, so the list is sorted to look the same each time.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// One window serves both loading and saving. FileWindowSaves records which was asked for, and
// FileWindow reads it when the user confirms.
void C_App::OpenFileWindow(bool save) {
    FileWindowSaves = save;
    Gui.SetText("IDD_SceneFile", save ? "Save the scene as" : "Load a scene");
    Gui.SetText("IDSF_Ok", save ? "Save" : "Load");
    Gui.ClearItems("IDSF_List");
    std::vector<std::string> files = SceneFiles(Commands.Root);
    // Recent files go in first and are then left out of the folder listing, so no path shows
    // twice.
    for (const std::string& r : Recent) Gui.AddItem("IDSF_List", r.c_str());
    for (const std::string& f : files)
        if (std::find(Recent.begin(), Recent.end(), f) == Recent.end()) Gui.AddItem("IDSF_List", f.c_str());
    // Saving suggests the document's own path, or New.xml for a scene without one; loading starts
    // with an empty name.
    Gui.SetText("IDSF_Name", save ? (Commands.DocumentPath().empty() ? "Data/Scenes/New.xml" : Commands.DocumentPath().c_str())
                                  : "");
    Gui.Show("IDD_SceneFile", true);
    Gui.SetOnTop("IDD_SceneFile", true);
}

void C_App::FileWindow() {
    if (!Gui.IsVisible("IDD_SceneFile")) return;
    // Runs before the confirmation is read, so a double click first copies its row into the name
    // field and is then accepted with that name in the same pass.
    if (Gui.WasEvent("IDSF_List", GUI_EV_SELECTION) || Gui.WasEvent("IDSF_List", GUI_EV_DOUBLE_CLICK)) {
        const int i = Gui.GetSelectedIndex("IDSF_List");
        if (i >= 0) Gui.SetText("IDSF_Name", Gui.GetItemText("IDSF_List", i));
    }
    const bool ok = Gui.WasEvent("IDSF_Ok", GUI_EV_LEFT_UP) || Gui.WasEvent("IDSF_Name", GUI_EV_ENTER) ||
                    Gui.WasEvent("IDSF_List", GUI_EV_DOUBLE_CLICK);
    if (Gui.WasEvent("IDSF_Cancel", GUI_EV_LEFT_UP)) {
        Gui.Show("IDD_SceneFile", false);
        return;
    }
    if (!ok) return;
    const std::string chosen = Gui.GetText("IDSF_Name");
    std::string relative;
    // A path that is refused leaves the window open, so the name can be corrected.
    if (!Commands.ResolveScenePath(chosen, relative)) {
        Status("A scene must be an .xml file inside the Data folder");
        return;
    }
    Gui.Show("IDD_SceneFile", false);
    if (FileWindowSaves) {
        std::string error;
        if (Commands.SaveSceneAs(relative, error)) {
            AddRecent(Commands.DocumentPath());
            Status("Saved " + Commands.DocumentPath());
        } else {
            Status(error);
        }
        return;
    }
    // Set before either branch, since RunAction takes the path from here whether it runs at once
    // or after the question.
    g_PendingLoad = relative;
    if (Commands.IsDirty()) Ask("The scene has unsaved changes. Load " + relative + " anyway?", kActionLoad);
    else RunAction(kActionLoad);
}

// A scene without a path goes to the save-as window; the save itself then happens later, in
// FileWindow.
void C_App::SaveOrAsk() {
    if (Commands.DocumentPath().empty()) {
        OpenFileWindow(true);
        return;
    }
    std::string error;
    if (Commands.SaveScene(error)) {
        AddRecent(Commands.DocumentPath());
        Status("Saved " + Commands.DocumentPath());
    } else {
        // A failed save is never silent.
        Status(error);
    }
}

// There is a single pending action, so a second question replaces the first along with what its
// answer would do.
void C_App::Ask(const std::string& question, int action) {
    PendingAction = action;
    Gui.SetText("IDQ_Text", question.c_str());
    Gui.Show("IDD_Question", true);
    Gui.SetOnTop("IDD_Question", true);
}

void C_App::QuestionWindow() {
    if (!Gui.IsVisible("IDD_Question")) return;
    if (Gui.WasEvent("IDQ_No", GUI_EV_LEFT_UP)) {
        Gui.Show("IDD_Question", false);
        PendingAction = kActionNone;
    } else if (Gui.WasEvent("IDQ_Yes", GUI_EV_LEFT_UP)) {
        Gui.Show("IDD_Question", false);
        // The action is copied and cleared before it runs, so an action that asks a new question
        // does not have its PendingAction wiped afterwards.
        const int action = PendingAction;
        PendingAction = kActionNone;
        RunAction(action);
    }
}

// Does not look for unsaved changes; callers ask first where that matters. An unknown number does
// nothing.
void C_App::RunAction(int action) {
    std::string error;
    switch (action) {
        case kActionNew:
            Commands.NewScene();
            Status("New scene");
            break;
        case kActionClose:
            // Set before Destroy so that a close request arriving during shutdown is let through
            // without asking again.
            CloseConfirmed = true;
            Destroy(0);
            break;
        case kActionLoad:
            if (Commands.LoadScene(g_PendingLoad, error)) {
                AddRecent(Commands.DocumentPath());
                Status("Loaded " + Commands.DocumentPath());
            } else {
                Status(error);
            }
            break;
        default: break;
    }
}

// Returns true when closing may go ahead. Without a window nobody could answer, so the question is
// skipped. Otherwise false holds the close back until QuestionWindow runs the action.
bool C_App::OnCloseRequest() {
    if (CloseConfirmed || !Commands.IsDirty() || !HasWindow()) return true;
    // Asked once; closing again while the question is up closes.
    if (Gui.IsVisible("IDD_Question") && PendingAction == kActionClose) return true;
    Ask("The scene has unsaved changes. Close the editor anyway?", kActionClose);
    return false;
}
