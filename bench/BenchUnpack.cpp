// Unpacking speed of the packed-data reader, in bytes of output per second, on the shared
// fixture members and on a generated archive of several megabytes (LZ-coded text and an audio
// block), side by side with libunarr on the same members when it is installed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Rar20Builder.h"
#include "packed/PackedArchive.h"
#include "platform/Paths.h"

#ifdef TAVIK_HAVE_UNARR
#include <unarr.h>
#endif

namespace {

// One case to measure: a whole archive held in memory and the name of the member to extract from
// it. The registered benchmarks keep pointers to these objects, so they must stay in place until
// the run ends.
struct TInput {
    std::string label;
    std::vector<uint8_t> image;
    std::string member;
    size_t size = 0;
};

// Text-like data: words of a fixed vocabulary in a skewed mix, with line breaks.
std::vector<uint8_t> MakeText(size_t size, uint32_t seed) {
    uint32_t state = seed;
    auto next = [&state] {
        // Unsigned arithmetic wraps at 32 bits, and the fixed seed makes the data the same on each
        // run. The shift drops the low bits, which are the least random ones in a generator of
        // this kind.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        int len = 2 + static_cast<int>(next() % 9);
        for (int k = 0; k < len; ++k) w += static_cast<char>('a' + next() % 26);
        words.push_back(w);
    }
    std::vector<uint8_t> out;
    out.reserve(size);
    while (out.size() < size) {
        uint32_t r = next() % 3000;
        // Squaring bends the even draw towards 0: r = 1500 gives word 750, so half the draws fall
        // in the first quarter of the list, and word 0 alone gets the 55 values 0 to 54. The
        // largest, r = 2999, gives 2998, inside the list.
        const std::string& w = words[(r * r) / 3000];  // small indices far more often
        out.insert(out.end(), w.begin(), w.end());
        out.push_back(next() % 12 == 0 ? '\n' : ' ');
    }
    // The last word and its separator can run up to 10 bytes past the end; this cuts the text to
    // the exact size asked for.
    out.resize(size);
    return out;
}

// Two interleaved 8-bit channels of mixed tones with a little noise.
std::vector<uint8_t> MakeAudio(size_t size) {
    std::vector<uint8_t> out(size);
    uint32_t noise = 1;
    for (size_t i = 0; i < size; ++i) {
        // Two neighbouring bytes share one time value, the even one for the first channel and the
        // odd one for the second, at 22,050 samples a second each.
        double t = static_cast<double>(i / 2) / 22050.0;
        double v = (i & 1) ? std::sin(t * 2 * M_PI * 440) * 50 + std::sin(t * 2 * M_PI * 97) * 30
                           : std::sin(t * 2 * M_PI * 330) * 60 + std::sin(t * 2 * M_PI * 1234) * 10;
        noise = noise * 1103515245u + 12345u;
        // The tones reach at most 80 either way and the noise adds -2 to 2, so values stay within
        // 46 to 210 and the cast to a byte cannot wrap.
        out[i] = static_cast<uint8_t>(128 + static_cast<int>(v) + static_cast<int>((noise >> 16) % 5) - 2);
    }
    return out;
}

std::vector<TInput> MakeInputs() {
    std::vector<TInput> inputs;
    std::string fixtures = std::string(TAVIK_SOURCE_DIR) + "/../shared/fixtures/rar/";
    struct {
        const char* label;
        const char* file;
        const char* member;
    } fixtureMembers[] = {
        {"fixture_lz_wav", "junrar_boat_regular20.rar", "BoatModernEnglish.wav"},
        {"fixture_audio_wav", "junrar_boat_audio20.rar", "BoatModernEnglish.wav"},
        {"fixture_stored_xml", "generated_stored.rar", "Data\\Scene.xml"},
    };
    for (const auto& f : fixtureMembers) {
        TInput in;
        in.label = f.label;
        in.member = f.member;
        // A fixture that cannot be read is left out and gets no benchmark, while the generated
        // inputs below do not depend on the folder.
        if (ReadFileBytes((fixtures + f.file).c_str(), in.image)) inputs.push_back(std::move(in));
    }

    std::vector<uint8_t> text = MakeText(6 << 20, 7);
    std::vector<uint8_t> audio = MakeAudio(2 << 20);
    TRar20Encoder enc;
    // One encoder makes both members in turn, each from BeginMember to EndMember, which hands over
    // the packed bytes.
    enc.BeginMember(text, false);
    enc.Block();
    enc.Greedy(text.size());
    std::vector<uint8_t> packedText = enc.EndMember();
    enc.BeginMember(audio, false);
    // The 2 matches the two interleaved channels that MakeAudio writes.
    enc.Block(true, 2);
    enc.AudioBytes(audio.size());
    std::vector<uint8_t> packedAudio = enc.EndMember();
    if (!enc.Ok()) fprintf(stderr, "generated archive: %s\n", enc.ErrorText().c_str());
    // The text goes in twice, packed and stored, so stored.bin shows the speed for the same bytes
    // with no decoding.
    std::vector<uint8_t> image = BuildTestArchive({PackedMember("text.bin", packedText, text),
                                                   PackedMember("audio.raw", packedAudio, audio),
                                                   StoredMember("stored.bin", text)});
    fprintf(stderr, "generated archive: text %zu -> %zu bytes, audio %zu -> %zu bytes\n", text.size(),
            packedText.size(), audio.size(), packedAudio.size());
    for (const char* member : {"text.bin", "audio.raw", "stored.bin"}) {
        TInput in;
        in.label = std::string("generated_") + member;
        in.member = member;
        // Each input gets its own copy of the archive and does not rely on another one's buffer.
        in.image = image;
        inputs.push_back(std::move(in));
    }
    return inputs;
}

// The list is not changed once made, so the addresses Register takes of its elements hold for the
// whole run.
const std::vector<TInput>& Inputs() {
    static std::vector<TInput> inputs = MakeInputs();
    return inputs;
}

void BM_Ours(benchmark::State& state, const TInput* in) {
    // Made once before the loop, whereas BM_Libunarr opens its stream and archive again in each
    // timed iteration.
    PackedArchive archive = MakePackedArchive(in->image.data(), in->image.size());
    std::vector<uint8_t> out;
    for (auto _ : state) {
        if (!ExtractPackedFile(out, in->member.c_str(), archive, "")) {
            state.SkipWithError("extraction failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    // After the loop the buffer still holds the last extraction, so its size is the member's
    // unpacked size and the rate counts output bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}

#ifdef TAVIK_HAVE_UNARR
void BM_Libunarr(benchmark::State& state, const TInput* in) {
    std::vector<uint8_t> out;
    std::string name = in->member;  // libunarr names members with "/"
    std::replace(name.begin(), name.end(), '\\', '/');
    for (auto _ : state) {
        ar_stream* stream = ar_open_memory(in->image.data(), in->image.size());
        ar_archive* ar = stream ? ar_open_rar_archive(stream) : nullptr;
        // The null checks chain: with no stream there is no archive, and with no archive ok is
        // false before any entry is looked up.
        bool ok = ar && ar_parse_entry_for(ar, name.c_str());
        if (ok) {
            out.resize(ar_entry_get_size(ar));
            ok = ar_entry_uncompress(ar, out.data(), out.size());
        }
        // The archive reads through the stream, so it is closed first. Both are closed before ok
        // is tested, so the failing path releases them too.
        if (ar) ar_close_archive(ar);
        if (stream) ar_close(stream);
        if (!ok) {
            state.SkipWithError("libunarr cannot extract this member");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}
#endif

// Benchmarks are registered at run time because the list depends on which fixtures could be read.
// Both readers get the same input under matching names, such as Unpack/ours/generated_text.bin.
int Register() {
    for (const TInput& in : Inputs()) {
        benchmark::RegisterBenchmark(("Unpack/ours/" + in.label).c_str(), BM_Ours, &in)->Unit(benchmark::kMillisecond);
#ifdef TAVIK_HAVE_UNARR
        benchmark::RegisterBenchmark(("Unpack/libunarr/" + in.label).c_str(), BM_Libunarr, &in)
            ->Unit(benchmark::kMillisecond);
#endif
    }
    return 0;
}

// The value only serves to run Register during static initialisation, before main looks for
// benchmarks. The archives are therefore generated at each start, even when a filter leaves their
// cases out.
const int kRegistered = Register();

}  // namespace

BENCHMARK_MAIN();
