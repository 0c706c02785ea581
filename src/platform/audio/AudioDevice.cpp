/*
 * Owns the OpenAL device and context and drives the attached streams from Pump. Open and
 * OpenLoopback both finish in MakeContext, which issues the serial that buffers and voices check
 * themselves against; a non-zero serial also bars a second CAudioDevice from opening. Close
 * releases the streams before the context and clears the serial last, because a stream can free
 * its source only while the serial still matches.
 */
#include "platform/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cstring>

#include "platform/Log.h"
#include "platform/audio/AudioStream.h"

namespace {

uint32_t gSerial = 0;       // of the open device, 0 when none
// Not reset by Close: after a close and reopen the serial goes from 1 to 2, so handles stamped 1
// stay invalid.
uint32_t gLastSerial = 0;
bool gSaidSilent = false;

LPALCLOOPBACKOPENDEVICESOFT LoopbackOpen() {
    return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
}

}  // namespace

uint32_t CAudioDevice::CurrentSerial() { return gSerial; }

CAudioDevice::~CAudioDevice() { Close(); }

// Takes over the device handle: on failure it is closed here, so callers must not close it again.
bool CAudioDevice::MakeContext(void* device, const int* attributes) {
    ALCdevice* dev = static_cast<ALCdevice*>(device);
    ALCcontext* ctx = alcCreateContext(dev, attributes);
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        if (ctx) alcDestroyContext(ctx);
        alcCloseDevice(dev);
        return false;
    }
    Device = dev;
    Context = ctx;
    gSerial = ++gLastSerial;
    // Positioned sounds keep the usual real-world fall-off between their two distances; flat
    // sounds switch fall-off off per source.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // Gain outlives the context, so a value set before opening, or under an earlier device, is
    // applied to the new one.
    alListenerf(AL_GAIN, Gain);
    return true;
}

bool CAudioDevice::Open(const char* deviceName) {
    // An object that is already open keeps its device, loopback or not, and deviceName is ignored.
    if (IsOpen()) return true;
    if (gSerial != 0) {
        Log().Write("Sound: another output is already open");
        return false;
    }
    ALCdevice* dev = alcOpenDevice(deviceName);
    if (!dev || !MakeContext(dev, nullptr)) {
        if (!gSaidSilent) Log().Write("Sound: no audio output device, running without sound");
        gSaidSilent = true;
        return false;
    }
    Loopback = false;
    ALCint rate = 0;
    // No rate was requested, so the device is asked which one it chose.
    alcGetIntegerv(dev, ALC_FREQUENCY, 1, &rate);
    SampleRate = rate;
    const ALCchar* name = alcGetString(dev, ALC_ALL_DEVICES_SPECIFIER);
    Log().Write("Sound: output on %s at %d Hz", name ? name : "?", SampleRate);
    return true;
}

bool CAudioDevice::OpenLoopback(int rate) {
    // Once this object's own device is closed, a serial that is still non-zero belongs to another
    // object.
    if (IsOpen()) Close();
    if (gSerial != 0) {
        Log().Write("Sound: another output is already open");
        return false;
    }
    auto open = LoopbackOpen();
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") || !open) {
        Log().Write("Sound: no loopback device in this OpenAL");
        return false;
    }
    ALCdevice* dev = open(nullptr);
    if (!dev) {
        Log().Write("Sound: cannot open a loopback device");
        return false;
    }
    // Pairs of key and value, ended by 0. The format has to match what Render hands out: two
    // 16-bit values per frame.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                            ALC_FREQUENCY, rate, ALC_HRTF_SOFT, ALC_FALSE, 0};
    if (!MakeContext(dev, attrs)) {
        Log().Write("Sound: loopback device refused %d Hz stereo", rate);
        return false;
    }
    Loopback = true;
    SampleRate = rate;
    return true;
}

void CAudioDevice::Close() {
    if (!IsOpen()) return;
    // A stream may still be held by its owner after the device is gone: give back its AL
    // objects now, while the context exists.
    std::vector<CAudioStream*> streams;
    // Release does not detach the stream, so the list is emptied here. When the owner closes such
    // a stream later, it finds itself no longer open and returns.
    streams.swap(Streams);
    for (CAudioStream* s : streams) s->Release();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(Context));
    alcCloseDevice(static_cast<ALCdevice*>(Device));
    Context = Device = nullptr;
    Loopback = false;
    SampleRate = 0;
    gSerial = 0;
}

void CAudioDevice::Render(int16_t* out, int frames) {
    if (frames <= 0) return;
    if (!IsOpen() || !Loopback) {
        std::memset(out, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames));
        return;
    }
    // Looked up once, on the first call that reaches an open loopback device.
    static auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    render(static_cast<ALCdevice*>(Device), out, frames);
}

void CAudioDevice::SetListenerGain(float gain) {
    Gain = std::clamp(gain, 0.0f, 1.0f);
    if (IsOpen()) alListenerf(AL_GAIN, Gain);
}

void CAudioDevice::Pump() {
    if (!IsOpen()) return;
    // All rings are refilled before any handler runs, so a slow handler cannot hold up the refill
    // of another stream in this pass.
    for (CAudioStream* s : Streams) s->Refill();
    // Handlers may start, stop or even close streams: walk a copy and skip any that left.
    std::vector<CAudioStream*> ended;
    for (CAudioStream* s : Streams)
        if (s->TakeEnded()) ended.push_back(s);
    // The address is looked up before it is used: a handler may have destroyed a later stream in
    // the copy, whose destructor took it out of Streams.
    for (CAudioStream* s : ended)
        if (std::find(Streams.begin(), Streams.end(), s) != Streams.end()) s->NotifyEnd();
}

void CAudioDevice::AttachStream(CAudioStream* stream) {
    if (std::find(Streams.begin(), Streams.end(), stream) == Streams.end()) Streams.push_back(stream);
}

void CAudioDevice::DetachStream(CAudioStream* stream) {
    Streams.erase(std::remove(Streams.begin(), Streams.end(), stream), Streams.end());
}
