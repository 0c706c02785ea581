// The sound family: a bell-like effect and a short piece of music in two parts, an intro
// played once and a loop that repeats without a seam. Everything is synthesised here from
// sines, seeded noise and plucked strings (Karplus-Strong), then written with libsndfile.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstring>
#include <filesystem>
#include <vector>

#include "AssetFamilies.h"
#include "platform/Paths.h"
#include "platform/Random.h"

namespace {

constexpr uint32_t kSeed = 0x50554E44;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kMusicRate = 44100;
constexpr double kBeat = 0.5;  // 120 beats a minute

// ---- writing ------------------------------------------------------------------------------

struct TMemoryFile {
    std::vector<uint8_t> Bytes;
    sf_count_t Pos = 0;
};

sf_count_t MemLength(void* u) { return static_cast<sf_count_t>(static_cast<TMemoryFile*>(u)->Bytes.size()); }
sf_count_t MemSeek(sf_count_t offset, int whence, void* u) {
    auto* m = static_cast<TMemoryFile*>(u);
    sf_count_t base = whence == SEEK_CUR ? m->Pos : whence == SEEK_END ? MemLength(u) : 0;
    if (base + offset < 0) return -1;
    return m->Pos = base + offset;
}
sf_count_t MemRead(void* out, sf_count_t count, void* u) {
    auto* m = static_cast<TMemoryFile*>(u);
    sf_count_t n = std::max<sf_count_t>(0, std::min<sf_count_t>(count, MemLength(u) - m->Pos));
    if (n > 0) std::memcpy(out, m->Bytes.data() + m->Pos, static_cast<size_t>(n));
    m->Pos += n;
    return n;
}
sf_count_t MemWrite(const void* data, sf_count_t count, void* u) {
    auto* m = static_cast<TMemoryFile*>(u);
    size_t end = static_cast<size_t>(m->Pos + count);
    if (end > m->Bytes.size()) m->Bytes.resize(end);
    std::memcpy(m->Bytes.data() + m->Pos, data, static_cast<size_t>(count));
    m->Pos += count;
    return count;
}
sf_count_t MemTell(void* u) { return static_cast<TMemoryFile*>(u)->Pos; }

uint32_t OggCrc(const uint8_t* data, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// libsndfile gives each Ogg stream a random serial number; a fixed one (and the page checksums
// that cover it) makes the file the same on every run.
void FixOggSerial(std::vector<uint8_t>& ogg, uint32_t serial) {
    size_t at = 0;
    while (at + 27 <= ogg.size() && std::memcmp(&ogg[at], "OggS", 4) == 0) {
        size_t segments = ogg[at + 26];
        if (at + 27 + segments > ogg.size()) return;
        size_t body = 0;
        for (size_t s = 0; s < segments; ++s) body += ogg[at + 27 + s];
        size_t length = 27 + segments + body;
        if (at + length > ogg.size()) return;
        for (int i = 0; i < 4; ++i) ogg[at + 14 + i] = static_cast<uint8_t>(serial >> (8 * i));
        std::memset(&ogg[at + 22], 0, 4);
        uint32_t crc = OggCrc(&ogg[at], length);
        for (int i = 0; i < 4; ++i) ogg[at + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
        at += length;
    }
}

// Writes interleaved frames -1..1 as 16-bit WAV or as Ogg Vorbis.
bool WriteSound(const std::string& path, const std::vector<float>& pcm, int channels, int rate, bool vorbis) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = vorbis ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    TMemoryFile file;
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!f) {
        fprintf(stderr, "tavik-gen-assets: %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    if (vorbis) {
        double quality = 0.25;
        sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    }
    sf_count_t frames = static_cast<sf_count_t>(pcm.size() / channels);
    bool ok = sf_writef_float(f, pcm.data(), frames) == frames;
    sf_close(f);
    if (!ok) return false;
    if (vorbis) FixOggSerial(file.Bytes, kSeed);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!WriteFileAtomic(path.c_str(), file.Bytes.data(), file.Bytes.size())) {
        fprintf(stderr, "tavik-gen-assets: cannot write %s: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    printf("  %s (%zu bytes)\n", path.c_str(), file.Bytes.size());
    return true;
}

// ---- synthesis ----------------------------------------------------------------------------

double Noise() { return Random() / 16383.5 - 1.0; }

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A stereo buffer that notes are added into.
struct TMix {
    explicit TMix(double seconds) : Frames(static_cast<size_t>(seconds * kMusicRate)), Pcm(Frames * 2, 0.0f) {}
    void Add(size_t frame, float left, float right) {
        if (frame >= Frames) return;
        Pcm[2 * frame] += left;
        Pcm[2 * frame + 1] += right;
    }
    size_t Frames;
    std::vector<float> Pcm;
};

// A soft chord tone: two slightly detuned sines with a second harmonic, slow in and out.
void Pad(TMix& mix, double start, double length, int midi, float gain, float pan) {
    const double hz = NoteHz(midi), attack = 0.35, release = 0.8;
    size_t first = static_cast<size_t>(start * kMusicRate);
    size_t count = static_cast<size_t>((length + release) * kMusicRate);
    for (size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / kMusicRate;
        double env = std::min(1.0, t / attack);
        if (t > length) env *= std::max(0.0, 1.0 - (t - length) / release);
        double v = std::sin(kTwoPi * hz * 0.998 * t) + std::sin(kTwoPi * hz * 1.002 * t) +
                   0.3 * std::sin(kTwoPi * hz * 2.0 * t);
        float s = static_cast<float>(v * env * gain);
        mix.Add(first + i, s * (1.0f - pan) * 0.5f, s * (1.0f + pan) * 0.5f);
    }
}

// A plucked string: a delay line of one period filled with seeded noise, averaged as it runs.
void Pluck(TMix& mix, double start, int midi, float gain, float pan) {
    const double seconds = 1.2;
    size_t period = static_cast<size_t>(kMusicRate / NoteHz(midi));
    std::vector<double> line(period);
    for (double& v : line) v = Noise();
    size_t first = static_cast<size_t>(start * kMusicRate);
    size_t count = static_cast<size_t>(seconds * kMusicRate);
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t next = (at + 1) % period;
        double out = line[at];
        line[at] = 0.4985 * (line[at] + line[next]);
        at = next;
        double fade = i + 2000 > count ? (count - i) / 2000.0 : 1.0;
        float s = static_cast<float>(out * gain * fade);
        mix.Add(first + i, s * (1.0f - pan) * 0.5f, s * (1.0f + pan) * 0.5f);
    }
}

// A round bass note that dies away over the beat pair it starts.
void Bass(TMix& mix, double start, int midi, float gain) {
    const double hz = NoteHz(midi), length = 2 * kBeat;
    size_t first = static_cast<size_t>(start * kMusicRate);
    size_t count = static_cast<size_t>(length * kMusicRate);
    for (size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / kMusicRate;
        double env = std::min(1.0, t / 0.01) * std::exp(-2.5 * t) * (1.0 - t / length);
        double v = std::sin(kTwoPi * hz * t) + 0.25 * std::sin(kTwoPi * hz * 2 * t);
        float s = static_cast<float>(v * env * gain);
        mix.Add(first + i, s * 0.5f, s * 0.5f);
    }
}

struct TChord {
    int Root;      // bass note
    int Tones[3];  // pad and arpeggio notes, octave 4
};

// One bar of four beats: the pad holds the chord, the bass marks beats one and three, the
// string plays the chord up and down in eighths.
void Bar(TMix& mix, double start, const TChord& c, bool withString) {
    const float pans[3] = {-0.4f, 0.0f, 0.4f};
    for (int n = 0; n < 3; ++n) Pad(mix, start, 4 * kBeat, c.Tones[n], 0.05f, pans[n]);
    Bass(mix, start, c.Root, 0.22f);
    Bass(mix, start + 2 * kBeat, c.Root, 0.18f);
    if (!withString) return;
    const int order[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    for (int e = 0; e < 8; ++e) {
        int octave = e >= 4 ? 24 : 12;
        Pluck(mix, start + e * kBeat / 2, c.Tones[order[e]] + octave, e % 4 == 0 ? 0.3f : 0.2f, e % 2 ? 0.35f : -0.35f);
    }
}

float Peak(const std::vector<float>& pcm) {
    float peak = 0;
    for (float v : pcm) peak = std::max(peak, std::fabs(v));
    return peak;
}

void Scale(std::vector<float>& pcm, float gain) {
    for (float& v : pcm) v *= gain;
}

// The effect: a struck bell, partials of a bell's inharmonic series, the high ones dying first,
// over a short burst of seeded noise for the strike.
bool MakeBell(const std::string& path) {
    const int rate = 22050;
    const double seconds = 0.8, hz = 660.0;
    const double ratios[] = {0.5, 1.0, 1.19, 1.56, 2.0, 2.51, 2.66, 3.01};
    const double amps[] = {0.35, 1.0, 0.6, 0.45, 0.35, 0.2, 0.15, 0.1};
    std::vector<float> pcm(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < pcm.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double v = 0;
        for (size_t p = 0; p < std::size(ratios); ++p) v += amps[p] * std::sin(kTwoPi * hz * ratios[p] * t) * std::exp(-t * (3.0 + 2.5 * ratios[p]));
        v *= std::min(1.0, t / 0.003);
        v += Noise() * 0.3 * std::exp(-t * 120.0);
        double tail = seconds - t;
        if (tail < 0.05) v *= tail / 0.05;
        pcm[i] = static_cast<float>(v);
    }
    Scale(pcm, 0.7f / Peak(pcm));
    return WriteSound(path, pcm, 1, rate, false);
}

}  // namespace

bool GenerateSounds(const std::string& dataRoot) {
    SeedRandom(kSeed);
    const std::string folder = dataRoot + "/Sound/";
    bool ok = MakeBell(folder + "Bell.wav");

    // A minor: Am F C G for the loop, Am G as the intro (notes as MIDI numbers).
    const TChord am{45, {57, 60, 64}}, f{41, {57, 60, 65}}, c{48, {55, 60, 64}}, g{43, {55, 59, 62}};
    const double bar = 4 * kBeat;

    // Intro: two bars, the string joining in the second; what still rings at its end is faded
    // out within the last tenth of a second, since the loop follows on its own.
    TMix intro(2 * bar + 2.0);
    Bar(intro, 0, am, false);
    Bar(intro, bar, g, true);
    intro.Frames = static_cast<size_t>(2 * bar * kMusicRate);
    intro.Pcm.resize(intro.Frames * 2);
    const size_t fade = kMusicRate / 10;
    for (size_t i = 0; i < fade; ++i) {
        float k = static_cast<float>(fade - i) / fade;
        size_t frame = intro.Frames - fade + i;
        intro.Pcm[2 * frame] *= k;
        intro.Pcm[2 * frame + 1] *= k;
    }

    // Loop: four bars, rendered with room for the last notes to ring on, which is then folded
    // back onto the start, exactly as it sounds when the loop repeats.
    TMix loop(4 * bar + 2.0);
    const TChord* chords[4] = {&am, &f, &c, &g};
    for (int b = 0; b < 4; ++b) Bar(loop, b * bar, *chords[b], true);
    const size_t length = static_cast<size_t>(4 * bar * kMusicRate);
    for (size_t i = length * 2; i < loop.Pcm.size(); ++i) loop.Pcm[i - length * 2] += loop.Pcm[i];
    loop.Pcm.resize(length * 2);

    // Both parts at one level, so the step from intro to loop is not heard.
    float gain = 0.8f / std::max(Peak(intro.Pcm), Peak(loop.Pcm));
    Scale(intro.Pcm, gain);
    Scale(loop.Pcm, gain);
    ok = WriteSound(folder + "Intro.ogg", intro.Pcm, 2, kMusicRate, true) && ok;
    ok = WriteSound(folder + "Loop.ogg", loop.Pcm, 2, kMusicRate, true) && ok;
    return ok;
}
