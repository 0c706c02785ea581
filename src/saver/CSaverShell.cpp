// The shell's own part: its helpers, the signals, choosing the mode and handing over to it,
// and the configuration mode. The other steps live beside it: SaverStartUp.cpp (settings,
// device, managers, scene), SaverWindows.cpp, SaverLoop.cpp, SaverOverlayDraw.cpp and
// SaverRecording.cpp.
#include "saver/CSaverShell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "packed/InstalledData.h"
#include "packed/PackedData.h"
#include "packed/TRarWriter.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/window/Window.h"
#include "saver/SaverShellShared.h"

volatile std::sig_atomic_t g_SaverSignal = 0;

namespace {

void OnSignal(int signal) { g_SaverSignal = signal; }

const char* Env(const char* name) { return getenv(name); }

}  // namespace

int LocalClockSeconds() {
    time_t now = time(nullptr);
    struct tm local {};
    if (!localtime_r(&now, &local)) return 0;
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// Both in the log and on the error output: a saver run by a daemon has no one reading its log.
void SaverProblem(const char* text) {
    Log().Write("%s", text);
    fprintf(stderr, "tavik-saver: %s\n", text);
}

void InstallSaverSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

CSaverShell::CSaverShell(const TSaverServices& services, const char* registryPath, bool displayFallback)
    : DisplayFallback(displayFallback), Services(services) {
    CopyText(RegistryPath, registryPath);
    ClockSource = LocalClockSeconds;
}

CSaverShell::~CSaverShell() {
    Shutdown();
    Windows.clear();
}

std::string CSaverShell::SettingsPath() const { return UserSettingsPath(RegistryPath, Env); }

// ---------------------------------------------------------------------------------------------
// Dispatch

int CSaverShell::Run() {
    // A run that could not start (no device, another copy) is a failure for whoever started it.
    if (!StartAllowed) return 1;
    switch (Mode) {
        case SaverMode::Config:
            return RunConfig();
        case SaverMode::ChangePassword:
            ShowMessage("The screen locker of this system keeps the password; the saver has none of its own.",
                        Texts.Get(SaverText::OptionsCaption)[0] ? Texts.Get(SaverText::OptionsCaption)
                                                                : kSaverWindowClass,
                        MessageIcon::Info);
            return 0;
        default:
            break;
    }

    ApplyUserSettings();

    int result = Mode == SaverMode::Record ? RunRecording() : RunSaver();
    Shutdown();
    Windows.clear();
    MainWindow = nullptr;
    return result;
}

int CSaverShell::RunConfig() {
    if (!Command.Print) {
        int status = RunConfigDialog();
        if (status >= 0) return status;
        fprintf(stderr, "tavik-saver: no display for the configuration dialog; the settings follow as text\n");
    }
    std::string path = SettingsPath();
    ReadUserSettings(path.c_str(), Settings);
    OnBeforeSettingsRead();
    OnBeforeStart();
    Log().Write("Read settings from reg complete.");
    if (path.empty()) {
        printf("Neither XDG_CONFIG_HOME nor HOME is set: the saver keeps no settings of its own.\n");
        return 0;
    }
    if (!FileExists(path.c_str())) {
        if (!WriteUserSettings(path.c_str(), Settings)) {
            SaverProblem((std::string("the settings file ") + path + " cannot be written").c_str());
            return 1;
        }
        OnSettingsWritten();
        Log().Write("Write settings to reg complete.");
    }
    printf("The saver's settings are kept in %s:\n\n%s", path.c_str(), UserSettingsText(Settings).c_str());
    return 0;
}

// ---------------------------------------------------------------------------------------------

CSSWrapper::CSSWrapper(const TSaverServices& services) : CSaverShell(services, "Software\\Tavik\\Morvalen", true) {}

CSSWrapper_KOLM::CSSWrapper_KOLM(const TSaverServices& services)
    : CSaverShell(services, "Software\\Orvessa\\Test", false) {}

int RunSaverShell(int variant, const TSaverServices& services, int argc, char** argv) {
    TSaverCommand command = ParseSaverArguments(argc, argv, Env);
    // The name the program was started by, for its messages.
    const char* program = argc > 0 && argv[0] ? argv[0] : "tavik-saver";
    if (const char* slash = strrchr(program, '/')) program = slash + 1;
    if (command.Help) {
        fputs(SaverUsage(program).c_str(), stdout);
        return 0;
    }
    if (command.Version) {
        fputs(SaverVersion(program).c_str(), stdout);
        return 0;
    }
    if (!command.Error.empty()) {
        fprintf(stderr, "%s: %s\n\n%s", program, command.Error.c_str(), SaverUsage(program).c_str());
        return 2;
    }
    // Without an appended archive, a Data.data beside the program or a folder named on the
    // command line, an installed saver plays the Data folder installed with it.
    std::string folder = command.DataFolder;
    if (folder.empty() && LoadPackedData(kPackedDataId).size == 0) folder = InstalledDataFolder();
    if (!folder.empty()) {
        // The folder is packed in memory as the archive would be: every reader then finds it
        // the one way it always does.
        TRarWriter writer;
        std::string why;
        if (!std::filesystem::is_directory(folder) || !writer.AddFolder(folder.c_str(), "Data", &why)) {
            fprintf(stderr, "%s: %s %s: %s\n", program, command.DataFolder.empty() ? "installed data" : "--data",
                    folder.c_str(), why.empty() ? "not a folder" : why.c_str());
            return 1;
        }
        SetPackedDataImage(kPackedDataId, writer.Finish());
    }
    InstallSaverSignalHandlers();
    std::unique_ptr<CSaverShell> shell;
    if (variant == 3) shell = std::make_unique<CSSWrapper_KOLM>(services);
    else shell = std::make_unique<CSSWrapper>(services);
    shell->CreateSaverWindow(command);
    return shell->Run();
}
