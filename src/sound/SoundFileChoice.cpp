/*
 * Joins a chosen folder and file into a path that must fit a node's fixed text field, and cuts a
 * stored path down to its button caption.
 */
#include "sound/SoundFileChoice.h"

#include "platform/Log.h"

std::string SoundFilePath(const std::string& folder, const std::string& file, size_t capacity) {
    std::string path = folder + file;
    if (file.empty() || path.size() + 1 > capacity) {
        Log().Write("Sound file %s is longer than the %zu characters a sound node keeps; not taken", path.c_str(),
                    capacity - 1);
        return {};
    }
    return path;
}

std::string SoundButtonText(const char* stored) {
    std::string s = stored ? stored : "";
    // Either separator counts: "Data\Sound\Theme.ogg" gives "Theme.ogg".
    size_t slash = s.find_last_of("\\/");
    if (slash != std::string::npos) s = s.substr(slash + 1);
    return s.empty() ? "Load" : s;
}
