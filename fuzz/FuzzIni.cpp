// Fuzz target for the INI reader and the saver's three files read with it: the packed settings
// file, the dialog texts and the user's stored settings. Values handed out stay within the
// readers' buffers, texts stay terminated, and what the stored settings take stays in range.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Log.h"
#include "saver/SaverSettings.h"
#include "saver/TIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Log().Enabled = 0;
    TIniFile ini;
    if (!ini.Parse(data, size)) {
        if (ini.Size() != 0) abort();
        return 0;
    }
    for (const char* key : {"ShowFPS", "Width", "Reg_Path", "OptionsCaption", "MaxFPS"}) {
        for (const char* section : {"settings", "DIALOG"})
            if (ini.Get(section, key, "").size() > TIniFile::kMaxValue) abort();
    }
    int number = 0;
    for (const char* key : {"Width", "FSAA", "GmCntrl"})
        if (const std::string* v = ini.Find("settings", key)) IniInt(*v, number);

    TSaverSettings defaults;
    char registryPath[kRegistryPathSize] = "Software\\Tavik\\Morvalen";
    ApplySettingsFile(ini, defaults, registryPath);
    if (memchr(registryPath, 0, sizeof registryPath) == nullptr) abort();

    TSaverTexts texts;
    ApplyTextFile(ini, texts);
    for (const char(&t)[kSaverTextSize] : texts.Text)
        if (memchr(t, 0, sizeof t) == nullptr) abort();

    TSaverSettings live;
    ApplyUserSettings(ini, live);
    if (live.Gamma < 10 || live.Gamma > 200 || live.MasterVolume < 1 || live.MasterVolume > 100 || live.MaxFPS < 0 ||
        live.MaxFPS > kMaxMaxFPS)
        abort();
    return 0;
}
