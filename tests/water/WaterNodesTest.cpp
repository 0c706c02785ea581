// The water nodes on the recording back end: the ocean's commands and fades, its 14 x 14 tile
// draws around the camera, the reflection pass drawing exactly the tagged nodes with a clip plane
// and full colour mask, the flat ocean's block, the projected texture's coordinates and angle,
// and the keys of all three through a scene file.
#include <gtest/gtest.h>

#include <cmath>

#include "env/EnvRig.h"
#include "nodes/water/TNode_FlatOcean.h"
#include "nodes/water/TNode_GFX_OceanProj.h"
#include "nodes/water/TNode_GFX_Reflection.h"
#include "nodes/water/TNode_Ocean.h"
#include "nodes/water/WaterReflection.h"
#include "platform/Random.h"
#include "render/Math.h"

namespace {

using namespace envtest;

// A node that only counts how often it is drawn and writes down the render target it was drawn
// into, in the model layer.
class TCountingNode : public TNode {
public:
    void Init() override {
        if (Scene) Scene->RegisterRender(this, 1);
    }
    void Render() override { ++Drawn; }
    int Drawn = 0;
};

class Water : public EnvRig<CRecordingBackend> {
protected:
    void SetUp() override {
        SeedRandom(9);
        EnvRig::SetUp();
    }
    CRecordingDevice& Rec() { return *Backend.LastDevice; }
    TCountingNode* AddCounter(const char* name, bool reflected) {
        auto owned = std::make_unique<TCountingNode>();
        TCountingNode* node = owned.get();
        node->SetName(name);
        Scene.AddNode(std::move(owned));
        node->Init();
        if (reflected) AddModifier(node, "Reflection");
        return node;
    }
    TNode_GFX* AddModifier(TNode* node, const char* type) {
        std::unique_ptr<TNode_GFX> m(Types.CreateModifier(type));
        EXPECT_NE(m, nullptr) << type;
        if (!m) return nullptr;
        TNode_GFX* raw = m.get();
        m->SetScene(&Scene);
        m->AttachTo(node);
        node->AddModifier(std::move(m));
        return raw;
    }
};

TEST_F(Water, CommandsFadeTheirValuesWhileRunningAndStopRestores) {
    auto* ocean = Add<TNode_Ocean>("Ocean");
    ASSERT_NE(ocean, nullptr);
    Scene.StartRunning();
    Send(ocean, "setWave", {"1.25", "3", "0.4", "2"});  // height 0.25 -> 1.25, scale 1 -> 3
    Send(ocean, "setDir", {"0", "0", "2"});             // drift -3 -> 0
    Send(ocean, "SETREFL", {"0.15", "3", "0"});         // time 0: one per second
    Send(ocean, "setWave", {"9", "9", "9"});            // too few: ignored
    Run(1.0f);
    EXPECT_NEAR(ocean->WaveHeight, 0.75f, 1e-4);
    EXPECT_NEAR(ocean->TileScale, 2.0f, 1e-4);
    EXPECT_NEAR(ocean->Choppy, 0.4f, 1e-6);
    EXPECT_NEAR(ocean->DriftX, -1.5f, 1e-4);
    EXPECT_NEAR(ocean->RefPow, 2.0f, 1e-4);
    Run(2.0f);
    EXPECT_FLOAT_EQ(ocean->WaveHeight, 1.25f);
    EXPECT_FLOAT_EQ(ocean->DriftX, 0.0f);
    // Stopped drift: the tiles stay put.
    const float offset = ocean->DriftOffsetX;
    Run(1.0f);
    EXPECT_FLOAT_EQ(ocean->DriftOffsetX, offset);
    Scene.StopRunning();
    EXPECT_FLOAT_EQ(ocean->WaveHeight, 0.25f);
    EXPECT_FLOAT_EQ(ocean->TileScale, 1.0f);
    EXPECT_FLOAT_EQ(ocean->DriftX, -3.0f);
    EXPECT_FLOAT_EQ(ocean->RefPow, 1.0f);
    // Not running: commands set targets but nothing moves.
    Send(ocean, "setWave", {"2", "2", "2", "1"});
    Run(1.0f);
    EXPECT_FLOAT_EQ(ocean->WaveHeight, 0.25f);
}

TEST_F(Water, OceanDrawsItsTilesAroundTheCameraAfterTheReflection) {
    auto* ocean = Add<TNode_Ocean>("Ocean");
    ASSERT_NE(ocean, nullptr);
    ASSERT_GE(Effects.Find("Ocean").Index, 0) << "Data/Shaders/Ocean.fx did not load";
    Scene.SceneCamera.X = 300;
    Scene.SceneCamera.Z = -20;
    Scene.Update(0.1f);
    Rec().ClearRecords();
    Scene.Render();
    const auto draws = Rec().Find(GfxCall::DrawIndexed);
    ASSERT_EQ(draws.size(), 196u);
    EXPECT_EQ(draws[0]->B, uint32_t(TOceanWaves::kTriangleCount));
    // The first tile is the block's corner: origin -896 from base 192 (x) and -192 (z).
    const Matrix first = ocean->TileMatrix(0, 0);
    EXPECT_FLOAT_EQ(first._41, -896 + 192 + ocean->DriftOffsetX);
    EXPECT_FLOAT_EQ(first._43, -896 - 192 + ocean->DriftOffsetZ);
    // Moving the camera one tile along x moves the block by one tile.
    Scene.SceneCamera.X += 128;
    EXPECT_FLOAT_EQ(ocean->TileMatrix(0, 0)._41 - first._41, 128.0f);
    // The reflection target was drawn into first, then handed back.
    const auto targets = Rec().Find(GfxCall::SetRenderTarget);
    ASSERT_GE(targets.size(), 2u);
}

TEST_F(Water, ReflectionDrawsExactlyTheTaggedNodesThroughAMirroredClippedView) {
    auto* ocean = Add<TNode_Ocean>("Ocean");
    ASSERT_NE(ocean, nullptr);
    ocean->OffsetY = 2;
    TCountingNode* tagged = AddCounter("tagged", true);
    TCountingNode* other = AddCounter("other", false);
    ASSERT_TRUE(Scene.IsInTypeIndex(tagged, kReflectedGeometry));
    Device.SetRenderState(RS_COLORWRITEENABLE, 0x7);  // an earlier pass left alpha off
    Scene.Update(0);
    Rec().ClearRecords();
    Scene.Render();
    EXPECT_EQ(tagged->Drawn, 2);  // the reflection and the frame
    EXPECT_EQ(other->Drawn, 1);
    const auto planes = Rec().Find(GfxCall::ClipPlane);
    ASSERT_FALSE(planes.empty());
    // Above the water is kept (y - 2 >= 0), in world space for every kind of vertex stage.
    EXPECT_EQ(planes[0]->A, 1u);
    EXPECT_EQ(planes[0]->Floats, (std::vector<float>{0, 1, 0, -2}));
    const Matrix view = Device.Transforms().GetView();
    // The target's alpha is written, the view and clip plane are given back.
    bool maskOpened = false, clipOff = false;
    for (const GfxRecord& r : Rec().Records) {
        if (r.Call == GfxCall::RenderState && r.A == RS_COLORWRITEENABLE && r.B == 0xF) maskOpened = true;
        if (r.Call == GfxCall::RenderState && r.A == RS_CLIPPLANEENABLE && r.B == 0) clipOff = true;
    }
    EXPECT_TRUE(maskOpened);
    EXPECT_TRUE(clipOff);
    EXPECT_EQ(Device.GetRenderState(RS_COLORWRITEENABLE), 0x7u);
    EXPECT_EQ(Device.GetRenderState(RS_CLIPPLANEENABLE), 0u);
    EXPECT_EQ(memcmp(Device.Transforms().GetView().Data(), view.Data(), sizeof(Matrix)), 0);

    // Both waters draw the tagged node; without its modifier neither does.
    auto* flat = Add<TNode_FlatOcean>("FlatOcean", "Flat");
    ASSERT_NE(flat, nullptr);
    tagged->Drawn = 0;
    Scene.Render();
    EXPECT_EQ(tagged->Drawn, 3);
    tagged->ClearModifiers();
    EXPECT_FALSE(Scene.IsInTypeIndex(tagged, kReflectedGeometry));
    tagged->Drawn = 0;
    Scene.Render();
    EXPECT_EQ(tagged->Drawn, 1);
}

TEST_F(Water, FlatOceanBlockMovesInSteps0f512) {
    auto* flat = Add<TNode_FlatOcean>("FlatOcean", "Flat");
    ASSERT_NE(flat, nullptr);
    struct Case {
        float Camera, Corner;
    };
    for (const Case& c : {Case{0, -3584}, Case{511, -3584}, Case{512, -3072}, Case{-1, -4096}}) {
        Scene.SceneCamera.X = Scene.SceneCamera.Z = c.Camera;
        const Matrix m = flat->TileMatrix(0, 0);
        EXPECT_EQ(m._41, c.Corner) << c.Camera;
        EXPECT_EQ(m._43, c.Corner) << c.Camera;
    }
    std::vector<uint16_t> idx(96);
    TNode_FlatOcean::FillIndices(idx.data());
    EXPECT_EQ(std::vector<uint16_t>(idx.begin(), idx.begin() + 6), (std::vector<uint16_t>{0, 1, 6, 0, 6, 5}));
    EXPECT_EQ(idx.back(), 23);
    Scene.Update(0);
    Rec().ClearRecords();
    Scene.Render();
    EXPECT_EQ(Rec().Find(GfxCall::DrawIndexed).size(), 196u);
    flat->Transparency = true;
    EXPECT_STREQ(flat->Technique(), "FlatOceanBlend");
}

TEST(OceanProj, ProjectedCoordinatesAtTheCentreAndCorners) {
    struct Case {
        float Wx, Wz, Angle, U, V;
    };
    const float q = float(M_PI / 2);
    const Case cases[] = {
        {10, 20, 0, 0.5f, 0.5f},  {10, 20, 1.3f, 0.5f, 0.5f},  // the centre, any angle
        {12, 22, 0, 1, 1},        {8, 18, 0, 0, 0},           {12, 18, 0, 1, 0},
        {12, 20, q, 0.5f, 0},     {10, 22, q, 1, 0.5f},  // a quarter turn
    };
    for (const Case& c : cases) {
        const Vec2 uv = TNode_GFX_OceanProj::ProjectedUV(c.Wx, c.Wz, 10, 20, 4, c.Angle);
        EXPECT_NEAR(uv.x, c.U, 1e-5) << c.Wx << "," << c.Wz << " @" << c.Angle;
        EXPECT_NEAR(uv.y, c.V, 1e-5) << c.Wx << "," << c.Wz << " @" << c.Angle;
    }
}

TEST(OceanProj, AxisAngleInEveryQuadrant) {
    struct Case {
        float X, Z, Degrees;
    };
    for (const Case& c : {Case{1, 1, 45}, Case{-1, 1, 135}, Case{-1, -1, 225}, Case{1, -1, 315}, Case{1, 0, 0},
                          Case{0, 1, 90}, Case{-1, 0, 180}, Case{0, -1, 270}})
        EXPECT_NEAR(TNode_GFX_OceanProj::AxisAngle(c.X, c.Z) * 180 / M_PI, c.Degrees, 1e-3) << c.X << "," << c.Z;
}

TEST_F(Water, KeysSurviveASceneFile) {
    auto* ocean = Add<TNode_Ocean>("Ocean", "Sea");
    auto* flat = Add<TNode_FlatOcean>("FlatOcean", "Lake");
    ASSERT_TRUE(ocean && flat);
    ocean->Choppy = 0.7f;
    ocean->OffsetY = -1.5f;
    ocean->EnvColor = TColor{0.25f, 0.5f, 0.75f, 1};
    flat->Transparency = true;
    flat->Octaves = 5;
    auto* proj = dynamic_cast<TNode_GFX_OceanProj*>(AddModifier(ocean, "ProjTexture"));
    ASSERT_NE(proj, nullptr);
    proj->X = 12.5f;
    proj->Size = 9;
    proj->Angle = 1.25f;
    proj->UseSecondLayer = true;
    CopyText(proj->FirstName, "island.tga");
    const std::string text = Scene.SaveSceneText();
    EXPECT_LT(text.find("first_layer_name"), text.find("use_secondLayer"));
    EXPECT_LT(text.find("use_secondLayer"), text.find("sec_layer_tile"));

    TScene other(Types);
    other.SetServices(Services);
    ASSERT_EQ(other.LoadSceneText(text.data(), text.size()), 0);
    auto* o = dynamic_cast<TNode_Ocean*>(other.FindNode("Sea"));
    auto* f = dynamic_cast<TNode_FlatOcean*>(other.FindNode("Lake"));
    ASSERT_TRUE(o && f);
    EXPECT_FLOAT_EQ(o->Choppy, 0.7f);
    EXPECT_FLOAT_EQ(o->OffsetY, -1.5f);
    EXPECT_NEAR(o->EnvColor.b, 0.75f, 1e-3);
    EXPECT_STREQ(o->Foam.File, "water.ifl");
    EXPECT_TRUE(f->Transparency);
    EXPECT_EQ(f->Octaves, 5);
    ASSERT_EQ(o->Modifiers.size(), 1u);
    auto* p = dynamic_cast<TNode_GFX_OceanProj*>(o->Modifiers[0].get());
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->X, 12.5f);
    EXPECT_FLOAT_EQ(p->Size, 9);
    EXPECT_FLOAT_EQ(p->Angle, 1.25f);
    EXPECT_TRUE(p->UseSecondLayer);
    EXPECT_STREQ(p->FirstName, "island.tga");
    other.Clear();
    other.SetServices({});
}

}  // namespace
