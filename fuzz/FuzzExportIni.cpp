// Fuzz target for the export settings file and the path rules its values go through: every
// fixed file stays listed once, a source taken is a path inside the Data tree, and an output
// folder taken is a plain relative folder that climbs nowhere.
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "editor/export/ExportPaths.h"
#include "editor/export/ExportSettings.h"

namespace {

bool Climbs(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static const size_t kAssets = TExportSettings().Assets.size();
    TExportSettings settings;
    ParseExportSettings(std::string(reinterpret_cast<const char*>(data), size), settings);
    if (settings.Assets.size() != kAssets || settings.OutDirectory.empty() || settings.SaverFileName.empty()) abort();
    for (const TExportAsset& a : settings.Assets) {
        if (a.Source.empty()) abort();
        for (const std::string& given : {a.Source, "Data/" + a.Source}) {
            std::string path;
            if (!NormaliseMediaPath(given, path)) continue;
            if (strncasecmp(path.c_str(), "Data/", 5) != 0 || path.size() <= 5 || Climbs(path) ||
                path.find('\\') != std::string::npos)
                abort();
            if (MemberName(path).find('/') != std::string::npos) abort();
        }
    }
    std::string folder, why;
    if (CheckOutputFolder(settings.OutDirectory, "/nonexistent/tavik-fuzz", folder, why)) {
        if (folder.empty() || folder[0] == '/' || Climbs(folder) || folder.find('\\') != std::string::npos ||
            (strncasecmp(folder.c_str(), "Data", 4) == 0 && (folder.size() == 4 || folder[4] == '/')))
            abort();
    } else if (why.empty()) {
        abort();
    }
    return 0;
}
