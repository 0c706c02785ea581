// The demo scene played by the packed saver at 800 x 600 off-screen, the way scripts/demo.sh
// records it: the source tree's Data packed into a copy of the saver, run as its own process with
// --record. Three figures:
//   StartupToFirstFrame  process start, packed data opened, device, textures, scene loaded, one
//                        frame drawn, read back and written: the wall time of a 1-frame run.
//   DemoFrame            the cost of one more frame: (run of 1 + N frames - run of 1 frame) / N.
//                        It includes the read-back and the PNG written for every frame.
//   PngWrite800x600      the PNG write alone, in process, to take out of DemoFrame.
//   SaverWindowCpu       the demo on screen in the test window: CPU share and frame rate at the
//                        default frame limit and without one.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "image/Image.h"
#include "image/ImageFile.h"
#include "packed/PackedData.h"
#include "packed/TRarWriter.h"

extern char** environ;

namespace {

constexpr int kExtraFrames = 50;

std::filesystem::path Scratch() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / "tavik-bench-saver";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// The saver with the whole Data folder appended, made once; empty when it cannot be made.
const std::string& PackedSaver() {
    static const std::string path = [] {
        TRarWriter writer;
        std::string error;
        if (!writer.AddFolder(TAVIK_SOURCE_DIR "/Data", "Data", &error)) {
            fprintf(stderr, "Cannot pack Data: %s\n", error.c_str());
            return std::string();
        }
        const std::string out = (Scratch() / "tavik-saver").string();
        if (!AppendPackedPayload(TAVIK_SAVER_PROGRAM, writer.Finish(), out.c_str(), kPackedDataId, &error)) {
            fprintf(stderr, "Cannot pack the saver: %s\n", error.c_str());
            return std::string();
        }
        return out;
    }();
    return path;
}

// Wall seconds of one recording run of the packed saver; negative when it failed.
double RecordRun(int frames) {
    const std::string program = PackedSaver();
    if (program.empty()) return -1;
    const std::string folder = (Scratch() / "frames").string();
    std::filesystem::remove_all(folder);
    const std::string count = std::to_string(frames);
    const std::string config = "XDG_CONFIG_HOME=" + (Scratch() / "config").string();
    std::vector<std::string> args = {program, "--record", folder, "--frames", count, "--size", "800x600"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {config, "DISPLAY=", "WAYLAND_DISPLAY="};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("XDG_CONFIG_HOME=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0 &&
            entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (Scratch() / "saver.log").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "The saver failed; its output is in %s\n", log.c_str());
        return -1;
    }
    char last[32];
    snprintf(last, sizeof last, "/frame_%04d.png", frames - 1);
    if (!std::filesystem::exists(folder + last)) {
        fprintf(stderr, "The saver wrote fewer than %d frames; its output is in %s\n", frames, log.c_str());
        return -1;
    }
    return seconds;
}

void StartupToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        const double s = RecordRun(1);
        if (s < 0) {
            state.SkipWithError("the saver run failed");
            return;
        }
        state.SetIterationTime(s);
    }
}
BENCHMARK(StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void DemoFrame(benchmark::State& state) {
    for (auto _ : state) {
        const double one = RecordRun(1);
        const double many = RecordRun(1 + kExtraFrames);
        if (one < 0 || many < 0) {
            state.SkipWithError("the saver run failed");
            return;
        }
        state.SetIterationTime(std::max(0.0, many - one) / kExtraFrames);
    }
}
BENCHMARK(DemoFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void PngWrite800x600(benchmark::State& state) {
    TImage image;
    if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, 800, 600, 1, 1)) {
        state.SkipWithError("cannot allocate");
        return;
    }
    // A frame-like picture: a gradient sky over flat ground, so the encoder sees real structure.
    uint8_t* p = image.LevelData(0, 0);
    for (uint32_t y = 0; y < 600; ++y)
        for (uint32_t x = 0; x < 800; ++x, p += 4) {
            p[0] = uint8_t(y < 300 ? 60 + y / 5 : 70);
            p[1] = uint8_t(y < 300 ? 90 + y / 4 : 110 + (x ^ y) % 7);
            p[2] = uint8_t(y < 300 ? 160 : 60);
            p[3] = 255;
        }
    const std::string path = (Scratch() / "png.png").string();
    for (auto _ : state) benchmark::DoNotOptimize(SaveImageFile(path.c_str(), image));
}
BENCHMARK(PngWrite800x600)->Unit(benchmark::kMillisecond);

// CPU time (user + system) of a running process, in seconds; negative when it cannot be read.
double ProcessCpuSeconds(pid_t pid) {
    FILE* f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return -1;
    char text[1024] = {};
    const size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[n] = 0;
    // The fields after the command name, which is in parentheses and may hold blanks.
    const char* p = strrchr(text, ')');
    unsigned long utime = 0, stime = 0;
    if (!p || sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return -1;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The demo in the saver's test window (/t) on the X server of DISPLAY (run the benchmark under
// xvfb-run without one): the CPU it takes over a few seconds of play once started, as a share of
// one core, and its frames a second from the count in its log. Arg: --max-fps, -1 for the
// default limit.
void SaverWindowCpu(benchmark::State& state) {
    const char* display = getenv("DISPLAY");
    const std::string program = PackedSaver();
    if (!display || !*display || program.empty()) {
        state.SkipWithError("needs DISPLAY (xvfb-run) and the packed saver");
        return;
    }
    constexpr int kStartSeconds = 3, kSeconds = 5;
    const std::string log = (Scratch() / "window.log").string();
    std::vector<std::string> args = {program, "/t", "--log", log};
    if (state.range(0) >= 0) {
        args.push_back("--max-fps");
        args.push_back(std::to_string(state.range(0)));
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string config = "XDG_CONFIG_HOME=" + (Scratch() / "config").string();
    std::vector<std::string> env = {config};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) env.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            state.SkipWithError("cannot start the saver");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(kStartSeconds));
        const double before = ProcessCpuSeconds(pid);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
        const double after = ProcessCpuSeconds(pid);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        if (before < 0 || after < 0) {
            state.SkipWithError("the saver ended early");
            return;
        }
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_one_core"] = 100.0 * (after - before) / wall;
        // The whole run's frames over its whole time: start-up included, so a lower bound.
        const std::string text = [&] {
            FILE* f = fopen(log.c_str(), "r");
            std::string t;
            if (!f) return t;
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) t.append(buffer, n);
            fclose(f);
            return t;
        }();
        const size_t at = text.rfind(" frames drawn");
        if (at != std::string::npos) {
            size_t begin = text.find_last_not_of("0123456789", at - 1);
            begin = begin == std::string::npos ? 0 : begin + 1;
            state.counters["fps_whole_run"] =
                std::stod(text.substr(begin, at - begin)) / double(kStartSeconds + kSeconds);
        }
    }
}
BENCHMARK(SaverWindowCpu)->Arg(-1)->Arg(0)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
