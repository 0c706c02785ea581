// An effect on the recording device: passes set their programs and states, End puts back what
// Begin found, parameters reach the program at the pass start and on Commit, undeclared names
// change nothing and arrays keep to their declared size.
#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/RecordingDevice.h"
#include "render/Effect.h"

namespace {

const char* kText =
    "@effect 1\n"
    "@common\n"
    "uniform vec4 Color;\n"
    "uniform mat4 Bones[2];\n"
    "uniform mat3 mRot;\n"
    "uniform vec3 Dir[4];\n"
    "@vertex vs\n"
    "void main() { eng_position(vec4(in_Position, 1.0) * Color.x * Bones[0][0][0] + vec4(mRot[0], 0.0) + vec4(Dir[0], 0.0)); }\n"
    "@fragment fs\n"
    "void main() { eng_finish(Color); }\n"
    "@technique Two\n"
    "@pass a\n"
    "vertex = vs\n"
    "fragment = fs\n"
    "AlphaBlendEnable = true\n"
    "SrcBlend = One\n"
    "AddressU[2] = Clamp\n"
    "@pass b\n"
    "vertex = vs\n"
    "ZEnable = false\n"
    "ColorOp[0] = SelectArg1\n"
    "@technique Other\n"
    "@pass\n"
    "vertex = vs\n"
    "fragment = fs\n";

class EffectOnRecorder : public ::testing::Test {
protected:
    void SetUp() override {
        TEffectFile file;
        std::string error;
        ASSERT_TRUE(ParseEffectFile(kText, strlen(kText), "t.fx", file, error)) << error;
        ASSERT_TRUE(Effect.Create(file, "t.fx", error)) << error;
        Device.ClearRecords();
    }

    std::vector<const GfxRecord*> Uploads(const char* name) {
        std::vector<const GfxRecord*> out;
        for (const GfxRecord* r : Device.Find(GfxCall::ProgramFloats))
            if (r->Name == name) out.push_back(r);
        return out;
    }

    CRecordingDevice Device;
    CEffect Effect{Device};
};

TEST_F(EffectOnRecorder, PassesApplyTheirStatesAndEndRestoresWhatBeginFound) {
    Device.SetRenderState(RS_SRCBLEND, BLEND_DESTCOLOR);
    Device.SetRenderState(RS_ZENABLE, ZB_TRUE);
    Device.SetRenderState(RS_CULLMODE, CULL_CW);
    GfxId before = Device.GetProgram();

    ASSERT_EQ(Effect.Begin("Two"), 2);
    ASSERT_TRUE(Effect.BeginPass(0));
    GfxId programA = Device.GetProgram();
    EXPECT_NE(programA, 0u);
    EXPECT_EQ(Device.GetRenderState(RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(Device.GetRenderState(RS_SRCBLEND), uint32_t(BLEND_ONE));
    EXPECT_EQ(Device.GetSamplerState(2, SAMP_ADDRESSU), uint32_t(TADDRESS_CLAMP));
    EXPECT_EQ(Device.GetRenderState(RS_ZENABLE), uint32_t(ZB_TRUE));  // not named by pass a
    Effect.EndPass();
    ASSERT_TRUE(Effect.BeginPass(1));
    EXPECT_NE(Device.GetProgram(), programA);  // another pair of stages, another program
    // States of the first pass stay unless the second names them.
    EXPECT_EQ(Device.GetRenderState(RS_SRCBLEND), uint32_t(BLEND_ONE));
    EXPECT_EQ(Device.GetRenderState(RS_ZENABLE), uint32_t(ZB_FALSE));
    EXPECT_EQ(Device.GetTextureStageState(0, TSS_COLOROP), uint32_t(TOP_SELECTARG1));
    // A state set by the caller inside a pass, not named by any pass, is not the effect's.
    Device.SetRenderState(RS_CULLMODE, CULL_NONE);
    Effect.EndPass();
    Effect.End();

    EXPECT_EQ(Device.GetRenderState(RS_SRCBLEND), uint32_t(BLEND_DESTCOLOR));
    EXPECT_EQ(Device.GetRenderState(RS_ZENABLE), uint32_t(ZB_TRUE));
    EXPECT_EQ(Device.GetRenderState(RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(Device.GetSamplerState(2, SAMP_ADDRESSU), uint32_t(TADDRESS_WRAP));
    EXPECT_EQ(Device.GetTextureStageState(0, TSS_COLOROP), uint32_t(TOP_MODULATE));
    EXPECT_EQ(Device.GetRenderState(RS_CULLMODE), uint32_t(CULL_NONE));
    EXPECT_EQ(Device.GetProgram(), before);
    EXPECT_FALSE(Effect.IsBegun());
}

TEST_F(EffectOnRecorder, UnknownTechniquesAndPassesDoNothing) {
    EXPECT_EQ(Effect.Begin("two"), 0);  // technique names keep their case
    EXPECT_FALSE(Effect.IsBegun());
    EXPECT_FALSE(Effect.BeginPass(0));
    ASSERT_EQ(Effect.Begin("Other"), 1);
    EXPECT_FALSE(Effect.BeginPass(1));
    EXPECT_FALSE(Effect.BeginPass(-1));
    Effect.End();
    Effect.End();  // a second End has nothing to restore
    EXPECT_EQ(Device.Count(GfxCall::RenderState), 0u);
}

TEST_F(EffectOnRecorder, BeginningAgainBeforeEndRestoresFirst) {
    Device.SetRenderState(RS_SRCBLEND, BLEND_ZERO);
    ASSERT_EQ(Effect.Begin("Two"), 2);
    Effect.BeginPass(0);
    ASSERT_EQ(Effect.Begin("Two"), 2);  // the caller forgot End
    Effect.End();
    EXPECT_EQ(Device.GetRenderState(RS_SRCBLEND), uint32_t(BLEND_ZERO));
}

TEST_F(EffectOnRecorder, ParametersReachTheProgramAtThePassStartAndOnCommit) {
    const float red[4] = {1, 0, 0, 1};
    EXPECT_TRUE(Effect.SetVectorArray("Color", red, 1));
    EXPECT_FALSE(Effect.SetFloat("NotDeclared", 3.0f));
    EXPECT_FALSE(Effect.SetFloat("color", 3.0f));  // parameter names keep their case
    EXPECT_TRUE(Uploads("Color").empty());          // nothing goes to the device before a pass

    ASSERT_EQ(Effect.Begin("Other"), 1);
    ASSERT_TRUE(Effect.BeginPass(0));
    auto first = Uploads("Color");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->Floats, std::vector<float>({1, 0, 0, 1}));
    EXPECT_EQ(first[0]->A, Device.GetProgram());

    const float green[4] = {0, 1, 0, 1};
    Effect.SetVectorArray("Color", green, 1);
    EXPECT_EQ(Uploads("Color").size(), 1u);  // inside a pass a change waits for Commit
    Effect.Commit();
    ASSERT_EQ(Uploads("Color").size(), 2u);
    EXPECT_EQ(Uploads("Color")[1]->Floats, std::vector<float>({0, 1, 0, 1}));
    Effect.Commit();  // nothing new
    EXPECT_EQ(Uploads("Color").size(), 2u);
    Effect.EndPass();
    Effect.End();
}

TEST_F(EffectOnRecorder, ArraysAreClampedToTheirDeclaredSize) {
    float bones[3 * 16];
    for (int i = 0; i < 3 * 16; i++) bones[i] = float(i);
    EXPECT_TRUE(Effect.SetMatrixArray("Bones", bones, 3));
    const std::vector<float>* v = Effect.ParameterValues("Bones");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->size(), 32u);
    EXPECT_EQ((*v)[31], 31.0f);

    // Four-float vectors into an array of vec3: each element takes its first three floats.
    const float dirs[5 * 4] = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99, 13, 14, 15, 99};
    EXPECT_TRUE(Effect.SetVectorArray("Dir", dirs, 5));
    EXPECT_EQ(*Effect.ParameterValues("Dir"), std::vector<float>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    // A flat float array fills the parameter as far as it reaches.
    const float flat[2] = {7, 8};
    EXPECT_TRUE(Effect.SetFloatArray("Color", flat, 2));
    EXPECT_EQ(*Effect.ParameterValues("Color"), std::vector<float>({7, 8, 0, 0}));
    float many[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_TRUE(Effect.SetFloatArray("Color", many, 10));
    EXPECT_EQ(*Effect.ParameterValues("Color"), std::vector<float>({1, 2, 3, 4}));

    // An engine matrix set into a mat3 gives its upper-left 3 x 3.
    float m[16];
    for (int i = 0; i < 16; i++) m[i] = float(i);
    EXPECT_TRUE(Effect.SetMatrix("mRot", m));
    EXPECT_EQ(*Effect.ParameterValues("mRot"), std::vector<float>({0, 1, 2, 4, 5, 6, 8, 9, 10}));
}

}  // namespace
