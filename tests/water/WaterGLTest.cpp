// The reflection pass in pixels on the GL device: a board above the water shows mirrored (below
// the horizon) in the reflection target, one below the water is cut away by the clip plane, and
// every vertex stage of the data tree's effects goes through the clip plane; the flat ocean, the
// wave ocean and the projected layers on it (one, and two multiplied at a tiling) in pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <array>

#include "env/EnvRig.h"
#include "model/ModelRig.h"
#include "nodes/water/TNode_GFX_OceanProj.h"
#include "nodes/water/TNode_Ocean.h"
#include "nodes/env/TNode_BillBoards.h"
#include "nodes/water/WaterReflection.h"
#include "platform/Random.h"

namespace {

using namespace modeltest;

class WaterGL : public ModelRig<CGLBackend> {
protected:
    void SetUp() override {
        ModelRig::SetUp();
        if (HasFatalFailure()) return;
        SeedRandom(7);
        Effects.LoadAll();
        ASSERT_GE(Effects.Find("Particals").Index, 0);
        Device.Transforms().SetView(MatrixLookAtLH({0, 0, -7}, {0, 0, 0}, {0, 1, 0}));
        Target = Textures.Create(Width, Height, 3, FMT_A8R8G8B8).Index;
        Depth = Textures.Create(Width, Height, 5, FMT_D24S8).Index;
        ASSERT_GE(Target, 0);
        Board = dynamic_cast<TNode_BillBoards*>(Scene.CreateNode("BillBoards"));
        ASSERT_NE(Board, nullptr);
        Board->AddInFront({0, 0, -7, 90, 0});
        Board->Boards[0].size = 2;
        std::unique_ptr<TNode_GFX> m(Types.CreateModifier("Reflection"));
        ASSERT_NE(m, nullptr);
        m->SetScene(&Scene);
        m->AttachTo(Board);
        Board->AddModifier(std::move(m));
    }
    // Rows of the reflection target holding anything drawn (alpha above 0), top and bottom half.
    std::pair<int, int> Reflect(float clipY) {
        TReflectionSetup setup;
        setup.Target = Target;
        setup.Depth = Depth;
        setup.MirrorY = 0;
        setup.ClipY = clipY;
        RenderWaterReflection(Scene, setup);
        GfxSurface surface;
        EXPECT_TRUE(Textures.GetSurface(Target, 0, surface));
        std::vector<uint8_t> pixels(Width * Height * 4);
        EXPECT_TRUE(Device.Gfx()->ReadPixels(surface, 0, 0, int(Width), int(Height), pixels.data()));
        int top = 0, bottom = 0;
        for (uint32_t y = 0; y < Height; ++y)
            for (uint32_t x = 0; x < Width; ++x)
                if (pixels[(y * Width + x) * 4 + 3] > 0) (y < Height / 2 ? top : bottom)++;
        return {top, bottom};
    }
    int32_t Target = -1, Depth = -1;
    TNode_BillBoards* Board = nullptr;
};

TEST_F(WaterGL, BoardAboveTheWaterShowsMirroredBelowTheHorizon) {
    Board->Boards[0].y = 2;
    Board->Boards[0].y = 2;
    const auto [top, bottom] = Reflect(0);
    EXPECT_EQ(top, 0);
    EXPECT_GT(bottom, 20);
}

TEST_F(WaterGL, ClipPlaneCutsGeometryBelowTheWater) {
    Board->Boards[0].y = -2;  // under water: its mirror image would be above the horizon
    const auto [top, bottom] = Reflect(0);
    EXPECT_EQ(top + bottom, 0);
    // A plane lower down lets it through, so it was the plane that cut it.
    const auto [top2, bottom2] = Reflect(-5);
    EXPECT_GT(top2, 20);
    EXPECT_EQ(bottom2, 0);
}

// A program's own vertex stage takes the world plane too, moved by the device's view and
// projection: a quad across the view keeps only its right half, as with the built-in stage.
TEST_F(WaterGL, WorldClipPlaneCutsProgramsAndTheBuiltInStageAlike) {
    std::string log;
    const GfxId program = Device.Gfx()->CreateProgram(
        "uniform mat4 m; void main() { eng_position(m * vec4(in_Position, 1.0)); eng_Diffuse = in_Diffuse; }",
        "void main() { eng_finish(eng_Diffuse); }", &log);
    ASSERT_NE(program, 0u) << log;
    const Matrix vp = Device.Transforms().GetView() * Device.Transforms().GetProjection();
    struct V {
        float x, y, z;
        uint32_t color;
    };
    const V quad[6] = {{-3, -3, 0, 0xFFFF0000u}, {-3, 3, 0, 0xFFFF0000u}, {3, 3, 0, 0xFFFF0000u},
                       {-3, -3, 0, 0xFFFF0000u}, {3, 3, 0, 0xFFFF0000u}, {3, -3, 0, 0xFFFF0000u}};
    Device.SetRenderState(RS_ZENABLE, 0);
    Device.SetRenderState(RS_CULLMODE, CULL_NONE);
    Device.SetWorldClipPlane(Plane{1, 0, 0, 0});  // keep x >= 0: the right half
    Device.SetRenderState(RS_CLIPPLANEENABLE, 1);
    for (bool useProgram : {false, true}) {
        Device.Clear(CLEAR_TARGET, 0xFF000000, 1.0f);
        Device.SetFVF(0x42);  // position, diffuse
        Device.Gfx()->SetProgram(useProgram ? program : 0);
        if (useProgram) Device.Gfx()->SetProgramFloats(program, "m", vp.Data(), 16);
        Device.DrawPrimitiveUP(PT_TRIANGLELIST, 2, quad, sizeof(V));
        uint8_t left[4] = {}, right[4] = {};
        ASSERT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), int(Width) / 4, int(Height) / 2, 1, 1, left));
        ASSERT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), int(Width) * 3 / 4, int(Height) / 2, 1, 1, right));
        EXPECT_EQ(left[0], 0) << (useProgram ? "program" : "built-in");
        EXPECT_EQ(right[0], 255) << (useProgram ? "program" : "built-in");
    }
    Device.Gfx()->SetProgram(0);
    Device.SetRenderState(RS_CLIPPLANEENABLE, 0);
}

// Reflected geometry is drawn by whatever effect its node uses: each vertex stage must hand its
// clip position to eng_position, which applies clip plane 0.
TEST(WaterEffects, EveryVertexStageGoesThroughTheClipPlane) {
    int stages = 0;
    for (const char* folder : {"Data/Shaders", "Data/Shaders/EMD"}) {
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".fx") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (size_t at = s.find("@vertex"); at != std::string::npos; at = s.find("@vertex", at + 1)) {
                const size_t end = s.find('@', at + 1);
                const std::string body = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
                ++stages;
                EXPECT_TRUE(body.find("eng_position(") != std::string::npos ||
                            body.find("eng_position_xyzrhw(") != std::string::npos)
                    << entry.path() << ": " << body.substr(0, body.find('\n'));
            }
        }
    }
    EXPECT_GT(stages, 10);
}

}  // namespace

namespace {

// The water surfaces themselves on the GL device, looking straight down from 20 units: the flat
// ocean and the wave ocean cover the frame, and a projected red layer shows at its centre.
class WaterSurfaceGL : public envtest::EnvRig<CGLBackend> {
protected:
    void SetUp() override {
        EnvRig::SetUp();
        if (HasFatalFailure()) return;
        SeedRandom(4);
        ASSERT_GE(Effects.Find("Ocean").Index, 0);
        ASSERT_GE(Effects.Find("FlatOcean").Index, 0);
        Device.Transforms().SetView(MatrixLookAtLH({0, 20, 0}, {0, 0, 0}, {0, 0, 1}));
        Scene.SceneCamera.Y = 20;
    }
    std::array<uint8_t, 4> Frame(int x, int y) {
        Scene.Update(0.05f);
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
        Device.BeginScene();
        Scene.Render();
        Device.EndScene();
        std::array<uint8_t, 4> p{};
        EXPECT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), x, y, 1, 1, p.data()));
        return p;
    }
};

TEST_F(WaterSurfaceGL, FlatOceanCoversTheView) {
    ASSERT_NE(Add<TNode>("FlatOcean", "Flat"), nullptr);
    for (auto [x, y] : {std::pair{4, 4}, std::pair{32, 32}, std::pair{60, 60}}) {
        const auto p = Frame(x, y);
        EXPECT_GT(p[0] + p[1] + p[2], 30) << x << "," << y;
    }
}

TEST_F(WaterSurfaceGL, ProjectedLayerShowsOnTheWaves) {
    auto* ocean = Add<TNode_Ocean>("Ocean", "Sea");
    ASSERT_NE(ocean, nullptr);
    ocean->WaterColor = TColor{0, 0, 1, 1};
    const auto plain = Frame(32, 32);
    EXPECT_GT(plain[0] + plain[1] + plain[2], 10);
    Dir.Write("red.png", envtest::SolidPng(255, 0, 0, 4, 4));
    std::unique_ptr<TNode_GFX> m(Types.CreateModifier("ProjTexture"));
    ASSERT_NE(m, nullptr);
    auto* proj = static_cast<TNode_GFX_OceanProj*>(m.get());
    m->SetScene(&Scene);
    m->AttachTo(ocean);
    ocean->AddModifier(std::move(m));
    CopyText(proj->FirstName, "red.png");
    CopyText(proj->FirstPath, (Dir.Path() + "/").c_str());
    proj->LoadLayers();
    ASSERT_GE(proj->FirstLayer.Index, 0);
    proj->X = proj->Z = 0;
    proj->Size = 30;
    const auto laid = Frame(32, 32);
    EXPECT_GT(laid[0], 200);
    EXPECT_LT(laid[2], 60);
    // Outside the square the waves are as before.
    proj->Size = 2;
    proj->X = 100;
    const auto away = Frame(32, 32);
    EXPECT_LT(away[0], 100);
}

}  // namespace

namespace {

// A PNG of one row of opaque texels, RGB each.
std::string RowPng(std::initializer_list<std::array<uint8_t, 3>> texels) {
    TImage image;
    image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, uint32_t(texels.size()), 1, 1, 1);
    size_t i = 0;
    for (const auto& t : texels) {
        image.Data[i++] = t[0];
        image.Data[i++] = t[1];
        image.Data[i++] = t[2];
        image.Data[i++] = 255;
    }
    std::vector<uint8_t> bytes;
    EncodeImage(image, ImageFileType::Png, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// Two layers on a calm sea seen from straight above: a yellow first layer over a square of 16
// units, and a second layer of a cyan and a magenta texel multiplied into it. Where the second
// layer's texels fall depends on its tiling; outside the square neither shows.
class OceanProjLayersGL : public WaterSurfaceGL {
protected:
    void SetUp() override {
        WaterSurfaceGL::SetUp();
        if (HasFatalFailure()) return;
        Ocean = Add<TNode_Ocean>("Ocean", "Sea");
        ASSERT_NE(Ocean, nullptr);
        Ocean->WaterColor = TColor{0, 0, 1, 1};
        Ocean->WaveHeight = 0;  // flat and undisplaced: a pixel's world point is exact
        Ocean->Choppy = 0;
        Ocean->DriftX = 0;
        Dir.Write("yellow.png", RowPng({{255, 255, 0}}));
        Dir.Write("cyan_magenta.png", RowPng({{0, 255, 255}, {255, 0, 255}}));
        std::unique_ptr<TNode_GFX> m(Types.CreateModifier("ProjTexture"));
        ASSERT_NE(m, nullptr);
        Proj = static_cast<TNode_GFX_OceanProj*>(m.get());
        m->SetScene(&Scene);
        m->AttachTo(Ocean);
        Ocean->AddModifier(std::move(m));
        const std::string folder = Dir.Path() + "/";
        CopyText(Proj->FirstName, "yellow.png");
        CopyText(Proj->FirstPath, folder.c_str());
        CopyText(Proj->SecondName, "cyan_magenta.png");
        CopyText(Proj->SecondPath, folder.c_str());
        Proj->LoadLayers();
        ASSERT_GE(Proj->FirstLayer.Index, 0);
        ASSERT_GE(Proj->SecondLayer.Index, 0);
        Proj->X = Proj->Z = 0;
        Proj->Size = 16;
        Proj->Angle = 0;
    }
    // The pixel showing the layers' first coordinate u (v = 0.5): world x = (u - 0.5) x size.
    std::array<uint8_t, 4> AtU(float u) {
        const Matrix vp = Device.Transforms().GetView() * Device.Transforms().GetProjection();
        const Vec3 ndc = Vec3TransformCoord({(u - 0.5f) * Proj->Size, 0, 0}, vp);
        const int x = int((ndc.x + 1) / 2 * float(Width));
        const int y = int((1 - ndc.y) / 2 * float(Height));
        return Frame(x, y);
    }
    TNode_Ocean* Ocean = nullptr;
    TNode_GFX_OceanProj* Proj = nullptr;
};

TEST_F(OceanProjLayersGL, SecondLayerMultipliesIntoTheFirstAtItsTiling) {
    struct Case {
        bool Second;
        float Tile, U;
        int R, G, B;  // expected, each within 40
    };
    const Case cases[] = {
        {false, 1, 0.25f, 255, 255, 0},  // the first layer alone
        {false, 1, 0.75f, 255, 255, 0},
        {true, 1, 0.25f, 0, 255, 0},  // yellow x cyan
        {true, 1, 0.75f, 255, 0, 0},  // yellow x magenta
        {true, 2, 0.375f, 255, 0, 0},  // tiled twice: the magenta texel comes at three eighths
        {true, 2, 0.125f, 0, 255, 0},
    };
    for (const Case& c : cases) {
        Proj->UseSecondLayer = c.Second;
        Proj->SecondLayerTile = c.Tile;
        const auto p = AtU(c.U);
        const std::string what = std::string(c.Second ? "two layers" : "one layer") + " tile " +
                                 std::to_string(c.Tile) + " u " + std::to_string(c.U);
        EXPECT_NEAR(p[0], c.R, 40) << what;
        EXPECT_NEAR(p[1], c.G, 40) << what;
        EXPECT_NEAR(p[2], c.B, 40) << what;
    }
    // Outside the square the sea shows through both layers.
    for (bool second : {false, true}) {
        Proj->UseSecondLayer = second;
        const auto p = AtU(-0.1f);
        EXPECT_LT(p[0], 100) << second;
        EXPECT_LT(p[1], 100) << second;
    }
}

}  // namespace
