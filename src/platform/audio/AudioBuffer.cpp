/*
 * Moves decoded 16-bit frames into OpenAL buffer objects and stamps each with the serial of the
 * device it was made on. Create fills in the fields only after the upload has succeeded, so a
 * failed call leaves the object invalid. Destroy deletes the id only while that same device is
 * open, and otherwise just forgets it.
 */
#include "platform/audio/AudioBuffer.h"

#include <AL/al.h>

#include <climits>

#include "platform/Log.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioDevice.h"

bool FillAlBuffer(unsigned buffer, const int16_t* samples, size_t frames, int channels, int rate) {
    size_t bytes = frames * static_cast<size_t>(channels) * sizeof(int16_t);
    // ALsizei is a signed int, so a larger count would not survive the cast below. For scale,
    // 11025 stereo frames make 11025 x 2 x 2 = 44100 bytes.
    if (bytes > static_cast<size_t>(INT_MAX)) return false;
    // Clears any older error, so the check after the upload speaks for this upload alone.
    alGetError();
    alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples, static_cast<ALsizei>(bytes), rate);
    return alGetError() == AL_NO_ERROR;
}

CAudioBuffer::~CAudioBuffer() { Destroy(); }

bool CAudioBuffer::IsValid() const { return Buffer != 0 && Serial != 0 && Serial == CAudioDevice::CurrentSerial(); }

bool CAudioBuffer::Create(const TDecodedAudio& audio, const char* name) {
    Destroy();
    if (CAudioDevice::CurrentSerial() == 0) return false;
    if ((audio.Channels != 1 && audio.Channels != 2) || audio.Frames() == 0) return false;
    ALuint id = 0;
    alGetError();
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR || id == 0) {
        Log().Write("Sound %s: the output has no room for another sound", name);
        return false;
    }
    if (!FillAlBuffer(id, audio.Samples.data(), audio.Frames(), audio.Channels, audio.Rate)) {
        Log().Write("Sound %s: the output refused the sound data", name);
        alDeleteBuffers(1, &id);
        return false;
    }
    Buffer = id;
    Serial = CAudioDevice::CurrentSerial();
    ChannelCount = audio.Channels;
    SampleRate = audio.Rate;
    FrameCount = audio.Frames();
    return true;
}

void CAudioBuffer::Destroy() {
    if (IsValid()) {
        ALuint id = Buffer;
        alDeleteBuffers(1, &id);
    }
    Buffer = 0;
    Serial = 0;
    ChannelCount = SampleRate = 0;
    FrameCount = 0;
}
