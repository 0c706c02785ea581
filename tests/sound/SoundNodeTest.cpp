// The music and sound nodes inside a scene, heard through a loopback output.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>

#include "LogCapture.h"
#include "SoundFixtures.h"
#include "TestFiles.h"
#include "app/TypeTable.h"
#include "platform/Text.h"
#include "render/Math.h"
#include "render/TransformState.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"
#include "sound/CSoundManager.h"
#include "sound/TNode_Music.h"
#include "sound/TNode_Sound.h"

namespace {

// Runs scene nodes against a real sound manager whose output is pulled by hand, so time passes
// only as fast as a test renders it. The fixture writes short tones to a temporary directory and
// hands the scene its services; tests then add nodes, start the run and step it frame by frame.
// Results are checked twice over: in the manager's state, through stream and sample indexes, and
// in the loudness of the mixed samples. The last two tests need no output at all: one runs a scene
// without a manager, the other checks the fall-off formula alone.
constexpr int kRate = 44100;

// Root mean square of each channel in 16-bit sample units: silence gives 0 and a steady value of
// 1000 gives 1000.
struct TLevels {
    double Left = 0, Right = 0;
};

class SoundNodes : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first, because nodes are created by type name from this registry.
        RegisterAllTypes(Types);
        // A failure here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(Sound.InitLoopback(kRate));
        TSceneServices services;
        services.Transforms = &Transforms;
        services.Sound = &Sound;
        // Set before a test adds nodes, so that music can open its streams as soon as it is given
        // files.
        Scene.SetServices(services);
        // 44100 * 3 / 10 = 13230 frames; the intro tests time the hand-over to the loop against
        // this length.
        Intro = Write("Data/Sound/Intro.wav", MakeTone(TSoundKind::Wav, 2, kRate, kRate * 3 / 10, 330.0f));  // 300 ms
        Loop = Write("Data/Sound/Loop.ogg", MakeTone(TSoundKind::Ogg, 2, kRate, kRate / 2, 220.0f));
        Effect = Write("Data/Sound/Bell.flac", MakeTone(TSoundKind::Flac, 1, kRate, kRate, 880.0f));
    }
    void TearDown() override {
        // The nodes go while the manager still exists. Sound is declared after Scene and so is
        // destroyed before it; leaving the nodes to the destructors would have them outlive the
        // manager.
        Scene.Clear();
        Sound.Shutdown();
    }

    // Builds the string from a range, not from a C string, so zero bytes in the audio data are
    // kept. Returns what the directory reports for the file, which the nodes then load by.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        return Dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }

    // The scene keeps the node; the pointer is good until the node is deleted or the scene
    // cleared. An empty start name means no intro and leaves StartStream at -1. Volume may still
    // be set afterwards, as it is applied when the run starts.
    TNode_Music* AddMusic(const std::string& start, const std::string& loop, bool activeAtStart) {
        auto* m = static_cast<TNode_Music*>(Scene.CreateNode("Music"));
        m->SetName("Music");
        m->SetFiles(start.c_str(), loop.c_str());
        m->ActiveOnStartUp = activeAtStart;
        return m;
    }

    // Only the file name is stored here; the sample is loaded when the run starts, so SampleIndex
    // stays -1 until then. Looping keeps the one-second tone from running out during a test.
    TNode_Sound* AddSound(bool is3D, bool activeAtStart) {
        auto* s = static_cast<TNode_Sound*>(Scene.CreateNode("Sound"));
        s->SetName("Bell");
        CopyText(s->SoundFile, Effect.c_str());
        s->Is3D = is3D;
        s->Looped = true;
        s->ActiveOnStartUp = activeAtStart;
        return s;
    }

    // Pulls the given time from the mixer and measures it. Each call moves playback on, so two
    // calls in a row hear consecutive stretches. The time must be at least 1 ms, since the sums
    // are divided by the frame count; 20 ms is 882 frames.
    TLevels Render(int milliseconds) {
        int frames = kRate * milliseconds / 1000;
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        Sound.Output().Render(out.data(), frames);
        TLevels l;
        for (int i = 0; i < frames; ++i) {
            // Left and right samples alternate. Squares are summed as double because one can reach
            // 2^30, and an int would overflow after two of them.
            l.Left += double(out[2 * i]) * out[2 * i];
            l.Right += double(out[2 * i + 1]) * out[2 * i + 1];
        }
        l.Left = std::sqrt(l.Left / frames);
        l.Right = std::sqrt(l.Right / frames);
        return l;
    }

    // One frame as the application runs it: mix, sound update, scene update.
    void Frame(int milliseconds) {
        // Mixing comes first, so whatever the scene update changes is heard in the next frame at
        // the earliest.
        Render(milliseconds);
        Sound.Update();
        Scene.Update(milliseconds / 1000.0f);
    }

    // -1 stands for no such stream, which keeps it apart from a stream at volume 0.
    int StreamVolume(int index) { return Sound.GetStream(index) ? Sound.GetStream(index)->Volume : -1; }
    int SampleVolume(int index) { return Sound.GetSample(index) ? Sound.GetSample(index)->Volume : -1; }

    TempDir Dir;
    TTypeRegistry Types;
    TScene Scene{Types};
    TTransformState Transforms;
    CSoundManager Sound;
    std::string Intro, Loop, Effect;
};

TEST_F(SoundNodes, BothJoinTheTypeIndexUnderSFX) {
    TNode* music = Scene.CreateNode("Music");
    TNode* sound = Scene.CreateNode("Sound");
    const TTypeEntry* sfx = Scene.FindTypeList("SFX");
    ASSERT_NE(sfx, nullptr);
    EXPECT_EQ(sfx->Nodes.size(), 2u);
    EXPECT_TRUE(Scene.IsInTypeIndex(music, "SFX"));
    EXPECT_TRUE(Scene.IsInTypeIndex(sound, "SFX"));
    EXPECT_STREQ(Types.FindNodeType("Sound")->GetCaption(), "SFX");
    EXPECT_TRUE(Types.FindNodeType("Sound")->SavesPosition());
    EXPECT_FALSE(Types.FindNodeType("Music")->SavesPosition());
    Scene.DeleteNode(music);
    Scene.DeleteNode(sound);
    // Both outcomes are accepted: the list may vanish with its last node or stay behind empty.
    EXPECT_TRUE(Scene.FindTypeList("SFX") == nullptr || Scene.FindTypeList("SFX")->Nodes.empty());
}

TEST_F(SoundNodes, MusicWithoutIntroFadesInOverTwoSeconds) {
    TNode_Music* m = AddMusic("", Loop, true);
    ASSERT_GE(m->LoopStream, 0);
    EXPECT_EQ(m->StartStream, -1);
    Scene.StartRunning();
    EXPECT_TRUE(Sound.IsStreamPlaying(m->LoopStream));
    EXPECT_EQ(StreamVolume(m->LoopStream), 0);
    // Render alone does not update the scene, so the fade stays at 0 while this stretch is
    // measured.
    double quiet = Render(50).Left;
    for (int i = 0; i < 19; ++i) Frame(100);
    // 19 frames of 100 ms are 1.9 s of a 2 s fade: 1.9 / 2 = 0.95, hence 95.
    EXPECT_EQ(StreamVolume(m->LoopStream), 95);
    Frame(100);
    EXPECT_EQ(StreamVolume(m->LoopStream), 100);
    // One frame past the end of the fade shows that the volume stops at 100.
    Frame(100);
    EXPECT_EQ(StreamVolume(m->LoopStream), 100);
    EXPECT_GT(Render(50).Left, 1000.0);
    EXPECT_LT(quiet, 1.0);
    // Deactivation lets it play on; stopping the run stops it.
    m->SetActive(false);
    Frame(100);
    EXPECT_TRUE(Sound.IsStreamPlaying(m->LoopStream));
    Scene.StopRunning();
    EXPECT_FALSE(Sound.IsStreamPlaying(m->LoopStream));
}

TEST_F(SoundNodes, MusicPlaysItsIntroOnceThenTheLoopForever) {
    TNode_Music* m = AddMusic(Intro, Loop, false);
    m->Volume = 0.8f;
    ASSERT_GE(m->StartStream, 0);
    ASSERT_GE(m->LoopStream, 0);
    Scene.StartRunning();
    // With an intro there is no fade: both streams have the full 0.8 from the start, though
    // neither plays yet.
    EXPECT_EQ(StreamVolume(m->StartStream), 80);
    EXPECT_EQ(StreamVolume(m->LoopStream), 80);
    EXPECT_FALSE(Sound.IsStreamPlaying(m->StartStream));
    TCommandParam params[5] = {};
    Scene.SendCommand(m->Name, "Activate", 5, params);
    EXPECT_TRUE(Sound.IsStreamPlaying(m->StartStream));
    EXPECT_FALSE(Sound.IsStreamPlaying(m->LoopStream));
    // Counts mixed time in steps of 10 ms. The limit of 2000 turns a loop that never starts into a
    // failed check instead of an endless test.
    int t = 0;
    while (!Sound.IsStreamPlaying(m->LoopStream) && t < 2000) Frame(10), t += 10;
    // The 300 ms intro may be overrun by a few frames, as its end is noticed only in whole mixing
    // steps.
    EXPECT_NEAR(t, 300, 40);
    EXPECT_FALSE(Sound.IsStreamPlaying(m->StartStream));
    for (int i = 0; i < 30; ++i) Frame(100);  // six passes of the loop
    EXPECT_TRUE(Sound.IsStreamPlaying(m->LoopStream));
    EXPECT_EQ(StreamVolume(m->LoopStream), 80);

    // Activated again: both start over, the loop after the intro once more.
    m->SetActive(true);
    EXPECT_TRUE(Sound.IsStreamPlaying(m->StartStream));
    EXPECT_FALSE(Sound.IsStreamPlaying(m->LoopStream));
    t = 0;
    while (!Sound.IsStreamPlaying(m->LoopStream) && t < 2000) Frame(10), t += 10;
    EXPECT_NEAR(t, 300, 40);
    Scene.StopRunning();
    EXPECT_FALSE(Sound.IsStreamPlaying(m->StartStream));
    EXPECT_FALSE(Sound.IsStreamPlaying(m->LoopStream));
}

TEST_F(SoundNodes, DeletedMusicNodeIsNotCalledBackByItsIntro) {
    TNode_Music* m = AddMusic(Intro, Loop, true);
    // Copied now, because the node is gone before the streams are checked.
    int intro = m->StartStream, loop = m->LoopStream;
    Scene.StartRunning();
    Scene.DeleteNode(m);
    // 50 frames of 20 ms make one second, well past the intro's 300 ms, so a callback left
    // registered would reach the deleted node.
    for (int i = 0; i < 50; ++i) Frame(20);  // the intro ends with nobody to hear of it
    EXPECT_FALSE(Sound.IsStreamPlaying(intro));
    EXPECT_FALSE(Sound.IsStreamPlaying(loop));
}

TEST_F(SoundNodes, PositionedSoundFallsOffLinearlyBetweenItsDistances) {
    TNode_Sound* s = AddSound(true, true);
    s->Distance = 30;
    s->DistToFall = 10;
    s->Volume = 0.5f;
    Scene.StartRunning();
    ASSERT_GE(s->SampleIndex, 0);
    EXPECT_TRUE(Sound.IsSamplePlaying(s->SampleIndex));  // active from the start
    // The camera 5 units behind the origin, looking along +z.
    Transforms.SetView(MatrixTranslation(0, 0, 5));
    struct Case {
        float Z;
        int Volume;
    };
    // Worked through: z = 15 is 20 away, (30 - 20) / (30 - 10) = 0.5, times the volume 0.5 gives
    // 25. At 24.99 the remainder is far below one step and comes out as 0. The cases at -5 lie on
    // the camera, where there is no direction to compute; they rely on an earlier case having set
    // one.
    for (Case c : {Case{5, 50}, Case{-5, 50}, Case{15, 25}, Case{24.99f, 0}, Case{25, 0}, Case{25.01f, 0}, Case{-5, 50}}) {
        SCOPED_TRACE(c.Z);
        s->SetPosition(0, 0, c.Z);
        Frame(20);
        EXPECT_EQ(SampleVolume(s->SampleIndex), c.Volume);
        const TSoundSample* e = Sound.GetSample(s->SampleIndex);
        EXPECT_FLOAT_EQ(std::fabs(e->Position[2]), 1.0f);  // unit direction in camera space
        EXPECT_FLOAT_EQ(e->MinDistance, 100.0f);
        EXPECT_EQ(e->OutsideVolume, 0);
    }
    // Equal distances: full up to them, silent beyond, no division.
    s->Distance = s->DistToFall = 10;
    s->SetPosition(0, 0, 5);
    Frame(20);
    EXPECT_EQ(SampleVolume(s->SampleIndex), 50);
    // 5.02 + 5 = 10.02, just beyond the shared distance of 10.
    s->SetPosition(0, 0, 5.02f);
    Frame(20);
    EXPECT_EQ(SampleVolume(s->SampleIndex), 0);
    // At the camera itself: full volume, the last direction kept.
    s->SetPosition(0, 0, -5);
    Frame(20);
    EXPECT_EQ(SampleVolume(s->SampleIndex), 50);
    EXPECT_FLOAT_EQ(Sound.GetSample(s->SampleIndex)->Position[2], 1.0f);
}

TEST_F(SoundNodes, PositionedSoundIsHeardFromItsSide) {
    TNode_Sound* s = AddSound(true, true);
    Scene.StartRunning();
    for (float x : {8.0f, -8.0f}) {
        s->SetPosition(x, 0, 2);
        Frame(20);
        // Thrown away: Frame mixes before it updates the scene, so sound from the previous side
        // must not leak into the measurement.
        Render(30);
        TLevels l = Render(100);
        if (x > 0) {
            EXPECT_GT(l.Right, 2 * l.Left);
        } else {
            EXPECT_GT(l.Left, 2 * l.Right);
        }
    }
}

TEST_F(SoundNodes, SoundSampleLivesOnlyDuringARun) {
    TNode_Sound* s = AddSound(false, false);
    s->Volume = 0.7f;
    s->SetActive(true);  // before the run: nothing loaded, nothing plays
    EXPECT_EQ(s->SampleIndex, -1);
    EXPECT_LT(Render(50).Left, 1.0);
    // Undone before the run, so that the silence checked after the start comes from a node that is
    // inactive.
    s->SetActive(false);
    Scene.StartRunning();
    ASSERT_GE(s->SampleIndex, 0);
    EXPECT_FALSE(Sound.IsSamplePlaying(s->SampleIndex));
    TCommandParam params[5] = {};
    Scene.SendCommand(s->Name, "Activate", 5, params);
    EXPECT_TRUE(Sound.IsSamplePlaying(s->SampleIndex));
    Frame(50);
    EXPECT_EQ(SampleVolume(s->SampleIndex), 70);  // flat: its own volume, no fall-off
    EXPECT_GT(Render(50).Left, 1000.0);
    Scene.SendCommand(s->Name, "Deactivate", 5, params);
    EXPECT_FALSE(Sound.IsSamplePlaying(s->SampleIndex));
    // Stopping resets the node's index, so it is kept here to ask the manager whether the sample
    // itself is gone.
    int index = s->SampleIndex;
    Scene.StopRunning();
    EXPECT_EQ(s->SampleIndex, -1);
    EXPECT_EQ(Sound.GetSample(index), nullptr);
    // The comma operator renders 20 ms and discards them, then measures the following 50 ms,
    // leaving any tail of the stopped sound out.
    EXPECT_LT((Render(20), Render(50)).Left, 1.0);
}

TEST_F(SoundNodes, PropertiesRoundTripInTheirOrder) {
    TNode_Sound* s = AddSound(false, true);
    s->Looped = true;
    s->Distance = 40;
    s->DistToFall = 12.5f;
    s->Volume = 0.25f;
    TSceneWriter w;
    s->WriteProperties(w);
    const std::string& text = w.Str();
    size_t at = 0;
    for (const char* key : {"<SFX ", "<SND3D val=\"0\"", "<Looped val=\"1\"", "<Distance ", "<DistToFall ", "<Volume "}) {
        // Each search starts where the previous key was found, so a key written out of order is
        // not found and fails.
        size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    tinyxml2::XMLDocument doc;
    // The writer yields sibling elements without a parent; the wrapper gives them the single root
    // that ReadProperties is handed.
    std::string xml = "<Properties>" + text + "</Properties>";
    ASSERT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
    // Starts as 3D, the opposite of what was saved, so the flag has to come from the text.
    TNode_Sound* back = AddSound(true, true);
    back->ReadProperties(doc.RootElement());
    EXPECT_STREQ(back->SoundFile, Effect.c_str());
    EXPECT_FALSE(back->Is3D);
    EXPECT_TRUE(back->Looped);
    EXPECT_FLOAT_EQ(back->Distance, 40);
    EXPECT_FLOAT_EQ(back->DistToFall, 12.5f);
    EXPECT_FLOAT_EQ(back->Volume, 0.25f);
    EXPECT_EQ(back->SampleIndex, -1);  // loaded to check the file, then freed

    TNode_Music* m = AddMusic(Intro, Loop, true);
    m->Volume = 0.6f;
    TSceneWriter mw;
    m->WriteProperties(mw);
    EXPECT_LT(mw.Str().find("<Start "), mw.Str().find("<Loop "));
    EXPECT_LT(mw.Str().find("<Loop "), mw.Str().find("<Volume "));
    std::string mxml = "<Properties>" + mw.Str() + "</Properties>";
    // Parse clears the document first, so elements from the earlier text must not be used after
    // this.
    ASSERT_EQ(doc.Parse(mxml.c_str()), tinyxml2::XML_SUCCESS);
    auto* mb = static_cast<TNode_Music*>(Scene.CreateNode("Music"));
    mb->ReadProperties(doc.RootElement());
    EXPECT_EQ(mb->StartStream, m->StartStream);  // same files from the disk: the same streams
    EXPECT_EQ(mb->LoopStream, m->LoopStream);
    EXPECT_FLOAT_EQ(mb->Volume, 0.6f);
}

TEST_F(SoundNodes, MissingFilesAreReportedAtLoadAndPlayNothing) {
    // Has to exist before the nodes read their properties, since the messages are written during
    // that read.
    LogCapture log;
    tinyxml2::XMLDocument doc;
    // One document serves both nodes: the sound takes SFX, the music takes Start and Loop.
    ASSERT_EQ(doc.Parse("<Properties><SFX val=\"Data\\Sound\\Gone.wav\"></SFX><Start val=\"Data\\Sound\\None.ogg\"></Start>"
                        "<Loop val=\"Data\\Sound\\Nada.ogg\"></Loop></Properties>"),
              tinyxml2::XML_SUCCESS);
    auto* s = static_cast<TNode_Sound*>(Scene.CreateNode("Sound"));
    s->ReadProperties(doc.RootElement());
    EXPECT_TRUE(log.Has("Gone.wav"));
    auto* m = static_cast<TNode_Music*>(Scene.CreateNode("Music"));
    m->ReadProperties(doc.RootElement());
    EXPECT_EQ(m->StartStream, -1);
    EXPECT_EQ(m->LoopStream, -1);
    EXPECT_TRUE(log.Has("None.ogg"));
    Scene.StartRunning();
    for (int i = 0; i < 5; ++i) Frame(100);
    EXPECT_EQ(s->SampleIndex, -1);
    EXPECT_LT(Render(50).Left, 1.0);
    Scene.StopRunning();
}

TEST_F(SoundNodes, MusicLoadsItsStreamsWhenSoundArrivesAfterTheScene) {
    const std::string xml = "<Scene><SceneObjects><Node><Name val=\"M\"/><TreePath val=\"\"/><Type val=\"Music\"/>"
                            "<Properties><Start val=\"" + Intro + "\"/><Loop val=\"" + Loop + "\"/></Properties></Node>"
                            "</SceneObjects><SceneControllers></SceneControllers></Scene>";
    // Takes the fixture's services away, so the scene loads with no sound and the streams stay at
    // -1.
    Scene.SetServices({});
    ASSERT_EQ(Scene.LoadSceneText(xml.data(), xml.size()), 0);
    auto* m = static_cast<TNode_Music*>(Scene.FindNode("M"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->StartStream, -1);

    TSceneServices services;
    services.Sound = &Sound;
    Scene.SetServices(services);
    // Kept because the node's own index returns to -1 once the services are withdrawn, while the
    // stream remains in the manager and can still be queried.
    const int intro = m->StartStream;
    ASSERT_GE(intro, 0);
    EXPECT_GE(m->LoopStream, 0);
    Scene.StartRunning();
    EXPECT_TRUE(Sound.IsStreamPlaying(intro));
    // Loud within the first 50 ms, since music with an intro does not fade in.
    EXPECT_GT(Render(50).Left, 1000.0);

    // Taken away again: nothing plays, and the intro's end calls nobody back.
    Scene.SetServices({});
    EXPECT_EQ(m->StartStream, -1);
    EXPECT_FALSE(Sound.IsStreamPlaying(intro));
    EXPECT_EQ(Sound.GetStream(intro)->OnEndUser, nullptr);
    EXPECT_LT((Render(20), Render(50)).Left, 1.0);
    Scene.StopRunning();
}

TEST_F(SoundNodes, NodeMadeOutsideTheSceneMeetsItsServicesWhenAdded) {
    std::unique_ptr<TNode> made(Types.CreateNode("Music", nullptr));
    ASSERT_NE(made, nullptr);
    auto* m = static_cast<TNode_Music*>(made.get());
    m->SetFiles("", Loop.c_str());
    EXPECT_EQ(m->LoopStream, -1);  // no scene, no sound
    // Ownership passes to the scene, but the node stays at the same address, so m remains usable.
    Scene.AddNode(std::move(made));
    EXPECT_GE(m->LoopStream, 0);
}

TEST(SoundNodesSilent, WithoutAManagerTheNodesBehaveTheSame) {
    TTypeRegistry types;
    RegisterAllTypes(types);
    TScene scene{types};
    auto node = [](const char* type, const char* name, const char* props) {
        return std::string("<Node><Name val=\"") + name + "\"/><TreePath val=\"\"/><Type val=\"" + type +
               "\"/><Properties>" + props + "</Properties></Node>\n";
    };
    std::string xml = "<Scene><SceneObjects>" + node("Music", "M", "<Loop val=\"Data\\Sound\\x.ogg\"/>") +
                      node("Sound", "S", "<SFX val=\"Data\\Sound\\y.wav\"/><Looped val=\"1\"/>") +
                      "</SceneObjects><SceneControllers></SceneControllers></Scene>";
    ASSERT_EQ(scene.LoadSceneText(xml.data(), xml.size()), 0);
    // The checked cast gives null both for a missing node and for one of the wrong type.
    auto* music = dynamic_cast<TNode_Music*>(scene.FindNode("M"));
    auto* sound = dynamic_cast<TNode_Sound*>(scene.FindNode("S"));
    ASSERT_NE(music, nullptr);
    ASSERT_NE(sound, nullptr);
    EXPECT_STREQ(music->LoopFile, "Data\\Sound\\x.ogg");
    EXPECT_TRUE(sound->Looped);
    scene.StartRunning();
    // 10 updates of 0.5 s are 5 s, more than the 2 s fade, so Fade must also stop at 1.
    for (int i = 0; i < 10; ++i) scene.Update(0.5f);
    EXPECT_FLOAT_EQ(music->Fade, 1.0f);  // the fade ran with nothing to play
    EXPECT_EQ(sound->SampleIndex, -1);
    scene.StopRunning();
}

TEST(SoundFallOff, LinearBetweenTheTwoDistances) {
    struct Case {
        float D, Distance, DistToFall, Want;
    };
    // Between the two distances the result is (Distance - D) / (Distance - DistToFall): for 25, 5
    // / 20 = 0.25. Both ends are included, giving 1 at DistToFall and 0 at Distance, but when the
    // two are equal the shared point counts as full. With Distance below DistToFall there is no
    // slope: 5 gives 1, and 15, past Distance, gives 0.
    for (Case c : {Case{10, 30, 10, 1}, Case{20, 30, 10, 0.5f}, Case{30, 30, 10, 0}, Case{30.01f, 30, 10, 0}, Case{0, 30, 10, 1},
                   Case{25, 30, 10, 0.25f}, Case{10, 10, 10, 1}, Case{10.01f, 10, 10, 0}, Case{15, 10, 20, 0}, Case{5, 10, 20, 1}}) {
        EXPECT_FLOAT_EQ(TNode_Sound::FallOff(c.D, c.Distance, c.DistToFall), c.Want)
            << c.D << " " << c.Distance << " " << c.DistToFall;
    }
}

}  // namespace
