/*
 * Turns data paths into disk paths and reads or writes whole files. ReadFileBytes resolves its
 * path through ResolveDiskPath, which searches without regard to case, while WriteFileAtomic uses
 * its path exactly as given.
 */
#include "platform/Paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Text.h"

std::string NormalizeDataPath(const char* path) {
    std::string out;
    if (!path) return out;
    out.reserve(strlen(path));
    for (const char* p = path; *p; ++p) {
        char c = (*p == '\\') ? '/' : *p;
        // Tests the last character written, so mixed runs such as "\/" collapse too, and a leading
        // "//" becomes "/".
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    return out;
}

// Adds no separator of its own: "Data" and "a.x" give "Dataa.x", so the folder must end in one.
std::string JoinDataPath(const char* folder, const char* file) {
    std::string joined = folder ? folder : "";
    joined += file ? file : "";
    return NormalizeDataPath(joined.c_str());
}

// True for folders as well as files, which ResolveDiskPath needs for the components in between.
bool FileExists(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0;
}

// Finds the entry of dir whose name equals name ignoring case; empty when there is none.
static std::string FindNoCase(const std::string& dir, const std::string& name) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = readdir(d)) {
        // Takes the first match in the order the system lists the folder.
        if (EqualNoCase(e->d_name, name.c_str())) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

std::string ResolveDiskPath(const char* path) {
    std::string norm = NormalizeDataPath(path);
    if (norm.empty() || FileExists(norm.c_str())) return norm;

    std::string resolved;
    size_t start = 0;
    if (norm[0] == '/') {
        resolved = "/";
        start = 1;
    }
    // Builds the path one component at a time: for "data/gui/a.png" it may grow as "Data/",
    // "Data/GUI/", "Data/GUI/a.png". The trailing slash lets the next part be appended directly.
    while (start <= norm.size()) {
        size_t end = norm.find('/', start);
        if (end == std::string::npos) end = norm.size();
        std::string part = norm.substr(start, end - start);
        if (!part.empty()) {
            std::string dir = resolved;
            std::string candidate = dir + part;
            if (!FileExists(candidate.c_str())) {
                std::string match = (part == "." || part == "..") ? std::string() : FindNoCase(dir, part);
                // One component without a match gives up the whole search, and the caller gets the
                // path it asked for.
                if (match.empty()) return norm;
                candidate = dir + match;
            }
            resolved = candidate;
            if (end < norm.size()) resolved += '/';
        }
        start = end + 1;
    }
    return resolved;
}

bool ReadFileBytes(const char* path, std::vector<uint8_t>& out, size_t maxBytes) {
    out.clear();
    std::string disk = ResolveDiskPath(path);
    FILE* f = fopen(disk.c_str(), "rb");
    if (!f) return false;
    struct stat st;
    // Checked on the open file and before the buffer is sized, so a folder or an oversized file
    // costs no memory.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > maxBytes) {
        fclose(f);
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = out.empty() ? 0 : fread(out.data(), 1, out.size(), f);
    bool ok = got == out.size() && !ferror(f);
    fclose(f);
    if (!ok) out.clear();
    return ok;
}

bool WriteFileAtomic(const char* path, const void* data, size_t size) {
    // The temporary sits in the target's folder because rename cannot move a file across file
    // systems.
    std::string tmp = std::string(path) + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0) {
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // mkstemp creates the file for its owner only; this lets others read it.
    fchmod(fd, 0644);
    // The data is flushed before the rename, so the new name is not given to contents still
    // waiting to be written.
    bool synced = fsync(fd) == 0;
    bool closed = close(fd) == 0;
    if (!synced || !closed || rename(tmp.c_str(), path) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}
