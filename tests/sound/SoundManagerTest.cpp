// The sound manager on a loopback output: what the tables hold, what each call does to what is
// heard, and that every call on an index that is not loaded does nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "LogCapture.h"
#include "SoundFixtures.h"
#include "TestFiles.h"
#include "packed/PackedArchive.h"
#include "packed/PackedData.h"
#include "packed/TRarWriter.h"
#include "sound/CSoundManager.h"

namespace {

constexpr int kRate = 44100;

class SoundManager : public ::testing::Test {
protected:
    // Loading needs an open output, so a failure here stops the test before its body runs.
    void SetUp() override { ASSERT_TRUE(Sound.InitLoopback(kRate)); }

    // The string is built from a range and not from a C string, so zero bytes inside the file are
    // kept. The path returned is also the name the sound is loaded by.
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        return Dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }

    // Mixes the given time; the louder side's RMS.
    double Render(int milliseconds) {
        int frames = kRate * milliseconds / 1000;
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        Sound.Output().Render(out.data(), frames);
        double sum = 0;
        for (int16_t v : out) sum += double(v) * v;
        return std::sqrt(sum / static_cast<double>(out.size()));
    }

    // Mixes and updates in 10 ms steps until pred holds; the time taken, or -1.
    template <class Pred>
    int RunUntil(Pred pred, int limitMs) {
        // Update follows each mixed step, because the ends of streams are reported from it. The
        // result is mixed time in steps of 10 ms and 0 if the condition held from the start.
        for (int t = 0; t <= limitMs; t += 10) {
            if (pred()) return t;
            Render(10);
            Sound.Update();
        }
        return -1;
    }

    // Declared before the manager and so destroyed after it: the files stay in place as long as
    // anything could be reading them.
    TempDir Dir;
    CSoundManager Sound;
};

TEST_F(SoundManager, SamplesAreNeverSharedAndFailedLoadsAddNothing) {
    LogCapture log;
    std::string wav = WriteFile("Data/Sound/Hit.wav", MakeTone(TSoundKind::Wav, 1, 22050, 2205));
    std::string text = Dir.Write("Data/Sound/Notes.wav", "not a sound");
    std::string empty = Dir.Write("Data/Sound/Empty.ogg", "");
    std::vector<uint8_t> ogg = MakeTone(TSoundKind::Ogg, 2, 22050, 22050);
    // Half an Ogg file still starts with good headers, so it looks like a sound until its data
    // runs out.
    ogg.resize(ogg.size() / 2);
    std::string cut = WriteFile("Data/Sound/Cut.ogg", ogg);

    EXPECT_EQ(Sound.LoadSample(wav.c_str(), SOUND_NONE), 0);
    EXPECT_EQ(Sound.LoadSample(wav.c_str(), SOUND_NONE), 1);
    for (const std::string& bad : {text, empty, cut, Dir.Path("Data/Sound/Missing.wav")}) {
        EXPECT_EQ(Sound.LoadSample(bad.c_str(), SOUND_NONE), -1) << bad;
        // The colon ends the searched text, so the count belongs to exactly this path.
        EXPECT_EQ(log.Count("Sound " + bad + ":"), 1) << bad;
    }
    EXPECT_EQ(Sound.LoadSample("", SOUND_NONE), -1);
    EXPECT_EQ(Sound.LoadSample(nullptr, SOUND_NONE), -1);
    std::vector<uint8_t> flac = MakeTone(TSoundKind::Flac, 1, 22050, 2205);
    // Index 2 follows directly on 1, so none of the failed loads above used up a slot.
    EXPECT_EQ(Sound.LoadSampleFromMemory(flac.data(), flac.size(), SOUND_3D), 2);
    EXPECT_EQ(Sound.LoadSampleFromMemory(nullptr, 0, SOUND_NONE), -1);
    ASSERT_EQ(Sound.SampleCount(), 3);
    EXPECT_STREQ(Sound.GetSample(0)->Name, wav.c_str());
    // A sound from memory has no path, so it gets a fixed name.
    EXPECT_STREQ(Sound.GetSample(2)->Name, "Sample");
    EXPECT_TRUE(Sound.GetSample(2)->Is3D);
    EXPECT_EQ(Sound.GetSample(2)->Sample->Channels(), 1);
    EXPECT_EQ(Sound.GetSample(0)->DefaultFrequency, 22050);
}

TEST_F(SoundManager, StreamsFromDiskAreSharedByNameFromMemoryNot) {
    std::string ogg = WriteFile("Data/Sound/Theme.ogg", MakeTone(TSoundKind::Ogg, 2, kRate, kRate / 2));
    std::string flac = WriteFile("Data/Sound/Intro.flac", MakeTone(TSoundKind::Flac, 2, kRate, kRate / 2));
    EXPECT_EQ(Sound.LoadStream(ogg.c_str(), SOUND_LOOP), 0);
    EXPECT_EQ(Sound.LoadStream(flac.c_str(), SOUND_NONE), 1);
    // The name is already in the table, so the first index comes back even though the flags differ
    // this time.
    EXPECT_EQ(Sound.LoadStream(ogg.c_str(), SOUND_NONE), 0);
    std::vector<uint8_t> bytes = MakeTone(TSoundKind::Wav, 1, kRate, 100);
    // Sounds from memory are not looked up by name: the same bytes give the new indices 2 and 3.
    EXPECT_EQ(Sound.LoadStreamFromMemory(bytes.data(), bytes.size(), 0), 2);
    EXPECT_EQ(Sound.LoadStreamFromMemory(bytes.data(), bytes.size(), 0), 3);
    EXPECT_STREQ(Sound.GetStream(3)->Name, "Stream");
    EXPECT_EQ(Sound.LoadStream(Dir.Path("Data/Sound/None.ogg").c_str(), 0), -1);
    EXPECT_EQ(Sound.StreamCount(), 4);
}

TEST_F(SoundManager, PackedDataIsReadFromTheArchiveWithANewStreamEachTime) {
    std::vector<uint8_t> ogg = MakeTone(TSoundKind::Ogg, 2, kRate, kRate / 5);
    std::vector<uint8_t> wav = MakeTone(TSoundKind::Wav, 1, kRate, kRate / 5);
    TRarWriter rar;
    ASSERT_TRUE(rar.AddFile("Data\\Sound\\Theme.ogg", ogg.data(), ogg.size()));
    ASSERT_TRUE(rar.AddFile("Data\\Sound\\Hit.wav", wav.data(), wav.size()));
    SetPackedDataImage(kPackedDataId, rar.Finish());
    Sound.use_packed_data = true;
    LogCapture log;
    // The same name as the scene data writes it, in either separator style.
    EXPECT_EQ(Sound.LoadStream("Data\\Sound\\Theme.ogg", SOUND_LOOP), 0);
    // The archive stores the name with backslashes, and the form with slashes must find the same
    // entry. It gets its own index 1, where a stream from disk would have been shared.
    EXPECT_EQ(Sound.LoadStream("Data/Sound/Theme.ogg", SOUND_LOOP), 1);
    EXPECT_EQ(Sound.LoadSample("Data\\Sound\\Hit.wav", SOUND_3D), 0);
    EXPECT_EQ(Sound.LoadSample("Data\\Sound\\Gone.wav", 0), -1);
    EXPECT_TRUE(log.Has("Sound Data\\Sound\\Gone.wav: not in the packed data"));
    // Plays the stream loaded under the slash name, to prove that the bytes came out of the
    // archive whole.
    Sound.PlayStream(1, true);
    Render(20);
    EXPECT_GT(Render(50), 1000.0);
    // The image is set through a free function and does not go away with this fixture, so it is
    // emptied for the tests that follow.
    SetPackedDataImage(kPackedDataId, {});
}

TEST_F(SoundManager, CallsOnIndicesThatAreNotLoadedDoNothing) {
    std::string wav = WriteFile("a.wav", MakeTone(TSoundKind::Wav, 1, kRate, kRate));
    // Samples and streams are numbered separately: freed is 0, kept is 1 and the stream is 0
    // again.
    int freed = Sound.LoadSample(wav.c_str(), SOUND_3D);
    int kept = Sound.LoadSample(wav.c_str(), SOUND_NONE);
    int stream = Sound.LoadStream(wav.c_str(), SOUND_NONE);
    // FreeSample sets the variable it is given to -1, so the old number has to be saved to test
    // the empty slot.
    int copy = freed;
    Sound.FreeSample(freed);
    EXPECT_EQ(freed, -1);
    EXPECT_EQ(Sound.SampleCount(), 2);  // the slot stays
    EXPECT_EQ(Sound.GetSample(copy), nullptr);

    // Two negative numbers, the freed slot 0, the first index past the end and one far beyond it.
    for (int index : {-1, -7, copy, 2, 1000}) {
        SCOPED_TRACE(index);
        Sound.PlaySample(index, true);
        Sound.SetSampleDefaults(index, 22050, 50, 10);
        Sound.SetSampleChannel(index, 22050, 50, 10);
        Sound.SetSample3DAttributes(index, 1, 2, 3, 4, 5);
        Sound.SetSample3DPosition(index, 1, 2, 3, 0, 0, 0);
        Sound.StopSample(index);
        EXPECT_FALSE(Sound.IsSamplePlaying(index));
        // FreeSample writes to its argument, so it needs a variable of its own. The -1 is written
        // even when nothing was loaded there.
        int i = index;
        Sound.FreeSample(i);
        EXPECT_EQ(i, -1);
        // Index 0 is a freed sample but a loaded stream, so the stream calls are left out for it.
        if (index != stream) {
            Sound.PlayStream(index, true);
            Sound.SetStreamAttributes(index, 1000, 1, 1);
            Sound.OnStreamEnd(index, [](int, void*) {}, nullptr);
            EXPECT_FALSE(Sound.IsStreamPlaying(index));
        }
    }
    // None of the calls above may have made anything sound, neither the kept sample nor the loaded
    // stream.
    EXPECT_LT(Render(50), 1.0);
    // The others are untouched.
    EXPECT_EQ(Sound.GetSample(kept)->DefaultVolume, 100);
    Sound.PlaySample(kept, false);
    EXPECT_GT(Render(50), 1000.0);
}

TEST_F(SoundManager, PlayingSampleIsNotRestarted) {
    std::string wav = WriteFile("a.wav", MakeTone(TSoundKind::Wav, 1, kRate, kRate * 3 / 10));  // 300 ms
    int s = Sound.LoadSample(wav.c_str(), SOUND_NONE);
    Sound.PlaySample(s, false);
    Render(200);
    Sound.PlaySample(s, false);  // still sounding: ignored
    int rest = RunUntil([&] { return !Sound.IsSamplePlaying(s); }, 1000);
    // 300 - 200 = 100 ms are left. A restart would have given about 300.
    EXPECT_NEAR(rest, 100, 30);
    Sound.PlaySample(s, false);  // over: plays again from the start
    EXPECT_NEAR(RunUntil([&] { return !Sound.IsSamplePlaying(s); }, 1000), 300, 30);
    Sound.PlaySample(s, true);
    // -1 is wanted: a looping sample is still playing after a second, more than three times its
    // length.
    EXPECT_EQ(RunUntil([&] { return !Sound.IsSamplePlaying(s); }, 1000), -1);
    Sound.StopSample(s);
    EXPECT_FALSE(Sound.IsSamplePlaying(s));
}

TEST_F(SoundManager, SampleDefaultsKeepWhatIsOutOfRange) {
    std::string wav = WriteFile("a.wav", MakeTone(TSoundKind::Wav, 1, 22050, 2205));
    int s = Sound.LoadSample(wav.c_str(), SOUND_NONE);
    const TSoundSample* e = Sound.GetSample(s);
    struct Case {
        int Frequency, Volume, Pan;
        int WantFrequency, WantVolume, WantPan;
    };
    // The cases build on each other, since a refused value keeps what the case before it left. The
    // third is refused in all three parts and still shows 44100, 40 and -100. A frequency of 100
    // is accepted but 50 and 100001 are not. For the pan, -1 means keep, while its neighbour -2 is
    // a real value.
    for (Case c : {Case{50, 101, -1, 22050, 100, 0}, Case{44100, 40, -100, 44100, 40, -100}, Case{100001, -1, 101, 44100, 40, -100},
                   Case{100, 0, 30, 100, 0, 30}, Case{-1, 100, -2, 100, 100, -2}}) {
        Sound.SetSampleDefaults(s, c.Frequency, c.Volume, c.Pan);
        EXPECT_EQ(e->DefaultFrequency, c.WantFrequency);
        EXPECT_EQ(e->DefaultVolume, c.WantVolume);
        EXPECT_EQ(e->DefaultPan, c.WantPan);
    }
    // A new play starts from the defaults, whatever the channel was set to.
    Sound.SetSampleDefaults(s, 22050, 60, 0);
    Sound.PlaySample(s, true);
    // -1 leaves frequency and pan as they are, so only the volume of the channel changes.
    Sound.SetSampleChannel(s, -1, 10, -1);
    EXPECT_EQ(e->Volume, 10);
    Sound.StopSample(s);
    Sound.PlaySample(s, true);
    EXPECT_EQ(e->Volume, 60);
}

TEST_F(SoundManager, VolumesAreTheApplicationsOwnGains) {
    std::string wav = WriteFile("a.wav", MakeTone(TSoundKind::Wav, 1, kRate, kRate));
    int sample = Sound.LoadSample(wav.c_str(), SOUND_NONE);
    int stream = Sound.LoadStream(wav.c_str(), SOUND_NONE);
    Sound.PlaySample(sample, true);
    Render(20);
    // The reference with all volumes at 100. The levels below are shares of it.
    double full = Render(100);
    auto level = [&] {
        Render(30);  // let gain changes settle
        return Render(100) / full;
    };
    Sound.SetEffectsVolume(50);
    EXPECT_NEAR(level(), 0.5, 0.05);
    Sound.SetSampleChannel(sample, -1, 50, -1);
    // Effects volume and channel volume multiply: 0.5 * 0.5 = 0.25. The master volume then halves
    // this to 0.125.
    EXPECT_NEAR(level(), 0.25, 0.03);
    Sound.SetMasterVolume(50);
    EXPECT_EQ(Sound.MasterVolume, 50);
    EXPECT_NEAR(level(), 0.125, 0.02);
    Sound.StopSample(sample);
    Sound.SetMasterVolume(100);
    Sound.PlayStream(stream, true);
    // The effects volume is still at 50, so a full level shows that it does not touch streams. The
    // stream plays the same file as the sample, which makes the two comparable.
    EXPECT_NEAR(level(), 1.0, 0.05);
    Sound.SetMusicVolume(30);
    EXPECT_NEAR(level(), 0.3, 0.03);
    Sound.SetStreamAttributes(stream, -1, 50, -1);
    // 0.3 * 0.5 = 0.15, with the channel's volume on top of the music volume.
    EXPECT_NEAR(level(), 0.15, 0.02);
    Sound.SetMusicVolume(0);
    EXPECT_LT(level(), 0.01);
}

TEST_F(SoundManager, MasterVolumeIsAShareOfTheStartingOutputVolume) {
    EXPECT_EQ(Sound.SystemVolume, 100);
    Sound.SystemVolume = 80;
    Sound.SetMasterVolume(50);
    // 50 per cent of 80 is 40, and the listener gain is that value divided by 100.
    EXPECT_EQ(Sound.MasterVolume, 40);
    EXPECT_FLOAT_EQ(Sound.Output().ListenerGain(), 0.4f);
    // More than 100 per cent is cut to 100, so the result is the starting volume of 80 and not
    // 200.
    Sound.SetMasterVolume(250);
    EXPECT_EQ(Sound.MasterVolume, 80);
}

// Collects what the callback was told and on which thread it ran.
struct TEndLog {
    std::vector<int> Streams;
    std::vector<std::thread::id> Threads;
};

TEST_F(SoundManager, StreamEndCallsBackFromUpdateWithIndexAndUserValue) {
    std::vector<uint8_t> a = MakeTone(TSoundKind::Wav, 2, kRate, kRate / 5);
    int first = Sound.LoadStreamFromMemory(a.data(), a.size(), 0);
    int second = Sound.LoadStreamFromMemory(a.data(), a.size(), 0);
    TEndLog ends;
    // Captures nothing and reaches the log through the user pointer, which also shows that the
    // manager passes that pointer on unchanged.
    auto record = [](int stream, void* user) {
        auto* log = static_cast<TEndLog*>(user);
        log->Streams.push_back(stream);
        log->Threads.push_back(std::this_thread::get_id());
    };
    Sound.OnStreamEnd(second, record, &ends);
    Sound.PlayStream(first, false);
    Sound.PlayStream(second, false);
    // Both streams last 200 ms and start together, but only the second has a callback. The first
    // must end without one.
    EXPECT_GT(RunUntil([&] { return !ends.Streams.empty(); }, 1000), 190);
    EXPECT_FALSE(Sound.IsStreamPlaying(first));
    ASSERT_EQ(ends.Streams, std::vector<int>{second});
    EXPECT_EQ(ends.Threads[0], std::this_thread::get_id());
    // A looping stream does not end; a removed callback is not called.
    Sound.PlayStream(second, true);
    // 600 ms are three lengths of the sound, so an end raised at the loop point would have been
    // seen.
    EXPECT_EQ(RunUntil([&] { return ends.Streams.size() > 1; }, 600), -1);
    // A null callback removes the old one, even though a user pointer still comes with it.
    Sound.OnStreamEnd(second, nullptr, &ends);
    Sound.PlayStream(second, false);
    // The result is not needed: this only lets the stream run out, so the count below can show
    // that nobody was called.
    RunUntil([&] { return !Sound.IsStreamPlaying(second); }, 1000);
    EXPECT_EQ(ends.Streams.size(), 1u);
}

TEST_F(SoundManager, ShutdownKeepsTheTablesButNothingIsLoaded) {
    std::string wav = WriteFile("a.wav", MakeTone(TSoundKind::Wav, 1, kRate, 1000));
    int s = Sound.LoadSample(wav.c_str(), 0);
    int m = Sound.LoadStream(wav.c_str(), 0);
    Sound.PlaySample(s, true);
    Sound.PlayStream(m, true);
    // Called while both are playing in a loop. The entries stay in the tables but are marked as
    // not loaded.
    Sound.Shutdown();
    EXPECT_FALSE(Sound.Ready);
    EXPECT_EQ(Sound.SampleCount(), 1);
    EXPECT_FALSE(Sound.Samples[0].Loaded);
    EXPECT_FALSE(Sound.Streams[0].Loaded);
    // The indices still lie inside the tables, so it is the missing loaded mark that must turn
    // these calls into nothing.
    Sound.PlaySample(s, true);
    Sound.PlayStream(m, true);
    Sound.Update();
    // Loading after Shutdown is refused although the file is fine, because there is no output to
    // load it for.
    EXPECT_EQ(Sound.LoadSample(wav.c_str(), 0), -1);
}

TEST(SoundManagerSilent, WithoutOutputEveryCallIsANoOp) {
    TempDir dir;
    std::vector<uint8_t> bytes = MakeTone(TSoundKind::Wav, 1, 8000, 800);
    std::string wav = dir.Write("a.wav", std::string(bytes.begin(), bytes.end()));
    CSoundManager sound;
    EXPECT_FALSE(sound.Init("no such output"));
    EXPECT_FALSE(sound.Ready);
    // Volumes are remembered even without an output, in contrast to sounds, which are refused.
    sound.SetMasterVolume(30);
    sound.SetMusicVolume(20);
    EXPECT_EQ(sound.MasterPercent, 30);
    EXPECT_EQ(sound.LoadSample(wav.c_str(), 0), -1);
    EXPECT_EQ(sound.LoadSampleFromMemory(bytes.data(), bytes.size(), 0), -1);
    EXPECT_EQ(sound.LoadStream(wav.c_str(), 0), -1);
    EXPECT_EQ(sound.LoadStreamFromMemory(bytes.data(), bytes.size(), 0), -1);
    sound.PlaySample(0, true);
    sound.PlayStream(0, true);
    sound.Update();
    sound.Shutdown();
    // The refused loads left no empty entries behind.
    EXPECT_EQ(sound.SampleCount(), 0);
    EXPECT_EQ(sound.StreamCount(), 0);
    // The stored percentage is applied when an output opens later.
    ASSERT_TRUE(sound.InitLoopback(kRate));
    // 30 per cent of a starting volume of 100 is 30. The same manager is opened again after a
    // failed Init and a Shutdown, so neither may prevent a later start.
    EXPECT_EQ(sound.MasterVolume, 30);
    EXPECT_EQ(sound.MusicVolume, 20);
}

}  // namespace
