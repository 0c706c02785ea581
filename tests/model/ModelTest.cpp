// The model node on the recording back end: which effect and technique draw it, culling and the
// opacity threshold, the parameters and bones it hands over, material binding, fades by command,
// bounds, the scene file, graph events that become scene commands, and the camera icons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ModelMeshes.h"
#include "ModelRig.h"
#include "image/ImageFile.h"
#include "mesh/TAnimGraphFile.h"
#include "nodes/logic/TNode_CameraTrack.h"
#include "nodes/logic/TNode_StaticCamera.h"
#include "platform/Random.h"
#include "scene/SceneValues.h"
#include "sound/LogCapture.h"

namespace {

using namespace modeltest;

// The whole array is cleared first, so a reused array keeps nothing from the call before it and
// unused places read as empty strings: {"2"} gives "2" and four empty texts. Values past the fifth
// are dropped.
void Params(TCommandParam out[5], std::vector<const char*> values) {
    memset(out, 0, sizeof(TCommandParam) * 5);
    for (size_t i = 0; i < values.size() && i < 5; ++i) CopyText(out[i], values[i]);
}

// Reads sixteen floats from a bare pointer with no length check, so callers first assert that the
// vector they pass has at least that many. The tolerance applies to each element on its own, not
// to their sum.
bool MatrixNear(const float* got, const Matrix& want, float tolerance = 1e-4f) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(got[i] - want.Data()[i]) > tolerance) return false;
    return true;
}

// Builds the bytes of a 2x2 PNG in memory. The red value makes two files differ in content, and
// alpha is set to opaque. The string is made from iterators, so zero bytes inside the PNG do not
// cut it short.
std::string Png(uint8_t red) {
    TImage image;
    image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, 2, 2, 1, 1);
    for (size_t i = 0; i < image.Data.size(); i += 4) {
        image.Data[i] = red;
        image.Data[i + 3] = 255;
    }
    std::vector<uint8_t> bytes;
    EncodeImage(image, ImageFileType::Png, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// Gives each test three effects on disk whose draws can be told apart by a number: 0x10 for
// Single, 0x20 for Phong and 0x30 for Glowish. Tests render through the recording device and read
// back its records, so no pixels are compared. The square and arm meshes are written here, while
// other meshes, clips and graphs are written by the test that needs them.
class ModelUnit : public ModelRig<CRecordingBackend> {
protected:
    void SetUp() override {
        ModelRig::SetUp();
        // A fatal assertion in the base SetUp merely returns from that function, so without this
        // check the setup would go on with a half-built rig.
        if (HasFatalFailure()) return;
        // A looping start node begins at a random phase, so a fixed seed keeps runs repeatable.
        SeedRandom(11);
        // The root has to be set and the effect files written before LoadAll, which reads them
        // from there.
        Effects.DiskRoot = EffectDir.Path();
        EffectDir.Write("Data/Shaders/EMD/Single.fx", MarkedEffect(0x10));
        EffectDir.Write("Data/Shaders/EMD/Phong.fx", MarkedEffect(0x20));
        EffectDir.Write("Data/Shaders/Glowish.fx", MarkedEffect(0x30));
        Effects.LoadAll();
        Folder = WriteMesh("square.EMD", SquareMesh());
        WriteMesh("arm.EMD", ArmMesh());
        // Turns a delivered command into one line of text, such as "Lamp:appear 0.5". The name
        // comes from the node that received the command, not from the text the sender wrote, so a
        // command sent to "lamp" is listed under "Lamp". The first parameter is added when there
        // is one and it is not empty.
        Scene.CommandObserver = [this](TNode* n, const char* name, int count, const TCommandParam* p) {
            Delivered.push_back(std::string(n->Name) + ":" + name + (count > 0 && p[0][0] ? std::string(" ") + p[0] : ""));
        };
    }

    CRecordingDevice& Rec() { return *Backend.LastDevice; }
    std::vector<const GfxRecord*> Draws() { return Rec().Find(GfxCall::DrawIndexed); }
    // The texture factor of the draw: which test effect and technique made it.
    uint32_t Mark(const GfxRecord* draw) { return draw->State->RenderStates[RS_TEXTUREFACTOR]; }
    // Renders the scene once and returns the draws it made.
    std::vector<const GfxRecord*> RenderOnce() {
        // Clearing first keeps the draws of earlier frames out of the result. The returned
        // pointers refer to this frame's records, so they must be read before the next call clears
        // them.
        Rec().ClearRecords();
        Scene.Render();
        return Draws();
    }
    // The floats last handed to a program for a parameter, empty when none were.
    std::vector<float> LastFloats(const char* name) {
        // Searches from the newest record backwards, so when a parameter was handed over several
        // times the last value wins. The empty result is also used as proof that a parameter was
        // not sent, as with "Bones" for a frame clip.
        for (auto it = Rec().Records.rbegin(); it != Rec().Records.rend(); ++it)
            if (it->Call == GfxCall::ProgramFloats && it->Name == name) return it->Floats;
        return {};
    }
    void WriteGraph(const char* file, const TAnimGraphFile& graph) { Dir.Write(file, graph.Write()); }
    // Builds the smallest usable graph: StartNode names the single node, and that node's
    // AnimSequence 0 is the index of the single sequence. The sequence takes its path from Folder,
    // so this must be called after SetUp has filled it.
    TAnimGraphFile OneNodeGraph(const char* clip, bool looped = true) {
        TAnimGraphFile f;
        CopyText(f.StartNode, "Hold");
        TAnimNodeRecord& n = f.Nodes.emplace_back();
        CopyText(n.Name, "Hold");
        n.AnimSequence = 0;
        n.Looped = looped;
        TAnimSequenceRecord& s = f.Sequences.emplace_back();
        CopyText(s.Name, clip);
        CopyText(s.Path, Folder.c_str());
        return f;
    }

    TempDir EffectDir;
    std::string Folder;
    std::vector<std::string> Delivered;
};

// ---- effect choice -------------------------------------------------------------------------

TEST_F(ModelUnit, EffectByBaseNameAnywhereWithSingleAsFallback) {
    // The second case shows that letter case does not matter, the third that an effect outside the
    // EMD folder is found too. An unknown name and an empty one both end at Single.
    struct Case {
        const char* Technique;
        uint32_t Mark;
    } cases[] = {{"Phong", 0x20}, {"phong", 0x20}, {"Glowish", 0x30}, {"NoSuchEffect", 0x10}, {"", 0x10}};
    TNode_Model* m = AddModel("M", Folder, "square.EMD");
    for (const Case& c : cases) {
        CopyText(m->Technique, c.Technique);
        auto draws = RenderOnce();
        ASSERT_EQ(draws.size(), 1u) << c.Technique;
        EXPECT_EQ(Mark(draws[0]), c.Mark) << c.Technique;
        EXPECT_EQ(draws[0]->B, 2u);  // two triangles
        EXPECT_EQ(draws[0]->D, 64u);
    }
}

TEST_F(ModelUnit, WithoutAnyUsableEffectNothingIsDrawn) {
    // The effects loaded in SetUp must go before the folder is read again, or the working Single
    // would still be there. Single.fx is then overwritten with one that cannot be used, and the
    // assertion on Find proves this, so an empty draw list cannot come from some other cause.
    Effects.Release();
    Effects.Effects.clear();
    EffectDir.Write("Data/Shaders/EMD/Single.fx", "@effect 1\n@technique Broken\n");
    Effects.LoadAll();
    ASSERT_EQ(Effects.Find("Single").Index, -1);
    AddModel("M", Folder, "square.EMD");
    EXPECT_TRUE(RenderOnce().empty());
}

class ModelWithoutShaders : public ModelUnit {
protected:
    void SetUp() override {
        // The lower shader version has to be in place before the base SetUp runs, because the
        // effects are loaded there.
        Backend.Caps.VertexShaderVersion = 0x101;
        ModelUnit::SetUp();
    }
};

// Phong.fx is on disk and asked for by name, yet the draw carries the mark of Single. The choice
// therefore depends on the device's capabilities as well as on the technique name.
TEST_F(ModelWithoutShaders, EveryModelDrawsWithSingle) {
    TNode_Model* m = AddModel("M", Folder, "square.EMD");
    CopyText(m->Technique, "Phong");
    auto draws = RenderOnce();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Mark(draws[0]), 0x10u);
}

// ---- culling, opacity, states --------------------------------------------------------------

TEST_F(ModelUnit, CulledBehindTheCameraAndBelowTheOpacityThreshold) {
    TNode_Model* m = AddModel("M", Folder, "square.EMD");
    m->SetPosition(0, 0, -20);  // behind the eye at z = -5
    m->Update(0);
    EXPECT_TRUE(RenderOnce().empty());
    m->SetPosition(0, 0, 0);
    m->Update(0);
    EXPECT_EQ(RenderOnce().size(), 1u);

    // The two values close in on the threshold from both sides: 0.04 is left out, while 0.05
    // itself still draws, with blending on.
    m->Color[3] = 0.04f;
    EXPECT_TRUE(RenderOnce().empty());
    m->Color[3] = 0.05f;
    m->AlphaRef = 0.5f;
    auto draws = RenderOnce();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->State->RenderStates[RS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(draws[0]->State->RenderStates[RS_SRCBLEND], uint32_t(BLEND_SRCALPHA));
    EXPECT_EQ(draws[0]->State->RenderStates[RS_DESTBLEND], uint32_t(BLEND_INVSRCALPHA));
    EXPECT_EQ(draws[0]->State->RenderStates[RS_ALPHATESTENABLE], 1u);
    // The reference is scaled to a byte and cut off, not rounded: 0.5 x 255 = 127.5 becomes 127.
    EXPECT_EQ(draws[0]->State->RenderStates[RS_ALPHAREF], 127u);
    // The frame's states are back, and the shared mesh carries nothing of this node.
    EXPECT_EQ(Device.GetRenderState(RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(Device.GetRenderState(RS_ALPHATESTENABLE), 0u);
    EXPECT_FALSE(m->Mesh()->Blend);
    EXPECT_FALSE(m->Mesh()->AlphaTest);

    m->AlphaRef = 7;  // out of range in a file: held to a byte
    draws = RenderOnce();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->State->RenderStates[RS_ALPHAREF], 255u);

    // Full opacity switches blending off again, so the node's alpha alone decides between the two
    // modes.
    m->Color[3] = 1;
    draws = RenderOnce();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->State->RenderStates[RS_ALPHABLENDENABLE], 0u);
}

TEST_F(ModelUnit, HandsOverColourEyeAndMatrices) {
    // Size, position and turn all differ from their neutral values, so World, Rotation and the
    // view matrices are distinct. With a node left at its defaults, handing over the wrong matrix
    // could go unnoticed.
    TNode_Model* m = AddModel("M", Folder, "square.EMD", 4);
    m->SetPosition(1, 2, 3);
    m->Rotate(0, 30, 0);
    m->Update(0);
    m->Color[0] = 0.25f;
    m->Color[1] = 0.5f;
    m->Color[2] = 0.75f;
    m->Color[3] = 0.8f;
    ASSERT_EQ(RenderOnce().size(), 1u);
    EXPECT_EQ(LastFloats("Color"), (std::vector<float>{0.25f, 0.5f, 0.75f, 0.8f}));
    std::vector<float> eye = LastFloats("view_position");
    ASSERT_EQ(eye.size(), 4u);
    EXPECT_NEAR(eye[0], 0, 1e-4f);
    EXPECT_NEAR(eye[1], 0, 1e-4f);
    EXPECT_NEAR(eye[2], -5, 1e-4f);
    EXPECT_EQ(eye[3], 1.0f);
    // Vectors are rows here, so the product runs from world through view to projection. It is
    // rebuilt from the node's own World because the device's world matrix is identity for the
    // draw. The product gathers more rounding error than a single matrix, hence the wider
    // tolerance below.
    const Matrix wvp = m->World * Device.Transforms().GetView() * Device.Transforms().GetProjection();
    std::vector<float> got = LastFloats("matWorldViewProj");
    ASSERT_EQ(got.size(), 16u);
    EXPECT_TRUE(MatrixNear(got.data(), wvp, 1e-3f));
    got = LastFloats("mWorld");
    ASSERT_EQ(got.size(), 16u);
    EXPECT_TRUE(MatrixNear(got.data(), m->World));
    got = LastFloats("mRot");
    ASSERT_EQ(got.size(), 16u);
    EXPECT_TRUE(MatrixNear(got.data(), m->Rotation));
    got = LastFloats("mInvView");
    ASSERT_EQ(got.size(), 16u);
    EXPECT_TRUE(MatrixNear(got.data(), Device.Transforms().GetInvView()));
    // The draw itself is made with an identity world.
    EXPECT_TRUE(MatrixNear(Device.Transforms().GetWorld().Data(), Matrix()));
}

TEST_F(ModelUnit, MaterialsBindTheirTexturesAndAddressModesOncePerChange) {
    Dir.Write("red.png", Png(200));
    Dir.Write("blue.png", Png(10));
    // The argument is the material index of the part. Index 0 refers to the material added on the
    // next line, so the mesh is consistent only once that has been done.
    TEMDMesh mesh = SquareMesh(0);
    TEMDMaterial& mat = mesh.Materials.emplace_back();
    mat.TextureCount = 2;
    CopyText(mat.Slots[0].File, "red.png");
    CopyText(mat.Slots[1].File, "blue.png");
    // U and V are given different modes so that a mix-up of the two axes would show: the cleared
    // flag on V must come out as mirroring.
    mat.WrapU = 1;
    mat.WrapV = 0;
    // A second part in the same material, then an untextured one.
    TEMDMesh other = SquareMesh(0);
    // The parts end up as material 0, material 0 and no material. The first pair shows that a
    // binding is kept, the last that it is dropped again.
    mesh.Parts.push_back(other.Parts[0]);
    CopyText(mesh.Parts[1].Name, "Again");
    TEMDMesh bare = SquareMesh(-1);
    mesh.Parts.push_back(bare.Parts[0]);
    WriteMesh("textured.EMD", mesh);
    TNode_Model* m = AddModel("M", Folder, "textured.EMD");
    ASSERT_NE(m->Mesh(), nullptr);
    const int red = m->Mesh()->Materials[0].Slots[0].Texture;
    // Entry is given this index next, so a texture that failed to load has to stop the test here.
    ASSERT_GE(red, 0);
    const GfxId redId = Textures.Entry(red)->Texture;
    const GfxId blueId = Textures.Entry(m->Mesh()->Materials[0].Slots[1].Texture)->Texture;

    auto draws = RenderOnce();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0]->State->Textures[0], redId);
    EXPECT_EQ(draws[0]->State->Textures[1], blueId);
    EXPECT_EQ(draws[1]->State->Textures[0], redId);
    EXPECT_EQ(draws[2]->State->Textures[0], 0u);  // material -1 binds nothing
    // Three parts are drawn and two of them use the red texture, but the expected count is one.
    // Binding again for the second part would give the same picture and be seen only in this
    // count.
    size_t redBinds = 0;
    for (const GfxRecord* r : Rec().Find(GfxCall::SetTexture)) redBinds += (r->A == 0 && r->B == redId);
    EXPECT_EQ(redBinds, 1u);  // the second part kept the material bound
    // Sampler 0 mirrored on V while drawing, wrap again afterwards, stages emptied.
    bool mirrored = false;
    for (const GfxRecord* r : Rec().Find(GfxCall::SamplerState))
        mirrored = mirrored || (r->A == 0 && r->B == SAMP_ADDRESSV && r->C == TADDRESS_MIRROR);
    EXPECT_TRUE(mirrored);
    EXPECT_EQ(Device.GetSamplerState(0, SAMP_ADDRESSV), uint32_t(TADDRESS_WRAP));
    for (uint32_t s = 0; s < 4; ++s) EXPECT_EQ(Device.Gfx()->GetTexture(s), 0u) << s;

    // The flag sits on the mesh and not on the node, so it affects whatever shares that mesh until
    // it is set back.
    m->Mesh()->UseTextures = false;
    draws = RenderOnce();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0]->State->Textures[0], 0u);
    m->Mesh()->UseTextures = true;
}

TEST_F(ModelUnit, AMeshThatFailedToLoadDrawsNothing) {
    // The capture has to exist before the mesh is loaded, because the message is written during
    // AddModel.
    LogCapture log;
    Dir.Write("bad.EMD", "emd\0garbage");
    TNode_Model* m = AddModel("M", Folder, "bad.EMD");
    // A failed load leaves the index at -1 but keeps the file name, so the node still knows which
    // mesh it was asked for.
    EXPECT_EQ(m->MeshHandle.Index, -1);
    EXPECT_STREQ(m->MeshHandle.FileName, "bad.EMD");
    EXPECT_TRUE(RenderOnce().empty());
    EXPECT_TRUE(log.Has("bad.EMD")) << log.Text();
}

TEST_F(ModelUnit, APartBeyondSixteenBitIndicesIsLeftOutAndTheRestDraws) {
    LogCapture log;
    TEMDMesh mesh = SquareMesh();
    TEMDPartBuilder big("Big", 0);
    // Corners exist only where faces use them: 21,846 triangles of their own three corners each.
    const int triangles = kMaxShortIndexCorners / 3 + 1;
    // Corners are not shared between the triangles, so 21,846 x 3 = 65,538 corners result, the
    // number the log message must name.
    for (int t = 0; t < triangles; ++t) {
        const int a = big.AddVertex({0, 0, 0}, {0, 0, -1});
        const int b = big.AddVertex({0, 1, 0}, {0, 0, -1});
        const int c = big.AddVertex({1, 1, 0}, {0, 0, -1});
        big.AddTriangle(-1, a, b, c);
    }
    mesh.Parts.push_back(big.Take());
    WriteMesh("big.EMD", mesh);
    TNode_Model* m = AddModel("M", Folder, "big.EMD");
    ASSERT_NE(m->Mesh(), nullptr);
    // The oversized part keeps its place in the list, so the indices of other parts do not shift.
    // Its buffer indices stay at -1, and drawing has to pass over such a part.
    EXPECT_EQ(m->Mesh()->Parts[1].VertexBuffer, -1);
    EXPECT_EQ(m->Mesh()->Parts[1].Groups[0].IndexBuffer, -1);
    EXPECT_TRUE(log.Has("EMD part Big has 65538 corners")) << log.Text();
    auto draws = RenderOnce();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->B, 2u);
}

// ---- skinning ------------------------------------------------------------------------------

TEST_F(ModelUnit, SkeletalClipDrawsTheAnimTechniqueWithItsBones) {
    // The lambda gives the written bytes a name, because begin and end must come from the same
    // object. Two separate calls to Write would yield iterators of different vectors.
    Dir.Write("Hold.ESA", [] { auto b = HoldClip(1.5f).Write(); return std::string(b.begin(), b.end()); }());
    WriteGraph("arm.eap", OneNodeGraph("Hold.ESA"));
    TNode_Model* m = AddModel("M", Folder, "arm.EMD");
    // The graph and clip files must be written before this call, since it reads them at once. A
    // current node afterwards proves that the start node was found.
    m->LoadAnimGraph("arm.eap", Folder.c_str());
    ASSERT_NE(m->AnimGraph, nullptr);
    ASSERT_NE(m->AnimGraph->Current, nullptr);
    CopyText(m->Technique, "Phong");

    auto draws = RenderOnce();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Mark(draws[0]), 0x21u);  // "RenderEMD_Anim" of Phong
    std::vector<float> bones = LastFloats("Bones");
    // The size is checked before the pointer is moved on by 16 below, which would otherwise read
    // past the end of a shorter vector.
    ASSERT_EQ(bones.size(), size_t(kEffectBones) * 16);  // the whole declared palette
    // The root did not move; the arm stands 1.5 to the right of where it was bound.
    EXPECT_TRUE(MatrixNear(bones.data(), Matrix()));
    // Each bone takes sixteen floats, so the arm, the second bone, begins at offset 16. The
    // matrices describe the change from the bind pose, which is why the unmoved root is identity
    // and the arm is a plain translation of 1.5.
    EXPECT_TRUE(MatrixNear(bones.data() + 16, MatrixTranslation(1.5f, 0, 0)));
    // The shared mesh is left without the node's animation.
    EXPECT_EQ(m->Mesh()->Animation, nullptr);

    // A second model on the same mesh without a graph draws the bind pose statically.
    TNode_Model* still = AddModel("Still", Folder, "arm.EMD");
    CopyText(still->Technique, "Phong");
    // Hiding the first model leaves a single draw, so the mark read below can belong only to the
    // second one.
    m->SetShow(false);
    draws = RenderOnce();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Mark(draws[0]), 0x20u);
}

TEST_F(ModelUnit, FrameClipRewritesTheVerticesAndKeepsThePlainTechnique) {
    Dir.Write("Shift.EFA", [] { auto b = ShiftClip({0.5f, 0, 0}).Write(); return std::string(b.begin(), b.end()); }());
    WriteGraph("shift.eap", OneNodeGraph("Shift.EFA"));
    TNode_Model* m = AddModel("M", Folder, "square.EMD");
    m->LoadAnimGraph("shift.eap", Folder.c_str());
    auto draws = RenderOnce();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Mark(draws[0]), 0x10u);
    EXPECT_TRUE(LastFloats("Bones").empty());
    ASSERT_GE(draws[0]->Vertices.size(), 4 * sizeof(TEMDRenderVertex));
    // The record holds the vertices as raw bytes, so they are copied into typed vertices instead
    // of being read through a cast. The size check above keeps the copy within the recorded data.
    TEMDRenderVertex v[4];
    memcpy(v, draws[0]->Vertices.data(), sizeof v);
    // The clip moves the square by 0.5 along x: the corner at -1 goes to -0.5 and the one at 1
    // goes to 1.5.
    EXPECT_FLOAT_EQ(v[0].x, -0.5f);
    EXPECT_FLOAT_EQ(v[2].x, 1.5f);
    EXPECT_FLOAT_EQ(v[2].u0, 1.0f);  // the rest of the vertex is as loaded
    EXPECT_EQ(v[2].Diffuse, kEMDDiffuse);
}

// ---- fades, bounds, commands ---------------------------------------------------------------

TEST_F(ModelUnit, FadesByCommandOnlyWhileRunning) {
    TNode_Model* m = AddModel("M", Folder, "square.EMD");
    TCommandParam p[5];
    m->Color[3] = 0;
    Params(p, {"2"});
    Scene.SendCommand("M", "APPEAR", 5, p);
    Scene.Update(1);
    EXPECT_EQ(m->Alpha(), 0.0f);  // not running: the value from the file stays

    Scene.StartRunning();
    // Starting to run stores the current alpha, here 0, and StopRunning at the end puts it back,
    // however far the fades have moved it.
    EXPECT_EQ(m->SavedAlpha, 0.0f);
    // The same parameters now take effect, and the lower-case name shows that case is ignored. Two
    // seconds for the full range means half per second: 0.5 after the first update, 1 after the
    // second, and it is held there on the third.
    Scene.SendCommand("M", "appear", 5, p);
    Scene.Update(1);
    EXPECT_NEAR(m->Alpha(), 0.5f, 1e-6f);
    Scene.Update(1);
    EXPECT_EQ(m->Alpha(), 1.0f);
    Scene.Update(1);
    EXPECT_EQ(m->Alpha(), 1.0f);

    Params(p, {"0"});
    Scene.SendCommand("M", "vanish", 5, p);  // time 0: one per second
    Scene.Update(0.25f);
    EXPECT_NEAR(m->Alpha(), 0.75f, 1e-6f);
    Params(p, {"0.2", "0.5"});
    // The count passed is 1 although the array holds two values, so the count decides. The vanish
    // started before goes on undisturbed, from 0.75 to 0.5.
    Scene.SendCommand("M", "setPower", 1, p);  // one parameter: ignored
    Scene.Update(0.25f);
    EXPECT_NEAR(m->Alpha(), 0.5f, 1e-6f);
    // The way from 0.5 to 0.2 is 0.3 in half a second, or 0.6 per second. A quarter of a second
    // takes off 0.15 and leaves 0.35.
    Scene.SendCommand("M", "setPower", 5, p);  // to 0.2 in 0.5 s
    Scene.Update(0.25f);
    EXPECT_NEAR(m->Alpha(), 0.35f, 1e-5f);
    Scene.SendCommand("M", "Hide", 5, p);  // the base commands still arrive
    EXPECT_FALSE(m->IsShown());

    // Stopping undoes both the fade and the Hide command, so a run leaves no trace on the node.
    Scene.StopRunning();
    EXPECT_EQ(m->Alpha(), 0.0f);
    EXPECT_TRUE(m->IsShown());
}

TEST_F(ModelUnit, SizeIsHeightAndTheBoxFollowsRotationAndPosition) {
    // Size 3 over a height of 2 gives a scale of 1.5, so the half width of 1 becomes 1.5. Box
    // stays around the node's own origin, while WorldCorners includes the position: 10 - 1.5 = 8.5
    // and 10 + 1.5 = 11.5.
    TNode_Model* m = AddModel("M", Folder, "square.EMD", 3);  // the square is 2 high
    m->SetPosition(10, 0, 0);
    m->Rotate(0, 0, 90);
    m->Update(0);
    EXPECT_NEAR(m->Box.maxX, 1.5f, 1e-5f);
    EXPECT_NEAR(m->Box.maxY, 1.5f, 1e-5f);
    EXPECT_NEAR(m->Box.maxZ, 0, 1e-5f);
    float lowX = 1e9f, highX = -1e9f;
    for (const Vec3& c : m->WorldCorners) {
        lowX = std::min(lowX, c.x);
        highX = std::max(highX, c.x);
    }
    EXPECT_NEAR(lowX, 8.5f, 1e-5f);
    EXPECT_NEAR(highX, 11.5f, 1e-5f);
    EXPECT_NEAR(m->World._41, 10, 1e-5f);

    // A flat mesh has no height to scale by.
    TEMDMesh flat = SquareMesh();
    // Moves the height into depth, which leaves no extent along y. Dividing the size by that
    // height would fail, so the scale must come out as a finite value, here 5 x 0.019996002.
    for (TEMDVertex& v : flat.Parts[0].Vertices) v.Position = {v.Position.x, 0, v.Position.y};
    WriteMesh("flat.EMD", flat);
    TNode_Model* f = AddModel("F", Folder, "flat.EMD", 5);
    EXPECT_NEAR(f->World._11, 5 * 0.019996002f, 1e-7f);
}

TEST_F(ModelUnit, GraphEventsSendSceneCommandsOnlyWhileRunning) {
    Dir.Write("Hold.ESA", [] { auto b = HoldClip(0).Write(); return std::string(b.begin(), b.end()); }());
    TAnimGraphFile f = OneNodeGraph("Hold.ESA");
    TAnimEventRecord& e = f.Nodes[0].Events.emplace_back();
    e.Time = 0.1f;
    CopyText(e.Command, "command");
    CopyText(e.P[0], "Lamp");
    CopyText(e.P[1], "appear");
    CopyText(e.P[2], "0.5");
    // Adding a node may move the records in f.Nodes, so the reference e must not be used from here
    // on. The link below fetches the first node anew for the same reason.
    TAnimNodeRecord& jump = f.Nodes.emplace_back();
    CopyText(jump.Name, "Jump");
    jump.AnimSequence = 0;
    TAnimEventRecord& v = jump.Events.emplace_back();
    v.Time = 0;
    CopyText(v.Command, "command");
    CopyText(v.P[0], "lamp");
    CopyText(v.P[1], "vanish");
    TAnimLinkRecord& link = f.Nodes[0].Links.emplace_back();
    CopyText(link.Command, "jump");
    CopyText(link.Target, "Jump");
    WriteGraph("events.eap", f);

    TNode_Model* walker = AddModel("Walker", Folder, "arm.EMD");
    walker->LoadAnimGraph("events.eap", Folder.c_str());
    TNode_Model* lamp = AddModel("Lamp", Folder, "square.EMD");
    lamp->Color[3] = 0;
    // One second passes in twenty steps, well beyond the event at 0.1, and nothing may be
    // delivered while the scene is not running.
    for (int i = 0; i < 20; ++i) Scene.Update(0.05f);
    EXPECT_TRUE(Delivered.empty());

    Scene.StartRunning();
    walker->AnimGraph->Time = 0;  // the looping start node began at a random phase
    for (int i = 0; i < 20; ++i) Scene.Update(0.05f);
    // The event at 0.1 arrives twice within one second, because the looping clip wraps and passes
    // it again.
    EXPECT_EQ(Delivered, (std::vector<std::string>{"Lamp:appear 0.5", "Lamp:appear 0.5"}));
    EXPECT_GT(lamp->Alpha(), 0.0f);

    TCommandParam p[5];
    // The link is stored as "jump" and asked for as "JUMP", so the match ignores case. The current
    // node changes as soon as the command is sent, before the next update.
    Params(p, {"JUMP"});
    Scene.SendCommand("Walker", "link", 5, p);
    EXPECT_STREQ(walker->AnimGraph->Current->Name, "Jump");
    // The event sits at time 0, so the first update after the jump must already deliver it. An
    // event at the very start of a clip is easily missed if only times after the previous one
    // count.
    Scene.Update(0.05f);
    EXPECT_EQ(Delivered.back(), "Lamp:vanish");
    EXPECT_EQ(lamp->TargetAlpha, 0.0f);

    Scene.StopRunning();  // back to the start node
    EXPECT_STREQ(walker->AnimGraph->Current->Name, "Hold");
}

TEST_F(ModelUnit, SceneFileRoundTripAndCopies) {
    TNode_Model* m = AddModel("M", Folder, "arm.EMD", 2);
    m->Rotate(0, 45, 0);
    CopyText(m->Technique, "Phong");
    m->Color[0] = 0.5f;
    m->Color[3] = 0.25f;
    m->AlphaRef = 0.3f;
    Dir.Write("Hold.ESA", [] { auto b = HoldClip(0).Write(); return std::string(b.begin(), b.end()); }());
    WriteGraph("arm.eap", OneNodeGraph("Hold.ESA"));
    m->LoadAnimGraph("arm.eap", Folder.c_str());
    const std::string text = Scene.SaveSceneText();
    // The tag is spelled exactly like this in scene files. Correcting the spelling in the writer
    // would change the file format.
    EXPECT_NE(text.find("<Techique val=\"Phong\">"), std::string::npos);
    EXPECT_NE(text.find("<Path val=\"" + Folder + "\">"), std::string::npos);

    // The second scene shares the type registry and the services, so loading the same mesh file
    // must lead to the same mesh index.
    TScene other(Types);
    other.SetServices(Services);
    ASSERT_EQ(other.LoadSceneText(text.data(), text.size()), 0);
    auto* back = dynamic_cast<TNode_Model*>(other.FindNode("M"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->MeshHandle.Index, m->MeshHandle.Index);
    EXPECT_STREQ(back->Technique, "Phong");
    EXPECT_STREQ(back->AnimGraphName, "arm.eap");
    EXPECT_NEAR(back->Color[0], 0.5f, 1e-6f);
    EXPECT_NEAR(back->Alpha(), 0.25f, 1e-6f);
    EXPECT_NEAR(back->AlphaRef, 0.3f, 1e-6f);
    // A turn of 45 degrees about y makes this element about 0.707 in size, so it would be 0 if the
    // rotation had been lost.
    EXPECT_NEAR(back->Rotation._13, m->Rotation._13, 1e-5f);
    EXPECT_NEAR(back->ScaleXYZ.x, 2, 1e-6f);
    // The graph is looked for in "Data/Meshes/", where this one is not: no current node.
    ASSERT_NE(back->AnimGraph, nullptr);
    EXPECT_EQ(back->AnimGraph->Current, nullptr);
    other.Clear();
    other.SetServices({});

    // A copy gets its own graph.
    TNode* copy = Types.CopyNode(m);
    ASSERT_NE(copy, nullptr);
    auto* twin = dynamic_cast<TNode_Model*>(copy);
    EXPECT_STREQ(twin->Technique, "Phong");
    EXPECT_EQ(twin->MeshHandle.Index, m->MeshHandle.Index);
    EXPECT_NE(twin->AnimGraph.get(), m->AnimGraph.get());
    Scene.AddNode(std::unique_ptr<TNode>(copy));
}

TEST_F(ModelUnit, WithoutServicesTheNodeKeepsItsDataAndDrawsNothing) {
    TScene bare(Types);
    auto* m = dynamic_cast<TNode_Model*>(bare.CreateNode("Model"));
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->MeshHandle.FileName, "Sphere.EMD");
    EXPECT_STREQ(m->MeshHandle.Folder, "Data/Editor/Meshes/");
    // The text gives no Path, so the folder has to be filled in on loading. It differs from the
    // folder a newly created node starts with.
    const char* text =
        "<Scene><SceneObjects><Node><Type val=\"Model\"></Type><Name val=\"A\"></Name><Properties>"
        "<FileName val=\"x.EMD\"></FileName><AnimGraphName val=\"x.eap\"></AnimGraphName>"
        "</Properties></Node></SceneObjects></Scene>";
    ASSERT_EQ(bare.LoadSceneText(text, strlen(text)), 0);
    auto* a = dynamic_cast<TNode_Model*>(bare.FindNode("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->MeshHandle.Folder, "Data/Meshes/");  // the default folder
    bare.StartRunning();
    bare.Update(0.1f);
    Rec().ClearRecords();
    bare.Render();
    EXPECT_TRUE(Draws().empty());
    // Nothing could be loaded without services, yet both file names must survive saving, or
    // opening and saving such a scene would lose them.
    const std::string saved = bare.SaveSceneText();
    EXPECT_NE(saved.find("<FileName val=\"x.EMD\">"), std::string::npos);
    EXPECT_NE(saved.find("<AnimGraphName val=\"x.eap\">"), std::string::npos);
    bare.Clear();
}

TEST_F(ModelUnit, MeshAndGraphLoadWhenServicesArriveAfterTheScene) {
    Dir.Write("Hold.ESA", [] { auto b = HoldClip(0).Write(); return std::string(b.begin(), b.end()); }());
    WriteGraph("arm.eap", OneNodeGraph("Hold.ESA"));
    TScene late(Types);
    const std::string text = "<Scene><SceneObjects><Node><Type val=\"Model\"></Type><Name val=\"A\"></Name><Properties>"
                             "<FileName val=\"arm.EMD\"></FileName><Path val=\"" + Folder + "\"></Path>"
                             "</Properties></Node></SceneObjects></Scene>";
    ASSERT_EQ(late.LoadSceneText(text.data(), text.size()), 0);
    auto* a = dynamic_cast<TNode_Model*>(late.FindNode("A"));
    ASSERT_NE(a, nullptr);
    // Without services nothing can be read yet, so the node has to remember the file and the
    // folder. SetServices later loads the mesh and the graph from what was stored.
    a->LoadAnimGraph("arm.eap", Folder.c_str());
    EXPECT_EQ(a->MeshHandle.Index, -1);
    EXPECT_EQ(a->AnimGraph->Current, nullptr);

    late.SetServices(Services);
    EXPECT_GE(a->MeshHandle.Index, 0);
    EXPECT_STREQ(a->MeshHandle.FileName, "arm.EMD");
    ASSERT_NE(a->AnimGraph, nullptr);
    EXPECT_NE(a->AnimGraph->Current, nullptr);  // read from the folder it was asked for
    late.Clear();
    late.SetServices({});
}

// ---- camera icons --------------------------------------------------------------------------

TEST_F(ModelUnit, CameraIconsDrawInTheEditorOnly) {
    auto* cam = dynamic_cast<TNode_StaticCamera*>(Scene.CreateNode("StaticCamera"));
    ASSERT_NE(cam, nullptr);
    cam->SetPosition(1, 0, 0);
    Scene.ShowEditorIcons = true;
    auto draws = RenderOnce();
    ASSERT_FALSE(draws.empty());
    // The icon is centred on the camera and drawn with the built-in stages.
    EXPECT_EQ(draws[0]->State->Program, 0u);
    // Elements 12 to 14 of the matrix hold the translation, so this is the icon's x and should be
    // near the camera's 1. The tolerance leaves room for the icon's own offset.
    EXPECT_NEAR(draws[0]->State->World[12], 1.0f, 0.2f);

    // A camera being viewed through must not draw its own icon, as the eye would sit inside it.
    cam->SetViewing(true);
    EXPECT_TRUE(RenderOnce().empty());
    cam->SetViewing(false);
    Scene.ShowEditorIcons = false;
    EXPECT_TRUE(RenderOnce().empty());
    // Selection shows the icon even with editor icons turned off, but running the scene hides it
    // again although the camera is still selected.
    cam->SetSelected(true);
    EXPECT_FALSE(RenderOnce().empty());
    Scene.StartRunning();
    EXPECT_TRUE(RenderOnce().empty());
    Scene.StopRunning();

    auto* track = dynamic_cast<TNode_CameraTrack*>(Scene.CreateNode("CameraTrack"));
    ASSERT_NE(track, nullptr);
    // Icons are still turned off here, so selection alone decides what draws. Moving it from the
    // fixed camera to the track leaves the track's icon as the one under test.
    cam->SetSelected(false);
    track->SetSelected(true);
    track->CursorPosition = {0, 2, 0};
    track->Heading = 90;  // looking along +z: the icon is not turned
    track->Pitch = 0;
    draws = RenderOnce();
    ASSERT_FALSE(draws.empty());
    EXPECT_NEAR(draws.back()->State->World[0], 1.0f, 1e-4f);
    EXPECT_NEAR(draws.back()->State->World[13], 2.0f, 0.5f);
}

}  // namespace
