// Particles and billboards in pixels on the GL device, 64 x 64, with the data tree's effects and
// particle texture: an additive fountain over black lights where its particles are and nowhere
// else, and a board at the screen centre glows there at a brightness following its power.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image/ImageFile.h"
#include "model/ModelRig.h"
#include "nodes/env/TNode_BillBoards.h"
#include "nodes/env/TNode_ParticaleEmmiter.h"
#include "platform/Paths.h"
#include "platform/Random.h"

namespace {

using namespace modeltest;

class EnvGL : public ModelRig<CGLBackend> {
protected:
    void SetUp() override {
        ModelRig::SetUp();
        if (HasFatalFailure()) return;
        SeedRandom(7);
        Effects.LoadAll();
        ASSERT_GE(Effects.Find("Particals").Index, 0) << "Data/Shaders/Particals.fx did not load";
    }
    void Frame() {
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
        Device.BeginScene();
        Scene.Render();
        Device.EndScene();
    }
    // Brightest channel of a pixel (rows from the top).
    int Level(int x, int y) {
        uint8_t p[4] = {};
        EXPECT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), x, y, 1, 1, p));
        return std::max({p[0], p[1], p[2]});
    }
    // With TAVIK_ENV_FRAMES set to a folder, each test's frame is kept there for a person to see.
    void Keep(const char* name) {
        const char* folder = getenv("TAVIK_ENV_FRAMES");
        if (!folder) return;
        TImage image;
        image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, Width, Height, 1, 1);
        EXPECT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), 0, 0, int(Width), int(Height), image.Data.data()));
        std::vector<uint8_t> bytes;
        EncodeImage(image, ImageFileType::Png, bytes);
        WriteFileAtomic((std::string(folder) + "/" + name + ".png").c_str(), bytes.data(), bytes.size());
    }
};

// A thin fountain straight up from the origin: one unit is about 12 pixels at this distance, so
// the particles fill the column above the centre up to about row 14.
TEST_F(EnvGL, AdditiveFountainIsBrightAboveTheEmitterOnly) {
    auto* e = dynamic_cast<TNode_ParticaleEmmiter*>(Scene.CreateNode("ParticaleEmmiter"));
    ASSERT_NE(e, nullptr);
    e->SpawnMinConus = e->SpawnMaxConus = 0;
    e->MinSpeed = e->MaxSpeed = 1;
    e->MinTimeLife = e->MaxTimeLife = 10;
    e->TimeToSpawn = 0.05f;
    e->NumPerSpawn = 1;
    e->WhenBlend = 0;
    e->InitSize = e->FinalSize = 0.5f;
    e->MaxRotSpeed = 3;  // spinning round sprites stay where they are
    e->Update(1.5f);
    Frame();
    Keep("fountain");
    for (int y : {16, 22, 28}) EXPECT_GT(Level(32, y), 60) << "row " << y;
    for (auto [x, y] : {std::pair{32, 50}, {32, 8}, {10, 22}, {54, 22}, {2, 2}}) EXPECT_EQ(Level(x, y), 0) << x << "," << y;
}

TEST_F(EnvGL, BoardAtTheScreenCentreGlowsByItsPower) {
    auto* b = dynamic_cast<TNode_BillBoards*>(Scene.CreateNode("BillBoards"));
    ASSERT_NE(b, nullptr);
    b->AddInFront({0, 0, -7, 90, 0});  // 7 units along +z from 7 before the origin
    b->Boards[0].size = 2;
    Frame();
    Keep("board");
    const int full = Level(32, 32);
    EXPECT_GT(full, 200);
    EXPECT_EQ(Level(2, 2), 0);
    EXPECT_EQ(Level(32, 60), 0);
    b->Power = 0.5f;
    Frame();
    EXPECT_NEAR(Level(32, 32), full / 2, 12);
}

}  // namespace
