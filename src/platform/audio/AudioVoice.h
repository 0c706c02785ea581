#pragma once
// One playing voice of the output (an OpenAL source). A voice is either flat — played as it is,
// panned left or right — or positioned: placed in the listener's frame and panned and
// attenuated by its place. Positions use the engine's frame (left-handed, x right, y up, z
// forward, listener at the origin looking along +z); the conversion to OpenAL's frame is made
// here.
#include <cstdint>

class CAudioBuffer;

class CAudioVoice {
public:
    CAudioVoice() = default;
    ~CAudioVoice();
    CAudioVoice(const CAudioVoice&) = delete;
    CAudioVoice& operator=(const CAudioVoice&) = delete;

    // False when no device is open or the device has no voice left.
    bool Create();
    void Destroy();
    bool IsValid() const;
    unsigned Id() const { return IsValid() ? Source : 0; }

    // Plays buffer from the next Play; null detaches. Stops the voice.
    void SetBuffer(const CAudioBuffer* buffer);
    // From the first frame.
    void Play();
    void Stop();
    bool IsPlaying() const;
    // Takes effect at once, also while playing.
    void SetLooping(bool loop);

    void SetGain(float gain);
    // Playback speed, 1 = the sound's own rate.
    void SetPitch(float pitch);

    // Flat mode with pan from -1 (left) to 1 (right); channels is what the voice plays (mono
    // sounds are placed on a half circle in front, stereo ones have their two sides turned).
    void SetPan(float pan, int channels);
    // Positioned mode: full gain up to minDistance, falling off with distance up to maxDistance.
    void SetPositioned(float minDistance, float maxDistance);
    void SetPosition(float x, float y, float z);
    void SetVelocity(float x, float y, float z);
    // Cone angles in degrees (0..360) and the gain outside the outer cone (0..1).
    void SetCone(float innerDegrees, float outerDegrees, float outerGain);

private:
    unsigned Source = 0;
    uint32_t Serial = 0;
};
