// The scene editor's two export commands: "IDCP_Export" asks for the export settings (an INI
// file under SaverData/) and writes the scene as one screensaver; "IDCP_ExportData" copies the
// scene and its media to Out/. Both export the scene as it is in memory, saved first, and say on
// the status line what they do and how it ended; every failure also goes to the log.
#include <algorithm>
#include <filesystem>

#include "editor/C_App.h"
#include "editor/export/HeadlessExport.h"
#include "editor/export/SaverExport.h"
#include "platform/Log.h"
#include "platform/window/KeyCodes.h"
#include "scene/TScene.h"

namespace {

constexpr const char* kSettingsFolder = "SaverData";

// An export chosen in one frame runs in the next, so the status line shows it started.
struct TPendingExport {
    bool Armed = false;
    bool DataOnly = false;
    std::string Ini;  // path from the working folder
};
TPendingExport g_Pending;

bool Clicked(GuiManager& gui, const char* name) {
    return gui.WasEvent(name, GUI_EV_LEFT_UP) || gui.WasEvent(name, GUI_EV_ENTER);
}

// The export settings under SaverData/, by name, at most a few hundred.
std::vector<std::string> SettingsFiles() {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(kSettingsFolder, ec), end; !ec && it != end && out.size() < 500; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(tolower(c)); });
        if (ext == ".ini") out.push_back(it->path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A name typed or chosen in the window: a path that exists as given, else a name in SaverData/.
std::string SettingsPath(const std::string& chosen) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(chosen, ec)) return chosen;
    return std::string(kSettingsFolder) + "/" + chosen;
}

std::string Summary(const TExportReport& report, bool dataOnly) {
    std::string s = "Exported " + report.Output + ": " + std::to_string(report.Files) + " files, " +
                    std::to_string(report.UnpackedBytes) + " bytes";
    if (!dataOnly) s += " packed into " + std::to_string(report.ArchiveBytes);
    return s;
}

}  // namespace

bool C_App::ExportReady() {
    if (Commands.DocumentPath().empty()) {
        Status("Save the scene before exporting it: the export is named after its file");
        return false;
    }
    if (!Commands.IsDirty()) return true;
    std::string error;
    if (!Commands.SaveScene(error)) {
        Status("Not exported: " + error);
        return false;
    }
    AddRecent(Commands.DocumentPath());
    return true;
}

void C_App::ExportPanel() {
    if (g_Pending.Armed) {
        g_Pending.Armed = false;
        RunExport(g_Pending.DataOnly, g_Pending.Ini);
    }
    if (Clicked(Gui, "IDCP_ExportData") && ExportReady()) {
        g_Pending = {true, true, ""};
        Status("Exporting the scene's data to Out/ ...");
    }
    if (Clicked(Gui, "IDCP_Export")) {
        if (Commands.DocumentPath().empty()) {
            ExportReady();  // says why
            return;
        }
        Gui.ClearItems("IDEX_List");
        for (const std::string& f : SettingsFiles()) Gui.AddItem("IDEX_List", f.c_str());
        Gui.Show("IDD_Export", true);
        Gui.SetOnTop("IDD_Export", true);
    }
    if (!Gui.IsVisible("IDD_Export")) return;
    if (Gui.WasEvent("IDEX_List", GUI_EV_SELECTION) || Gui.WasEvent("IDEX_List", GUI_EV_DOUBLE_CLICK)) {
        const int i = Gui.GetSelectedIndex("IDEX_List");
        if (i >= 0) Gui.SetText("IDEX_Name", Gui.GetItemText("IDEX_List", i));
    }
    if (Gui.WasEvent("IDEX_Cancel", GUI_EV_LEFT_UP) || Input.KeyPressed(DIK_ESCAPE)) {
        Gui.Show("IDD_Export", false);
        return;
    }
    const bool ok = Gui.WasEvent("IDEX_Ok", GUI_EV_LEFT_UP) || Gui.WasEvent("IDEX_Name", GUI_EV_ENTER) ||
                    Gui.WasEvent("IDEX_List", GUI_EV_DOUBLE_CLICK);
    if (!ok) return;
    const std::string chosen = Gui.GetText("IDEX_Name");
    if (chosen.empty()) {
        Status("Choose the export settings (an .ini file in SaverData/)");
        return;
    }
    Gui.Show("IDD_Export", false);
    if (!ExportReady()) return;
    g_Pending = {true, false, SettingsPath(chosen)};
    Status("Exporting the screensaver with " + g_Pending.Ini + " ...");
}

bool C_App::RunExport(bool dataOnly, const std::string& ini) {
    TExportSettings settings;
    std::string why;
    if (!dataOnly && !ReadExportSettings(ini.c_str(), settings, &why)) {
        Status("Not exported: " + why);
        return false;
    }
    TExportOptions options;
    options.SaverProgram = SaverBesideProgram();
    TExportReport report;
    const TExportSource source = ExportSourceOf(Scene);
    const bool ok = dataOnly ? ExportData(source, options, report) : ExportScreensaver(settings, source, options, report);
    for (const std::string& f : report.Excluded) Log().Write("Export: left out (editor media) %s", f.c_str());
    for (const std::string& f : report.Failures) Log().Write("Export failed: %s", f.c_str());
    if (ok) {
        Status(Summary(report, dataOnly));
        return true;
    }
    std::string text = "Export failed: " + (report.Failures.empty() ? std::string("no reason given") : report.Failures[0]);
    if (report.Failures.size() > 1) text += " (and " + std::to_string(report.Failures.size() - 1) + " more in the log)";
    Status(text);
    return false;
}
