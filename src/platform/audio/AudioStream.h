#pragma once
// A sound decoded while it plays: the encoded file stays in memory and a small ring of output
// buffers is refilled from it by the device's Pump. Looping is seamless (the decoder wraps
// around while filling) and may be switched at any time; switched on during the last pass it
// carries on instead of ending. A stream that plays to its end without looping raises its end
// handler once, from Pump.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioVoice.h"

class CAudioDevice;

class CAudioStream {
public:
    static constexpr int kBufferCount = 4;
    // Each buffer holds this much time, so a frame may take up to about a second before the
    // output runs dry.
    static constexpr int kBufferMilliseconds = 250;

    explicit CAudioStream(CAudioDevice& device);
    ~CAudioStream();
    CAudioStream(const CAudioStream&) = delete;
    CAudioStream& operator=(const CAudioStream&) = delete;

    // Takes the encoded file; false (with a log line) for a file the decoder refuses or with no
    // device open.
    bool Open(std::vector<uint8_t> bytes, const char* name);
    void Close();
    bool IsOpen() const { return Opened; }

    // From the start; a playing stream restarts.
    void Play(bool loop);
    // Stops without raising the end handler.
    void Stop();
    void SetLooping(bool loop);
    bool IsLooping() const { return Looping; }
    // True from Play until it stopped or played out (underruns included).
    bool IsPlaying() const { return Playing; }

    int Channels() const { return Decoder.Channels(); }
    int Rate() const { return Decoder.Rate(); }
    // Gain, pitch and pan of the stream.
    CAudioVoice& Voice() { return Out; }

    void SetEndHandler(std::function<void()> handler) { OnEnd = std::move(handler); }

    // For the device: refill the ring, report and then raise the end, give back the AL objects
    // when the device closes first.
    void Refill();
    bool TakeEnded();
    void NotifyEnd();
    void Release();

private:
    bool FillBuffer(unsigned buffer);
    void QueueFree();

    CAudioDevice* Device;
    std::vector<uint8_t> Bytes;
    TAudioDecoder Decoder;
    CAudioVoice Out;
    unsigned Buffers[kBufferCount] = {};
    std::vector<unsigned> Free;
    std::vector<int16_t> Pcm;
    bool Opened = false;
    bool Playing = false;
    bool Looping = false;
    bool DecoderDone = false;
    bool EndPending = false;
    bool ReportedError = false;
    std::function<void()> OnEnd;
};
