#pragma once
// A decoded sound held by the output (an OpenAL buffer), played by any number of voices.
#include <cstddef>
#include <cstdint>

struct TDecodedAudio;

class CAudioBuffer {
public:
    CAudioBuffer() = default;
    ~CAudioBuffer();
    CAudioBuffer(const CAudioBuffer&) = delete;
    CAudioBuffer& operator=(const CAudioBuffer&) = delete;

    // Copies the frames to the open device. False (with a log line) when no device is open or
    // the device refuses the data.
    bool Create(const TDecodedAudio& audio, const char* name);
    // A voice still playing the buffer must be given another buffer (or none) first.
    void Destroy();
    bool IsValid() const;

    unsigned Id() const { return IsValid() ? Buffer : 0; }
    int Channels() const { return ChannelCount; }
    int Rate() const { return SampleRate; }
    size_t Frames() const { return FrameCount; }

private:
    unsigned Buffer = 0;
    uint32_t Serial = 0;
    int ChannelCount = 0;
    int SampleRate = 0;
    size_t FrameCount = 0;
};

// Hands the frames of one buffer-sized piece to an OpenAL buffer (shared with the streams).
bool FillAlBuffer(unsigned buffer, const int16_t* samples, size_t frames, int channels, int rate);
