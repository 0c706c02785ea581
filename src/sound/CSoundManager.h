#pragma once
// The engine's sound manager: two tables, samples (short effects decoded into memory, flat or
// positioned in 3D) and streams (music decoded while it plays), addressed by their index. Every
// call with an index that is negative, past the table or not loaded does nothing, and so does
// every call while no output is open, so the program runs the same without sound.
//
// Volumes are the application's own gains: master over everything, music over the streams,
// effects over the samples; the desktop's volume is never touched. Update, called once a
// frame, keeps the streams fed and delivers their end notifications on the frame's thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioStream.h"
#include "platform/audio/AudioVoice.h"

// Flags for LoadSample and LoadStream.
enum : int {
    SOUND_NONE = 0,
    SOUND_LOOP = 4,
    SOUND_3D = 8,
};

// Called on the frame's thread when a stream played to its end.
using TStreamEndCallback = void (*)(int stream, void* user);

struct TSoundSample {
    std::unique_ptr<CAudioBuffer> Sample;
    char Name[128] = {};
    bool Loaded = false;
    std::unique_ptr<CAudioVoice> Channel;  // made on the first play, kept until freed
    float Position[3] = {0, 0, 0};
    float Velocity[3] = {0, 0, 0};
    bool Is3D = false;
    // Defaults a new play starts with (frequency in Hz, volume 0..100, pan -100..100).
    int DefaultFrequency = 44100;
    int DefaultVolume = 100;
    int DefaultPan = 0;
    // The channel's current settings.
    int Frequency = 44100;
    int Volume = 100;
    int Pan = 0;
    // 3D attributes: distances, cone angles in degrees, volume outside the cone 0..100.
    float MinDistance = 1.0f;
    float MaxDistance = 1.0e9f;
    int InsideAngle = 360;
    int OutsideAngle = 360;
    int OutsideVolume = 100;
};

struct TSoundStream {
    std::unique_ptr<CAudioStream> Stream;
    char Name[128] = {};
    bool Loaded = false;
    int Frequency = 0;
    int Volume = 100;
    int Pan = 0;
    TStreamEndCallback OnEnd = nullptr;
    void* OnEndUser = nullptr;
};

class CSoundManager {
public:
    // Largest files read: a sample is decoded whole, a stream is held encoded.
    static constexpr size_t kMaxSampleFileBytes = size_t(64) << 20;
    static constexpr size_t kMaxSampleFrames = size_t(16) << 20;  // about six minutes at 44.1 kHz
    static constexpr size_t kMaxStreamFileBytes = size_t(256) << 20;

    CSoundManager();
    ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // Opens the default output (or the named one) and applies the master volume. Without an
    // output the manager stays not ready and the program runs silently.
    bool Init(const char* deviceName = nullptr);
    // Opens a loopback output instead, which mixes only when asked (tests).
    bool InitLoopback(int rate);
    // Frees every sample and stream (their entries stay, not loaded) and closes the output.
    void Shutdown();
    // Once a frame: refills the streams and calls the end notifications of those that ended.
    void Update();

    void SetMasterVolume(int percent);
    void SetMusicVolume(int volume);
    void SetEffectsVolume(int volume);

    // An index into the sample table, or -1 (with a log line) when the file is missing or not a
    // sound. Every call adds an entry; samples are not shared. SOUND_3D makes it positioned
    // (mixed to mono, as only one-channel sounds can be placed).
    int LoadSample(const char* path, int flags);
    int LoadSampleFromMemory(const void* data, size_t size, int flags);
    // Plays from the start, unless the sample's channel is still sounding.
    void PlaySample(int index, bool loop);
    void StopSample(int index);
    bool IsSamplePlaying(int index) const;
    // Defaults of later plays: volume 0..100, frequency 100..100000 Hz, pan -100..100 (and not
    // -1); a value out of its range leaves that default unchanged.
    void SetSampleDefaults(int index, int frequency, int volume, int pan);
    // The current channel's attributes; -1 leaves one unchanged.
    void SetSampleChannel(int index, int frequency, int volume, int pan);
    // Distances below 0 and angles and outside volume of -1 leave the value unchanged.
    void SetSample3DAttributes(int index, float minDistance, float maxDistance, int insideAngle, int outsideAngle,
                               int outsideVolume);
    // In the listener's frame (camera space): x right, y up, z forward.
    void SetSample3DPosition(int index, float x, float y, float z, float vx, float vy, float vz);
    // Frees the sample (its entry stays, not loaded) and sets index to -1.
    void FreeSample(int& index);

    // An index into the stream table, or -1 (with a log line). From the disk, a name that is
    // already loaded gives its entry again; from the archive every call makes a new entry.
    int LoadStream(const char* name, int flags);
    int LoadStreamFromMemory(const void* data, size_t size, int flags);
    void PlayStream(int index, bool loop);
    void StopStream(int index);
    bool IsStreamPlaying(int index) const;
    // -1 leaves a value unchanged; frequency in Hz, volume 0..100, pan -100..100.
    void SetStreamAttributes(int index, int frequency, int volume, int pan);
    // One notification per stream: a later call replaces it, a null callback removes it.
    void OnStreamEnd(int index, TStreamEndCallback callback, void* user);

    int SampleCount() const { return static_cast<int>(Samples.size()); }
    int StreamCount() const { return static_cast<int>(Streams.size()); }
    // The loaded entry at index, or null.
    const TSoundSample* GetSample(int index) const;
    const TSoundStream* GetStream(int index) const;
    CAudioDevice& Output() { return Device; }

    bool Ready = false;
    bool Has3D = true;
    // The output gain given last, 0..100 of SystemVolume.
    int MasterVolume = 100;
    // The output's full scale at start (our own gain: always 100, the desktop is left alone).
    int SystemVolume = 100;
    int16_t MusicVolume = 100;
    int16_t EffectsVolume = 100;
    // The percentage SetMasterVolume was given, applied again by Init.
    int MasterPercent = 100;
    // Read sound files from the packed data archive instead of the disk.
    bool use_packed_data = false;
    std::vector<TSoundSample> Samples;
    std::vector<TSoundStream> Streams;

private:
    TSoundSample* Sample(int index);
    TSoundStream* Stream(int index);
    int AddSample(const uint8_t* data, size_t size, const char* name, int flags);
    int AddStream(std::vector<uint8_t> bytes, const char* name, int flags);
    bool ReadSoundFile(const char* path, size_t maxBytes, std::vector<uint8_t>& out);
    void ApplySampleChannel(TSoundSample& s);
    void ApplyStreamVolume(TSoundStream& s);
    void AfterOpen();

    CAudioDevice Device;
};
