// The editors' open-file window over the data tree: a folder line, a list of subfolders and
// matching files, a name box, OK and Cancel. Node panels pick their models, textures and sounds
// with it; what they get back is always a file that exists under "Data/".
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "gui/GuiManager.h"
#include "gui/GuiMetrics.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

// FileFolder starts with this and ends with a slash while the dialog is in use; joining names and
// going up both depend on that.
constexpr const char* kDataRoot = "Data/";
// The final slash makes this row count as a folder, so selecting it leaves the name box alone.
constexpr const char* kUp = "../";
// A folder with more entries than this shows the first ones: the list stays usable.
constexpr size_t kMaxEntries = 4000;

// Matches the whole name, ignoring case. A star tries every remaining tail: for "*.wav" and
// "a.wav" the rest ".wav" fails at "a.wav", then matches at ".wav".
bool GlobMatch(const char* pattern, const char* name) {
    if (!*pattern) return !*name;
    if (*pattern == '*') {
        // The terminator is tried too, so a star at the end of the pattern matches an empty tail.
        for (const char* n = name;; n++) {
            if (GlobMatch(pattern + 1, n)) return true;
            if (!*n) return false;
        }
    }
    if (!*name) return false;
    const bool same = *pattern == '?' ||
                      std::tolower(static_cast<unsigned char>(*pattern)) == std::tolower(static_cast<unsigned char>(*name));
    return same && GlobMatch(pattern + 1, name + 1);
}

// "*.*" is every file, as file dialogs have always read it, dotted or not.
bool MatchesPattern(const std::string& patterns, const std::string& name) {
    // Patterns are separated by semicolons and trimmed of blanks, so "*.a; *.b" gives two. A piece
    // of blanks only becomes empty and matches nothing.
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        std::string one = patterns.substr(start, end - start);
        one.erase(0, one.find_first_not_of(' '));
        one.erase(one.find_last_not_of(' ') + 1);
        if (one == "*.*" || (!one.empty() && GlobMatch(one.c_str(), name.c_str()))) return true;
        start = end + 1;
    }
    return false;
}

// A folder inside the data tree, as "Data/.../" with forward slashes, or "" when it is not one.
std::string DataFolder(std::string folder) {
    // Done first, because the checks below look for forward slashes only.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    while (folder.rfind("./", 0) == 0) folder.erase(0, 2);
    // Added before the prefix test so that plain "Data" passes as "Data/". It also guarantees that
    // the loop below finds a slash for every part.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (folder.rfind(kDataRoot, 0) != 0) return "";
    // A ".." part rejects the folder outright instead of being resolved: "Data/a/../b/" gives "".
    for (size_t i = 0; i < folder.size();) {
        size_t slash = folder.find('/', i);
        const std::string part = folder.substr(i, slash - i);
        if (part.empty() || part == "." || part == "..") return "";
        i = slash + 1;
    }
    // With an error code a failed query counts as no folder instead of throwing.
    std::error_code ec;
    return fs::is_directory(folder, ec) ? folder : "";
}

// A name holding a separator is refused, since callers append it straight to FileFolder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

void GuiManager::MakeFileDialog() {
    // The screen is 1 by 1 in these units, so (1 - w) / 2 centres the window.
    const float w = GuiPx(440), h = GuiPy(420);
    Base_Widget* window = CreateWidgetIn(&RootWidget, "Window", kFileDialogName, (1 - w) / 2, (1 - h) / 2, w, h);
    CreateWidgetIn(window, "Static", "IDD_DFW_FOLDER", GuiPx(15), GuiPy(38), GuiPx(410), GuiPy(22));
    CreateWidgetIn(window, "ListBox", "IDD_DFW_LIST", GuiPx(15), GuiPy(64), GuiPx(410), GuiPy(270));
    CreateWidgetIn(window, "EditBox", "IDD_DFW_NAME", GuiPx(15), GuiPy(342), GuiPx(410), GuiPy(24));
    Base_Widget* ok = CreateWidgetIn(window, "WinButton", "IDD_DFW_OK", GuiPx(15), GuiPy(380), GuiPx(120), GuiPy(26));
    ok->SetText("Open");
    ok->SetTextCentred(true);
    Base_Widget* cancel =
        CreateWidgetIn(window, "WinButton", "IDD_DFW_CANCEL", GuiPx(305), GuiPy(380), GuiPx(120), GuiPy(26));
    cancel->SetText("Cancel");
    cancel->SetTextCentred(true);
    window->Hide();
}

// Returns as soon as the window is up; the choice arrives later, when CheckFileDialog calls
// onChosen. Without the window nothing happens and onChosen is not called.
void GuiManager::OpenDataFileDialog(const char* title, const char* pattern, const char* startFolder,
                                    FileChosen onChosen) {
    Base_Widget* window = Find(kFileDialogName);
    if (!window) return;
    // Whatever modal is open is closed before this dialog's state is written.
    CloseModal();
    FileFolder = DataFolder(startFolder ? startFolder : "");
    if (FileFolder.empty()) FileFolder = kDataRoot;
    FilePattern = pattern && *pattern ? pattern : "*.*";
    FileCallback = std::move(onChosen);
    ModalKind = kFileModal;
    window->SetText(title && *title ? title : "Open File");
    SetText("IDD_DFW_NAME", "");
    FillFileList();
    window->Show();
    ShowModal(kFileDialogName, true);
    SetFocus("IDD_DFW_NAME");
}

void GuiManager::FillFileList() {
    std::vector<std::string> folders, files;
    std::error_code ec;
    // Counts every entry visited, also hidden and unmatched ones, so the limit bounds the scan and
    // not just the rows. Which entries come first is up to the directory's own order, as sorting
    // happens afterwards.
    size_t seen = 0;
    for (fs::directory_iterator it(FileFolder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end && seen < kMaxEntries; it.increment(ec), seen++) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        // Kept apart from ec, which ends the loop: one entry whose type cannot be read is left out
        // and the scan goes on.
        std::error_code kind;
        // The slash added here is how CheckFileDialog tells folder rows from file rows.
        if (it->is_directory(kind)) folders.push_back(name + "/");
        else if (it->is_regular_file(kind) && MatchesPattern(FilePattern, name)) files.push_back(name);
    }
    // What was gathered before the error is still listed.
    if (ec) Log().Write("Cant list the folder %s", FileFolder.c_str());
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    ClearItems("IDD_DFW_LIST");
    if (FileFolder != kDataRoot) AddItem("IDD_DFW_LIST", kUp);
    for (const std::string& f : folders) AddItem("IDD_DFW_LIST", f.c_str());
    for (const std::string& f : files) AddItem("IDD_DFW_LIST", f.c_str());
    SetText("IDD_DFW_FOLDER", FileFolder.c_str());
}

// Handles one action per call: Cancel first, then a double click on the list, then OK or Enter.
// Selecting a file row merely copies its name into the box.
void GuiManager::CheckFileDialog() {
    if (WasEvent("IDD_DFW_CANCEL", GUI_EV_LEFT_UP) || WasEvent("IDD_DFW_CANCEL", GUI_EV_ENTER)) {
        CloseModal();
        return;
    }
    const int row = GetSelectedIndex("IDD_DFW_LIST");
    const std::string item = row >= 0 ? GetItemText("IDD_DFW_LIST", row) : "";
    const bool itemIsFolder = !item.empty() && item.back() == '/';
    if (WasEvent("IDD_DFW_LIST", GUI_EV_SELECTION) && !item.empty() && !itemIsFolder)
        SetText("IDD_DFW_NAME", item.c_str());
    std::string name;
    // A double click takes the row itself, while OK and Enter take the name box, so a typed folder
    // name opens that folder too.
    if (WasEvent("IDD_DFW_LIST", GUI_EV_DOUBLE_CLICK)) name = item;
    else if (WasEvent("IDD_DFW_OK", GUI_EV_LEFT_UP) || WasEvent("IDD_DFW_OK", GUI_EV_ENTER) ||
             WasEvent("IDD_DFW_NAME", GUI_EV_ENTER))
        name = GetText("IDD_DFW_NAME");
    else
        return;
    if (name == kUp) {
        // Searching from the second last character skips the closing slash: "Data/a/b/" finds the
        // slash before "b" and becomes "Data/a/".
        FileFolder.erase(FileFolder.find_last_of('/', FileFolder.size() - 2) + 1);
        // Going up from "Data/" finds no earlier slash and empties the string, so the root is put
        // back.
        if (FileFolder.rfind(kDataRoot, 0) != 0) FileFolder = kDataRoot;
        FillFileList();
        return;
    }
    std::error_code ec;
    // Folder rows end in a slash, which IsPlainName would refuse.
    if (!name.empty() && name.back() == '/') name.pop_back();
    if (!IsPlainName(name)) {
        SetText("IDD_DFW_FOLDER", (FileFolder + "  (choose a file of this folder)").c_str());
        return;
    }
    const std::string path = FileFolder + name;
    // A folder is entered, not returned; the slash appended here keeps FileFolder in its expected
    // form.
    if (fs::is_directory(path, ec)) {
        FileFolder = path + "/";
        SetText("IDD_DFW_NAME", "");
        FillFileList();
        return;
    }
    // The message takes the place of the folder line and the dialog stays open; the next
    // FillFileList writes the plain folder again.
    if (!fs::is_regular_file(path, ec)) {
        SetText("IDD_DFW_FOLDER", (FileFolder + "  (no file " + name + ")").c_str());
        return;
    }
    // The window closes before the caller hears of the choice: it may open another one.
    FileChosen done = std::move(FileCallback);
    // A copy, because the callback may open the dialog again and so change FileFolder while still
    // using its argument.
    const std::string folder = FileFolder;
    CloseModal();
    if (done) done(folder, name);
}
