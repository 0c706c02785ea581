/*
 * Encodes tones and given samples into whole WAV, Ogg Vorbis or FLAC files without touching the
 * disk. Both makers fill an SF_INFO, open libsndfile over five callbacks and pass a TMemoryOut as
 * the user pointer, which the callbacks cast back to reach the bytes and the position. The file is
 * complete once sf_close has run, so the makers close first and return the bytes afterwards. If
 * libsndfile refuses the format, the result is an empty vector.
 */
#pragma once
// Sound files made inside the tests with libsndfile's writers, held in memory.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct TMemoryOut {
    std::vector<uint8_t> Bytes;
    sf_count_t Pos = 0;
};

inline sf_count_t OutLength(void* u) { return static_cast<sf_count_t>(static_cast<TMemoryOut*>(u)->Bytes.size()); }
inline sf_count_t OutSeek(sf_count_t off, int whence, void* u) {
    auto* m = static_cast<TMemoryOut*>(u);
    sf_count_t base = whence == SEEK_CUR ? m->Pos : whence == SEEK_END ? static_cast<sf_count_t>(m->Bytes.size()) : 0;
    // A target before the start is refused and leaves the position alone. One past the end is
    // allowed, as in a real file.
    if (base + off < 0) return -1;
    m->Pos = base + off;
    return m->Pos;
}
inline sf_count_t OutRead(void* dst, sf_count_t n, void* u) {
    auto* m = static_cast<TMemoryOut*>(u);
    sf_count_t size = static_cast<sf_count_t>(m->Bytes.size());
    if (m->Pos >= size) return 0;
    // Near the end the count shrinks to what is left, and at the end the function has already
    // returned 0.
    if (n > size - m->Pos) n = size - m->Pos;
    std::memcpy(dst, m->Bytes.data() + m->Pos, static_cast<size_t>(n));
    m->Pos += n;
    return n;
}
inline sf_count_t OutWrite(const void* src, sf_count_t n, void* u) {
    auto* m = static_cast<TMemoryOut*>(u);
    // Grows the file only when the write goes past its end. Writers go back to fill in sizes in
    // the header, and that must overwrite bytes without cutting off the rest. A gap left by a seek
    // becomes zeros.
    if (static_cast<size_t>(m->Pos + n) > m->Bytes.size()) m->Bytes.resize(static_cast<size_t>(m->Pos + n));
    std::memcpy(m->Bytes.data() + m->Pos, src, static_cast<size_t>(n));
    m->Pos += n;
    return n;
}
inline sf_count_t OutTell(void* u) { return static_cast<TMemoryOut*>(u)->Pos; }

enum class TSoundKind { Wav, Ogg, Flac };

// A sine tone of the given length; frame values are identical on every channel.
inline std::vector<uint8_t> MakeTone(TSoundKind kind, int channels, int rate, int frames, float hz = 440.0f,
                                     float amplitude = 0.5f) {
    int format = kind == TSoundKind::Wav    ? SF_FORMAT_WAV | SF_FORMAT_PCM_16
                 : kind == TSoundKind::Ogg  ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                                            : SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    TMemoryOut out;
    SF_VIRTUAL_IO io{OutLength, OutSeek, OutRead, OutWrite, OutTell};
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &out);
    if (!f) return {};
    std::vector<float> pcm(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<size_t>(i) * channels + c] = amplitude * std::sin(6.2831853f * hz * i / rate);
    // Counts in frames, while sf_write_short in MakeWav counts single samples.
    sf_writef_float(f, pcm.data(), frames);
    sf_close(f);
    return out.Bytes;
}

// A 16-bit WAV whose frames are given exactly (no encoder in between).
inline std::vector<uint8_t> MakeWav(int channels, int rate, const std::vector<int16_t>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    TMemoryOut out;
    SF_VIRTUAL_IO io{OutLength, OutSeek, OutRead, OutWrite, OutTell};
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &out);
    if (!f) return {};
    // The number of samples must be a multiple of the channels, so that the last frame is whole.
    sf_write_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
    return out.Bytes;
}

}  // namespace
