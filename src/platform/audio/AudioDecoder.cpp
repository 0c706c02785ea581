#include "platform/audio/AudioDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/BinaryReader.h"
#include "platform/Log.h"
#include "platform/Text.h"

namespace {

using TMemoryFile = TAudioDecoder::TMemoryFile;

sf_count_t MemLength(void* user) { return static_cast<TMemoryFile*>(user)->Size; }

sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<TMemoryFile*>(user);
    int64_t base = whence == SEEK_CUR ? m->Pos : whence == SEEK_END ? m->Size : 0;
    // Offsets come from the file's own headers: keep the arithmetic from overflowing and the
    // position inside [0, size], so a later read can never leave the block.
    if (offset > m->Size || offset < -m->Size) return -1;
    int64_t pos = base + offset;
    if (pos < 0) return -1;
    m->Pos = std::min(pos, m->Size);
    return m->Pos;
}

sf_count_t MemRead(void* out, sf_count_t count, void* user) {
    auto* m = static_cast<TMemoryFile*>(user);
    if (count <= 0 || m->Pos >= m->Size) return 0;
    sf_count_t n = std::min<sf_count_t>(count, m->Size - m->Pos);
    std::memcpy(out, m->Data + m->Pos, static_cast<size_t>(n));
    m->Pos += n;
    return n;
}

sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t MemTell(void* user) { return static_cast<TMemoryFile*>(user)->Pos; }

// libsndfile quietly plays a WAV whose data chunk runs past the end of the file up to where the
// file stops; such a file was cut short in transfer, and is refused like any other broken one.
bool WavDataCutShort(const uint8_t* data, size_t size) {
    TBinaryReader r(data, size);
    char riff[4], wave[4];
    r.ReadBytes(riff, 4);
    r.U32();
    r.ReadBytes(wave, 4);
    if (!r.Ok() || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(wave, "WAVE", 4) != 0) return false;
    while (r.Remaining() >= 8) {
        char id[4];
        r.ReadBytes(id, 4);
        uint32_t length = r.U32();
        if (std::memcmp(id, "data", 4) == 0) return length > r.Remaining();
        if (!r.Skip(length + (length & 1u))) return false;
    }
    return false;
}

// Scaled by 32768 the way libsndfile scaled 16-bit files to floats, so their frames come back
// unchanged.
int16_t ToShort(float v) {
    float scaled = v * 32768.0f;
    if (!(scaled > -32768.0f)) return -32768;  // also NaN
    if (scaled >= 32767.0f) return 32767;
    return static_cast<int16_t>(std::lrint(scaled));
}

}  // namespace

TAudioDecoder::~TAudioDecoder() { Close(); }

bool TAudioDecoder::Open(const uint8_t* data, size_t size, const char* name, bool mono) {
    Close();
    FileName = name ? name : "";
    Error = false;
    if (!data || size == 0) {
        Log().Write("Sound %s: empty file", FileName.c_str());
        return false;
    }
    if (WavDataCutShort(data, size)) {
        Log().Write("Sound %s: file is cut short", FileName.c_str());
        return false;
    }
    Memory = {data, static_cast<int64_t>(size), 0};
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    File = sf_open_virtual(&io, SFM_READ, &info, &Memory);
    if (!File) {
        Log().Write("Sound %s: not a readable sound file (%s)", FileName.c_str(), sf_strerror(nullptr));
        return false;
    }
    const char* problem = nullptr;
    if (info.channels < 1 || info.channels > kMaxFileChannels) problem = "unsupported channel count";
    else if (info.samplerate < kMinRate || info.samplerate > kMaxRate) problem = "unsupported sample rate";
    else if (info.frames < 0 || (info.frames != SF_COUNT_MAX && info.frames / info.samplerate > kMaxStreamSeconds))
        problem = "absurd length";
    if (problem) {
        Log().Write("Sound %s: %s", FileName.c_str(), problem);
        Close();
        return false;
    }
    FileChannels = info.channels;
    OutChannels = (mono || FileChannels > 2) ? 1 : FileChannels;
    SampleRate = info.samplerate;
    Claimed = info.frames == SF_COUNT_MAX ? -1 : info.frames;
    // Integer files are read as floats scaled to -1..1; clipping is ours, so a float file that
    // overshoots does not wrap around.
    sf_command(File, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    return true;
}

void TAudioDecoder::Close() {
    if (File) sf_close(File);
    File = nullptr;
    Memory = {};
    FileChannels = OutChannels = SampleRate = 0;
    Claimed = -1;
}

int TAudioDecoder::Read(int16_t* out, int frames) {
    if (!File || Error || frames <= 0) return 0;
    constexpr int kChunk = 4096;
    Scratch.resize(static_cast<size_t>(kChunk) * FileChannels);
    int done = 0;
    while (done < frames) {
        int want = std::min(kChunk, frames - done);
        float* dst = Scratch.data();
        sf_count_t got = sf_readf_float(File, dst, want);
        if (got <= 0) {
            if (sf_error(File) != SF_ERR_NO_ERROR) Error = true;
            break;
        }
        int16_t* o = out + static_cast<size_t>(done) * OutChannels;
        for (sf_count_t f = 0; f < got; ++f) {
            const float* in = dst + f * FileChannels;
            if (OutChannels == FileChannels) {
                for (int c = 0; c < FileChannels; ++c) *o++ = ToShort(in[c]);
            } else {
                float sum = 0;
                for (int c = 0; c < FileChannels; ++c) sum += in[c];
                *o++ = ToShort(sum / FileChannels);
            }
        }
        done += static_cast<int>(got);
        if (got < want) break;
    }
    return done;
}

bool TAudioDecoder::Rewind() {
    if (!File) return false;
    Error = false;
    return sf_seek(File, 0, SEEK_SET) == 0;
}

bool DecodeAudio(const uint8_t* data, size_t size, const char* name, bool mono, size_t maxFrames, TDecodedAudio& out) {
    out = {};
    TAudioDecoder dec;
    if (!dec.Open(data, size, name, mono)) return false;
    if (dec.ClaimedFrames() > 0 && static_cast<uint64_t>(dec.ClaimedFrames()) > maxFrames) {
        Log().Write("Sound %s: too long to hold in memory", dec.Name());
        return false;
    }
    const int ch = dec.Channels();
    constexpr size_t kStep = 16384;
    size_t frames = 0;
    // Grows by what was actually decoded, never by the length the header claims; one frame past
    // the limit is enough to know the sound is too long.
    while (frames <= maxFrames) {
        size_t want = std::min(kStep, maxFrames + 1 - frames);
        out.Samples.resize((frames + want) * ch);
        int got = dec.Read(out.Samples.data() + frames * ch, static_cast<int>(want));
        frames += static_cast<size_t>(got);
        if (static_cast<size_t>(got) < want) break;
    }
    out.Samples.resize(frames * ch);
    const char* problem = nullptr;
    if (dec.Failed()) problem = "decoding error";
    else if (frames > maxFrames) problem = "too long to hold in memory";
    else if (frames == 0) problem = "no sound in it";
    else if (dec.ClaimedFrames() > 0 && frames < static_cast<uint64_t>(dec.ClaimedFrames())) problem = "file is cut short";
    if (problem) {
        Log().Write("Sound %s: %s", dec.Name(), problem);
        out = {};
        return false;
    }
    out.Channels = ch;
    out.Rate = dec.Rate();
    return true;
}

bool AudioFormatReadable(const char* extension) {
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        info.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0) continue;
        if (info.extension && EqualNoCase(info.extension, extension)) return true;
    }
    // libsndfile names its MPEG format by "m1a"; MP3 files are the common case of it.
    if (EqualNoCase(extension, "mp3")) return AudioFormatReadable("m1a");
    if (EqualNoCase(extension, "ogg")) return AudioFormatReadable("oga");
    return false;
}
