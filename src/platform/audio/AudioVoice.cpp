/*
 * Wraps one OpenAL source and keeps unusable numbers away from it. Without a valid source the
 * setters do nothing, so callers need no check of their own when there is no output. SetPan makes
 * a flat sound with no fall-off and SetPositioned one that fades with distance; both write the
 * same source settings, so the later call wins. Positions and velocities are taken with z pointing
 * forward and negated, as OpenAL looks along negative z.
 */
#include "platform/audio/AudioVoice.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/AudioDevice.h"

namespace {

constexpr float kHalfPi = 1.5707963f;
constexpr float kStereoSide = 0.5235988f;  // OpenAL's default stereo angle, 30 degrees

// std::clamp lets NaN through, so this runs first. Infinity takes the fallback as well: an
// infinite gain becomes 0, not 1.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

CAudioVoice::~CAudioVoice() { Destroy(); }

bool CAudioVoice::IsValid() const { return Source != 0 && Serial != 0 && Serial == CAudioDevice::CurrentSerial(); }

bool CAudioVoice::Create() {
    Destroy();
    if (CAudioDevice::CurrentSerial() == 0) return false;
    ALuint id = 0;
    alGetError();
    alGenSources(1, &id);
    if (alGetError() != AL_NO_ERROR || id == 0) return false;
    Source = id;
    Serial = CAudioDevice::CurrentSerial();
    // Starts the source flat and straight ahead. Source and Serial must be set by now, as SetPan
    // ignores an invalid voice.
    SetPan(0, 1);
    return true;
}

void CAudioVoice::Destroy() {
    if (IsValid()) {
        ALuint id = Source;
        alSourceStop(id);
        // Lets go of the buffer, which OpenAL will not delete while a source holds it.
        alSourcei(id, AL_BUFFER, 0);
        alDeleteSources(1, &id);
    }
    Source = 0;
    Serial = 0;
}

void CAudioVoice::SetBuffer(const CAudioBuffer* buffer) {
    if (!IsValid()) return;
    // OpenAL rejects a new buffer on a playing source, so it is stopped first. A null or invalid
    // buffer leaves the source with none.
    alSourceStop(Source);
    alSourcei(Source, AL_BUFFER, buffer && buffer->IsValid() ? static_cast<ALint>(buffer->Id()) : 0);
}

void CAudioVoice::Play() {
    if (!IsValid()) return;
    // Rewinding makes a playing or paused voice start again from the first frame.
    alSourceRewind(Source);
    alSourcePlay(Source);
}

void CAudioVoice::Stop() {
    if (IsValid()) alSourceStop(Source);
}

bool CAudioVoice::IsPlaying() const {
    if (!IsValid()) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(Source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void CAudioVoice::SetLooping(bool loop) {
    if (IsValid()) alSourcei(Source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void CAudioVoice::SetGain(float gain) {
    if (IsValid()) alSourcef(Source, AL_GAIN, std::clamp(Finite(gain, 0), 0.0f, 1.0f));
}

void CAudioVoice::SetPitch(float pitch) {
    // OpenAL needs a pitch above zero, so 0 becomes 0.01.
    if (IsValid()) alSourcef(Source, AL_PITCH, std::clamp(Finite(pitch, 1), 0.01f, 10.0f));
}

void CAudioVoice::SetPan(float pan, int channels) {
    if (!IsValid()) return;
    pan = std::clamp(Finite(pan, 0), -1.0f, 1.0f);
    // Relative to the listener and without roll-off, so neither the listener's movement nor
    // distance alters a flat sound.
    alSourcei(Source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(Source, AL_ROLLOFF_FACTOR, 0.0f);
    alSource3f(Source, AL_VELOCITY, 0, 0, 0);
    // Mono: a point on the half circle in front of the listener, straight ahead at 0.
    float a = pan * kHalfPi;
    // Pan 0 gives (0, 0, -1), pan 1 gives (1, 0, 0) and pan 0.5 about (0.71, 0, -0.71). The
    // distance stays 1 throughout.
    alSource3f(Source, AL_POSITION, std::sin(a), 0.0f, -std::cos(a));
    // Stereo sounds are not placed by position; their two sides are turned towards one side
    // instead, both reaching it at full pan.
    if (channels == 2 && alIsExtensionPresent("AL_EXT_STEREO_ANGLES")) {
        // Angles run counter-clockwise in radians, so left is positive. In degrees, pan 0.5 turns
        // 30 and -30 into -30 and -60, and pan 1 puts both at -90; pan -0.5 gives 60 and 30.
        float left = kStereoSide, right = -kStereoSide;
        if (pan > 0) {
            left += pan * (-kHalfPi - kStereoSide);
            right += pan * (-kHalfPi + kStereoSide);
        } else if (pan < 0) {
            left += -pan * (kHalfPi - kStereoSide);
            right += -pan * (kHalfPi + kStereoSide);
        }
        const ALfloat angles[2] = {left, right};
        alSourcefv(Source, AL_STEREO_ANGLES, angles);
    }
}

void CAudioVoice::SetPositioned(float minDistance, float maxDistance) {
    if (!IsValid()) return;
    minDistance = std::max(Finite(minDistance, 1), 0.0f);
    // The far distance never falls below the near one: 5 and 2 become 5 and 5, which leaves the
    // gain constant.
    maxDistance = std::max(Finite(maxDistance, minDistance), minDistance);
    alSourcei(Source, AL_SOURCE_RELATIVE, AL_TRUE);
    // With the device's distance model the gain is the near distance divided by the actual one:
    // near 2 at distance 8 gives 0.25. It stops falling beyond the far distance.
    alSourcef(Source, AL_ROLLOFF_FACTOR, 1.0f);
    alSourcef(Source, AL_REFERENCE_DISTANCE, minDistance);
    alSourcef(Source, AL_MAX_DISTANCE, maxDistance);
}

void CAudioVoice::SetPosition(float x, float y, float z) {
    if (IsValid()) alSource3f(Source, AL_POSITION, Finite(x, 0), Finite(y, 0), -Finite(z, 0));
}

void CAudioVoice::SetVelocity(float x, float y, float z) {
    if (IsValid()) alSource3f(Source, AL_VELOCITY, Finite(x, 0), Finite(y, 0), -Finite(z, 0));
}

void CAudioVoice::SetCone(float innerDegrees, float outerDegrees, float outerGain) {
    if (!IsValid()) return;
    // A non-finite inner angle becomes 360 degrees, which puts every direction inside the cone.
    alSourcef(Source, AL_CONE_INNER_ANGLE, std::clamp(Finite(innerDegrees, 360), 0.0f, 360.0f));
    alSourcef(Source, AL_CONE_OUTER_ANGLE, std::clamp(Finite(outerDegrees, 360), 0.0f, 360.0f));
    alSourcef(Source, AL_CONE_OUTER_GAIN, std::clamp(Finite(outerGain, 0), 0.0f, 1.0f));
}
