#pragma once
// Runs a packed copy of the saver as its own process, the way a user or a screensaver daemon
// starts it: the program with a Data archive appended, arguments without a shell, an
// environment of the test's choice, its output in a file, and waits bounded in time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "packed/PackedData.h"
#include "packed/TRarWriter.h"

extern char** environ;

namespace {

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An archive of the given members plus every file of the named folders of the source tree's
// Data (e.g. "Digits"), stored under "Data\...".
inline std::vector<uint8_t> SaverArchive(const std::map<std::string, std::string>& members,
                                         const std::vector<std::string>& dataFolders) {
    TRarWriter writer;
    for (const auto& [name, content] : members) EXPECT_TRUE(writer.AddFile(name.c_str(), content.data(), content.size()));
    for (const std::string& folder : dataFolders) {
        std::string disk = std::string(TAVIK_SOURCE_DIR) + "/Data/" + folder;
        std::string error;
        EXPECT_TRUE(writer.AddFolder(disk.c_str(), ("Data\\" + folder).c_str(), &error)) << error;
    }
    return writer.Finish();
}

// Writes the saver program with archive appended to path (made executable).
inline bool PackSaver(const std::vector<uint8_t>& archive, const std::string& path) {
    std::string error;
    bool ok = AppendPackedPayload(TAVIK_SAVER_PROGRAM, archive, path.c_str(), kPackedDataId, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

class SaverProcess {
public:
    // Starts program with args; env entries replace or add variables ("NAME=value"), "NAME="
    // with an empty value removes one. Output (both streams) goes to outputPath.
    bool Start(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& outputPath) {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const std::string& v : env)
                if (v.substr(0, v.find('=')) == name) replaced = true;
            if (!replaced) environment.push_back(entry);
        }
        for (const std::string& v : env)
            if (v.back() != '=') environment.push_back(v);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        int rc = posix_spawn(&Pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) Pid = -1;
        return Pid > 0;
    }

    // True when the process ended within the time; Status then holds its exit status.
    bool Wait(int milliseconds) {
        if (Pid <= 0) return Done;
        for (int waited = 0; waited <= milliseconds; waited += 20) {
            int status = 0;
            pid_t r = waitpid(Pid, &status, WNOHANG);
            if (r == Pid) {
                Done = true;
                Pid = -1;
                Status = status;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    bool Running() { return !Wait(0); }
    void Signal(int signal) {
        if (Pid > 0) kill(Pid, signal);
    }
    bool ExitedWith(int code) const { return Done && WIFEXITED(Status) && WEXITSTATUS(Status) == code; }

    ~SaverProcess() {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }

    int Status = 0;

private:
    pid_t Pid = -1;
    bool Done = false;
};

}  // namespace
