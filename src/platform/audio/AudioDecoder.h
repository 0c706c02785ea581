#pragma once
// Decoding of sound files (WAV, OGG Vorbis, FLAC, MP3 and whatever else libsndfile reads) from
// a block of bytes in memory, to interleaved 16-bit frames of one or two channels. The bytes
// come from the disk or from the packed archive alike, and are never trusted: a block that is
// not audio, names an absurd rate, channel count or length, or stops short is refused with one
// log line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

// A whole sound decoded into memory.
struct TDecodedAudio {
    std::vector<int16_t> Samples;  // interleaved, Channels per frame
    int Channels = 0;              // 1 or 2
    int Rate = 0;                  // frames per second
    size_t Frames() const { return Channels ? Samples.size() / Channels : 0; }
};

class TAudioDecoder {
public:
    static constexpr int kMinRate = 1000;
    static constexpr int kMaxRate = 384000;
    static constexpr int kMaxFileChannels = 16;
    // A stream longer than this (by its header) is taken for a broken file.
    static constexpr double kMaxStreamSeconds = 24.0 * 3600.0;

    TAudioDecoder() = default;
    ~TAudioDecoder();
    TAudioDecoder(const TAudioDecoder&) = delete;
    TAudioDecoder& operator=(const TAudioDecoder&) = delete;

    // Opens a decoder over data[0..size), which must stay valid and unchanged until Close.
    // With mono set, or for files of more than two channels, frames come out mixed to one
    // channel. name is only used in log lines.
    bool Open(const uint8_t* data, size_t size, const char* name, bool mono = false);
    void Close();
    bool IsOpen() const { return File != nullptr; }

    int Channels() const { return OutChannels; }
    int Rate() const { return SampleRate; }
    // The length the file claims, or -1 when it does not say.
    int64_t ClaimedFrames() const { return Claimed; }
    const char* Name() const { return FileName.c_str(); }

    // Reads up to frames frames into out (frames x Channels() values). Returns the number read;
    // 0 at the end. Failed() tells a decoding error from the end.
    int Read(int16_t* out, int frames);
    bool Failed() const { return Error; }
    // Back to the first frame.
    bool Rewind();

    // The virtual file, public for the C callbacks.
    struct TMemoryFile {
        const uint8_t* Data = nullptr;
        int64_t Size = 0;
        int64_t Pos = 0;
    };

private:
    SNDFILE* File = nullptr;
    TMemoryFile Memory;
    int FileChannels = 0;
    int OutChannels = 0;
    int SampleRate = 0;
    int64_t Claimed = -1;
    bool Error = false;
    std::string FileName;
    std::vector<float> Scratch;
};

// Decodes a whole block. Refuses (log line, false) what TAudioDecoder refuses, a sound longer
// than maxFrames frames, an empty sound and one that stops short of the length it claims.
bool DecodeAudio(const uint8_t* data, size_t size, const char* name, bool mono, size_t maxFrames, TDecodedAudio& out);

// Whether the installed libsndfile reads files of this extension ("mp3", "ogg", ...).
bool AudioFormatReadable(const char* extension);
