// Models in pixels on the GL device with the material effects of the data tree: a textured model
// the right way up, colour and fading, GPU skinning from a skeletal clip, the camera icon, and
// models of other formats brought in through the importer (skipped without Debian's
// assimp-testmodels).
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "MeshImport.h"
#include "ModelMeshes.h"
#include "ModelRig.h"
#include "image/ImageFile.h"
#include "mesh/TAnimGraphFile.h"
#include "nodes/logic/TNode_StaticCamera.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Random.h"

namespace {

using namespace modeltest;

struct Rgb {
    int r, g, b;
};

::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance = 4) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r
                                         << "," << want.g << "," << want.b << ")";
}

// A 4 x 4 picture: the upper two rows red, the lower two blue.
std::string RedOverBlue() {
    TImage image;
    image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, 4, 4, 1, 1);
    for (size_t i = 0; i < image.Data.size(); i += 4) {
        const bool upper = i < image.Data.size() / 2;
        image.Data[i] = upper ? 255 : 0;
        image.Data[i + 2] = upper ? 0 : 255;
        image.Data[i + 3] = 255;
    }
    std::vector<uint8_t> bytes;
    EncodeImage(image, ImageFileType::Png, bytes);
    return std::string(bytes.begin(), bytes.end());
}

class ModelGL : public ModelRig<CGLBackend> {
protected:
    void SetUp() override {
        ModelRig::SetUp();
        if (HasFatalFailure()) return;
        SeedRandom(3);
        Effects.LoadAll();  // the data tree's effects
        ASSERT_GE(Effects.Find("Single").Index, 0) << "Data/Shaders/EMD/Single.fx did not load";
        Folder = WriteMesh("square.EMD", SquareMesh());
        WriteMesh("arm.EMD", ArmMesh());
    }

    void Frame(uint32_t clear = 0xFF000000) {
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, clear, 1.0f);
        Device.BeginScene();
        Scene.Render();
        Device.EndScene();
    }
    Rgb Pixel(int x, int y) {
        uint8_t p[4] = {};
        EXPECT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), x, y, 1, 1, p));
        return {p[0], p[1], p[2]};
    }
    std::vector<uint8_t> Pixels() {
        std::vector<uint8_t> out(size_t(Width) * Height * 4);
        EXPECT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), 0, 0, int(Width), int(Height), out.data()));
        return out;
    }
    // With TAVIK_MODEL_FRAMES set to a folder, each test's last frame is kept there as a PNG for
    // a person to look at.
    void Keep(const char* name) {
        const char* folder = getenv("TAVIK_MODEL_FRAMES");
        if (!folder) return;
        TImage image;
        image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, Width, Height, 1, 1);
        image.Data = Pixels();
        std::vector<uint8_t> bytes;
        EncodeImage(image, ImageFileType::Png, bytes);
        WriteFileAtomic((std::string(folder) + "/" + name + ".png").c_str(), bytes.data(), bytes.size());
    }
    // Pixels that differ from black.
    static int Lit(const std::vector<uint8_t>& px) {
        int n = 0;
        for (size_t i = 0; i < px.size(); i += 4) n += (px[i] | px[i + 1] | px[i + 2]) != 0;
        return n;
    }

    std::string Folder;
};

// The square at size 2 spans about rows and columns 20 .. 44 of the 64 x 64 frame.
TEST_F(ModelGL, TexturedModelShowsItsTextureTheRightWayUp) {
    Dir.Write("redblue.png", RedOverBlue());
    TEMDMesh mesh = SquareMesh(0);
    TEMDMaterial& mat = mesh.Materials.emplace_back();
    mat.TextureCount = 1;
    CopyText(mat.Slots[0].File, "redblue.png");
    WriteMesh("textured.EMD", mesh);
    AddModel("M", Folder, "textured.EMD", 2);
    Frame();
    EXPECT_TRUE(Near(Pixel(32, 26), {255, 0, 0}));
    EXPECT_TRUE(Near(Pixel(32, 38), {0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(4, 4), {0, 0, 0}));
    EXPECT_TRUE(Near(Pixel(60, 32), {0, 0, 0}));
}

TEST_F(ModelGL, ColourTintsAndOpacityBlends) {
    TNode_Model* m = AddModel("M", Folder, "square.EMD", 2);
    m->Color[0] = 1;
    m->Color[1] = 0.5f;
    m->Color[2] = 0;
    Frame(0xFF00FF00);
    EXPECT_TRUE(Near(Pixel(32, 32), {255, 128, 0}));
    m->Color[3] = 0.5f;
    Frame(0xFF00FF00);
    EXPECT_TRUE(Near(Pixel(32, 32), {128, 191, 0}));
    EXPECT_TRUE(Near(Pixel(4, 4), {0, 255, 0}));
    m->Color[3] = 0.04f;
    Frame(0xFF00FF00);
    EXPECT_TRUE(Near(Pixel(32, 32), {0, 255, 0}));
}

TEST_F(ModelGL, SkeletalClipBendsTheMeshOnTheGPU) {
    Dir.Write("Hold.ESA", [] { auto b = HoldClip(1.5f).Write(); return std::string(b.begin(), b.end()); }());
    TAnimGraphFile f;
    CopyText(f.StartNode, "Hold");
    TAnimNodeRecord& n = f.Nodes.emplace_back();
    CopyText(n.Name, "Hold");
    n.AnimSequence = 0;
    TAnimSequenceRecord& s = f.Sequences.emplace_back();
    CopyText(s.Name, "Hold.ESA");
    CopyText(s.Path, Folder.c_str());
    Dir.Write("arm.eap", f.Write());

    TNode_Model* still = AddModel("Still", Folder, "arm.EMD", 2);
    Frame();
    EXPECT_FALSE(Near(Pixel(22, 23), {0, 0, 0}));  // the square's upper left
    EXPECT_TRUE(Near(Pixel(55, 23), {0, 0, 0}));

    // The clip holds the arm 1.5 to the right: the upper edge leans right, the lower stays.
    still->LoadAnimGraph("arm.eap", Folder.c_str());
    Frame();
    EXPECT_TRUE(Near(Pixel(22, 23), {0, 0, 0}));
    EXPECT_TRUE(Near(Pixel(55, 23), {255, 255, 255}));
    EXPECT_TRUE(Near(Pixel(22, 42), {255, 255, 255}));
}

TEST_F(ModelGL, CameraIconIsDrawnAtTheCamera) {
    auto* cam = dynamic_cast<TNode_StaticCamera*>(Scene.CreateNode("StaticCamera"));
    ASSERT_NE(cam, nullptr);
    Scene.ShowEditorIcons = true;
    Frame();
    EXPECT_TRUE(Near(Pixel(32, 32), {255, 255, 255}));
    EXPECT_TRUE(Near(Pixel(2, 2), {0, 0, 0}));
    cam->SetPosition(0, 20, 0);  // out of view
    cam->Update(0);
    Frame();
    EXPECT_TRUE(Near(Pixel(32, 32), {0, 0, 0}));
}

// ---- imported models -------------------------------------------------------------------------

class ImportedGL : public ModelGL {
protected:
    // Imports a model of assimp-testmodels into the scratch folder and shows it `size` units high.
    TNode_Model* Import(const char* relative, const char* base, float size = 2) {
        const std::string path = std::string("/usr/share/assimp/models/") + relative;
        if (!FileExists(path.c_str())) return nullptr;
        TImportOptions options;
        options.ClipFolder = Folder;
        TImportResult r;
        std::string error;
        EXPECT_TRUE(ImportModel(path.c_str(), base, options, r, &error)) << error;
        const std::string emd = Folder + base + ".EMD";
        EXPECT_TRUE(WriteImport(r, emd.c_str(), &error)) << error;
        TNode_Model* m = AddModel(base, Folder, (std::string(base) + ".EMD").c_str(), size);
        if (r.HasGraph) m->LoadAnimGraph(r.GraphFileName.c_str(), Folder.c_str());
        EXPECT_GE(m->MeshHandle.Index, 0) << relative;
        return m;
    }
};

TEST_F(ImportedGL, SkinnedDirectXModelFillsTheViewAndMoves) {
    TNode_Model* m = Import("X/BCN_Epileptic.X", "Bcn", 4);
    if (!m) GTEST_SKIP() << "assimp-testmodels not installed";
    ASSERT_NE(m->AnimGraph, nullptr);
    ASSERT_NE(m->AnimGraph->Current, nullptr);
    m->AnimGraph->Time = 0;
    Frame();
    Keep("bcn0");
    const std::vector<uint8_t> first = Pixels();
    const int lit = Lit(first);
    // A thin figure 4 units high seen from 5 units away: a tenth of the frame or so.
    EXPECT_GT(lit, int(Width * Height) / 20);
    EXPECT_LT(lit, int(Width * Height) / 2);
    m->AnimGraph->Time = 1500;
    Frame();
    Keep("bcn1");
    const std::vector<uint8_t> later = Pixels();
    int changed = 0;
    for (size_t i = 0; i < first.size(); i += 4) changed += (first[i] != 0) != (later[i] != 0);
    EXPECT_GT(changed, 10);  // the pose moved
}

TEST_F(ImportedGL, TexturedGltfBoxShowsItsTexture) {
    TNode_Model* m = Import("glTF/BoxTextured-glTF/BoxTextured.gltf", "Box");
    if (!m) GTEST_SKIP() << "assimp-testmodels not installed";
    m->Rotate(30, 40, 0);
    m->Update(0);
    Frame();
    Keep("box");
    const std::vector<uint8_t> px = Pixels();
    EXPECT_GT(Lit(px), int(Width * Height) / 10);
    // The texture, not a plain white box: several distinct colours on it.
    std::set<int> colours;
    for (size_t i = 0; i < px.size(); i += 4)
        if (px[i] | px[i + 1] | px[i + 2]) colours.insert((px[i] >> 4) << 8 | (px[i + 1] >> 4) << 4 | (px[i + 2] >> 4));
    EXPECT_GT(colours.size(), 3u);
}

TEST_F(ImportedGL, ObjModelFromItsOwnFolderIsDrawn) {
    TNode_Model* m = Import("OBJ/spider.obj", "Spider");
    if (!m) GTEST_SKIP() << "assimp-testmodels not installed";
    Frame();
    Keep("spider");
    EXPECT_GT(Lit(Pixels()), int(Width * Height) / 20);
}

}  // namespace
