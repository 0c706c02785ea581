// The light nodes and their consumers on the recording back end: the first ambient and the first
// four directional lights reaching the effects (per-vertex lighting and the Phong materials), the
// lighting modifier taking over and giving back the model's drawing, the point-light flare's
// occlusion and colour mask, and the scene-file keys.
#include <gtest/gtest.h>

#include "EnvRig.h"
#include "model/ModelMeshes.h"
#include "nodes/env/TNode_AmbientLight.h"
#include "nodes/env/TNode_DirectionLight.h"
#include "nodes/env/TNode_GFX_PL_Flare.h"
#include "nodes/env/TNode_GFX_PerPixelLighting.h"
#include "nodes/env/TNode_PointLight.h"
#include "render/Math.h"
#include "scene/SceneLights.h"
#include "scene/TTypeRegistry.h"

namespace {

using namespace envtest;

// Builds small scenes of lights, models and modifiers, renders them on a recording device, and
// checks the calls that device wrote down instead of pixels. A test adds nodes through the
// helpers, calls Scene.Render and then searches the records for shader constants, draws or
// queries. Records pile up across frames, so a test that counts calls clears them just before the
// frame it means to measure. The scene counts as an editor until StartRunning, which decides
// whether lights show themselves.
class Lights : public EnvRig<CRecordingBackend> {
protected:
    CRecordingDevice& Rec() { return *Backend.LastDevice; }
    // Searches from the newest record back, so after several frames or draws it gives the last
    // upload of that constant. An empty vector means it was not uploaded since the last
    // ClearRecords.
    std::vector<float> LastFloats(const char* name) {
        for (auto it = Rec().Records.rbegin(); it != Rec().Records.rend(); ++it)
            if (it->Call == GfxCall::ProgramFloats && it->Name == name) return it->Floats;
        return {};
    }
    // Only red is set, so a light can be told apart by that one channel. The angle turns the
    // light's rest direction (0, -1, 0) about z; at 90 degrees it points along +x.
    TNode_DirectionLight* AddDirection(float angleZ, float r) {
        auto* light = Add<TNode_DirectionLight>("DirectionLight");
        light->Rotation = MatrixRotationZ(angleZ);
        light->Color[0] = r;
        return light;
    }
    // The modifier is given its scene and attached before the owner takes it over through the
    // unique_ptr. The returned pointer is only borrowed and dies with the owner's modifier list;
    // it is null when the created type is not T.
    template <class T>
    T* AddModifier(TNode* owner, const char* type) {
        TNode_GFX* gfx = Types.CreateModifier(type);
        EXPECT_NE(gfx, nullptr);
        gfx->SetScene(&Scene);
        gfx->AttachTo(owner);
        owner->AddModifier(std::unique_ptr<TNode_GFX>(gfx));
        return dynamic_cast<T*>(gfx);
    }
};

TEST_F(Lights, FirstAmbientAndFirstFourDirectionsReachTheLightingEffect) {
    ASSERT_GE(Effects.Find("DynamicLighting").Index, 0);
    auto* ambient = Add<TNode_AmbientLight>("AmbientLight");
    ambient->Color[1] = 0.6f;
    Add<TNode_AmbientLight>("AmbientLight")->Color[1] = 0.9f;  // a second one is not used
    // Five lights with red 0.1 to 0.5, each turned 0.3 radians further than the one before, so
    // both the order and the cut after four can be seen.
    for (int k = 0; k < 5; ++k) AddDirection(0.3f * float(k), 0.1f * float(k + 1));
    TNode_Model* model = AddModel("M", WriteMesh("square.EMD", modeltest::SquareMesh()), "square.EMD", 2);
    AddModifier<TNode_GFX_PerPixelLighting>(model, "DynamicLghting");
    Rec().ClearRecords();
    Scene.Render();

    const std::vector<float> dir = LastFloats("Dir"), colour = LastFloats("DirColor"), amb = LastFloats("Ambient");
    // Sixteen floats are four lights of four components, so light k starts at k * 4.
    ASSERT_EQ(dir.size(), 16u);
    ASSERT_EQ(colour.size(), 16u);
    for (int k = 0; k < 4; ++k) {
        // For k = 1 the turn is 0.3 radians and the expected direction is (sin 0.3, -cos 0.3),
        // about (0.296, -0.955).
        const Vec3 want = Vec3TransformNormal({0, -1, 0}, MatrixRotationZ(0.3f * float(k)));
        EXPECT_NEAR(dir[k * 4 + 0], want.x, 1e-5f) << k;
        EXPECT_NEAR(dir[k * 4 + 1], want.y, 1e-5f) << k;
        EXPECT_FLOAT_EQ(dir[k * 4 + 3], 0.0f);
        EXPECT_NEAR(colour[k * 4 + 0], 0.1f * float(k + 1), 1e-6f) << k;  // the fifth (0.5) is left out
        EXPECT_FLOAT_EQ(colour[k * 4 + 3], 0.0f);
    }
    ASSERT_EQ(amb.size(), 4u);
    EXPECT_FLOAT_EQ(amb[1], 0.6f);
    EXPECT_FLOAT_EQ(amb[3], 1.0f);
    EXPECT_FALSE(Rec().Find(GfxCall::DrawIndexed).empty());
}

// With a single light only the first four floats of DirColor may be set; floats 4 to 15 have to be
// uploaded as zeros, or colours from an earlier draw could stay in the shader. The ambient red
// comes from the model's own 0.25.
TEST_F(Lights, WithoutAmbientTheModelColourStandsInAndMissingDirectionsAreZero) {
    AddDirection(0, 0.5f);
    TNode_Model* model = AddModel("M", WriteMesh("square.EMD", modeltest::SquareMesh()), "square.EMD", 2);
    model->Color[0] = 0.25f;
    AddModifier<TNode_GFX_PerPixelLighting>(model, "DynamicLghting");
    Scene.Render();
    EXPECT_FLOAT_EQ(LastFloats("Ambient")[0], 0.25f);
    const std::vector<float> colour = LastFloats("DirColor");
    ASSERT_EQ(colour.size(), 16u);
    for (int i = 4; i < 16; ++i) EXPECT_EQ(colour[i], 0.0f) << i;
}

// A count of exactly one draw in both halves catches the model being drawn twice as well as not at
// all.
TEST_F(Lights, LightingModifierTakesOverTheModelAndGivesItBack) {
    TNode_Model* model = AddModel("M", WriteMesh("square.EMD", modeltest::SquareMesh()), "square.EMD", 2);
    AddModifier<TNode_GFX_PerPixelLighting>(model, "DynamicLghting");
    EXPECT_TRUE(model->RenderSuppressed);
    Rec().ClearRecords();
    Scene.Render();
    EXPECT_EQ(Rec().Find(GfxCall::DrawIndexed).size(), 1u);  // once, by the modifier
    model->ClearModifiers();
    EXPECT_FALSE(model->RenderSuppressed);
    Rec().ClearRecords();
    Scene.Render();
    EXPECT_EQ(Rec().Find(GfxCall::DrawIndexed).size(), 1u);  // by the model itself
    // The records were cleared after the modifier went, so an empty result shows that the plain
    // model draw uploads no light colours.
    EXPECT_TRUE(LastFloats("DirColor").empty());
}

// SceneLights is a one-float switch: 0 without lights, 1 once a directional light exists. The same
// model is rendered before and after adding the light, so the choice has to be made anew for a
// frame.
TEST_F(Lights, PhongMaterialsUseTheSceneLightsWhenThereAreAny) {
    ASSERT_GE(Effects.Find("Phong").Index, 0);
    TNode_Model* model = AddModel("M", WriteMesh("square.EMD", modeltest::SquareMesh()), "square.EMD", 2);
    CopyText(model->Technique, "Phong");
    Scene.Render();
    ASSERT_EQ(LastFloats("SceneLights").size(), 1u);
    EXPECT_EQ(LastFloats("SceneLights")[0], 0.0f);  // no lights: the light at the camera
    AddDirection(DegToRad(90), 0.75f);
    Rec().ClearRecords();
    Scene.Render();
    EXPECT_EQ(LastFloats("SceneLights")[0], 1.0f);
    EXPECT_NEAR(LastFloats("Dir")[0], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(LastFloats("DirColor")[0], 0.75f);
}

TEST_F(Lights, LightKeysRoundTripAndColoursAreKeptInRange) {
    auto* ambient = Add<TNode_AmbientLight>("AmbientLight", "Amb");
    ambient->Color[2] = 0.4f;
    auto* direction = AddDirection(0.7f, 0.3f);
    direction->SetName("Dir");
    direction->Position = {1, 2, 3};
    auto* point = Add<TNode_PointLight>("PointLight", "Lamp");
    point->Radius = 7.5f;
    point->Color[1] = 0.5f;
    auto* flare = AddModifier<TNode_GFX_PL_Flare>(point, "PtL Flare");
    flare->Size = 4.5f;
    flare->LoadTexture("glow.png");
    const std::string text = Scene.SaveSceneText();
    EXPECT_NE(text.find("<Radius val=\"7.500000\">\n</Radius>\n"), std::string::npos);
    EXPECT_NE(text.find("<TexName val=\"glow.png\">\n</TexName>\n"), std::string::npos);
    // The old nodes are dropped here, so everything below is looked up again by name and the
    // earlier pointers are not used.
    Scene.Clear();
    ASSERT_EQ(Scene.LoadSceneText(text.data(), text.size()), 0);

    auto* a = dynamic_cast<TNode_AmbientLight*>(Scene.FindNode("Amb"));
    auto* d = dynamic_cast<TNode_DirectionLight*>(Scene.FindNode("Dir"));
    auto* p = dynamic_cast<TNode_PointLight*>(Scene.FindNode("Lamp"));
    ASSERT_TRUE(a && d && p);
    EXPECT_FLOAT_EQ(a->Color[2], 0.4f);
    // Red was not set above, so 0.2 is the node's starting value and must come through the save
    // unchanged.
    EXPECT_FLOAT_EQ(a->Color[0], 0.2f);
    // Element _12 of a z rotation is the sine of the angle, here about 0.644, so one element is
    // enough to show that the turn survived.
    EXPECT_NEAR(d->Rotation._12, MatrixRotationZ(0.7f)._12, 1e-5f);
    EXPECT_FLOAT_EQ(d->Color[0], 0.3f);
    EXPECT_FLOAT_EQ(d->Position.z, 3.0f);
    EXPECT_FLOAT_EQ(p->Radius, 7.5f);
    EXPECT_FLOAT_EQ(p->Color[1], 0.5f);
    ASSERT_EQ(p->Modifiers.size(), 1u);
    auto* f = dynamic_cast<TNode_GFX_PL_Flare*>(p->Modifiers[0].get());
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->Size, 4.5f);
    EXPECT_STREQ(f->TexName, "glow.png");

    // Hand-written text can hold colours that the setters above did not produce: 3 comes down to
    // 1, -1 comes up to 0, and 0.5 stays.
    const char* bright =
        "<Scene><SceneObjects><Node><Name val=\"Hot\"/><Type val=\"AmbientLight\"/><Properties>"
        "<R val=\"3\"/><G val=\"-1\"/><B val=\"0.5\"/></Properties></Node></SceneObjects></Scene>";
    ASSERT_EQ(Scene.LoadSceneText(bright, strlen(bright)), 0);
    auto* hot = dynamic_cast<TNode_AmbientLight*>(Scene.FindNode("Hot"));
    ASSERT_NE(hot, nullptr);
    EXPECT_FLOAT_EQ(hot->Color[0], 1.0f);
    EXPECT_FLOAT_EQ(hot->Color[1], 0.0f);
    EXPECT_FLOAT_EQ(hot->Color[2], 0.5f);
}

TEST_F(Lights, FlareDimsByLastFramesCountsAndLeavesEveryColourChannelWritable) {
    auto* point = Add<TNode_PointLight>("PointLight");
    point->Position = {0, 0, 2};
    auto* flare = AddModifier<TNode_GFX_PL_Flare>(point, "PtL Flare");
    ASSERT_TRUE(flare->Queries.IsCreated());
    Scene.StartRunning();
    // All four channel bits are on before the first frame, so a mask left changed by the flare's
    // drawing shows in the checks after each frame.
    Device.SetRenderState(RS_COLORWRITEENABLE, 15);
    // Renders one frame and reads the colour at byte 24 of the first flare vertex. With no draw it
    // returns 0, the same as a dark flare, so the draw count is checked as well.
    auto flareColour = [&] {
        Rec().ClearRecords();
        Scene.Render();
        auto draws = Rec().Find(GfxCall::DrawUP);
        EXPECT_EQ(draws.size(), 1u);
        return draws.empty() ? 0u : *reinterpret_cast<const uint32_t*>(draws.back()->Vertices.data() + 24);
    };
    EXPECT_EQ(flareColour(), 0xFFFFFFFFu);  // nothing read yet: fully visible
    EXPECT_EQ(Device.GetRenderState(RS_COLORWRITEENABLE), 15u);
    auto begins = Rec().Find(GfxCall::BeginQuery);
    ASSERT_EQ(begins.size(), 2u);
    // Answers are keyed by the query ids taken from the first frame's records. The pair 100 and 0
    // means that none of 100 possible pixels were seen, which gives brightness 0 in the next
    // frame.
    Rec().QueryAnswers[begins[0]->A] = 100;
    Rec().QueryAnswers[begins[1]->A] = 0;  // hidden
    EXPECT_EQ(flareColour(), 0u);           // the next frame reads the hidden counts: dark
    EXPECT_EQ(Device.GetRenderState(RS_COLORWRITEENABLE), 15u);
    EXPECT_EQ(flareColour(), 0xFFFFFFFFu);  // no pixels counted in the other pair: full
    EXPECT_EQ(Device.GetRenderState(RS_COLORWRITEENABLE), 15u);
    EXPECT_EQ(Device.GetRenderState(RS_ZWRITEENABLE), 1u);
}

TEST_F(Lights, LightsDrawOnlyInTheEditor) {
    auto* point = Add<TNode_PointLight>("PointLight");
    point->SetSelected(true);
    Rec().ClearRecords();
    Scene.Render();
    // Either kind of draw call is enough here, while the running scene below must make neither,
    // even though the light is still selected.
    EXPECT_FALSE(Rec().Find(GfxCall::DrawIndexed).empty() && Rec().Find(GfxCall::Draw).empty());
    Scene.StartRunning();
    Rec().ClearRecords();
    Scene.Render();
    EXPECT_TRUE(Rec().Find(GfxCall::DrawIndexed).empty());
    EXPECT_TRUE(Rec().Find(GfxCall::Draw).empty());
}

}  // namespace
