#pragma once
// The sound output: one OpenAL Soft device and context for the process. With no usable output
// (no sound server, no card, as on build machines without a driver variable) Open fails, says so
// once in the log, and everything built on the device stays silent. A loopback device mixes into
// memory on request instead of to a card, for tests and offline rendering.
//
// Streams are refilled and their end notifications delivered by Pump, on the thread that calls
// it (the frame's thread): no callback of this layer ever runs on a thread of the library.
#include <cstdint>
#include <vector>

class CAudioStream;

class CAudioDevice {
public:
    CAudioDevice() = default;
    ~CAudioDevice();
    CAudioDevice(const CAudioDevice&) = delete;
    CAudioDevice& operator=(const CAudioDevice&) = delete;

    // Opens the named output, or the default one for null. Only one device is open in the
    // process at a time.
    bool Open(const char* deviceName = nullptr);
    // Opens a device that mixes stereo 16-bit frames at rate when Render asks for them.
    bool OpenLoopback(int rate);
    // Releases every stream still attached, then the context and the device.
    void Close();

    bool IsOpen() const { return Context != nullptr; }
    bool IsLoopback() const { return Loopback; }
    int Rate() const { return SampleRate; }

    // Loopback only: mixes frames stereo frames into out (2 x frames values). A device that is
    // not a loopback device writes silence.
    void Render(int16_t* out, int frames);

    // The application's own output gain (the desktop's volume is never touched); 1 = full.
    void SetListenerGain(float gain);
    float ListenerGain() const { return Gain; }

    // Refills the buffers of every playing stream, then calls the end handler of each stream
    // that finished since the last call.
    void Pump();

    // Streams join while open so Pump reaches them, and leave when closed.
    void AttachStream(CAudioStream* stream);
    void DetachStream(CAudioStream* stream);

    // A number that changes with every device opened in the process (0 while none is open).
    // Buffers and voices remember it, so a handle made for an earlier device never reaches
    // objects of a later one with the same id.
    static uint32_t CurrentSerial();

private:
    bool MakeContext(void* device, const int* attributes);

    void* Device = nullptr;   // ALCdevice
    void* Context = nullptr;  // ALCcontext
    bool Loopback = false;
    int SampleRate = 0;
    float Gain = 1.0f;
    std::vector<CAudioStream*> Streams;
};
