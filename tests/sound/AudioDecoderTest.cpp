// Decoding needs no output device: these run everywhere.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "SoundFixtures.h"
#include "platform/Paths.h"
#include "platform/audio/AudioDecoder.h"

namespace {

// 67,108,864 is far more than the longest sound used here, so the length check plays no part
// unless a test passes its own limit.
constexpr size_t kNoLimit = size_t(1) << 26;

TEST(AudioDecoder, DecodesEachFormatWithItsLayout) {
    struct Case {
        TSoundKind Kind;
        int Channels;
    };
    for (Case c : {Case{TSoundKind::Wav, 1}, Case{TSoundKind::Wav, 2}, Case{TSoundKind::Ogg, 1}, Case{TSoundKind::Ogg, 2},
                   Case{TSoundKind::Flac, 1}, Case{TSoundKind::Flac, 2}}) {
        // Kind times ten plus channels: a failure traced as 12 is Ogg in stereo.
        SCOPED_TRACE(static_cast<int>(c.Kind) * 10 + c.Channels);
        std::vector<uint8_t> file = MakeTone(c.Kind, c.Channels, 22050, 11025);
        ASSERT_FALSE(file.empty());
        TDecodedAudio audio;
        ASSERT_TRUE(DecodeAudio(file.data(), file.size(), "tone", false, kNoLimit, audio));
        EXPECT_EQ(audio.Channels, c.Channels);
        EXPECT_EQ(audio.Rate, 22050);
        EXPECT_EQ(audio.Frames(), 11025u);
        int peak = 0;
        for (int16_t v : audio.Samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
        // Half of the full scale of 32768 is 16384. The margin is there for Vorbis, which is lossy
        // and may move the peak a little.
        EXPECT_NEAR(peak, 16384, 600);  // the tone's amplitude 0.5 survives every codec
    }
}

TEST(AudioDecoder, WavSamplesComeThroughExactly) {
    // Four stereo frames with both ends of the 16-bit range, so wrong scaling, clipping or swapped
    // channels would change at least one value.
    std::vector<int16_t> pcm = {0, 1, -1, 32767, -32768, 1234, -4321, 77};
    std::vector<uint8_t> file = MakeWav(2, 8000, pcm);
    TDecodedAudio audio;
    ASSERT_TRUE(DecodeAudio(file.data(), file.size(), "exact", false, kNoLimit, audio));
    EXPECT_EQ(audio.Samples, pcm);
}

TEST(AudioDecoder, MixesToMonoOnRequestAndBeyondTwoChannels) {
    TDecodedAudio audio;
    // Mixing takes the average of a frame: (1000 + 3000) / 2 is 2000 and (-2000 - 4000) / 2 is
    // -3000.
    std::vector<uint8_t> stereo = MakeWav(2, 8000, {1000, 3000, -2000, -4000});
    ASSERT_TRUE(DecodeAudio(stereo.data(), stereo.size(), "stereo", true, kNoLimit, audio));
    EXPECT_EQ(audio.Channels, 1);
    EXPECT_EQ(audio.Samples, (std::vector<int16_t>{2000, -3000}));

    // Mono comes out although it was not asked for, because there are more than two channels: (100
    // + 200 + 300 + 400) / 4 is 250.
    std::vector<uint8_t> quad = MakeWav(4, 8000, {100, 200, 300, 400});
    ASSERT_TRUE(DecodeAudio(quad.data(), quad.size(), "quad", false, kNoLimit, audio));
    EXPECT_EQ(audio.Channels, 1);
    EXPECT_EQ(audio.Samples, (std::vector<int16_t>{250}));
}

TEST(AudioDecoder, ReadsInPiecesAndRewinds) {
    std::vector<int16_t> pcm(1000);
    // The largest value, 999 * 7 = 6993, fits 16 bits and no value occurs twice, so a piece lost
    // or put in the wrong place shows.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i * 7);
    std::vector<uint8_t> file = MakeWav(1, 8000, pcm);
    TAudioDecoder dec;
    ASSERT_TRUE(dec.Open(file.data(), file.size(), "pieces"));
    EXPECT_EQ(dec.ClaimedFrames(), 1000);
    std::vector<int16_t> got(1000);
    int n = 0;
    // The pieces are 333, 333, 333 and 1 frames. After that the request is for 0 frames, and the 0
    // it returns ends the loop.
    for (int piece; (piece = dec.Read(got.data() + n, std::min(333, 1000 - n))) > 0;) n += piece;
    EXPECT_EQ(n, 1000);
    EXPECT_EQ(got, pcm);
    int16_t tail[8];
    // Reading on after the end returns 0 and does not count as a failure, which is why Failed is
    // asked right after it.
    EXPECT_EQ(dec.Read(tail, 8), 0);
    EXPECT_FALSE(dec.Failed());
    ASSERT_TRUE(dec.Rewind());
    ASSERT_EQ(dec.Read(tail, 8), 8);
    // Frame 3 of the ramp is 3 * 7 = 21, so Rewind really went back to the first frame.
    EXPECT_EQ(tail[3], 21);
}

TEST(AudioDecoder, RefusesBrokenFilesWithOneLogLine) {
    std::vector<uint8_t> wav = MakeTone(TSoundKind::Wav, 2, 22050, 22050);
    std::vector<uint8_t> ogg = MakeTone(TSoundKind::Ogg, 2, 22050, 22050);
    std::vector<uint8_t> flac = MakeTone(TSoundKind::Flac, 2, 22050, 22050);
    // Takes its vector by value, so the whole file stays intact for the next case cut from it.
    auto cut = [](std::vector<uint8_t> v, double keep) {
        v.resize(static_cast<size_t>(v.size() * keep));
        return v;
    };
    std::string text = "This is a text file, not a sound at all.\n";
    std::vector<uint8_t> noise(4096);
    // Computed instead of random, so each run feeds the decoder the same bytes.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    // A WAV header naming 1 Hz, and one naming 200 channels.
    std::vector<uint8_t> slow = MakeWav(1, 8000, {1, 2, 3, 4});
    // Bytes 24 to 27 of this header hold the sample rate, lowest byte first.
    slow[24] = 1, slow[25] = slow[26] = slow[27] = 0;
    std::vector<uint8_t> wide = MakeWav(1, 8000, {1, 2, 3, 4});
    // Bytes 22 and 23 hold the channel count; the upper one is already 0 for a mono file.
    wide[22] = 200;

    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    // A file cut to 60 per cent still begins with an intact header, so a successful open is not
    // enough to accept it: the missing sound data must be noticed as well.
    std::vector<Case> cases = {
        {"empty", {}},
        {"text", std::vector<uint8_t>(text.begin(), text.end())},
        {"noise", noise},
        {"wav-header-only", cut(wav, 44.0 / wav.size())},
        {"wav-cut", cut(wav, 0.6)},
        {"ogg-cut", cut(ogg, 0.6)},
        {"flac-cut", cut(flac, 0.6)},
        {"ogg-head", cut(ogg, 0.05)},
        {"rate-1hz", slow},
        {"200-channels", wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made anew for each case, so the count below starts from an empty log.
        LogCapture log;
        TDecodedAudio audio;
        EXPECT_FALSE(DecodeAudio(c.Bytes.data(), c.Bytes.size(), c.Name, false, kNoLimit, audio));
        EXPECT_TRUE(audio.Samples.empty());
        EXPECT_EQ(log.Count(std::string("Sound ") + c.Name + ":"), 1);
    }
}

TEST(AudioDecoder, RefusesASoundLongerThanTheLimit) {
    std::vector<uint8_t> file = MakeTone(TSoundKind::Ogg, 1, 8000, 8000);
    TDecodedAudio audio;
    LogCapture log;
    // The limit itself is still allowed: 8000 frames are refused at 7999 and accepted at 8000.
    EXPECT_FALSE(DecodeAudio(file.data(), file.size(), "long", false, 7999, audio));
    EXPECT_TRUE(log.Has("Sound long: too long"));
    EXPECT_TRUE(DecodeAudio(file.data(), file.size(), "long", false, 8000, audio));
    EXPECT_EQ(audio.Frames(), 8000u);
}

TEST(AudioDecoder, KnowsItsFormats) {
    // Extensions are given without the dot, and upper case must be recognised too.
    for (const char* ext : {"wav", "WAV", "ogg", "flac"}) EXPECT_TRUE(AudioFormatReadable(ext)) << ext;
    EXPECT_FALSE(AudioFormatReadable("txt"));
}

TEST(AudioDecoder, DecodesMp3WhenTheLibraryCan) {
    // MP3 is an optional part of libsndfile, and reading and writing are tested one after the
    // other. Either one missing skips the test instead of failing it.
    if (!AudioFormatReadable("mp3")) GTEST_SKIP() << "this libsndfile reads no MP3";
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    TMemoryOut out;
    SF_VIRTUAL_IO io{OutLength, OutSeek, OutRead, OutWrite, OutTell};
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &out);
    if (!f) GTEST_SKIP() << "this libsndfile writes no MP3";
    std::vector<float> pcm(44100);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = 0.5f * std::sin(6.2831853f * 440.0f * i / 44100.0f);
    sf_writef_float(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
    sf_close(f);
    TDecodedAudio audio;
    ASSERT_TRUE(DecodeAudio(out.Bytes.data(), out.Bytes.size(), "mp3", false, kNoLimit, audio));
    EXPECT_EQ(audio.Rate, 44100);
    EXPECT_NEAR(static_cast<double>(audio.Frames()), 44100.0, 2500.0);  // encoder padding
}

}  // namespace

namespace {

// The sounds of the data tree, written by tavik-gen-assets: the effect, and the intro and loop
// that follow each other in whole bars of the same tempo.
TEST(AudioDecoder, GeneratedDataSoundsDecode) {
    struct Case {
        const char* Path;
        int Channels, Rate;
        size_t Frames;
    };
    // The frame counts are exact, because a loop that follows its intro in time cannot have
    // padding. The bell lasts 17640 / 22050 = 0.8 seconds, the intro 4 and the loop 8.
    for (Case c : {Case{"Data/Sound/Bell.wav", 1, 22050, 17640}, Case{"Data/Sound/Intro.ogg", 2, 44100, 4 * 44100},
                   Case{"Data/Sound/Loop.ogg", 2, 44100, 8 * 44100}}) {
        SCOPED_TRACE(c.Path);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadFileBytes(c.Path, bytes));
        TDecodedAudio audio;
        ASSERT_TRUE(DecodeAudio(bytes.data(), bytes.size(), c.Path, false, kNoLimit, audio));
        EXPECT_EQ(audio.Channels, c.Channels);
        EXPECT_EQ(audio.Rate, c.Rate);
        EXPECT_EQ(audio.Frames(), c.Frames);
        int peak = 0;
        for (int16_t v : audio.Samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 16000);  // loud enough to hear, not clipped
        EXPECT_LT(peak, 32000);
    }
}

}  // namespace
