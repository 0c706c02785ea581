#pragma once
// Shared pieces of the packed-data tests: the shared fixture folder, file reading, running our
// programs without a shell, and libunarr as a second opinion when it is installed.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Paths.h"

#ifdef TAVIK_HAVE_UNARR
#include <unarr.h>
#endif

extern char** environ;

namespace packedtest {

inline std::string FixtureDir() { return std::string(TAVIK_SOURCE_DIR) + "/../shared/fixtures/rar"; }

inline bool HaveFixtures() { return std::filesystem::is_directory(FixtureDir()); }

inline std::vector<uint8_t> ReadFixture(const std::string& name) {
    std::vector<uint8_t> bytes;
    ReadFileBytes((FixtureDir() + "/" + name).c_str(), bytes);
    return bytes;
}

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Runs a program with arguments (no shell) and returns its exit status, -1 when it could not
// run or died; its standard output goes to output when given.
inline int RunProgram(const std::vector<std::string>& args, std::string* output = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipeFd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(pipeFd[0]);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    if (output) *output = out;
    return WEXITSTATUS(status);
}

#ifdef TAVIK_HAVE_UNARR
// Every member libunarr can list, in order, with its unpacked bytes (empty with ok false when
// it cannot unpack that member).
struct TUnarrMember {
    std::string name;
    std::vector<uint8_t> data;
    bool ok = false;
};

inline std::vector<TUnarrMember> UnarrExtractAll(const std::vector<uint8_t>& image) {
    std::vector<TUnarrMember> out;
    ar_stream* stream = ar_open_memory(image.data(), image.size());
    if (!stream) return out;
    if (ar_archive* ar = ar_open_rar_archive(stream)) {
        while (ar_parse_entry(ar)) {
            TUnarrMember m;
            const char* name = ar_entry_get_name(ar);
            m.name = name ? name : "";
            m.data.resize(ar_entry_get_size(ar));
            m.ok = ar_entry_uncompress(ar, m.data.data(), m.data.size());
            out.push_back(std::move(m));
        }
        ar_close_archive(ar);
    }
    ar_close(stream);
    return out;
}
#endif

}  // namespace packedtest
