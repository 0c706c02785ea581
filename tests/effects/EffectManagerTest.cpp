// The effect manager over a scratch data tree and the recording device: loading from disk and
// archive, lookup by base name, skipped bad files, no-ops on handles that are not loaded, the
// pass loop and NoCullInPasses.
#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"
#include "packed/PackedData.h"
#include "packed/TRarWriter.h"
#include "platform/gfx/RecordingDevice.h"
#include "render/CEffectManager.h"
#include "sound/LogCapture.h"

namespace {

// Writes small effect files to a scratch folder or an archive, lets CEffectManager load them and
// checks the outcome through its handles, the log and the calls kept by CRecordingDevice. The
// manager needs its device and its source set before LoadAll, and handles are looked up after it.
// Drawing then goes from Begin through NextPass and EndPass for each pass to End. The generated
// effects have two passes, and extraState goes into the first one only, so a test can tell a state
// named by one pass from one named by none.
std::string Effect(const char* technique, const char* extraState = "") {
    return std::string("@effect 1\n@common\nuniform float fValue;\n@vertex vs\nvoid main() { eng_position(vec4(fValue)); }\n"
                       "@technique ") +
           technique + "\n@pass\nvertex = vs\nZEnable = false\n" + extraState + "@pass\nvertex = vs\n";
}

class EffectManager : public ::testing::Test {
protected:
    // Four of these files are good, two are refused and one has another extension. Phong.fx exists
    // in both folders to test which one a lookup finds. LoadAll is left to the tests, so that they
    // can start a log capture first.
    void SetUp() override {
        Dir.Write("Data/Shaders/Phong.fx", Effect("Plain"));
        Dir.Write("Data/Shaders/Glow.fx", Effect("Glow", "CullMode = CW\n"));
        Dir.Write("Data/Shaders/EMD/Phong.fx", Effect("Mesh"));
        Dir.Write("Data/Shaders/EMD/Single.fx", Effect("RenderEMD"));
        Dir.Write("Data/Shaders/EMD/Broken.fx", "@effect 1\n@technique T\n@pass\nZEnable = maybe\n");
        Dir.Write("Data/Shaders/EMD/NoPass.fx", "@effect 1\n@technique T\n");
        Dir.Write("Data/Shaders/notes.txt", "not an effect");
        Manager.SetDevice(&Device);
        Manager.DiskRoot = Dir.Path();
    }

    TempDir Dir;
    // Members are destroyed in reverse order, so the manager goes before the device it was given a
    // pointer to. Keep Device declared above Manager.
    CRecordingDevice Device;
    CEffectManager Manager;
};

TEST_F(EffectManager, LoadsBothFoldersFindsByBaseNameAndSkipsBadFiles) {
    LogCapture log;
    Manager.LoadAll();
    // Glow and Phong come from the plain folder, then Phong and Single from the mesh folder, so
    // index 0 is Glow and index 3 is Single.
    ASSERT_EQ(Manager.Effects.size(), 4u);
    EXPECT_STREQ(Manager.Effects[0].FileName, "Glow.fx");  // name order within a folder
    EXPECT_EQ(Manager.Effects[0].IsMeshEffect, 0);
    EXPECT_EQ(Manager.Effects[3].IsMeshEffect, 1);
    EXPECT_TRUE(log.Has("Data/Shaders/EMD/Broken.fx(4): ZEnable: \"maybe\" is not a value")) << log.Text();
    EXPECT_TRUE(log.Has("Data/Shaders/EMD/NoPass.fx(2): technique \"T\" has no pass")) << log.Text();

    TEffectHandle phong = Manager.Find("phong");
    ASSERT_GE(phong.Index, 0);
    // The lookup ignores case, but the handle keeps the name as it was asked for.
    EXPECT_STREQ(phong.Name, "phong");
    // The plain folder loads first, so its "Phong.fx" wins over the mesh folder's.
    EXPECT_EQ(Manager.Effects[size_t(phong.Index)].IsMeshEffect, 0);
    EXPECT_EQ(Manager.Get(phong)->FindTechnique("Plain"), 0);
    EXPECT_EQ(Manager.Find("Phong.fx").Index, -1);  // the extension is added by Find
    EXPECT_EQ(Manager.Find("Broken").Index, -1);
    EXPECT_GE(Manager.Find("SINGLE").Index, 0);

    Manager.LoadAll();  // again: nothing new, nothing doubled
    EXPECT_EQ(Manager.Effects.size(), 4u);
}

TEST_F(EffectManager, EveryCallOnAHandleThatIsNotLoadedDoesNothing) {
    Manager.LoadAll();
    // Drops what loading recorded, so that the records checked at the end come from the calls
    // below alone.
    Device.ClearRecords();
    TEffectHandle missing = Manager.Find("Nothing");
    ASSERT_EQ(missing.Index, -1);
    TEffectHandle outOfRange;
    // Four effects are loaded, so 99 lies past the end, while the handle from the failed lookup
    // holds -1. Both kinds must be caught.
    outOfRange.Index = 99;
    for (const TEffectHandle& h : {missing, outOfRange}) {
        Manager.Begin(h, "Plain");
        EXPECT_FALSE(Manager.NextPass(h));
        Manager.EndPass(h);
        Manager.SetFloat(h, "fValue", 1);
        const float m[16] = {};
        Manager.SetMatrix(h, "fValue", m);
        Manager.SetMatrixArray(h, "fValue", m, 1);
        Manager.SetVectorArray(h, "fValue", m, 1);
        Manager.SetFloatArray(h, "fValue", m, 1);
        Manager.Commit(h);
        // End gives -1 for a handle that is not loaded and 0 for an effect that was begun.
        EXPECT_EQ(Manager.End(h), -1);
    }
    EXPECT_TRUE(Device.Records.empty());
    EXPECT_EQ(Manager.Active.Index, -1);
}

TEST_F(EffectManager, PassLoopRunsEachPassOnceAndNoCullAppliesPerPass) {
    Manager.LoadAll();
    TEffectHandle glow = Manager.Find("Glow");
    // Set before Begin, since this is the value End has to bring back.
    Device.SetRenderState(RS_CULLMODE, CULL_CCW);

    Manager.SetNoCullInPasses(1);
    Manager.Begin(glow, "Glow");
    EXPECT_EQ(Manager.PassCount, 2);
    EXPECT_EQ(Manager.Active.Index, glow.Index);
    int passes = 0;
    while (Manager.NextPass(glow)) {
        // The pass sets CW itself; the manager's rule overrides it for the pass.
        EXPECT_EQ(Device.GetRenderState(RS_CULLMODE), uint32_t(CULL_NONE));
        Manager.EndPass(glow);
        passes++;
    }
    EXPECT_EQ(passes, 2);
    size_t records = Device.Records.size();
    EXPECT_FALSE(Manager.NextPass(glow));  // after the last pass: nothing touched
    EXPECT_EQ(Device.Records.size(), records);
    EXPECT_EQ(Manager.End(glow), 0);
    EXPECT_EQ(Manager.Active.Index, -1);
    EXPECT_EQ(Device.GetRenderState(RS_CULLMODE), uint32_t(CULL_CCW));  // restored: a pass names it

    // Back to 0: the pass's own cull mode stays for the pass.
    Manager.SetNoCullInPasses(0);
    // The first pass of Glow names CW, so with the rule off that value must show.
    Manager.Begin(glow, "Glow");
    ASSERT_TRUE(Manager.NextPass(glow));
    EXPECT_EQ(Device.GetRenderState(RS_CULLMODE), uint32_t(CULL_CW));
    Manager.EndPass(glow);
    Manager.End(glow);

    // An effect without cull in its passes keeps the cull mode the manager set.
    TEffectHandle phong = Manager.Find("Phong");
    Manager.SetNoCullInPasses(1);
    Manager.Begin(phong, "Plain");
    while (Manager.NextPass(phong)) Manager.EndPass(phong);
    Manager.End(phong);
    // No pass of Phong names a cull mode, so End has nothing to restore for it and the manager's
    // CULL_NONE outlasts the effect.
    EXPECT_EQ(Device.GetRenderState(RS_CULLMODE), uint32_t(CULL_NONE));
}

TEST_F(EffectManager, AnUnknownTechniqueDrawsNothingAndIsLoggedOnce) {
    LogCapture log;
    Manager.LoadAll();
    TEffectHandle single = Manager.Find("Single");
    for (int frame = 0; frame < 3; frame++) {
        // The file defines RenderEMD only, and a technique whose name merely starts the same must
        // not be taken. Begin fails in each of the three frames, yet the message may appear once.
        Manager.Begin(single, "RenderEMD_Anim");
        EXPECT_FALSE(Manager.NextPass(single));
        Manager.End(single);
    }
    EXPECT_EQ(log.Count("Effect Single.fx has no technique RenderEMD_Anim"), 1) << log.Text();
}

TEST_F(EffectManager, ParametersSetThroughTheManagerReachThePass) {
    Manager.LoadAll();
    TEffectHandle h = Manager.Find("Single");
    // Set before Begin, the value is kept by the effect and uploaded when the pass starts. The
    // later change to 0.5 is made inside the pass and needs Commit to reach the program.
    Manager.SetFloat(h, "fValue", 0.25f);
    Manager.Begin(h, "RenderEMD");
    ASSERT_TRUE(Manager.NextPass(h));
    const GfxRecord* r = Device.Last(GfxCall::ProgramFloats);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Name, "fValue");
    EXPECT_EQ(r->Floats, std::vector<float>({0.25f}));
    Manager.SetFloat(h, "fValue", 0.5f);
    Manager.Commit(h);
    EXPECT_EQ(Device.Last(GfxCall::ProgramFloats)->Floats, std::vector<float>({0.5f}));
    Manager.EndPass(h);
    Manager.End(h);
}

TEST(EffectManagerPacked, LoadsTheShaderFoldersFromTheArchive) {
    TRarWriter rar;
    std::string fx = Effect("RenderEMD");
    // The mesh effect is added first to show that the load order does not follow the archive
    // order. Of the five entries only two count: a deeper folder, a folder outside the shaders and
    // another extension are passed over.
    ASSERT_TRUE(rar.AddFile("Data\\Shaders\\EMD\\Single.fx", fx.data(), fx.size()));
    ASSERT_TRUE(rar.AddFile("Data\\Shaders\\Glow.fx", fx.data(), fx.size()));
    ASSERT_TRUE(rar.AddFile("Data\\Shaders\\Deeper\\Other.fx", fx.data(), fx.size()));
    ASSERT_TRUE(rar.AddFile("Data\\Textures\\x.fx", fx.data(), fx.size()));
    ASSERT_TRUE(rar.AddFile("Data\\Shaders\\readme.txt", "x", 1));
    SetPackedDataImage(kPackedDataId, rar.Finish());

    CRecordingDevice device;
    CEffectManager manager;
    manager.SetDevice(&device);
    manager.use_packed_data = true;
    // With a disk root that does not exist, the effects found can only come from the archive.
    manager.DiskRoot = "/nonexistent";
    manager.LoadAll();
    SetPackedDataFile(kPackedDataId, nullptr);

    ASSERT_EQ(manager.Effects.size(), 2u);
    EXPECT_STREQ(manager.Effects[0].FileName, "Glow.fx");  // the plain folder first
    EXPECT_STREQ(manager.Effects[0].Folder, "Data\\Shaders\\");
    EXPECT_EQ(manager.Effects[0].IsMeshEffect, 0);
    EXPECT_STREQ(manager.Effects[1].FileName, "Single.fx");
    EXPECT_EQ(manager.Effects[1].IsMeshEffect, 1);
}

// LoadAll must return quietly when SetDevice was not called, and a lookup in the empty list gives
// -1 as for an unknown name.
TEST(EffectManagerNoDevice, LoadAllWithoutADeviceLoadsNothing) {
    CEffectManager manager;
    manager.LoadAll();
    EXPECT_TRUE(manager.Effects.empty());
    EXPECT_EQ(manager.Find("Single").Index, -1);
}

}  // namespace
