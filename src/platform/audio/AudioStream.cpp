/*
 * Decodes an encoded file piece by piece into a few OpenAL buffers that circulate between the Free
 * list and the source's queue. Play fills the ring and starts the source; Refill, called from
 * Pump, takes played buffers back, fills them again and detects the end. DecoderDone says that
 * nothing is left to decode, though queued pieces may still be sounding. EndPending then carries
 * the end from Refill to TakeEnded.
 */
#include "platform/audio/AudioStream.h"

#include <AL/al.h>

#include "platform/Log.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/AudioDevice.h"

CAudioStream::CAudioStream(CAudioDevice& device) : Device(&device) {}

CAudioStream::~CAudioStream() { Close(); }

bool CAudioStream::Open(std::vector<uint8_t> bytes, const char* name) {
    Close();
    if (!Device || !Device->IsOpen()) return false;
    // The decoder reads straight from Bytes, so the vector must stay unchanged until
    // Decoder.Close.
    Bytes = std::move(bytes);
    if (!Decoder.Open(Bytes.data(), Bytes.size(), name)) {
        Bytes.clear();
        return false;
    }
    if (!Out.Create()) {
        Log().Write("Sound %s: the output has no voice left for another stream", name);
        Decoder.Close();
        Bytes.clear();
        return false;
    }
    alGetError();
    alGenBuffers(kBufferCount, Buffers);
    if (alGetError() != AL_NO_ERROR) {
        Log().Write("Sound %s: the output has no room for another stream", name);
        for (unsigned& b : Buffers) b = 0;
        Out.Destroy();
        Decoder.Close();
        Bytes.clear();
        return false;
    }
    Free.assign(Buffers, Buffers + kBufferCount);
    // Create set the voice up as mono; now that the channel count is known, a stereo file gets its
    // two side angles.
    Out.SetPan(0, Decoder.Channels());
    Opened = true;
    ReportedError = false;
    Device->AttachStream(this);
    return true;
}

// Shared by Close and by a closing device. The source goes first, because OpenAL refuses to delete
// a buffer that is still queued on one.
void CAudioStream::Release() {
    if (!Opened) return;
    Out.Destroy();  // stops the source and lets go of its queue
    if (CAudioDevice::CurrentSerial() != 0) alDeleteBuffers(kBufferCount, Buffers);
    for (unsigned& b : Buffers) b = 0;
    Free.clear();
    Decoder.Close();
    Bytes.clear();
    Opened = Playing = DecoderDone = EndPending = false;
}

void CAudioStream::Close() {
    if (!Opened) return;
    if (Device) Device->DetachStream(this);
    Release();
}

bool CAudioStream::FillBuffer(unsigned buffer) {
    const int channels = Decoder.Channels();
    // At 44100 Hz this is 44100 x 250 / 1000 = 11025 frames. The decoder's rate limits keep the
    // product within an int and the result at 250 frames or more.
    const int frames = Decoder.Rate() * kBufferMilliseconds / 1000;
    Pcm.resize(static_cast<size_t>(frames) * channels);
    int filled = 0;
    bool rewound = false;
    // A looping sound of 5000 frames fills 11025 as 5000 + 5000 + 1025, and the next buffer
    // carries on from frame 1025.
    while (filled < frames) {
        int got = Decoder.Read(Pcm.data() + static_cast<size_t>(filled) * channels, frames - filled);
        filled += got;
        if (filled == frames) break;
        if (Decoder.Failed() && !ReportedError) {
            Log().Write("Sound %s: decoding error, the stream ends here", Decoder.Name());
            ReportedError = true;
        }
        // At the end: wrap around when looping, but never twice without progress, so an empty
        // or broken file cannot spin here.
        if (Looping && !Decoder.Failed() && !(rewound && got == 0) && Decoder.Rewind()) {
            rewound = true;
            continue;
        }
        DecoderDone = true;
        break;
    }
    // A short last piece is still uploaded at its own length; only an empty one counts as nothing
    // to queue.
    if (filled == 0) return false;
    return FillAlBuffer(buffer, Pcm.data(), static_cast<size_t>(filled), channels, Decoder.Rate());
}

void CAudioStream::QueueFree() {
    ALuint source = Out.Id();
    while (!Free.empty() && !DecoderDone) {
        ALuint b = Free.back();
        // The buffer leaves Free only once it is filled, so a failed fill does not lose it from
        // the ring.
        if (!FillBuffer(b)) break;
        Free.pop_back();
        alSourceQueueBuffers(source, 1, &b);
    }
}

void CAudioStream::Play(bool loop) {
    if (!Opened || !Out.IsValid()) return;
    // Stop brings every buffer back to Free, so the new pass starts with a full ring.
    Stop();
    Looping = loop;
    DecoderDone = false;
    EndPending = false;
    ReportedError = false;
    Decoder.Rewind();
    // Queued before the source starts, since a source with an empty queue would stop at once.
    QueueFree();
    Playing = true;
    alSourcePlay(Out.Id());
}

void CAudioStream::Stop() {
    if (!Opened || !Out.IsValid()) return;
    ALuint source = Out.Id();
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);  // unqueues everything of a stopped source
    Free.assign(Buffers, Buffers + kBufferCount);
    Playing = false;
    EndPending = false;
}

void CAudioStream::SetLooping(bool loop) {
    // Switching off affects only pieces not yet decoded: a wrap already in the queue is still
    // heard.
    Looping = loop;
    // Switched on while the last pass is still sounding: carry on from the start, seamlessly.
    if (loop && Playing && DecoderDone && !Decoder.Failed() && Decoder.Rewind()) {
        DecoderDone = false;
        QueueFree();
    }
}

void CAudioStream::Refill() {
    if (!Opened || !Playing || !Out.IsValid()) return;
    ALuint source = Out.Id();
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
        if (b) Free.push_back(b);
    }
    // Refilling comes before the state check, so a stopped source with buffers queued means an
    // underrun, and one with none means the end.
    QueueFree();
    ALint queued = 0, state = AL_STOPPED;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return;
    if (queued > 0) {
        // The ring ran dry before this refill (a long frame): carry on.
        alSourcePlay(source);
    } else {
        Playing = false;
        EndPending = true;
    }
}

bool CAudioStream::TakeEnded() {
    // Reading clears the flag, so one end is reported once; Stop and Play clear it too.
    bool ended = EndPending;
    EndPending = false;
    return ended;
}

void CAudioStream::NotifyEnd() {
    // A copy: the handler may replace itself.
    if (std::function<void()> handler = OnEnd) handler();
}
