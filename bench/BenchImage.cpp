// Costs of getting textures off the disk: DXT decoding on the CPU (volumes, devices without the
// compressed formats), DXT encoding, and reading whole DDS files. Throughput is counted in
// decoded RGBA8 bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "image/Dds.h"
#include "image/Dxt.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "platform/Random.h"

namespace {

// A picture with smooth areas and noise, so the encoder works as it would on real textures.
TImage TestPicture(uint32_t size, uint32_t levels) {
    SeedRandom(7);
    TImage image;
    image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, size, size, 1, levels);
    for (size_t i = 0; i < image.Data.size(); i += 4) {
        const size_t pixel = i / 4;
        image.Data[i] = static_cast<uint8_t>(pixel % size);
        image.Data[i + 1] = static_cast<uint8_t>(pixel / size + Random() % 16);
        image.Data[i + 2] = static_cast<uint8_t>(Random() % 256);
        image.Data[i + 3] = static_cast<uint8_t>(255 - pixel % 97);
    }
    return image;
}

PixelFormat FormatArg(int64_t code) {
    return code == 1 ? PixelFormat::DXT1 : code == 3 ? PixelFormat::DXT3 : PixelFormat::DXT5;
}

void BM_DxtDecode(benchmark::State& state) {
    const PixelFormat format = FormatArg(state.range(0));
    TImage image = TestPicture(512, 1);
    CompressImage(image, format);
    std::vector<uint8_t> rgba(size_t(512) * 512 * 4);
    for (auto _ : state) {
        DecodeDxtSurface(format, image.Data.data(), 512, 512, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgba.size()));
}
BENCHMARK(BM_DxtDecode)->Arg(1)->Arg(3)->Arg(5);

void BM_DxtEncode(benchmark::State& state) {
    const PixelFormat format = FormatArg(state.range(0));
    const TImage image = TestPicture(256, 1);
    std::vector<uint8_t> blocks(static_cast<size_t>(ImageLevelBytes(format, 256, 256, 1)));
    for (auto _ : state) {
        EncodeDxtSurface(format, image.Data.data(), 256, 256, blocks.data());
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.Data.size()));
}
BENCHMARK(BM_DxtEncode)->Arg(1)->Arg(5);

// Reading a 1024 x 1024 DDS with its whole mip chain: A8R8G8B8 (0), DXT5 kept compressed (5),
// DXT5 decoded (-5).
void BM_DdsLoad(benchmark::State& state) {
    TImage image = TestPicture(1024, 11);
    const int64_t decodedBytes = int64_t(image.Data.size());
    const int64_t mode = state.range(0);
    if (mode != 0) CompressImage(image, PixelFormat::DXT5);
    std::vector<uint8_t> file;
    WriteDds(image, file);
    TImage out;
    for (auto _ : state) {
        ReadDds(file.data(), file.size(), "bench.dds", out, mode > 0);
        benchmark::DoNotOptimize(out.Data.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * decodedBytes);
}
BENCHMARK(BM_DdsLoad)->Arg(0)->Arg(5)->Arg(-5)->Unit(benchmark::kMillisecond);

// The same picture as PNG, for comparison with the DDS path.
void BM_PngLoad(benchmark::State& state) {
    const TImage image = TestPicture(512, 1);
    std::vector<uint8_t> file;
    EncodeImage(image, ImageFileType::Png, file);
    TImage out;
    for (auto _ : state) {
        LoadImageFromMemory(file.data(), file.size(), "bench.png", out);
        benchmark::DoNotOptimize(out.Data.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.Data.size()));
}
BENCHMARK(BM_PngLoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
