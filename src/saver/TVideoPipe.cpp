/*
 * Runs ffmpeg as a child process and feeds it raw frames through a pipe. Open finds the program,
 * starts it with the pipe's read end as its standard input, and keeps the write end and the
 * process id. Write pushes one frame, and Close ends the input and collects the exit status. The
 * destructor also closes but drops the result, so a caller who wants to know whether the video
 * succeeded must call Close itself.
 */
#include "saver/TVideoPipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

bool IsVideoTarget(const std::string& path) {
    auto ends = [&](const char* end) {
        size_t n = strlen(end);
        // The path must be longer than the ending, so a bare ".mp4" is not a video target.
        return path.size() > n && strcasecmp(path.c_str() + path.size() - n, end) == 0;
    };
    return ends(".mp4") || ends(".webm");
}

std::string FindOnPath(const char* name) {
    const char* path = getenv("PATH");
    if (!path) return {};
    std::string list = path;
    size_t start = 0;
    // The "<=" gives a trailing colon its empty last entry: "a:" tries "a" and then the current
    // directory.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

TVideoPipe::~TVideoPipe() { Close(); }

bool TVideoPipe::Open(const std::string& path, int width, int height, int framesPerSecond, std::string& error) {
    const std::string ffmpeg = FindOnPath("ffmpeg");
    if (ffmpeg.empty()) {
        error = "writing a video needs ffmpeg on the PATH (apt install ffmpeg), or record PNG frames into a folder";
        return false;
    }
    const bool webm = path.size() >= 5 && strcasecmp(path.c_str() + path.size() - 5, ".webm") == 0;
    // Raw video has no header, so size, pixel format and rate must be given before the input "-",
    // which is standard input.
    std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
                                     "-pix_fmt", "rgba", "-s", std::to_string(width) + "x" + std::to_string(height),
                                     "-r", std::to_string(framesPerSecond), "-i", "-"};
    if (webm)
        args.insert(args.end(), {"-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "32"});
    else
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "20", "-movflags", "+faststart"});
    // Players expect 4:2:0, which needs even sizes.
    args.insert(args.end(), {"-pix_fmt", "yuv420p", "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", path});

    int fds[2];
    // Close-on-exec keeps the write end out of ffmpeg, which would otherwise hold its own input
    // open and never see its end.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + strerror(errno);
        return false;
    }
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    pid_t pid = -1;
    // posix_spawn returns its error number, so the message below uses rc and not errno.
    int rc = posix_spawn(&pid, ffmpeg.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's read end closed, writing fails once ffmpeg is gone instead of blocking on
    // a full pipe.
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        error = "cannot start " + ffmpeg + ": " + strerror(rc);
        return false;
    }
    Fd = fds[1];
    Pid = pid;
    FrameBytes = size_t(width) * size_t(height) * 4;
    // A writer whose reader died must get an error, not a signal that ends the program.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

bool TVideoPipe::Write(const uint8_t* rgba) {
    if (Fd < 0) return false;
    size_t done = 0;
    while (done < FrameBytes) {
        // A pipe may take only part of a frame, so the loop goes on from the bytes already
        // accepted.
        ssize_t n = write(Fd, rgba + done, FrameBytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool TVideoPipe::Close() {
    // The write end closes before the wait, because ffmpeg finishes only at the end of its input
    // and waitpid would otherwise block forever.
    if (Fd >= 0) close(Fd);
    Fd = -1;
    if (Pid < 0) return false;
    int status = 0;
    pid_t r;
    do r = waitpid(Pid, &status, 0);
    while (r < 0 && errno == EINTR);
    Pid = -1;
    return r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
