// The post-processing chain's entries and its run on the recording back end, and the CPU side
// of the normal-map generator.
#include <gtest/gtest.h>

#include <cmath>

#include "RenderFixture.h"
#include "platform/Random.h"
#include "render/CBumpGenerator.h"
#include "render/CPostProcess.h"
#include "sound/LogCapture.h"

namespace {

using namespace fxtest;

// Checks the calls and numbers behind the effects instead of pixels. The recording device keeps a
// list of the calls made on it, each draw with the state it ran under, and the PostProcess tests
// search that list after Run; BumpHeights mostly reads the generator's own arrays after
// BuildHeights. Tests that count calls empty the list just before the call they examine, so that
// set-up work is not counted. Both fixtures load the effects in SetUp, after the base has made the
// device.
class PostProcess : public RenderFixture<CRecordingBackend> {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        Effects.LoadAll();
    }
    // Looked up on every call because one test releases the device and creates another; a stored
    // reference would then point at the old one.
    CRecordingDevice& Rec() { return *Backend.LastDevice; }
    // Constructed before SetUp runs, from members of the base class, which exist by then. It also
    // outlives the test body, so a test that calls Init and gets its textures releases them
    // itself.
    CPostProcess Post{Device, Textures, Effects, Buffers};
};

TEST_F(PostProcess, EntriesAreFoundInAnyCaseAndAddingAgainEmptiesThem) {
    Post.AddEntry("Glow", 0);
    Post.AddTechnique("Glow");
    Post.AddParam("fLuminance", 0.08f);
    Post.AddParam("fWhiteCutoff", 0.9f);
    Post.AddParam("fPower", 1.0f);
    // A second glow node: the same entry, emptied and filled again.
    Post.AddEntry("GLOW", 0);
    Post.AddTechnique("Glow");
    Post.AddParam("fLuminance", 0.5f);
    Post.AddParam("fWhiteCutoff", 0.9f);
    Post.AddParam("fPower", 1.0f);
    ASSERT_EQ(Post.EntryCount(), 1);
    const TPostEntry& e = Post.Entries[0];
    EXPECT_EQ(e.Techniques.size(), 1u);
    ASSERT_EQ(e.Params.size(), 3u);
    EXPECT_EQ(e.Params[0].Value, 0.5f);
    Post.SetParam("glow", "FPOWER", 2.0f);
    EXPECT_EQ(e.Params[2].Value, 2.0f);
    Post.SetParam("Nothing", "fPower", 3.0f);  // no such entry: nothing happens
    Post.Enable("gLoW", false);
    EXPECT_EQ(e.Enabled, 0);

    // Limits: names cut to fit, lists and entries bounded.
    for (int i = 0; i < 40; i++) Post.AddParam("p", 0);
    for (int i = 0; i < 40; i++) Post.AddTechnique("a technique name longer than thirty-two characters");
    EXPECT_EQ(e.Params.size(), CPostProcess::kMaxParams);
    EXPECT_EQ(e.Techniques.size(), CPostProcess::kMaxTechniques);
    // 31 characters and the terminating zero fill 32 bytes.
    EXPECT_EQ(strlen(e.Techniques.back().data()), 31u);
    LogCapture log;
    // Each name is different, because a repeated one would reuse its entry and never reach the
    // limit. The reference e is not used from here on, as growing the list may move its elements.
    for (int i = 0; i < 120; i++) Post.AddEntry(("E" + std::to_string(i)).c_str(), 0);
    EXPECT_EQ(Post.EntryCount(), int(CPostProcess::kMaxEntries));
    Post.AddTechnique("T");  // after a refused entry, nothing is the current entry
    EXPECT_TRUE(Post.Entries.back().Techniques.empty());
    EXPECT_TRUE(log.Has("Post-processing entry E"));
}

TEST_F(PostProcess, RunCopiesTheFrameDownAndDrawsEachTechniqueOfEnabledEntries) {
    ASSERT_TRUE(Post.Init());
    Post.AddEntry("Glow", 0);
    Post.AddTechnique("Glow");
    Post.AddParam("fPower", 0.75f);
    // Drops what Init recorded, so the three copies counted below are Run's own. They form a
    // chain: back buffer to SceneCopy, to TargetB, to TargetA, which the glow then samples.
    Rec().ClearRecords();
    Post.Run();
    auto copies = Rec().Find(GfxCall::StretchCopy);
    ASSERT_EQ(copies.size(), 3u);
    GfxId scene = Textures.Entry(Post.SceneCopy.Index)->Texture, a = Textures.Entry(Post.TargetA.Index)->Texture,
          b = Textures.Entry(Post.TargetB.Index)->Texture;
    EXPECT_EQ(copies[0]->A, 0u);  // the back buffer
    EXPECT_EQ(copies[0]->B, scene);
    EXPECT_EQ(copies[1]->A, scene);
    EXPECT_EQ(copies[1]->B, b);
    EXPECT_EQ(copies[2]->A, b);
    EXPECT_EQ(copies[2]->B, a);
    const GfxRecord* draw = Rec().Last(GfxCall::Draw);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->A, uint32_t(PT_TRIANGLESTRIP));
    EXPECT_EQ(draw->B, 2u);
    EXPECT_EQ(draw->State->Textures[0], a);
    EXPECT_EQ(draw->State->RenderStates[RS_DESTBLEND], uint32_t(BLEND_ONE));
    EXPECT_TRUE(draw->State->Pretransformed);
    // Other parameters are sent too, so the search accepts a match anywhere among them. 0.75 is
    // exact in binary, which makes comparing floats with == reliable here.
    bool power = false;
    for (const GfxRecord* r : Rec().Find(GfxCall::ProgramFloats))
        power = power || (r->Name == "fPower" && r->Floats == std::vector<float>{0.75f});
    EXPECT_TRUE(power);

    Post.Enable("Glow", false);
    Rec().ClearRecords();
    Post.Run();
    // With its only entry disabled, Run skips even the copies of the frame.
    EXPECT_EQ(Rec().Count(GfxCall::StretchCopy), 0u);
    EXPECT_EQ(Rec().Count(GfxCall::Draw), 0u);
    Post.Release();
}

TEST_F(PostProcess, WithoutVertexShadersTheChainMakesNothingAndNeverRuns) {
    // What lives on the device goes before it.
    Effects.Release();
    Textures.FreeAll();
    Buffers.Release();
    Device.Release();
    Backend.Caps.VertexShaderVersion = 0x101;
    ASSERT_EQ(Device.CreateDevice(nullptr), 0);
    // The effects were released with the old device and need the new one before anything uses
    // them.
    Effects.SetDevice(Device.Gfx());
    int before = Textures.Count();
    EXPECT_FALSE(Post.Init());
    EXPECT_EQ(Textures.Count(), before);
    Post.AddEntry("Glow", 0);
    Post.AddTechnique("Glow");
    // Clears the calls made while the new device was set up. The entry added above is enabled, so
    // an empty list shows that the failed Init alone stops Run.
    Rec().ClearRecords();
    Post.Run();
    EXPECT_TRUE(Rec().Records.empty());
}

// ---- the normal-map generator's CPU side ------------------------------------------------------

class BumpHeights : public RenderFixture<CRecordingBackend> {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        Effects.LoadAll();
    }
    CBumpGenerator Bump{Device, Textures, Effects, Buffers};
};

TEST_F(BumpHeights, OctaveZeroBlendsTwoLayersHalfAndHalfAtWholeTimes) {
    SeedRandom(11);
    Bump.Create(64, 64);
    EXPECT_FLOAT_EQ(Bump.Speed, 1.4f);
    EXPECT_EQ(Bump.Octaves, 8);
    Bump.FrequencyStep = 1.0f;
    const int32_t* bank = Bump.NoiseBank.data();
    for (int g = 0; g < 3; g++) {
        Bump.Time = g;
        Bump.BuildHeights();
        // Read after BuildHeights, which computes the fixed weights. The factor 2/3 x 0.75 is one
        // half, and since the weights are scaled by 16384, the shift by 15 below takes out that
        // scale and a further factor of two. Layers are 256 values long, one 16 x 16 tile, so time
        // g blends layers g and g + 1.
        int32_t half = int32_t((2.0 / 3.0) * 0.75 * Bump.FixedWeights[0]);
        for (int k : {0, 17, 255}) {
            int32_t want = ((bank[g * 256 + k] * half) >> 15) + ((bank[(g + 1) * 256 + k] * half) >> 15);
            EXPECT_NEAR(Bump.OctaveTiles[0][k], want, 1) << "time " << g << " texel " << k;
        }
    }
    // Advance moves Time by dt x Speed.
    Bump.Time = 0;
    Bump.Advance(0.5f);
    EXPECT_NEAR(Bump.Time, 0.7, 1e-6);
}

TEST_F(BumpHeights, WeightsFollowThePersistenceAndOctavesStayWithin32) {
    Bump.Create(64, 64);
    Bump.BuildHeights();
    float sum = 0;
    for (int i = 0; i < 8; i++) sum += Bump.Weights[i];
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    EXPECT_NEAR(Bump.Weights[1] / Bump.Weights[0], 0.607f, 1e-5f);
    EXPECT_EQ(Bump.Weights[8], 0.0f);
    EXPECT_EQ(Bump.FixedWeights[0], int32_t(Bump.Weights[0] * 16384));

    Bump.Octaves = 40;
    // The count is held between 1 and 32, whatever Octaves says.
    EXPECT_EQ(Bump.OctaveCount(), 32);
    Bump.Time = 1e9;  // a very long run still gives finite tiles
    Bump.BuildHeights();
    // Looks at the float weight, since 0.607 to the 31st power is about 2e-7 and would be 0 in the
    // fixed-point copy.
    EXPECT_GT(Bump.Weights[31], 0.0f);
    Bump.Octaves = 0;
    EXPECT_EQ(Bump.OctaveCount(), 1);
    // The field is 128 wide and a tile 16, so the tile repeats eight times each way: field texel
    // (100, 50) must equal tile texel (4, 2).
    Bump.BuildHeights();
    EXPECT_NEAR(Bump.Weights[0], 1.0f, 1e-6f);
    // With one octave the enlarged octaves add nothing: the field repeats octave 0's tile.
    for (int y : {0, 50, 127})
        for (int x : {3, 64, 100})
            EXPECT_EQ(Bump.HeightField[size_t(y) * 128 + x], Bump.OctaveTiles[0][(y % 16) * 16 + x % 16]);
}

TEST_F(BumpHeights, TheHeightFieldSumsTheFirstFourOctaves) {
    SeedRandom(3);
    Bump.Create(64, 64);
    Bump.Time = 2.25;
    Bump.BuildHeights();
    // At texel (8, 8) the enlarged tiles sit exactly on texels (1, 1), (2, 2) and (4, 4).
    int32_t want = Bump.OctaveTiles[0][8 * 16 + 8] + Bump.OctaveTiles[1][1 * 16 + 1] + Bump.OctaveTiles[2][2 * 16 + 2] +
                   Bump.OctaveTiles[3][4 * 16 + 4];
    EXPECT_EQ(Bump.HeightField[8 * 128 + 8], want);
    // One texel further right the enlargements interpolate: octave 1 by 1/8 towards its next
    // texel, octave 2 by 1/4, octave 3 by 1/2 (integer arithmetic, rounding down).
    auto t = [&](int octave, int x, int y) { return int64_t(Bump.OctaveTiles[octave][y * 16 + x]); };
    // Column 9 lies at 9 / 8 = 1.125 in octave 1, so texel 1 counts seven parts and texel 2 one.
    // The row falls exactly on a texel and takes all 8 parts, and the shift by 6 divides by 8 x 8.
    // Values 80 and 160 give 5760 >> 6 = 90.
    int64_t o1 = (7 * t(1, 1, 1) + t(1, 2, 1)) * 8 >> 6;
    int64_t o2 = (3 * t(2, 2, 2) + t(2, 3, 2)) * 4 >> 4;
    int64_t o3 = (t(3, 4, 4) + t(3, 5, 4)) * 2 >> 2;
    EXPECT_EQ(Bump.HeightField[8 * 128 + 9], t(0, 9, 8) + o1 + o2 + o3);
    // Heights stay well inside the 16-bit range they are stored in.
    for (int32_t h : Bump.HeightField) EXPECT_LT(std::abs(h), 32768);
}

TEST_F(BumpHeights, RenderDrawsTheNormalMapIntoItsTargetAndComesBack) {
    Bump.Create(64, 64);
    CRecordingDevice& rec = *Backend.LastDevice;
    // Leaves out the calls made by Create, so the single texture upload counted below is the one
    // Render makes.
    rec.ClearRecords();
    Bump.Render();
    const GfxRecord* draw = rec.Last(GfxCall::Draw);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->State->Target.Texture, Textures.Entry(Bump.NormalTarget.Index)->Texture);
    EXPECT_EQ(draw->State->Textures[0], Textures.Entry(Bump.HeightTexture.Index)->Texture);
    EXPECT_EQ(rec.Count(GfxCall::UpdateTexture), 1u);  // the heights
    EXPECT_EQ(Device.GetRenderTarget().Texture, 0u);
    // -1 means an empty stack: Render has popped the target it pushed.
    EXPECT_EQ(Textures.TargetStackTop, -1);
    Bump.Release();
}

}  // namespace
