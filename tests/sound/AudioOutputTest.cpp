// The output layer on OpenAL Soft: a loopback device mixes into memory when asked, so what is
// heard can be measured; the null driver (ALSOFT_DRIVERS=null for this program) stands in for a
// real card where the mixer must run on its own thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "LogCapture.h"
#include "SoundFixtures.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioStream.h"
#include "platform/audio/AudioVoice.h"

namespace {

constexpr int kRate = 44100;

// In units of 16-bit samples: 1000 is about 3 per cent of full scale and counts as clearly audible
// in these tests, below 1.0 counts as silence.
struct TLevels {
    double Left = 0, Right = 0;
};

class Loopback : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on an open
    // device.
    void SetUp() override { ASSERT_TRUE(Device.OpenLoopback(kRate)); }

    // Mixes the given time and measures each side (RMS).
    TLevels Render(int milliseconds) {
        // 20 ms are 882 frames. The time must be long enough for at least one frame, since the
        // sums are divided by the count.
        int frames = kRate * milliseconds / 1000;
        // Two interleaved samples a frame, left at the even positions and right at the odd ones.
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        Device.Render(out.data(), frames);
        TLevels l;
        for (int i = 0; i < frames; ++i) {
            l.Left += double(out[2 * i]) * out[2 * i];
            l.Right += double(out[2 * i + 1]) * out[2 * i + 1];
        }
        l.Left = std::sqrt(l.Left / frames);
        l.Right = std::sqrt(l.Right / frames);
        return l;
    }

    // Mixes in frame-sized steps, pumping after each, until pred holds; the time mixed, or -1.
    template <class Pred>
    int RunUntil(Pred pred, int limitMs, int stepMs = 20) {
        // The condition is tested before the first step, so 0 means that it held already. Time is
        // counted in mixed frames and not by the clock, which makes the results independent of the
        // machine's speed.
        for (int t = 0; t <= limitMs; t += stepMs) {
            if (pred()) return t;
            Render(stepMs);
            Device.Pump();
        }
        return -1;
    }

    // Goes through the real decoder from a WAV in memory. A failed decode ends the expression, so
    // Create is not called with empty audio.
    bool MakeBuffer(CAudioBuffer& buffer, int channels, int frames) {
        std::vector<uint8_t> file = MakeTone(TSoundKind::Wav, channels, kRate, frames);
        TDecodedAudio audio;
        return DecodeAudio(file.data(), file.size(), "tone", false, 1u << 24, audio) && buffer.Create(audio, "tone");
    }

    // Belongs to the fixture, so it outlives the buffers, voices and streams that a test body
    // declares as locals.
    CAudioDevice Device;
};

TEST_F(Loopback, ASampleSoundsWhilePlayingAndIsSilentAfterStop) {
    CAudioBuffer buffer;
    // Declared after the buffer and therefore destroyed before it: OpenAL refuses to delete a
    // buffer that is still attached to a source.
    CAudioVoice voice;
    // A tenth of a second, so 50 ms lie in the middle of the sound and 150 ms go past its end.
    ASSERT_TRUE(MakeBuffer(buffer, 1, kRate / 10));
    ASSERT_TRUE(voice.Create());
    voice.SetBuffer(&buffer);
    EXPECT_LT(Render(20).Left, 1.0);
    voice.Play();
    EXPECT_TRUE(voice.IsPlaying());
    TLevels on = Render(50);
    EXPECT_GT(on.Left, 1000.0);
    EXPECT_NEAR(on.Left, on.Right, on.Left * 0.05);  // centred
    voice.Stop();
    EXPECT_FALSE(voice.IsPlaying());
    Render(20);  // the mixer fades a stopped voice out over its next update
    EXPECT_LT(Render(20).Left, 1.0);

    // Without looping it plays out; looping switched on mid-way keeps it going.
    voice.Play();
    Render(150);
    EXPECT_FALSE(voice.IsPlaying());
    voice.Play();
    Render(50);
    voice.SetLooping(true);
    // Looping came on at 50 of 100 ms. Another 300 ms would be long past the end without it.
    Render(300);
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_GT(Render(20).Left, 1000.0);
}

TEST_F(Loopback, GainScalesAndListenerGainScalesEverything) {
    CAudioBuffer buffer;
    CAudioVoice voice;
    // One second is longer than all the mixing below together, so a falling level cannot come from
    // the sound running out.
    ASSERT_TRUE(MakeBuffer(buffer, 1, kRate));
    ASSERT_TRUE(voice.Create());
    voice.SetBuffer(&buffer);
    voice.Play();
    // Later levels are divided by this one, so the mixer's own scaling drops out of the
    // comparison.
    double full = Render(100).Left;
    voice.SetGain(0.5f);
    Render(20);  // gain changes are smoothed over a few milliseconds
    EXPECT_NEAR(Render(100).Left / full, 0.5, 0.05);
    Device.SetListenerGain(0.5f);
    Render(20);
    // Both gains multiply: 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(Render(100).Left / full, 0.25, 0.05);
    voice.SetGain(0.0f);
    Render(20);
    EXPECT_LT(Render(50).Left, full * 0.01);
}

TEST_F(Loopback, PositionedMonoSamplePansTowardsItsSide) {
    CAudioBuffer buffer;
    CAudioVoice voice;
    ASSERT_TRUE(MakeBuffer(buffer, 1, kRate));
    ASSERT_TRUE(voice.Create());
    voice.SetBuffer(&buffer);
    voice.SetPositioned(100, 100);
    struct Case {
        float X, Z;
        int Side;  // +1 right louder, -1 left louder, 0 even
    };
    // The sign of X decides the side: (0.7, 0.7) is still right, while (0, 1) lies straight along
    // Z and is even.
    for (Case c : {Case{1, 0, +1}, Case{-1, 0, -1}, Case{0.7f, 0.7f, +1}, Case{-0.7f, -0.7f, -1}, Case{0, 1, 0}}) {
        SCOPED_TRACE(c.X);
        voice.SetPosition(c.X, 0, c.Z);
        voice.Play();
        // The first 20 ms are mixed but not measured, so that a fade-in at the start does not
        // count.
        Render(20);
        TLevels l = Render(100);
        if (c.Side > 0) {
            EXPECT_GT(l.Right, 2 * l.Left);
        } else if (c.Side < 0) {
            EXPECT_GT(l.Left, 2 * l.Right);
        } else {
            EXPECT_NEAR(l.Left, l.Right, 0.05 * l.Left);
        }
        voice.Stop();
    }
}

TEST_F(Loopback, FlatPanMovesMonoAndStereoSounds) {
    // OpenAL does not place multi-channel buffers in space, so a pan that works in mono proves
    // nothing for stereo and both are measured.
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        CAudioBuffer buffer;
        CAudioVoice voice;
        ASSERT_TRUE(MakeBuffer(buffer, channels, kRate));
        ASSERT_TRUE(voice.Create());
        voice.SetBuffer(&buffer);
        for (float pan : {-1.0f, 1.0f}) {
            voice.SetPan(pan, channels);
            voice.Play();
            Render(20);
            TLevels l = Render(100);
            if (pan > 0) EXPECT_GT(l.Right, 2 * l.Left);
            else EXPECT_GT(l.Left, 2 * l.Right);
            voice.Stop();
        }
    }
}

TEST_F(Loopback, SeveralStreamsPlayAtOnceAndEachEndsOnce) {
    const int lengthsMs[] = {300, 700, 1100};
    std::vector<std::unique_ptr<CAudioStream>> streams;
    int ends[3] = {};
    for (int i = 0; i < 3; ++i) {
        auto s = std::make_unique<CAudioStream>(Device);
        // The middle stream is Ogg and the others are WAV, so different decoders are at work at
        // the same time.
        ASSERT_TRUE(s->Open(MakeTone(i == 1 ? TSoundKind::Ogg : TSoundKind::Wav, 2, kRate, kRate * lengthsMs[i] / 1000), "music"));
        // The index is captured by value, since the loop variable is gone when the handler runs.
        s->SetEndHandler([&ends, i] { ++ends[i]; });
        s->Play(false);
        streams.push_back(std::move(s));
    }
    Render(20);
    Device.Pump();
    for (auto& s : streams) EXPECT_TRUE(s->IsPlaying());
    int t = RunUntil([&] { return ends[0] == 1; }, 2000, 10);
    // t leaves out the 20 ms mixed above. Anything from 280 to 360 ms is accepted for the 300 ms
    // stream.
    EXPECT_NEAR(t, 300 + 20, 40);
    EXPECT_TRUE(streams[1]->IsPlaying());
    // RunUntil counts from zero at each call, so its results are added up to keep t a running
    // total.
    t += RunUntil([&] { return ends[1] == 1; }, 2000, 10);
    EXPECT_NEAR(t, 700 + 20, 40);
    t += RunUntil([&] { return ends[2] == 1; }, 2000, 10);
    EXPECT_NEAR(t, 1100 + 20, 40);
    // Half a second more with a condition that cannot hold, to catch a handler that is called
    // twice.
    RunUntil([] { return false; }, 500);
    EXPECT_EQ(ends[0] + ends[1] + ends[2], 3);
    for (auto& s : streams) EXPECT_FALSE(s->IsPlaying());
}

TEST_F(Loopback, StreamLoopsSeamlesslyAndLoopingCanBeSwitchedAnyTime) {
    CAudioStream s(Device);
    ASSERT_TRUE(s.Open(MakeTone(TSoundKind::Flac, 1, kRate, kRate / 5), "loop"));  // 200 ms
    int ends = 0;
    s.SetEndHandler([&] { ++ends; });
    s.Play(true);
    // Many passes, never a silent stretch: the ring wraps around inside the decoder.
    for (int i = 0; i < 50; ++i) {
        TLevels l = Render(20);
        Device.Pump();
        EXPECT_GT(l.Left, 1000.0) << "at " << i * 20 << " ms";
    }
    EXPECT_EQ(ends, 0);
    // Off: the current pass is the last one.
    s.SetLooping(false);
    int t = RunUntil([&] { return ends == 1; }, 2000, 10);
    EXPECT_GT(t, 0);
    EXPECT_LT(t, 200 + 1000 + 50);  // at most what was queued plus one pass
    EXPECT_FALSE(s.IsPlaying());
    // On again during the last pass: it carries on instead of ending.
    s.Play(false);
    Render(50);
    Device.Pump();
    s.SetLooping(true);
    // -1 is the wanted result here: the 200 ms sound would have ended well within 1500 ms if
    // looping had come too late.
    EXPECT_EQ(RunUntil([&] { return ends == 2; }, 1500), -1);
    EXPECT_TRUE(s.IsPlaying());
}

TEST_F(Loopback, StopRaisesNoEndAndPlayRestarts) {
    CAudioStream s(Device);
    ASSERT_TRUE(s.Open(MakeTone(TSoundKind::Wav, 2, kRate, kRate / 4), "stop"));
    int ends = 0;
    s.SetEndHandler([&] { ++ends; });
    s.Play(false);
    Render(100);
    s.Stop();
    // 150 of the 250 ms were left at Stop, so a wrongly raised end would fall inside this wait.
    EXPECT_EQ(RunUntil([&] { return ends > 0; }, 500), -1);
    EXPECT_LT(Render(20).Left, 1.0);
    EXPECT_FALSE(s.IsPlaying());
    s.Play(false);
    s.Play(false);  // a playing stream starts over
    // The full 250 ms count from the second Play, and the play it cut short raises no end of its
    // own, so ends stays at 1.
    EXPECT_NEAR(RunUntil([&] { return ends > 0; }, 1000, 10), 250, 30);
    EXPECT_EQ(ends, 1);
}

TEST_F(Loopback, EndHandlerMayStartAnotherStream) {
    CAudioStream intro(Device), loop(Device);
    ASSERT_TRUE(intro.Open(MakeTone(TSoundKind::Wav, 2, kRate, kRate / 5), "intro"));
    ASSERT_TRUE(loop.Open(MakeTone(TSoundKind::Ogg, 2, kRate, kRate / 5, 220.0f), "loop"));
    // Runs inside Pump, so Pump has to cope with another stream being started while it is at work.
    intro.SetEndHandler([&] { loop.Play(true); });
    intro.Play(false);
    EXPECT_GT(RunUntil([&] { return loop.IsPlaying(); }, 1000, 10), 190);
    EXPECT_FALSE(intro.IsPlaying());
    // 400 ms are two passes of the loop, enough to show that it was started with looping on and
    // goes on sounding.
    for (int i = 0; i < 20; ++i) {
        EXPECT_GT(Render(20).Left, 1000.0);
        Device.Pump();
    }
}

TEST_F(Loopback, ClosingTheDeviceFirstLeavesHandlesHarmless) {
    CAudioBuffer buffer;
    CAudioVoice voice;
    ASSERT_TRUE(MakeBuffer(buffer, 1, 1000));
    ASSERT_TRUE(voice.Create());
    auto stream = std::make_unique<CAudioStream>(Device);
    ASSERT_TRUE(stream->Open(MakeTone(TSoundKind::Wav, 1, kRate, 1000), "s"));
    stream->Play(true);
    Device.Close();
    // Close makes the handles created before it invalid. The calls on them further down must then
    // do nothing.
    EXPECT_FALSE(buffer.IsValid());
    EXPECT_FALSE(voice.IsValid());
    EXPECT_FALSE(stream->IsOpen());
    voice.Play();
    stream->Play(true);
    // A new device: the old handles never reach its objects.
    ASSERT_TRUE(Device.OpenLoopback(kRate));
    CAudioBuffer other;
    ASSERT_TRUE(MakeBuffer(other, 1, 1000));
    // OpenAL names its objects by number, and a new device may hand out the same numbers again. An
    // old handle that still used its number would delete the new buffer here.
    buffer.Destroy();
    voice.Destroy();
    EXPECT_TRUE(other.IsValid());
    stream.reset();
}

TEST(AudioOutput, WithoutADeviceEverythingIsSilentAndSaidOnce) {
    LogCapture log;
    CAudioDevice device;
    EXPECT_FALSE(device.Open("no such output"));
    EXPECT_FALSE(device.Open("no such output either"));
    // At most one and not exactly one, because an earlier test in the same process may have used
    // up the message.
    EXPECT_LE(log.Count("no audio output device"), 1);  // once per process
    CAudioBuffer buffer;
    TDecodedAudio audio;
    audio.Channels = 1;
    audio.Rate = 8000;
    audio.Samples.assign(100, 1000);
    EXPECT_FALSE(buffer.Create(audio, "x"));
    CAudioVoice voice;
    EXPECT_FALSE(voice.Create());
    voice.Play();
    EXPECT_FALSE(voice.IsPlaying());
    CAudioStream stream(device);
    EXPECT_FALSE(stream.Open(MakeTone(TSoundKind::Wav, 1, 8000, 100), "s"));
    stream.Play(false);
    device.Pump();
    // Filled with 7, so the zeros expected below prove that Render writes silence instead of
    // leaving the memory as it was.
    std::vector<int16_t> out(200, 7);
    device.Render(out.data(), 100);
    EXPECT_EQ(out, std::vector<int16_t>(200, 0));
}

TEST(AudioOutput, NullDriverMixesOnItsOwnThreadAndEndsArriveOnOurs) {
    CAudioDevice device;
    ASSERT_TRUE(device.Open()) << "run with ALSOFT_DRIVERS=null";
    CAudioStream s(device);
    ASSERT_TRUE(s.Open(MakeTone(TSoundKind::Ogg, 2, 44100, 4410), "short"));
    // Until the handler runs, seen stands for no thread at all and cannot equal the caller by
    // chance.
    std::thread::id caller = std::this_thread::get_id(), seen;
    int ends = 0;
    s.SetEndHandler([&] {
        seen = std::this_thread::get_id();
        ++ends;
    });
    s.Play(false);
    auto start = std::chrono::steady_clock::now();
    // Real time counts here, since the null driver mixes at its own pace. The sound lasts 100 ms,
    // and five seconds keep a broken test from hanging.
    while (ends == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        device.Pump();
    }
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(seen, caller);
}

}  // namespace
