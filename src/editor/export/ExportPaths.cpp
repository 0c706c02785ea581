/*
 * Decides by path rules where an export may write and which media it may take. Both checks split
 * the text into parts with SplitRelative, refuse what breaks the rules and join the rest with "/".
 * The output folder is then also resolved on disk, while media paths are judged by their text
 * alone. IsEditorOnlyMedia and MemberName expect a path that NormaliseMediaPath has already
 * accepted.
 */
#include "editor/export/ExportPaths.h"

#include <strings.h>

#include <cstring>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

namespace {

// Splits on "\" and "/", dropping empty and "." parts; false for an absolute path or a drive.
// The parts are views into path (every media path of an export goes through here, twice).
bool SplitRelative(std::string_view path, std::vector<std::string_view>& parts) {
    // The views in parts point into the caller's string, which must outlive them. ".." is passed
    // on as a part, since the two callers treat it differently.
    parts.clear();
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (!part.empty() && part != ".") parts.push_back(part);
    }
    return true;
}

// The length is tested first because a view has no terminating zero and strncasecmp reads up to
// four characters.
bool IsDataPart(std::string_view part) { return part.size() == 4 && strncasecmp(part.data(), "Data", 4) == 0; }

bool HasPrefixNoCase(const std::string& s, const char* prefix) {
    size_t n = strlen(prefix);
    return s.size() >= n && strncasecmp(s.c_str(), prefix, n) == 0;
}

// a lies inside b or is b (both absolute and normalised).
bool Within(const std::filesystem::path& a, const std::filesystem::path& b) {
    // Compares whole path components, so /w/Data2 does not count as inside /w/Data although the
    // text begins the same.
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;  // a trailing separator
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

}  // namespace

bool CheckOutputFolder(const std::string& value, const std::string& workDir, std::string& folder, std::string& why) {
    namespace fs = std::filesystem;
    folder.clear();
    std::vector<std::string_view> parts;
    if (!SplitRelative(value, parts)) {
        why = value.empty() ? "the output folder is empty" : "the output folder \"" + value + "\" is not a relative path";
        return false;
    }
    // A value such as "." or "./" splits without error but leaves no parts.
    if (parts.empty()) {
        why = "the output folder \"" + value + "\" is the working folder";
        return false;
    }
    for (std::string_view p : parts) {
        if (p == "..") {
            why = "the output folder \"" + value + "\" climbs out of the working folder";
            return false;
        }
        for (unsigned char c : p)
            if (c < 0x20 || c == 0x7F) {
                why = "the output folder \"" + value + "\" holds a control character";
                return false;
            }
    }
    if (IsDataPart(parts[0])) {
        why = "the output folder \"" + value + "\" is in the Data tree";
        return false;
    }
    // "Out\.\a//b" becomes "Out/a/b". From here on folder is filled even if a check on disk fails,
    // so callers must go by the return value.
    for (std::string_view p : parts) folder.append(folder.empty() ? "" : "/").append(p);

    // On disk a link may lead anywhere: what the folder really is must still pass.
    std::error_code ec;
    fs::path base = fs::weakly_canonical(fs::absolute(workDir.empty() ? "." : workDir, ec), ec);
    // weakly_canonical follows links in the part that exists and accepts a tail that does not, so
    // a folder still to be created can be checked.
    fs::path target = fs::weakly_canonical(base / folder, ec);
    if (ec) {
        why = "the output folder \"" + value + "\" cannot be resolved";
        return false;
    }
    fs::path data = fs::weakly_canonical(base / "Data", ec);
    // In order: the target is or holds the working folder, lies outside it, holds Data, or is in
    // Data. If "Out" is a link to Data/Meshes, it passes the text checks and is refused by the
    // last test.
    if (Within(base, target) || !Within(target, base) || Within(data, target) || Within(target, data)) {
        why = "the output folder \"" + value + "\" leads to " + target.string() +
              ", which is not a folder of its own below the working folder";
        return false;
    }
    fs::file_status st = fs::status(target, ec);
    // A folder that does not exist yet passes.
    if (fs::exists(st) && !fs::is_directory(st)) {
        why = "the output folder \"" + value + "\" is a file";
        return false;
    }
    return true;
}

bool NormaliseMediaPath(const std::string& path, std::string& out) {
    out.clear();
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F) return false;
    std::vector<std::string_view> parts, kept;
    if (!SplitRelative(path, parts)) return false;
    for (std::string_view p : parts) {
        if (p == "..") {
            // ".." removes the last kept part. "Data/../../x" drops Data, then has nothing left to
            // remove and is refused.
            if (kept.empty()) return false;
            kept.pop_back();
        } else {
            kept.push_back(p);
        }
    }
    // The test runs on the resolved parts, so "a/../Data/b.jpg" passes, while "Data" alone names
    // no file and fails. Letter case is kept as written, so later comparisons must ignore it.
    if (kept.size() < 2 || !IsDataPart(kept[0])) return false;
    for (std::string_view p : kept) out.append(out.empty() ? "" : "/").append(p);
    return true;
}

bool IsEditorOnlyMedia(const std::string& normalised) {
    // The closing "/" in each prefix keeps a folder such as Data/GUIs from matching.
    return HasPrefixNoCase(normalised, "Data/GUI/") || HasPrefixNoCase(normalised, "Data/Editor/");
}

std::string MemberName(const std::string& normalised) {
    std::string name = normalised;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}
