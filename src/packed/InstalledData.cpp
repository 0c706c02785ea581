/*
 * Finds a Data folder by joining each relative candidate to the program's own folder and taking
 * the first that holds Scene.xml.
 */
#include "packed/InstalledData.h"

#include <filesystem>
#include <string_view>

#ifndef TAVIK_DATA_RELATIVE
#define TAVIK_DATA_RELATIVE "../share/tavik/Data"
#endif

std::string InstalledDataFolderFor(const std::string& program) {
    namespace fs = std::filesystem;
    if (program.empty()) return {};
    const fs::path dir = fs::path(program).parent_path();
    // One candidate for each place a program is installed (bin/, and the hack folder of the
    // screensaver daemon), separated by ':'.
    std::string_view list = TAVIK_DATA_RELATIVE;
    while (!list.empty()) {
        size_t colon = list.find(':');
        std::string_view one = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        if (one.empty()) continue;
        std::error_code ec;
        // The join is made on the text alone: /usr/bin with ../share/tavik/Data gives
        // /usr/share/tavik/Data.
        fs::path candidate = (dir / fs::path(one)).lexically_normal();
        // With an error_code, a candidate that cannot be examined counts as absent instead of
        // throwing.
        if (fs::is_regular_file(candidate / "Scene.xml", ec)) return candidate.string();
    }
    return {};
}

std::string InstalledDataFolder() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : InstalledDataFolderFor(self.string());
}
