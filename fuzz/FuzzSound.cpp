// Fuzz target for the sound decoder (libsndfile behind our memory file and WAV check): the
// input is read to its end in small pieces, rewound and read again, or decoded whole. Whatever
// opens must say one or two channels and a rate within the limits.
#include <cstdint>
#include <cstdlib>

#include "platform/Log.h"
#include "platform/audio/AudioDecoder.h"

namespace {

// Enough for every frame of a small input: a decoder that keeps reading past it is broken.
constexpr int kMaxReads = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Log().Enabled = 0;
    // Opening is most of a run's cost (libsndfile sets up every decoder it tries), so each input
    // is opened once: the last byte picks the whole-sound decode or the piecewise reader, and
    // whether frames are mixed to mono.
    const uint8_t pick = size ? data[size - 1] : 0;
    if (pick & 2) {
        TDecodedAudio whole;
        if (DecodeAudio(data, size, "fuzz.snd", (pick & 1) != 0, 1u << 20, whole) &&
            (whole.Channels < 1 || whole.Channels > 2 || whole.Frames() == 0 || whole.Frames() > (1u << 20)))
            abort();
        return 0;
    }
    const bool mono = (pick & 1) != 0;
    TAudioDecoder decoder;
    if (!decoder.Open(data, size, "fuzz.snd", mono)) return 0;
    const int channels = decoder.Channels();
    if (channels < 1 || channels > 2 || (mono && channels != 1)) abort();
    if (decoder.Rate() < TAudioDecoder::kMinRate || decoder.Rate() > TAudioDecoder::kMaxRate) abort();
    int16_t frames[256 * 2];
    for (int pass = 0; pass < 2; ++pass) {
        int reads = 0;
        while (decoder.Read(frames, 256) > 0)
            if (++reads > kMaxReads) break;
        if (!decoder.Rewind()) break;
    }
    return 0;
}
