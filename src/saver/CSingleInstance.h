#pragma once
// Keeps a second copy of the saver from starting while one runs (a saver window, or the
// configuration): an exclusive lock on a file in the user's runtime folder ($XDG_RUNTIME_DIR,
// else the temporary folder with the user id in the name). The lock goes with the process, so
// a saver that was killed never blocks the next start.
#include <string>

class CSingleInstance {
public:
    CSingleInstance() = default;
    ~CSingleInstance() { Release(); }
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // False when another process holds the lock of this name. When the lock file cannot be
    // made at all the start is allowed (a log line says so): a saver that never starts is
    // worse than two.
    bool Acquire(const char* name);
    void Release();
    bool Held() const { return Fd >= 0; }
    const std::string& Path() const { return FilePath; }

    // Where the lock of that name lives.
    static std::string LockFileFor(const char* name);

private:
    int Fd = -1;
    std::string FilePath;
};
