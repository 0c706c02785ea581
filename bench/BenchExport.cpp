// The export and its archive writer. Figures:
//   ExportDemo          tavik-export of the demo scene as its own process: load the scene with
//                       every manager, read and pack the files, write and check the saver (wall
//                       time); counters: files, unpacked and archive bytes.
//   PackDemoFiles/...   the writer alone over the files that export packs (read back from its
//                       saver): stored, packed member by member, and solid; bytes/s is the input
//                       rate, "size" the archive, "vs_xz" the size over xz -6 of the same bytes.
//   Xz6DemoFiles        liblzma preset 6 over the same files end to end, for comparison.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <lzma.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "packed/PackedArchive.h"
#include "packed/PackedData.h"
#include "packed/TRarWriter.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path Work() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "tavik-bench-export";
        std::error_code ec;
        fs::remove_all(d, ec);
        fs::create_directories(d / "SaverData");
        fs::create_directory_symlink(TAVIK_SOURCE_DIR "/Data", d / "Data");
        // Our data has only the preview picture of the dialog's three.
        FILE* f = fopen((d / "SaverData/demo.ini").c_str(), "w");
        if (f) {
            fputs("[DIALOG]\nscreen_settings=Data/Bitmap/Preview.bmp\nLogo=Data/Bitmap/Preview.bmp\n", f);
            fclose(f);
        }
        return d;
    }();
    return dir;
}

bool RunExport() {
    std::vector<std::string> args = {TAVIK_EXPORT_TOOL, "--work", Work().string(), "--saver", TAVIK_SAVER_PROGRAM,
                                     "Demo.xml", "demo.ini"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct TFile {
    std::string Name;
    std::vector<uint8_t> Bytes;
};

// The files of the demo's export, in archive order.
const std::vector<TFile>& DemoFiles() {
    static const std::vector<TFile> files = [] {
        std::vector<TFile> out;
        std::vector<uint8_t> image;
        if (!RunExport() || !ReadPackedImageFile((Work() / "OUT/Saver.scr").c_str(), kPackedDataId, image, false)) return out;
        PackedArchive archive = MakePackedArchive(image.data(), image.size());
        VisitPackedMembers(archive, [&](size_t, const PackedFileEntry& e, const std::vector<uint8_t>& data, bool) {
            out.push_back({std::string(e.name.data(), e.name.size()), data});
        });
        return out;
    }();
    return files;
}

size_t Total(const std::vector<TFile>& files) {
    size_t n = 0;
    for (const TFile& f : files) n += f.Bytes.size();
    return n;
}

size_t Xz6Size(const std::vector<TFile>& files) {
    std::vector<uint8_t> all;
    for (const TFile& f : files) all.insert(all.end(), f.Bytes.begin(), f.Bytes.end());
    std::vector<uint8_t> out(lzma_stream_buffer_bound(all.size()));
    size_t pos = 0;
    if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC32, nullptr, all.data(), all.size(), out.data(), &pos, out.size()) != LZMA_OK)
        return 0;
    return pos;
}

void ExportDemo(benchmark::State& state) {
    if (DemoFiles().empty()) return state.SkipWithError("the demo does not export");
    for (auto _ : state)
        if (!RunExport()) return state.SkipWithError("the export failed");
    std::vector<uint8_t> image;
    ReadPackedImageFile((Work() / "OUT/Saver.scr").c_str(), kPackedDataId, image, false);
    state.counters["files"] = double(DemoFiles().size());
    state.counters["unpacked"] = double(Total(DemoFiles()));
    state.counters["archive"] = double(image.size());
}
BENCHMARK(ExportDemo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void PackDemoFiles(benchmark::State& state) {
    const std::vector<TFile>& files = DemoFiles();
    if (files.empty()) return state.SkipWithError("the demo does not export");
    const TRarPacking packing = static_cast<TRarPacking>(state.range(0));
    size_t size = 0;
    for (auto _ : state) {
        TRarWriter writer(packing);
        for (const TFile& f : files) writer.AddFile(f.Name.c_str(), f.Bytes.data(), f.Bytes.size());
        size = writer.Finish().size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Total(files)));
    state.counters["size"] = double(size);
    static const size_t xz = Xz6Size(files);
    if (xz) state.counters["vs_xz"] = double(size) / double(xz);
}
BENCHMARK(PackDemoFiles)
    ->ArgName("store0_pack1_solid2")
    ->Arg(int(TRarPacking::Store))
    ->Arg(int(TRarPacking::Compress))
    ->Arg(int(TRarPacking::Solid))
    ->Unit(benchmark::kMillisecond);

void Xz6DemoFiles(benchmark::State& state) {
    const std::vector<TFile>& files = DemoFiles();
    if (files.empty()) return state.SkipWithError("the demo does not export");
    size_t size = 0;
    for (auto _ : state) size = Xz6Size(files);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Total(files)));
    state.counters["size"] = double(size);
}
BENCHMARK(Xz6DemoFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
