// The material effects of meshes on the GL device: each colours a quad as its file says, static
// ("RenderEMD") and skinned by two bones ("RenderEMD_Anim") alike.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "RenderFixture.h"

namespace {

using namespace fxtest;

// The skinned mesh vertex (flexible format 0x125E): position, four weights, four indices,
// normal, colour, two texture sets.
struct TSkinVertex {
    float x, y, z;
    float w[4];
    uint8_t i[4];
    float nx, ny, nz;
    uint32_t color;
    float u0, v0, u1, v1;
};
static_assert(sizeof(TSkinVertex) == 64);
constexpr uint32_t kSkinFvf = 0x125E;

using Color3 = std::array<float, 3>;

Color3 Mul(Color3 a, Color3 b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2]}; }
Color3 Add(Color3 a, float s) { return {a[0] + s, a[1] + s, a[2] + s}; }
Color3 Mix(Color3 a, Color3 b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}
Rgba ToRgba(Color3 c) {
    auto byte = [](float v) { return int(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f); };
    return {byte(c[0]), byte(c[1]), byte(c[2]), 255};
}

// Texture colours as the tests upload them (bytes / 255).
const Color3 kBase = {128 / 255.0f, 64 / 255.0f, 128 / 255.0f};
const Color3 kLight = {128 / 255.0f, 128 / 255.0f, 128 / 255.0f};
const Color3 kOver = {1, 0, 0};
const float kOverAlpha = 128 / 255.0f;
const Color3 kEnvBack = {0, 1, 0};  // the -Z face, seen by a surface facing the camera
const Color3 kColor = {1, 0.5f, 1};
const Color3 kBackground = {0, 64 / 255.0f, 0};
constexpr uint32_t kBackgroundWord = 0xFF004000;

enum TTex { None, Base, Light, Over, Cube, FlatNormal, TiltedNormal };

struct TMaterial {
    const char* Name;
    std::array<TTex, 3> Stages;
    std::function<Color3()> Expected;
};

const TMaterial kMaterials[] = {
    {"Single", {Base, None, None}, [] { return Mul(kBase, kColor); }},
    {"AddBlend", {Base, None, None}, [] { Color3 c = Mul(kBase, kColor); return Color3{c[0] + kBackground[0], c[1] + kBackground[1], c[2] + kBackground[2]}; }},
    {"LightMap", {Base, Light, None}, [] { return Mul(Mul(kBase, kLight), kColor); }},
    {"DualAlpha", {Base, Over, None}, [] { return Mul(Mix(kBase, kOver, kOverAlpha), kColor); }},
    {"EnvMap", {Base, Cube, None}, [] { return Mul(Mix(kBase, kEnvBack, 0.5f), kColor); }},
    {"EnvMapLM", {Base, Cube, Light}, [] { return Mul(Mul(Mix(kBase, kEnvBack, 0.5f), kLight), kColor); }},
    // Lit from the camera, straight on: full diffuse and the whole highlight (0.35).
    {"Phong", {Base, None, None}, [] { return Add(Mul(kBase, kColor), 0.35f); }},
    {"PhongLM", {Base, Light, None}, [] { return Mul(Add(Mul(kBase, kColor), 0.35f), kLight); }},
    {"Phong_NM", {Base, FlatNormal, None}, [] { return Add(Mul(kBase, kColor), 0.35f); }},
    {"PhongLM_NM", {Base, Light, FlatNormal}, [] { return Mul(Add(Mul(kBase, kColor), 0.35f), kLight); }},
};

class MaterialGL : public RenderFixture<CGLBackend> {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        if (HasFatalFailure()) return;
        Effects.LoadAll();
        IGfxDevice& d = *Device.Gfx();
        Tex[Base] = Solid(d, 128, 64, 128, 255);
        Tex[Light] = Solid(d, 128, 128, 128, 255);
        Tex[Over] = Solid(d, 255, 0, 0, 128);
        Tex[FlatNormal] = Solid(d, 128, 128, 255, 255);
        Tex[TiltedNormal] = Solid(d, 255, 128, 128, 255);
        GfxTextureDesc cube;
        cube.Type = GfxTextureType::Cube;
        cube.Width = cube.Height = 2;
        Tex[Cube] = d.CreateTexture(cube);
        for (uint32_t face = 0; face < 6; face++) {
            uint8_t c[4] = {0, uint8_t(face == 5 ? 255 : 0), uint8_t(face == 5 ? 0 : 255), 255};
            std::vector<uint8_t> px;
            for (int i = 0; i < 4; i++) px.insert(px.end(), c, c + 4);
            d.UpdateTexture(Tex[Cube], face, 0, px.data(), GfxPixels::RGBA8);
        }
        Device.SetRenderState(RS_CULLMODE, CULL_NONE);
    }

    static GfxId Solid(IGfxDevice& d, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        GfxTextureDesc desc;
        desc.Width = desc.Height = 2;
        GfxId t = d.CreateTexture(desc);
        std::vector<uint8_t> px;
        for (int i = 0; i < 4; i++) px.insert(px.end(), {r, g, b, a});
        d.UpdateTexture(t, 0, 0, px.data(), GfxPixels::RGBA8);
        return t;
    }

    // Identity world, view and projection: positions are clip coordinates; the "camera" the
    // lighting and reflections see sits at (0, 0, -5), looking along +z at the quad.
    void SetParameters(const TEffectHandle& h) {
        float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        float invView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
        const float color[4] = {kColor[0], kColor[1], kColor[2], 1};
        const float eye[4] = {0, 0, -5, 1};
        Effects.SetFloatArray(h, "Color", color, 4);
        Effects.SetMatrix(h, "matWorldViewProj", identity);
        Effects.SetMatrix(h, "mWorld", identity);
        Effects.SetMatrix(h, "mRot", identity);
        Effects.SetMatrix(h, "mView", identity);
        Effects.SetMatrix(h, "mInvView", invView);
        Effects.SetFloatArray(h, "view_position", eye, 4);
        // Bone 0 moves right by a quarter of the frame, bone 1 up by a quarter.
        float bones[2 * 16];
        memcpy(bones, identity, sizeof identity);
        memcpy(bones + 16, identity, sizeof identity);
        bones[12] = 0.5f;
        bones[16 + 13] = 0.5f;
        Effects.SetMatrixArray(h, "Bones", bones, 2);
    }

    void Draw(const TMaterial& m, const char* technique, float half, std::array<float, 4> weights,
              std::array<TTex, 3> stages) {
        TEffectHandle h = Effects.Find(m.Name);
        ASSERT_GE(h.Index, 0) << m.Name;
        SetParameters(h);
        for (uint32_t s = 0; s < 3; s++) Device.SetTexture(s, stages[s] == None ? 0 : Tex[stages[s]]);
        auto vertex = [&](float x, float y, float u, float v) {
            TSkinVertex out{x, y, 0.5f, {weights[0], weights[1], weights[2], weights[3]}, {0, 1, 0, 0},
                            0, 0, -1, 0xFFFFFFFF, u, v, u, v};
            return out;
        };
        TSkinVertex quad[4] = {vertex(-half, half, 0, 0), vertex(half, half, 1, 0), vertex(-half, -half, 0, 1),
                               vertex(half, -half, 1, 1)};
        Device.SetFVF(kSkinFvf);
        Effects.Begin(h, technique);
        int passes = 0;
        while (Effects.NextPass(h)) {
            Device.DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(TSkinVertex));
            Effects.EndPass(h);
            passes++;
        }
        Effects.End(h);
        EXPECT_EQ(passes, 1) << m.Name << " " << technique;
        for (uint32_t s = 0; s < 3; s++) Device.SetTexture(s, 0);
    }

    Rgba Pixel(int x, int y) {
        uint8_t p[4] = {};
        EXPECT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), x, y, 1, 1, p));
        return {p[0], p[1], p[2], p[3]};
    }

    void ClearFrame() { Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, kBackgroundWord, 1.0f); }

    GfxId Tex[7] = {};
};

TEST_F(MaterialGL, EachMaterialColoursAStaticQuadAsItsFileSays) {
    for (const TMaterial& m : kMaterials) {
        ClearFrame();
        Draw(m, "RenderEMD", 1.0f, {1, 0, 0, 0}, m.Stages);
        EXPECT_TRUE(Near(Pixel(32, 32), ToRgba(m.Expected()), 4)) << m.Name;
        // States the effect set are back as they were.
        EXPECT_EQ(Device.GetRenderState(RS_ALPHABLENDENABLE), 0u) << m.Name;
        EXPECT_EQ(Device.GetRenderState(RS_ZWRITEENABLE), 1u) << m.Name;
        EXPECT_EQ(Device.Gfx()->GetProgram(), 0u) << m.Name;
    }
}

TEST_F(MaterialGL, EachMaterialSkinsThroughTwoBones) {
    for (const TMaterial& m : kMaterials) {
        // The colours the static quad has where the skinned one will land (lighting and
        // reflections change over the frame).
        const int spots[3][2] = {{40, 24}, {33, 17}, {46, 30}};
        Rgba there[3];
        ClearFrame();
        Draw(m, "RenderEMD", 1.0f, {1, 0, 0, 0}, m.Stages);
        for (int i = 0; i < 3; i++) there[i] = Pixel(spots[i][0], spots[i][1]);
        // Half on each bone: the quad of half-size 0.25 at the centre moves by (0.25, 0.25),
        // 8 pixels right and 8 up.
        ClearFrame();
        Draw(m, "RenderEMD_Anim", 0.25f, {0.5f, 0.5f, 0, 0}, m.Stages);
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(Near(Pixel(spots[i][0], spots[i][1]), there[i], 4)) << m.Name << " at " << spots[i][0];
        Rgba background = ToRgba(kBackground);
        EXPECT_TRUE(Near(Pixel(28, 36), background)) << m.Name;  // where it was
        EXPECT_TRUE(Near(Pixel(40, 33), background)) << m.Name;
        EXPECT_TRUE(Near(Pixel(49, 24), background)) << m.Name;
    }
}

TEST_F(MaterialGL, SkinningUsesALaterWeightOnlyWhileTheEarlierArePositive) {
    const TMaterial& single = kMaterials[0];
    // All on bone 1 but the first weight 0: the vertex takes no bone at all and collapses.
    ClearFrame();
    Draw(single, "RenderEMD_Anim", 0.25f, {0, 1, 0, 0}, single.Stages);
    Rgba background = ToRgba(kBackground);
    for (int y = 4; y < 64; y += 8)
        for (int x = 4; x < 64; x += 8) EXPECT_TRUE(Near(Pixel(x, y), background)) << x << "," << y;
    // All on bone 0 (index 0, weight 1): right by a quarter only.
    ClearFrame();
    Draw(single, "RenderEMD_Anim", 0.25f, {1, 0, 0, 0}, single.Stages);
    Rgba colour = ToRgba(single.Expected());
    EXPECT_TRUE(Near(Pixel(40, 32), colour, 4));
    EXPECT_TRUE(Near(Pixel(40, 20), background));
    EXPECT_TRUE(Near(Pixel(28, 32), background));
}

TEST_F(MaterialGL, ANormalMapTurnsTheLightAway) {
    const TMaterial& nm = kMaterials[8];
    ASSERT_STREQ(nm.Name, "Phong_NM");
    ClearFrame();
    Draw(nm, "RenderEMD", 1.0f, {1, 0, 0, 0}, {Base, TiltedNormal, None});
    // The normal lies in the surface: no diffuse light, no highlight, only the ambient quarter.
    EXPECT_TRUE(Near(Pixel(32, 32), ToRgba(Mul(Mul(kBase, kColor), {0.25f, 0.25f, 0.25f})), 6));
}

}  // namespace
