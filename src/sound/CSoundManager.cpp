/*
 * Plays samples and streams through one output device, each held in a table whose index is the
 * caller's handle. Loading reads and decodes or opens the data and appends an entry; playing and
 * the setters go through Sample or Stream, which turn an index into an entry or null. Entries are
 * not erased, only marked as not loaded, so an index never passes to another sound. Settings live
 * in the entry and are pushed to its voice by ApplySampleChannel or ApplyStreamVolume, which
 * multiply its volume by the effects or music volume.
 */
#include "sound/CSoundManager.h"

#include <algorithm>
#include <cstring>

#include "platform/Log.h"
#include "platform/Text.h"
#include "packed/DataFiles.h"
#include "platform/audio/AudioDecoder.h"

namespace {

// Turns 0..100 into a gain: 25 gives 0.25, while 150 is held to 1 and -5 to 0.
float Percent(int v) { return std::clamp(v, 0, 100) * 0.01f; }

}  // namespace

CSoundManager::CSoundManager() = default;

// Device is declared after the tables and would be destroyed before them, so Shutdown frees the
// voices and streams while it still exists.
CSoundManager::~CSoundManager() { Shutdown(); }

void CSoundManager::AfterOpen() {
    Ready = true;
    SystemVolume = static_cast<int>(Device.ListenerGain() * 100.0f + 0.5f);
    SetMasterVolume(MasterPercent);
}

// With an output already open this succeeds at once and ignores deviceName.
bool CSoundManager::Init(const char* deviceName) {
    if (Ready) return true;
    if (!Device.Open(deviceName)) return false;
    AfterOpen();
    return true;
}

// Unlike Init, this closes an open output first, which also frees all loaded sounds.
bool CSoundManager::InitLoopback(int rate) {
    if (Ready) Shutdown();
    if (!Device.OpenLoopback(rate)) return false;
    AfterOpen();
    return true;
}

// Each voice goes before the buffer it plays, and all of them before the device closes. The tables
// keep their size, so sounds loaded after a new Init get new indices.
void CSoundManager::Shutdown() {
    if (!Ready) return;
    for (TSoundSample& s : Samples) {
        s.Channel.reset();
        s.Sample.reset();
        s.Loaded = false;
    }
    for (TSoundStream& s : Streams) {
        s.Stream.reset();
        s.Loaded = false;
    }
    // Puts back the gain found at opening, so the next AfterOpen does not take a reduced master
    // volume for full scale.
    Device.SetListenerGain(SystemVolume * 0.01f);
    Device.Close();
    Ready = false;
}

void CSoundManager::Update() {
    if (Ready) Device.Pump();
}

// The percentage is kept even without an output, and AfterOpen applies it later. The product is
// cut to a whole number: a SystemVolume of 50 at 25 percent gives 12, so a gain of 0.12.
void CSoundManager::SetMasterVolume(int percent) {
    MasterPercent = std::clamp(percent, 0, 100);
    if (!Ready) return;
    MasterVolume = static_cast<int>(SystemVolume * MasterPercent * 0.01);
    Device.SetListenerGain(MasterVolume * 0.01f);
}

void CSoundManager::SetMusicVolume(int volume) {
    MusicVolume = static_cast<int16_t>(std::clamp(volume, 0, 100));
    for (TSoundStream& s : Streams)
        if (s.Loaded) ApplyStreamVolume(s);
}

// Samples that have no channel yet need nothing here: PlaySample applies the effects volume when
// it makes one.
void CSoundManager::SetEffectsVolume(int volume) {
    EffectsVolume = static_cast<int16_t>(std::clamp(volume, 0, 100));
    for (TSoundSample& s : Samples)
        if (s.Loaded && s.Channel) s.Channel->SetGain(Percent(s.Volume) * Percent(EffectsVolume));
}

// ---- samples ------------------------------------------------------------------------------

TSoundSample* CSoundManager::Sample(int index) {
    // The one check behind the calls that take a sample index. The pointer leads into the vector,
    // so it must not be kept across a load, which may move the entries.
    if (!Ready || index < 0 || index >= static_cast<int>(Samples.size())) return nullptr;
    TSoundSample& s = Samples[static_cast<size_t>(index)];
    return s.Loaded ? &s : nullptr;
}

// The cast only reuses the lookup, which changes nothing.
const TSoundSample* CSoundManager::GetSample(int index) const { return const_cast<CSoundManager*>(this)->Sample(index); }

bool CSoundManager::ReadSoundFile(const char* path, size_t maxBytes, std::vector<uint8_t>& out) {
    if (!ReadDataFile(path, use_packed_data, out)) {
        Log().Write(use_packed_data ? "Sound %s: not in the packed data" : "Sound %s: cannot read the file", path);
        return false;
    }
    // The limit is checked after the whole file has been read; the bytes are then dropped so the
    // caller gets no partial result.
    if (out.size() > maxBytes) {
        Log().Write("Sound %s: file too large", path);
        out.clear();
        return false;
    }
    return true;
}

// The entry is appended only after decoding and buffer creation succeed, so a failure leaves the
// table as it was.
int CSoundManager::AddSample(const uint8_t* data, size_t size, const char* name, int flags) {
    const bool is3D = (flags & SOUND_3D) != 0;
    TDecodedAudio audio;
    if (!DecodeAudio(data, size, name, is3D, kMaxSampleFrames, audio)) return -1;
    auto buffer = std::make_unique<CAudioBuffer>();
    if (!buffer->Create(audio, name)) return -1;
    TSoundSample s;
    s.Sample = std::move(buffer);
    CopyText(s.Name, name);
    s.Loaded = true;
    s.Is3D = is3D;
    // Starting at the sound's own rate makes the pitch 1 until a caller sets another frequency.
    s.DefaultFrequency = s.Frequency = audio.Rate;
    Samples.push_back(std::move(s));
    return static_cast<int>(Samples.size()) - 1;
}

int CSoundManager::LoadSample(const char* path, int flags) {
    if (!Ready || !path || !*path) return -1;
    std::vector<uint8_t> bytes;
    if (!ReadSoundFile(path, kMaxSampleFileBytes, bytes)) return -1;
    return AddSample(bytes.data(), bytes.size(), path, flags);
}

int CSoundManager::LoadSampleFromMemory(const void* data, size_t size, int flags) {
    if (!Ready) return -1;
    return AddSample(static_cast<const uint8_t*>(data), size, "Sample", flags);
}

// Needs an existing Channel. Gains multiply: volume 50 with effects volume 50 gives 0.25. Pitch is
// the ratio to the buffer's rate, so 22050 on a 44100 Hz sample gives 0.5. A 3D sample is placed
// by distance, cone and position and ignores Pan.
void CSoundManager::ApplySampleChannel(TSoundSample& s) {
    CAudioVoice& v = *s.Channel;
    v.SetGain(Percent(s.Volume) * Percent(EffectsVolume));
    v.SetPitch(static_cast<float>(s.Frequency) / static_cast<float>(s.Sample->Rate()));
    if (s.Is3D) {
        v.SetPositioned(s.MinDistance, s.MaxDistance);
        v.SetCone(static_cast<float>(s.InsideAngle), static_cast<float>(s.OutsideAngle), Percent(s.OutsideVolume));
        v.SetPosition(s.Position[0], s.Position[1], s.Position[2]);
        v.SetVelocity(s.Velocity[0], s.Velocity[1], s.Velocity[2]);
    } else {
        v.SetPan(s.Pan * 0.01f, s.Sample->Channels());
    }
}

void CSoundManager::PlaySample(int index, bool loop) {
    TSoundSample* s = Sample(index);
    if (!s || (s->Channel && s->Channel->IsPlaying())) return;
    if (!s->Channel) {
        auto voice = std::make_unique<CAudioVoice>();
        // On failure Channel stays null, so the next PlaySample tries again.
        if (!voice->Create()) {
            Log().Write("Sound %s: no voice left to play it", s->Name);
            return;
        }
        // The voice gets a plain pointer, so the sample's buffer has to outlive it.
        voice->SetBuffer(s->Sample.get());
        s->Channel = std::move(voice);
    }
    // A new play starts from the sample's defaults.
    s->Frequency = s->DefaultFrequency;
    s->Volume = s->DefaultVolume;
    s->Pan = s->DefaultPan;
    // Settings go to the voice before Play, so the sound does not start with those of the previous
    // play.
    ApplySampleChannel(*s);
    s->Channel->SetLooping(loop);
    s->Channel->Play();
}

void CSoundManager::StopSample(int index) {
    TSoundSample* s = Sample(index);
    if (s && s->Channel && s->Channel->IsPlaying()) s->Channel->Stop();
}

bool CSoundManager::IsSamplePlaying(int index) const {
    const TSoundSample* s = GetSample(index);
    return s && s->Channel && s->Channel->IsPlaying();
}

// Touches only the defaults: a sound already playing keeps its settings until it is played anew.
void CSoundManager::SetSampleDefaults(int index, int frequency, int volume, int pan) {
    TSoundSample* s = Sample(index);
    if (!s) return;
    if (volume >= 0 && volume <= 100) s->DefaultVolume = volume;
    if (frequency >= 100 && frequency <= 100000) s->DefaultFrequency = frequency;
    // A pan of -1 lies in the range but means "leave unchanged", as in the other setters.
    if (pan >= -100 && pan <= 100 && pan != -1) s->DefaultPan = pan;
}

// Out-of-range values are clamped here, not ignored: a frequency of 50 becomes 100. The changes
// last until the next PlaySample that starts the sound, which restores the defaults.
void CSoundManager::SetSampleChannel(int index, int frequency, int volume, int pan) {
    TSoundSample* s = Sample(index);
    if (!s) return;
    if (frequency != -1) s->Frequency = std::clamp(frequency, 100, 100000);
    if (volume != -1) s->Volume = std::clamp(volume, 0, 100);
    if (pan != -1) s->Pan = std::clamp(pan, -100, 100);
    if (s->Channel) ApplySampleChannel(*s);
}

// Values are stored even for a flat sample or before the first play. PlaySample does not reset
// them, so they carry over from one play to the next.
void CSoundManager::SetSample3DAttributes(int index, float minDistance, float maxDistance, int insideAngle,
                                          int outsideAngle, int outsideVolume) {
    TSoundSample* s = Sample(index);
    if (!s) return;
    if (minDistance >= 0) s->MinDistance = minDistance;
    if (maxDistance >= 0) s->MaxDistance = maxDistance;
    if (insideAngle != -1) s->InsideAngle = std::clamp(insideAngle, 0, 360);
    if (outsideAngle != -1) s->OutsideAngle = std::clamp(outsideAngle, 0, 360);
    if (outsideVolume != -1) s->OutsideVolume = std::clamp(outsideVolume, 0, 100);
    if (s->Channel && s->Is3D) ApplySampleChannel(*s);
}

void CSoundManager::SetSample3DPosition(int index, float x, float y, float z, float vx, float vy, float vz) {
    TSoundSample* s = Sample(index);
    if (!s) return;
    s->Position[0] = x, s->Position[1] = y, s->Position[2] = z;
    s->Velocity[0] = vx, s->Velocity[1] = vy, s->Velocity[2] = vz;
    // Without a channel the stored position and velocity wait for ApplySampleChannel at the next
    // play.
    if (s->Channel && s->Is3D) {
        s->Channel->SetPosition(x, y, z);
        s->Channel->SetVelocity(vx, vy, vz);
    }
}

// The caller's index becomes -1 even if the entry was not loaded.
void CSoundManager::FreeSample(int& index) {
    if (TSoundSample* s = Sample(index)) {
        s->Channel.reset();  // stops and lets go of the buffer first
        s->Sample.reset();
        s->Loaded = false;
    }
    index = -1;
}

// ---- streams ------------------------------------------------------------------------------

TSoundStream* CSoundManager::Stream(int index) {
    // Same rule as in Sample: the pointer is good only until the stream table grows.
    if (!Ready || index < 0 || index >= static_cast<int>(Streams.size())) return nullptr;
    TSoundStream& s = Streams[static_cast<size_t>(index)];
    return s.Loaded ? &s : nullptr;
}

const TSoundStream* CSoundManager::GetStream(int index) const { return const_cast<CSoundManager*>(this)->Stream(index); }

int CSoundManager::AddStream(std::vector<uint8_t> bytes, const char* name, int flags) {
    auto stream = std::make_unique<CAudioStream>(Device);
    if (!stream->Open(std::move(bytes), name)) return -1;
    stream->SetLooping((flags & SOUND_LOOP) != 0);
    // Taken before the append, the size is the index the new entry will have.
    const int index = static_cast<int>(Streams.size());
    // The entry is found again by its index when the stream ends, so the table may grow.
    stream->SetEndHandler([this, index] {
        TSoundStream* s = Stream(index);
        if (s && s->OnEnd) s->OnEnd(index, s->OnEndUser);
    });
    TSoundStream s;
    s.Frequency = stream->Rate();
    s.Stream = std::move(stream);
    CopyText(s.Name, name);
    s.Loaded = true;
    Streams.push_back(std::move(s));
    // Runs on the stored entry, so a new stream follows the current music volume from the start.
    ApplyStreamVolume(Streams.back());
    return index;
}

// An entry found again is returned as it stands: its looping is not changed by flags. Names are
// compared byte for byte, and freed entries are passed over.
int CSoundManager::LoadStream(const char* name, int flags) {
    if (!Ready || !name || !*name) return -1;
    if (!use_packed_data)
        for (size_t i = 0; i < Streams.size(); ++i)
            if (Streams[i].Loaded && std::strcmp(Streams[i].Name, name) == 0) return static_cast<int>(i);
    std::vector<uint8_t> bytes;
    if (!ReadSoundFile(name, kMaxStreamFileBytes, bytes)) return -1;
    return AddStream(std::move(bytes), name, flags);
}

// The bytes are copied, so the caller may release its own once this returns.
int CSoundManager::LoadStreamFromMemory(const void* data, size_t size, int flags) {
    if (!Ready || !data) return -1;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    return AddStream(std::vector<uint8_t>(p, p + size), "Stream", flags);
}

// A stream has its voice from loading on, so no check is needed here, unlike with a sample's
// Channel.
void CSoundManager::ApplyStreamVolume(TSoundStream& s) {
    CAudioVoice& v = s.Stream->Voice();
    v.SetGain(Percent(s.Volume) * Percent(MusicVolume));
    v.SetPitch(static_cast<float>(s.Frequency) / static_cast<float>(s.Stream->Rate()));
    v.SetPan(s.Pan * 0.01f, s.Stream->Channels());
}

void CSoundManager::PlayStream(int index, bool loop) {
    if (TSoundStream* s = Stream(index)) s->Stream->Play(loop);
}

void CSoundManager::StopStream(int index) {
    if (TSoundStream* s = Stream(index)) s->Stream->Stop();
}

bool CSoundManager::IsStreamPlaying(int index) const {
    const TSoundStream* s = GetStream(index);
    return s && s->Stream->IsPlaying();
}

void CSoundManager::SetStreamAttributes(int index, int frequency, int volume, int pan) {
    TSoundStream* s = Stream(index);
    if (!s) return;
    if (frequency != -1) s->Frequency = std::clamp(frequency, 100, 100000);
    if (volume != -1) s->Volume = std::clamp(volume, 0, 100);
    if (pan != -1) s->Pan = std::clamp(pan, -100, 100);
    ApplyStreamVolume(*s);
}

// The end handler reads these two fields when the stream ends, so a callback set during play still
// takes effect. Removing the callback also drops the user pointer.
void CSoundManager::OnStreamEnd(int index, TStreamEndCallback callback, void* user) {
    TSoundStream* s = Stream(index);
    if (!s) return;
    s->OnEnd = callback;
    s->OnEndUser = callback ? user : nullptr;
}
