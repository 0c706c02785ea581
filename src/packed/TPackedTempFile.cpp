/*
 * Puts a block of memory into a temporary file; a non-empty FilePath marks a file still to be
 * unlinked.
 */
#include "packed/TPackedTempFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

bool TPackedTempFile::Create(const char* prefix, const void* data, size_t size) {
    Remove();
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    std::string name;
    // A slash becomes "_" too, so the prefix cannot lead out of dir: "a/b.ini" gives "a_b_ini".
    for (const char* p = prefix ? prefix : ""; *p && name.size() < 64; ++p) {
        char c = *p;
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        name += keep ? c : '_';
    }
    if (name.empty()) name = "tavik";
    std::string templ = (dir / (name + "-XXXXXX")).string();
    int fd = mkstemp(templ.data());  // O_EXCL, mode 0600
    if (fd < 0) return false;
    // Set before anything is written, so that Remove can delete a partial file on failure.
    FilePath = templ;
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    // write may take fewer bytes than asked; size 0 skips the loop and leaves an empty file.
    while (ok && left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // A delayed write error may surface only here.
    if (close(fd) != 0) ok = false;
    if (!ok) Remove();
    return ok;
}

void TPackedTempFile::Remove() {
    if (!FilePath.empty()) unlink(FilePath.c_str());
    FilePath.clear();
}
