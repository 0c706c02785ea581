/*
 * Holds an flock on one file per name for as long as the descriptor in Fd stays open; Acquire
 * drops any earlier lock first and returns false only when the new one is already taken, while
 * other failures are logged and let the start go ahead with nothing held.
 */
#include "saver/CSingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Log.h"

std::string CSingleInstance::LockFileFor(const char* name) {
    std::string file = "tavik-";
    for (const char* p = name ? name : ""; *p; ++p) {
        char c = *p;
        // Slashes and dots become '_' as well, so the name stays a single path component: "a/b.c"
        // gives "tavik-a_b_c".
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        file += ok ? c : '_';
    }
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/" + file + ".lock";
    const char* tmp = getenv("TMPDIR");
    std::string folder = tmp && tmp[0] == '/' ? tmp : "/tmp";
    return folder + "/" + file + "-" + std::to_string(getuid()) + ".lock";
}

bool CSingleInstance::Acquire(const char* name) {
    Release();
    std::string path = LockFileFor(name);
    // No links: in a shared temporary folder another user could point the name elsewhere.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        Log().Write("Cannot make the lock file %s (%s); a second copy is not kept out", path.c_str(), strerror(errno));
        return true;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_uid != getuid() || !S_ISREG(st.st_mode)) {
        Log().Write("The lock file %s is not a plain file of this user; a second copy is not kept out", path.c_str());
        close(fd);
        return true;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may change errno.
        int e = errno;
        close(fd);
        if (e == EWOULDBLOCK) return false;
        Log().Write("Cannot lock %s (%s); a second copy is not kept out", path.c_str(), strerror(e));
        return true;
    }
    Fd = fd;
    FilePath = path;
    return true;
}

void CSingleInstance::Release() {
    if (Fd >= 0) {
        // Only the lock goes; the file stays on disk for the next Acquire to open.
        flock(Fd, LOCK_UN);
        close(Fd);
    }
    Fd = -1;
    FilePath.clear();
}
