// The terrain node and its modifiers headless on the recording back end: materials, edits and
// what they rebuild, picking, the scene-file keys (and bad files), grass clumps and decals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/ModelRig.h"
#include "nodes/terrain/TNode_GFX_GlobalTerraShadow.h"
#include "nodes/terrain/TNode_GFX_TerraDecal.h"
#include "nodes/terrain/TNode_GFX_TerraGrass.h"
#include "nodes/terrain/TNode_Terra.h"
#include "platform/Random.h"
#include "scene/TNode_Desc.h"

namespace {

using namespace modeltest;

// Fixture for the node itself, with neither GUI nor input: the tests call its methods and fill its
// brush directly.
class Terrain : public ModelRig<CRecordingBackend> {
protected:
    TNode_Terra* AddTerrain(const char* name = "Ground") {
        auto* t = dynamic_cast<TNode_Terra*>(Scene.CreateNode("Terrain"));
        EXPECT_NE(t, nullptr);
        if (t) t->SetName(name);
        return t;
    }
    // Creates a modifier by type name and passes its ownership to the node. It selects nothing in
    // the scene. The result is null, with a failure recorded, when the type is not a T.
    template <class T>
    T* Attach(TNode* owner, const char* type) {
        auto* gfx = dynamic_cast<T*>(Types.CreateModifier(type));
        EXPECT_NE(gfx, nullptr) << type;
        if (!gfx) return nullptr;
        gfx->SetScene(&Scene);
        gfx->AttachTo(owner);
        owner->AddModifier(std::unique_ptr<TNode_GFX>(gfx));
        return gfx;
    }
    // A scene of one terrain with the given properties and modifiers.
    TNode_Terra* Load(const std::string& properties, const std::string& modifiers = "") {
        // The scene is not cleared here, so a test that loads more than once calls Scene.Clear
        // itself between loads.
        const std::string text = "<Scene><SceneObjects><Node><Name val=\"Ground\"/><TreePath val=\"\"/>"
                                 "<Type val=\"Terrain\"/><Properties>" + properties + "</Properties>" + modifiers +
                                 "</Node></SceneObjects></Scene>";
        EXPECT_EQ(Scene.LoadSceneText(text.data(), text.size()), 0);
        return dynamic_cast<TNode_Terra*>(Scene.FindNode("Ground"));
    }
    // A camera at height 100 above the terrain's origin, looking straight down (+z up on screen).
    static Matrix TopView() { return MatrixLookAtLH({0, 100, 0}, {0, 0, 0}, {0, 0, 1}); }
    // At height 100 the view reaches 100 tan 0.5, about 54.6 units, to either side of the centre.
    // The expected picks below follow from that.
    static Matrix TopProjection() { return MatrixPerspectiveFovLH(1.0f, 1.0f, 1.0f, 500.0f); }
};

TEST_F(Terrain, DeletingAMaterialRenumbersTheVertices) {
    auto* t = AddTerrain();
    ASSERT_TRUE(t->AddMaterial("grass.png"));
    ASSERT_TRUE(t->AddMaterial("rock.png"));
    ASSERT_TRUE(t->AddMaterial("sand.png"));
    EXPECT_EQ(t->CurrentMaterial, 3);
    // The vertices take the materials 1, 2, 3, 1, 2, 3 and so on, so each renumbering case occurs.
    for (size_t k = 0; k < t->Grid.Vertices.size(); ++k) t->Grid.Vertices[k].MaterialIndex = 1 + int(k % 3);
    t->DeleteMaterial(1);
    ASSERT_EQ(t->MaterialCount(), 3);
    EXPECT_STREQ(t->Materials[1].FileName, "rock.png");
    EXPECT_STREQ(t->Materials[2].FileName, "sand.png");
    for (size_t k = 0; k < t->Grid.Vertices.size(); ++k) {
        const int before = 1 + int(k % 3);
        // Vertices of the deleted material fall to 1, and higher indices move down by one with
        // their textures: 2 becomes 1 and 3 becomes 2.
        EXPECT_EQ(t->Grid.Vertices[k].MaterialIndex, before == 1 ? 1 : before - 1) << k;
    }
    // The slot before the deleted one is 0, the base. That cannot be painted with, so -1 marks
    // that no material is current.
    EXPECT_EQ(t->CurrentMaterial, -1) << "the previous one is the base";
    t->CurrentMaterial = 2;
    t->DeleteMaterial(2);
    // Here the slot before is 1, a user material, so it becomes current.
    EXPECT_EQ(t->CurrentMaterial, 1);
    t->DeleteMaterial(0);  // the base stays
    EXPECT_EQ(t->MaterialCount(), 2);
}

TEST_F(Terrain, MaterialSlotsAreCapped) {
    auto* t = AddTerrain();
    // Counting starts at 1 because the base already occupies slot 0, leaving kMaxMaterials - 1 to
    // add.
    for (int k = 1; k < TNode_Terra::kMaxMaterials; ++k) ASSERT_TRUE(t->AddMaterial("m.png")) << k;
    EXPECT_FALSE(t->AddMaterial("one.too.many.png"));
    EXPECT_EQ(t->MaterialCount(), TNode_Terra::kMaxMaterials);
    // Painting with the last slot still builds within the patch's slots.
    t->CurrentMaterial = TNode_Terra::kMaxMaterials - 1;
    t->Mode = TNode_Terra::EditPaint;
    // The brush is written by hand instead of being picked with a camera, with a single vertex at
    // full weight.
    t->BrushCells = {{3, 3, 1, 1.0f}};
    t->StrokeStep(0.1f);
    EXPECT_EQ(t->Grid.At(3, 3).MaterialIndex, TNode_Terra::kMaxMaterials - 1);
    // The boundary triangles around the painted vertex must end up in the blend section of the
    // last slot, the highest index the patch arrays have.
    EXPECT_GT(t->Patches[0].Slots[TNode_Terra::kMaxMaterials - 1].BlendCount, 0);
}

TEST_F(Terrain, StrokesRebuildOnlyTheTouchedPatches) {
    auto* t = AddTerrain();
    ASSERT_TRUE(t->ResizeGrid(256, 256, 257, 257));  // 4 x 4 patches of 64 x 64 cells
    ASSERT_EQ(t->Patches.size(), 16u);
    t->AddMaterial("grass.png");
    t->Mode = TNode_Terra::EditRaise;
    // Both vertices lie inside the same patch, so one step must rebuild it once and not once per
    // vertex.
    t->BrushCells = {{10, 10, 1, 1.0f}, {11, 10, 1, 0.5f}};
    const int before = t->PatchRebuilds;
    t->StrokeStep(0.5f);
    EXPECT_EQ(t->PatchRebuilds - before, 1);
    EXPECT_FLOAT_EQ(t->Grid.At(10, 10).y, TNode_Terra::kRaiseRate * 0.5f);
    // Half a second at weight 0.5 gives a quarter of the rate.
    EXPECT_FLOAT_EQ(t->Grid.At(11, 10).y, TNode_Terra::kRaiseRate * 0.25f);
    // On a patch corner the normals of four patches change.
    t->BrushCells = {{64, 64, 1, 1.0f}};
    const int corner = t->PatchRebuilds;
    t->Mode = TNode_Terra::EditLower;
    t->StrokeStep(0.5f);
    // Column 64 is the edge between the first and second patch, and row 64 likewise, so four
    // patches share this vertex.
    EXPECT_EQ(t->PatchRebuilds - corner, 4);
    EXPECT_FLOAT_EQ(t->Grid.At(64, 64).y, -TNode_Terra::kRaiseRate * 0.5f);
    // Painting without a current material changes nothing.
    t->Mode = TNode_Terra::EditPaint;
    t->CurrentMaterial = -1;
    const int idle = t->PatchRebuilds;
    t->StrokeStep(0.5f);
    // With no material to apply, the step has to return before it marks a patch for rebuilding.
    EXPECT_EQ(t->PatchRebuilds, idle);
}

TEST_F(Terrain, DrawsEachSectionWithItsTechnique) {
    // The techniques have to be loaded before anything is drawn, since the blend draws are
    // recognised by the render states they set.
    Effects.LoadAll();
    auto* t = AddTerrain();
    ASSERT_TRUE(t->ResizeGrid(10, 10, 3, 3));
    t->AddMaterial("a.png");
    t->AddMaterial("b.png");
    // The first vertex row gets material 2 while the others stay at 1, so the boundary runs along
    // the first row of cells and the second row is uniform.
    for (int j = 0; j < 3; ++j) t->Grid.At(j, 0).MaterialIndex = 2;
    t->RebuildAll();
    // The records of the setup are dropped so that the counts cover this one Render.
    Backend.LastDevice->Records.clear();
    Scene.Render();
    int draws = 0, blendDraws = 0;
    for (const GfxRecord& r : Backend.LastDevice->Records) {
        if (r.Call != GfxCall::Draw) continue;
        ++draws;
        // A blend draw is told from an opaque one by its state: blending on and the destination
        // factor one, so that the weighted sections add up.
        if (r.State && r.State->RenderStates[RS_ALPHABLENDENABLE] && r.State->RenderStates[RS_DESTBLEND] == BLEND_ONE)
            ++blendDraws;
    }
    // Every triangle of the first cell row is a boundary one. Full: the base and material 1;
    // blend: materials 1 and 2.
    EXPECT_EQ(draws, 4);
    // Two opaque and two additive draws together make the four counted above.
    EXPECT_EQ(blendDraws, 2);
    // One material everywhere: no blend pass draws.
    for (TerraVertex& v : t->Grid.Vertices) v.MaterialIndex = 1;
    t->RebuildAll();
    Backend.LastDevice->Records.clear();
    Scene.Render();
    draws = 0;
    for (const GfxRecord& r : Backend.LastDevice->Records) draws += r.Call == GfxCall::Draw;
    // Without boundary triangles the black base has nothing to lie under, so a single opaque draw
    // remains.
    EXPECT_EQ(draws, 1);
}

TEST_F(Terrain, PickingFindsTheCellUnderThePointer) {
    auto* t = AddTerrain();
    ASSERT_TRUE(t->ResizeGrid(100, 100, 11, 11));  // cells of 10
    // The terrain is moved so that a pick that forgets to go from world to local space finds a
    // wrong column.
    t->Position = {5, 0, 0};
    t->SetBrush(1);  // 3 x 3
    const struct {
        float px, py;
        int Col, Row;
        size_t Cells;
    } cases[] = {
        {0.5f, 0.5f, 4, 5, 9},   // the centre of the screen is world (0, 0), local (-5, 0)
        {0.5f, 0.3f, 4, 2, 9},   // up the screen is +z, towards row 0: z = 0.4 x 100 tan 0.5
        {0.35f, 0.5f, 2, 5, 9},  // -x
    };
    for (const auto& c : cases) {
        // For the first case local x is -5, so the column is (50 - 5) / 10 = 4.5, rounded down to
        // 4. In the second z is about 21.9, so the row is (50 - 21.9) / 10 = 2.8, rounded down to
        // 2.
        ASSERT_TRUE(t->Pick(c.px, c.py, TopView(), TopProjection())) << c.px << ", " << c.py;
        ASSERT_EQ(t->BrushCells.size(), c.Cells);
        // The nine cells are stored row by row, so entry 4 is the middle of the 3 x 3, the picked
        // cell.
        EXPECT_EQ(t->BrushCells[4].Col, c.Col);
        EXPECT_EQ(t->BrushCells[4].Row, c.Row);
    }
    // A brush on the grid's corner is clipped to the grid.
    t->Position = {50, 0, -50};
    // The ray meets the world near (1.1, -1.1), which is local (-48.9, 48.9) and thus the cell at
    // column 0, row 0. Of the 3 x 3 around it, 2 x 2 lie on the grid.
    ASSERT_TRUE(t->Pick(0.51f, 0.51f, TopView(), TopProjection()));
    EXPECT_EQ(t->BrushCells.size(), 4u);
    // Looking away from the terrain: no hit, no cells.
    EXPECT_FALSE(t->Pick(0.5f, 0.5f, MatrixLookAtLH({0, 100, 0}, {0, 200, 0}, {0, 0, 1}), TopProjection()));
    // A miss has to clear the earlier cells, or a stroke would go on editing where the pointer was
    // before.
    EXPECT_TRUE(t->BrushCells.empty());
}

TEST_F(Terrain, KeysRoundTrip) {
    auto* t = AddTerrain();
    t->AddMaterial("grass.png");
    t->AddMaterial("rock.png");
    // The grid is resized before the vertex values are written, and its sides differ so that
    // swapped axes would show.
    ASSERT_TRUE(t->ResizeGrid(50, 40, 4, 3));
    for (size_t k = 0; k < t->Grid.Vertices.size(); ++k) {
        // Heights run from -1 to 4.5 in steps of 0.5, which covers negative, zero and fractional
        // values.
        t->Grid.Vertices[k].y = float(k) * 0.5f - 1;
        t->Grid.Vertices[k].MaterialIndex = 1 + int(k % 2);
    }
    t->FogR = 0.25f, t->FogDistance = 123, t->IsFogged = false;
    auto* grass = Attach<TNode_GFX_TerraGrass>(t, "Grass");
    grass->AddType("blades.png");
    // Entry 5 is column 1, row 1 on a grid with 4 columns.
    grass->Types[0].Intensity[5] = 3;
    grass->Types[0].MaxHgt = 2.5f;
    auto* decals = Attach<TNode_GFX_TerraDecal>(t, "Decals");
    decals->AddDecal();
    decals->Decals[0].x = 4, decals->Decals[0].dx = 3, decals->Decals[0].angle = 30, decals->Decals[0].alpha = 0.5f;
    decals->SetTexture(0, "scorch.png");
    const std::string first = Scene.SaveSceneText();
    EXPECT_NE(first.find("<Material>"), std::string::npos);
    // The spelling of this key belongs to the file format: the reader must look for the same
    // letters, so changing it on one side loses the painted grass.
    EXPECT_NE(first.find("<Intencity val=\"3\">"), std::string::npos);

    Scene.Clear();
    ASSERT_EQ(Scene.LoadSceneText(first.data(), first.size()), 0);
    auto* back = dynamic_cast<TNode_Terra*>(Scene.FindNode("Ground"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->MaterialCount(), 3);
    // The current material is not restored from the 2 it had before saving; a loaded terrain
    // starts at the first user material.
    EXPECT_EQ(back->CurrentMaterial, 1);
    EXPECT_EQ(back->Grid.NumX, 4);
    EXPECT_EQ(back->Grid.NumZ, 3);
    EXPECT_FLOAT_EQ(back->Grid.SizeX, 50);
    for (size_t k = 0; k < back->Grid.Vertices.size(); ++k) {
        EXPECT_FLOAT_EQ(back->Grid.Vertices[k].y, float(k) * 0.5f - 1);
        EXPECT_EQ(back->Grid.Vertices[k].MaterialIndex, 1 + int(k % 2));
    }
    EXPECT_FLOAT_EQ(back->FogR, 0.25f);
    EXPECT_FALSE(back->IsFogged);
    // The modifiers must return in their saved order, since the casts below go by position.
    ASSERT_EQ(back->Modifiers.size(), 2u);
    auto* g2 = dynamic_cast<TNode_GFX_TerraGrass*>(back->Modifiers[0].get());
    auto* d2 = dynamic_cast<TNode_GFX_TerraDecal*>(back->Modifiers[1].get());
    ASSERT_TRUE(g2 && d2);
    ASSERT_EQ(g2->Types.size(), 1u);
    EXPECT_EQ(g2->Types[0].Intensity[5], 3);
    EXPECT_FLOAT_EQ(g2->Types[0].MaxHgt, 2.5f);
    ASSERT_EQ(d2->Decals.size(), 1u);
    EXPECT_FLOAT_EQ(d2->Decals[0].angle, 30);
    EXPECT_STREQ(d2->Decals[0].TexName, "scorch.png");
    // Saving the reloaded scene must give identical text. This also catches a key that is lost or
    // changes on the way and has no check of its own above.
    EXPECT_EQ(Scene.SaveSceneText(), first);
}

TEST_F(Terrain, BadFilesKeepDefaultsAndStayInBounds) {
    std::string materials;
    // More materials than there are slots, so the reader has to stop at the limit.
    for (int k = 0; k < 40; ++k) materials += "<Material><TexName val=\"m" + std::to_string(k) + ".png\"/></Material>";
    const struct {
        const char* Name;
        std::string Properties;
        int NumX, NumZ;
        float SizeX;
        // The number of materials includes the base, so a file without any gives 1.
        int Materials;
    } cases[] = {
        {"count of one", "<NumX val=\"1\"/><NumZ val=\"3\"/>", 18, 3, 120, 1},
        {"negative and huge", "<NumX val=\"-7\"/><NumZ val=\"99999999\"/><sizeX val=\"-5\"/>", 18, 18, 120, 1},
        {"zero size", "<sizeX val=\"0\"/><sizeZ val=\"nan\"/><NumX val=\"4\"/>", 4, 18, 120, 1},
        {"forty materials", materials, 18, 18, 120, TNode_Terra::kMaxMaterials},
    };
    // Fields are judged one by one: a NumX of 1 falls back to 18 while the NumZ of 3 beside it is
    // kept. The fallback size is 120.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Scene.Clear();
        auto* t = Load(c.Properties);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Grid.NumX, c.NumX);
        EXPECT_EQ(t->Grid.NumZ, c.NumZ);
        EXPECT_FLOAT_EQ(t->Grid.SizeX, c.SizeX);
        // The vertex array must match whatever counts were accepted, because the other code
        // indexes it by them.
        EXPECT_EQ(t->Grid.Vertices.size(), size_t(c.NumX) * size_t(c.NumZ));
        EXPECT_EQ(t->MaterialCount(), c.Materials);
    }
    // Material indices out of range read as 1; more cells than vertices are ignored.
    Scene.Clear();
    std::string cells;
    // Ten entries for a grid of nine vertices. With the base and two materials the valid indices
    // are 1 and 2, so 0, -3, 3 and 1000000 are out of range.
    const int index[] = {2, 0, -3, 3, 1000000, 2, 1, 2, 2, 2};
    for (int i : index) cells += "<LandCell><TextIndex val=\"" + std::to_string(i) + "\"/><Height val=\"2\"/></LandCell>";
    auto* t = Load("<Material><TexName val=\"a.png\"/></Material><Material><TexName val=\"b.png\"/></Material>"
                   "<NumX val=\"3\"/><NumZ val=\"3\"/>" + cells);
    ASSERT_NE(t, nullptr);
    // The bad entries become 1 and the tenth is dropped.
    const int expected[] = {2, 1, 1, 1, 1, 2, 1, 2, 2};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(t->Grid.Vertices[size_t(k)].MaterialIndex, expected[k]) << k;
}

TEST_F(Terrain, GrassBufferFollowsTheIntensities) {
    auto* t = AddTerrain();
    ASSERT_TRUE(t->ResizeGrid(30, 30, 4, 4));
    auto* g = Attach<TNode_GFX_TerraGrass>(t, "Grass");
    g->AddType("blades.png");
    // A new type gets one intensity for each of the 4 x 4 vertices.
    ASSERT_EQ(g->Types[0].Intensity.size(), 16u);
    const struct {
        const char* Name;
        std::vector<std::pair<int, int>> Set;  // vertex, intensity
        // The expected number of clumps is 64 bits wide, in keeping with a total taken over very
        // large inputs.
        int64_t Clumps;
    } cases[] = {
        {"none", {}, 0},
        {"a few", {{0, 3}, {15, 2}}, 5},
        {"negative counts nothing", {{0, 3}, {1, -50}}, 3},
        {"huge is clamped", {{0, 2000000000}, {1, 2000000000}}, 2 * TNode_GFX_TerraGrass::kMaxIntensity},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cleared before each case, since all of them share one type.
        std::fill(g->Types[0].Intensity.begin(), g->Types[0].Intensity.end(), 0);
        for (auto [v, n] : c.Set) g->Types[0].Intensity[size_t(v)] = n;
        // Intensities written directly do not rebuild the buffer, so this is asked for explicitly.
        g->RebuildType(0);
        EXPECT_EQ(TNode_GFX_TerraGrass::ClumpTotal(g->Types[0]), c.Clumps);
        // The triangles must match the clamped total and not the raw intensities, so that the draw
        // call stays within the buffer.
        EXPECT_EQ(g->Types[0].Triangles, int(c.Clumps * 4));
        if (c.Clumps) {
            const auto* vb = Buffers.VertexBuffer(g->Types[0].Buffer);
            ASSERT_NE(vb, nullptr);
            // Four triangles take 12 vertices per clump. The buffer may be larger than needed but
            // not smaller.
            EXPECT_GE(vb->Count, uint32_t(c.Clumps * 12));
        }
    }
    // Painting: the picked vertex takes the brush value; 0 removes its clumps.
    std::fill(g->Types[0].Intensity.begin(), g->Types[0].Intensity.end(), 0);
    ASSERT_TRUE(g->PickVertex(0.5f, 0.5f, TopView(), TopProjection()));
    g->BrushValue = 4;
    g->PaintPicked();
    // Four clumps of 4 triangles.
    EXPECT_EQ(g->Types[0].Triangles, 16);
    g->BrushValue = 0;
    g->PaintPicked();
    EXPECT_EQ(g->Types[0].Triangles, 0);
    // A resize keeps each surviving vertex's clumps.
    g->Types[0].Intensity[1 + 2 * 4] = 7;  // column 1, row 2
    ASSERT_TRUE(t->ResizeGrid(30, 30, 6, 3));
    // The grass finds out about the resize in its own Update, so until then it still holds the old
    // 16 entries.
    g->Update(0.1f);
    ASSERT_EQ(g->Types[0].Intensity.size(), 18u);
    // The vertex keeps its column and row but not its index: column 1 of row 2 was entry 9 with 4
    // columns and is entry 13 with 6.
    EXPECT_EQ(g->Types[0].Intensity[1 + 2 * 6], 7);
    // Seven clumps of 4 triangles, so the buffer was rebuilt too and nothing else was carried
    // along.
    EXPECT_EQ(g->Types[0].Triangles, 28);
}

TEST_F(Terrain, GrassStandsOnTheDrawnGround) {
    auto* t = AddTerrain();
    // The cells are not square, so an interpolation that mixes up x and z would miss the surface.
    ASSERT_TRUE(t->ResizeGrid(30, 60, 4, 4));  // cells of 10 x 20
    // A fixed seed makes the uneven ground the same in every run.
    SeedRandom(5);
    for (TerraVertex& v : t->Grid.Vertices) v.y = RandomUnit() * 8;
    t->RebuildAll();
    auto* g = Attach<TNode_GFX_TerraGrass>(t, "Grass");
    g->AddType("blades.png");
    std::fill(g->Types[0].Intensity.begin(), g->Types[0].Intensity.end(), 4);
    g->RebuildType(0);
    // The foot of every clump (the normal slot) lies on the surface the terrain draws.
    Backend.LastDevice->Records.clear();
    const auto* vb = Buffers.VertexBuffer(g->Types[0].Buffer);
    ASSERT_NE(vb, nullptr);
    auto* v = static_cast<const TerraBufferVertex*>(Buffers.LockVertexBuffer(g->Types[0].Buffer));
    ASSERT_NE(v, nullptr);
    // One clump fills 12 vertices, so this visits the first vertex of each. Its normal slot
    // carries the foot position and not a direction.
    for (int k = 0; k < g->Types[0].Triangles * 3; k += 12) {
        int j = 0, i = 0;
        float hit = 0;
        // Feet of edge clumps sit on the edge itself; the ray goes down just inside it.
        const float x = std::clamp(v[k].nx, -15 + 1e-3f, 15 - 1e-3f), z = std::clamp(v[k].nz, -30 + 1e-3f, 30 - 1e-3f);
        // The ray starts at height 1000 and points straight down, so the distance it reports turns
        // into a ground height of 1000 - hit.
        ASSERT_TRUE(t->Grid.Pick({x, 1000, z}, {0, -1, 0}, j, i, hit)) << v[k].nx << ", " << v[k].nz;
        // On the slope of a triangle this holds only if the grass splits cells along the same
        // diagonal as the terrain does.
        EXPECT_NEAR(v[k].ny, 1000 - hit, 1e-2f) << k;
    }
    // The buffer is unlocked once all feet have been read, as v points into the locked memory.
    Buffers.UnlockVertexBuffer(g->Types[0].Buffer);
}

TEST_F(Terrain, DecalTextureCentreAndCoveredCells) {
    auto* t = AddTerrain();
    ASSERT_TRUE(t->ResizeGrid(100, 100, 11, 11));  // cells of 10; cell column c spans x in [-50 + 10c, -40 + 10c]
    auto* d = Attach<TNode_GFX_TerraDecal>(t, "Decals");
    const struct {
        float x, z, dx, dz, angle;
        int Col0, Col1, Row0, Row1;
    } cases[] = {
        {5, 5, 8, 8, 0, 5, 5, 4, 4},          // inside one cell
        {5, 5, 8, 8, 45, 4, 6, 3, 5},         // half diagonal 5.66 reaches the neighbours
        {0, 0, 20, 4, 90, 4, 5, 4, 5},        // turned a quarter: long along z
        {48, -48, 10, 10, 0, 9, 9, 9, 9},     // over the corner: clamped
        {500, 500, 10, 10, 0, 0, -1, 0, -1},  // off the grid: nothing
    };
    // In the third case the 20 units lie along z from -10 to 10, which is rows 4 and 5. The
    // rectangle ends exactly on the edge of row 6, and touching an edge does not count as covering
    // the cell.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z << " at " << c.angle);
        // A new decal per case, so no cell range is left over from the one before.
        d->Decals.assign(1, TNode_GFX_TerraDecal::TerraDecal());
        TNode_GFX_TerraDecal::TerraDecal& e = d->Decals[0];
        e.x = c.x, e.z = c.z, e.dx = c.dx, e.dz = c.dz, e.angle = c.angle;
        float u = 0, v = 0;
        TNode_GFX_TerraDecal::DecalUV(e, c.x, c.z, u, v);
        // The centre maps to the middle of the texture whatever the angle and size.
        EXPECT_FLOAT_EQ(u, 0.5f);
        EXPECT_FLOAT_EQ(v, 0.5f);
        d->RebuildDecal(0);
        EXPECT_EQ(e.Col0, c.Col0);
        EXPECT_EQ(e.Col1, c.Col1);
        EXPECT_EQ(e.Row0, c.Row0);
        EXPECT_EQ(e.Row1, c.Row1);
        // Two triangles per covered cell: the 45 degree case covers 3 x 3 cells and gives 18. A
        // last column below the first marks an empty range, which gives 0.
        EXPECT_EQ(e.Triangles, c.Col0 <= c.Col1 ? 2 * (c.Col1 - c.Col0 + 1) * (c.Row1 - c.Row0 + 1) : 0);
    }
    // The rectangle's corners map to the texture's corners.
    TNode_GFX_TerraDecal::TerraDecal e;
    e.dx = 4, e.dz = 2;
    float u = 0, v = 0;
    // u grows towards -x and v towards +z: with a width of 4 and a depth of 2, the point (-2, 1)
    // is the corner where both reach 1.
    TNode_GFX_TerraDecal::DecalUV(e, -2, 1, u, v);
    EXPECT_NEAR(u, 1, 1e-6f);
    EXPECT_NEAR(v, 1, 1e-6f);
}

TEST_F(Terrain, DecalsReadWithoutSizesAndPlacedByTheManipulator) {
    auto* t = Load("<NumX val=\"11\"/><NumZ val=\"11\"/><sizeX val=\"100\"/><sizeZ val=\"100\"/>",
                   "<GFX><Type val=\"Decals\"/><Properties><Decal><x val=\"3\"/></Decal>"
                   "<Decal><dx val=\"0\"/><dz val=\"-2\"/><alpha val=\"7\"/></Decal></Properties></GFX>");
    ASSERT_NE(t, nullptr);
    auto* d = dynamic_cast<TNode_GFX_TerraDecal*>(t->Modifiers.at(0).get());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->Decals.size(), 2u);
    // A missing, zero or negative size all end up as 1, which keeps the division by the size in
    // the texture mapping valid.
    for (const auto& e : d->Decals) {
        EXPECT_FLOAT_EQ(e.dx, 1);
        EXPECT_FLOAT_EQ(e.dz, 1);
    }
    // The 7 in the file is cut to the largest opacity.
    EXPECT_FLOAT_EQ(d->Decals[1].alpha, 1);
    // Reading the file fills in the values; the geometry is there after the first update.
    Scene.Update(0.1f);
    EXPECT_GT(d->Decals[0].Triangles, 0);
    // Beyond the edge the centre stays on the edge; the angle comes from the turned x axis.
    t->Position = {10, 0, 0};
    const struct {
        Vec3 At, Axis;
        float x, z, Angle;
    } moves[] = {
        {{500, 3, 20}, {1, 0, 1}, 50, 20, 45},
        {{0, 0, -900}, {-1, 0, 0}, -10, -50, 180},
        {{15, 0, 5}, {1, 0, -1}, 5, 5, 315},
    };
    // Placing works in world space and stores local values: x = 500 less the terrain's 10 is 490,
    // clamped to 50. The axis (1, 0, -1) points to -45 degrees, which is stored as 315.
    for (const auto& m : moves) {
        d->PlaceDecal(0, m.At, m.Axis, 6);
        EXPECT_FLOAT_EQ(d->Decals[0].x, m.x);
        EXPECT_FLOAT_EQ(d->Decals[0].z, m.z);
        EXPECT_NEAR(d->Decals[0].angle, m.Angle, 1e-3f);
        EXPECT_FLOAT_EQ(d->Decals[0].dx, 6);
    }
    // Picking: the decal under the pointer, or none.
    t->Position = {0, 0, 0};
    d->PlaceDecal(0, {0, 0, 0}, {1, 0, 0}, 10);
    d->PlaceDecal(1, {30, 0, 30}, {1, 0, 0}, 10);
    EXPECT_EQ(d->PickDecal(0.5f, 0.5f, TopView(), TopProjection()), 0);
    // The pointer meets the ground near (-49, -49), which is still on the terrain but on neither
    // decal, so the -1 comes from the decals and not from a missed ground.
    EXPECT_EQ(d->PickDecal(0.05f, 0.95f, TopView(), TopProjection()), -1);
    EXPECT_EQ(d->SelectedDecal, -1);
}

TEST_F(Terrain, ShadowOverlayStartsWhiteAndCoversTheGrid) {
    auto* t = AddTerrain();
    ASSERT_TRUE(t->ResizeGrid(40, 40, 5, 5));
    // Cleared before attaching, because the white clears counted below happen while the modifier
    // is being attached.
    Backend.LastDevice->Records.clear();
    auto* s = Attach<TNode_GFX_GlobalTerraShadow>(t, "GlobalShadow");
    ASSERT_GE(s->ShadowTarget.Index, 0);
    ASSERT_GE(s->DepthTarget.Index, 0);
    // 5 x 5 vertices make 16 cells of two triangles.
    EXPECT_EQ(s->Triangles, 32);
    int whiteClears = 0;
    for (const GfxRecord& r : Backend.LastDevice->Records)
        if (r.Call == GfxCall::Clear && r.B == 0xFFFFFFFFu) ++whiteClears;
    // White leaves the ground unchanged when the overlay is multiplied in, so a target without
    // shadows has no visible effect.
    EXPECT_EQ(whiteClears, 2);
    // It follows the ground.
    t->Mode = TNode_Terra::EditRaise;
    t->BrushCells = {{2, 2, 1, 1.0f}};
    // One second at full weight raises the vertex by exactly kRaiseRate.
    t->StrokeStep(1);
    // The overlay has vertices of its own, which take over the edited heights in Update. Without
    // this call the buffer would still be flat.
    s->Update(0);
    auto* v = static_cast<const TerraBufferVertex*>(Buffers.LockVertexBuffer(s->Buffer));
    ASSERT_NE(v, nullptr);
    float top = 0;
    // A single vertex was raised, so the highest y in the buffer has to be that one.
    for (int k = 0; k < s->Triangles * 3; ++k) top = std::max(top, v[k].y);
    Buffers.UnlockVertexBuffer(s->Buffer);
    EXPECT_FLOAT_EQ(top, TNode_Terra::kRaiseRate);
}

}  // namespace
