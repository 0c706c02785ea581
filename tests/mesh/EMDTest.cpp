// EMD reading and writing in every version, corners and render vertices, bounds, centring,
// locators, and the checks that refuse bad files.
#include <gtest/gtest.h>

#include <cmath>

#include "MeshFixtures.h"
#include "render/Math.h"

namespace {

bool Load(const std::vector<uint8_t>& bytes, TEMDMesh& mesh, std::string* error = nullptr) {
    return ReadEMD(bytes.data(), bytes.size(), "Data/Meshes/", mesh, error);
}

void ExpectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(EMDFile, EveryVersionReadsWhatItCanHold) {
    struct Case {
        uint16_t version;
        size_t locators;
        bool bindPose;
    };
    for (Case c : {Case{0x300, 0, false}, Case{0x303, 0, true}, Case{0x305, 0, true}, Case{0x306, 1, true}}) {
        SCOPED_TRACE(c.version);
        TEMDMesh mesh;
        std::string error;
        ASSERT_TRUE(Load(QuadBytes(c.version), mesh, &error)) << error;
        EXPECT_EQ(mesh.Version, c.version);
        ASSERT_EQ(mesh.MaterialCount(), 1);
        EXPECT_EQ(mesh.Materials[0].TextureCount, 2);
        EXPECT_STREQ(mesh.Materials[0].Slots[1].File, "detail.tga");
        EXPECT_STREQ(mesh.Materials[0].Slots[0].Folder, "Data/Meshes/");
        EXPECT_EQ(mesh.Materials[0].WrapU, 1);
        EXPECT_EQ(mesh.Materials[0].WrapV, 0);
        ASSERT_EQ(mesh.BoneCount(), 2);
        EXPECT_STREQ(mesh.Bones[1].Name, "Arm");
        EXPECT_EQ(mesh.Bones[1].Parent, 0);
        EXPECT_FLOAT_EQ(mesh.Bones[1].Bind._42, c.bindPose ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(mesh.Bones[1].InverseBind._42, c.bindPose ? -1.0f : 0.0f);
        EXPECT_EQ(mesh.Locators.size(), c.locators);
        ASSERT_EQ(mesh.Parts.size(), 1u);
        EXPECT_STREQ(mesh.Parts[0].Name, "Body");
        // The 20-byte influences of the oldest versions keep their bone and weight.
        EXPECT_EQ(mesh.Parts[0].Vertices[1].Influences.size(), 2u);
        EXPECT_FLOAT_EQ(mesh.Parts[0].Vertices[1].Influences[1].Weight, 0.75f);
        // Written again in its own version, the file is the same.
        EXPECT_EQ(WriteEMD(mesh, c.version), QuadBytes(c.version));
    }
}

TEST(EMDFile, NewerMaterialsKeepEightSlotsAndSkipTheRest) {
    TEMDMesh mesh = MakeQuadMesh();
    mesh.Materials[0].TextureCount = 8;
    for (int i = 0; i < 8; ++i) snprintf(mesh.Materials[0].Slots[i].File, 128, "t%d.tga", i);
    std::vector<uint8_t> bytes = WriteEMD(mesh);
    // Patch the texture count to 10 and put two more names after the eighth.
    const size_t countAt = 10 + 8;
    bytes[countAt] = 10;
    size_t after = countAt + 4;
    for (int i = 0; i < 8; ++i) after += strlen(mesh.Materials[0].Slots[i].File) + 1;
    const char extra[] = "t8.tga\0t9.tga";
    bytes.insert(bytes.begin() + after, extra, extra + sizeof extra);
    TEMDMesh read;
    std::string error;
    ASSERT_TRUE(Load(bytes, read, &error)) << error;
    EXPECT_EQ(read.Materials[0].TextureCount, 8);
    EXPECT_STREQ(read.Materials[0].Slots[7].File, "t7.tga");
    EXPECT_EQ(read.Parts[0].Vertices.size(), 4u);
}

TEST(EMDCorners, SharedCornersShareRenderVerticesAndNewNormalsSplitThem) {
    TEMDMesh mesh;
    ASSERT_TRUE(Load(QuadBytes(), mesh));
    const TEMDPart& part = mesh.Parts[0];
    // Vertices 0 and 2 are used by both faces with the same normal and coordinates.
    EXPECT_EQ(part.CornerCount, 4);
    EXPECT_EQ(part.Groups[0].Indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));

    TEMDMesh split = MakeQuadMesh();
    split.Parts[0].Vertices[0].Normals.push_back({1, 0, 0});
    split.Parts[0].Groups[0].NormalIndices[1] = {1, 0, 0};
    ASSERT_TRUE(Load(WriteEMD(split), mesh));
    const TEMDPart& p2 = mesh.Parts[0];
    EXPECT_EQ(p2.CornerCount, 5);
    EXPECT_EQ(p2.Vertices[0].Corners.size(), 2u);
    EXPECT_EQ(p2.VertexBase, (std::vector<int>{0, 2, 3, 4}));
    EXPECT_EQ(p2.Groups[0].Indices, (std::vector<uint32_t>{0, 2, 3, 1, 3, 4}));
    EXPECT_FLOAT_EQ(p2.RenderVertices[1].nx, 1.0f);
    EXPECT_FLOAT_EQ(p2.RenderVertices[0].nz, -1.0f);
}

TEST(EMDCorners, RenderVerticesCarryWeightsIndicesAndCoordinates) {
    TEMDMesh mesh;
    ASSERT_TRUE(Load(QuadBytes(), mesh));
    const auto& rv = mesh.Parts[0].RenderVertices;
    ASSERT_EQ(rv.size(), 4u);
    EXPECT_FLOAT_EQ(rv[1].y, 2.0f);
    EXPECT_FLOAT_EQ(rv[1].Weights[0], 0.25f);
    EXPECT_FLOAT_EQ(rv[1].Weights[1], 0.75f);
    EXPECT_EQ(rv[1].Indices[1], 1);
    EXPECT_EQ(rv[2].Indices[0], 1);
    // No influence: all weight on bone 0.
    EXPECT_FLOAT_EQ(rv[3].Weights[0], 1.0f);
    EXPECT_FLOAT_EQ(rv[3].Weights[1], 0.0f);
    EXPECT_EQ(rv[3].Indices[0], 0);
    EXPECT_FLOAT_EQ(rv[3].u0, 1.0f);
    EXPECT_FLOAT_EQ(rv[3].v0, 1.0f);
    EXPECT_EQ(rv[3].Diffuse, 0xFFFFFFFFu);
}

TEST(EMDCorners, MissingTextureSetsAndFifthInfluencesAreLeftOut) {
    TEMDMesh mesh = MakeQuadMesh();
    // The group drops its second texture set: the second coordinates read (0, 0).
    mesh.Parts[0].Vertices[2].Channels[1][0] = {0.5f, 0.5f};
    mesh.Parts[0].Groups[0].TexIndices.resize(1);
    mesh.Parts[0].Vertices[0].Influences = {{0, 0.2f}, {1, 0.2f}, {0, 0.2f}, {1, 0.2f}, {1, 0.2f}};
    TEMDMesh read;
    std::string error;
    ASSERT_TRUE(Load(WriteEMD(mesh), read, &error)) << error;
    const auto& rv = read.Parts[0].RenderVertices;
    EXPECT_FLOAT_EQ(rv[2].u1, 0.0f);
    EXPECT_EQ(read.Parts[0].Vertices[2].Corners[0].Uv1, -1);
    EXPECT_FLOAT_EQ(rv[0].Weights[3], 0.2f);
    EXPECT_EQ(rv[0].Indices[3], 1);
}

TEST(EMDCorners, EmptyPartsGetNoRenderData) {
    TEMDMesh mesh = MakeQuadMesh();
    TEMDPart& empty = mesh.Parts.emplace_back();
    CopyText(empty.Name, "Nothing");
    TEMDPart& groupsOnly = mesh.Parts.emplace_back();
    CopyText(groupsOnly.Name, "GroupsOnly");
    groupsOnly.Vertices.push_back(mesh.Parts[0].Vertices[0]);
    groupsOnly.Groups.emplace_back();
    TEMDMesh read;
    ASSERT_TRUE(Load(WriteEMD(mesh), read));
    EXPECT_EQ(read.Parts[1].CornerCount, 0);
    EXPECT_TRUE(read.Parts[1].RenderVertices.empty());
    EXPECT_EQ(read.Parts[2].CornerCount, 0);
    EXPECT_TRUE(read.Parts[2].Groups[0].Indices.empty());
    // An empty part takes no part in the bounds.
    EXPECT_FLOAT_EQ(read.BoxMax.y, 2.0f);
}

TEST(EMDBounds, BoxCentringScaleAndHeight) {
    TEMDMesh mesh;
    ASSERT_TRUE(Load(QuadBytes(), mesh));
    ExpectNear(mesh.BoxMax, {1, 2, 0});
    ExpectNear(mesh.BoxMin, {0, 0, 0});
    ExpectNear(mesh.Parts[0].Centre, {0.5f, 1, 0});
    EXPECT_NEAR(mesh.Parts[0].Radius, std::sqrt(1.25f), 1e-5f);
    // The box centre is drawn at the node's position.
    ExpectNear(mesh.CentreOffset, {-0.5f, -1, 0});
    ExpectNear(Vec3TransformCoord({0.5f, 1, 0}, mesh.World), {0, 0, 0});

    mesh.SetScale(2, 0, 3);  // a zero component counts as 1
    ExpectNear(mesh.Scale, {2, 1, 3});
    ExpectNear(mesh.CentreOffset, {-1, -1, 0});
    EXPECT_FLOAT_EQ(mesh.HalfBox.maxX, 1.0f);
    EXPECT_FLOAT_EQ(mesh.HalfBox.minY, -1.0f);
    EXPECT_NEAR(mesh.RadiusFactor, std::sqrt((4 * 0.25f + 1) / 1.25f), 1e-5f);

    mesh.SetHeight(5);
    EXPECT_FLOAT_EQ(mesh.Scale.x, 2.5f);
    mesh.SetRotation(MatrixRotationY(DegToRad(90)));
    mesh.SetPosition(10, 0, 0);
    mesh.UpdateWorld();
    // The top of the centred box, turned and moved.
    ExpectNear(Vec3TransformCoord({0.5f, 2, 0}, mesh.World), {10, 2.5f, 0});

    // A flat mesh is scaled by size x 0.019996002.
    TEMDMesh flat = MakeQuadMesh();
    for (TEMDVertex& v : flat.Parts[0].Vertices) v.Position.y = 0;
    ASSERT_TRUE(flat.Build());
    flat.SetHeight(5);
    EXPECT_FLOAT_EQ(flat.Scale.x, 5 * 0.019996002f);
}

TEST(EMDLocators, FrameFollowsScaleRotationAndPosition) {
    TEMDMesh mesh;
    ASSERT_TRUE(Load(QuadBytes(), mesh));
    EXPECT_EQ(mesh.FindLocator("HAND"), 0);
    EXPECT_EQ(mesh.FindLocator("Foot"), -1);
    mesh.SetScale(2, 2, 2);
    mesh.SetRotation(MatrixRotationY(DegToRad(90)));
    mesh.SetPosition(0, 0, 5);
    const Matrix f = mesh.LocatorFrame(0);
    // Locator at (0, 2, 0): scaled to (0, 4, 0), centred by (-1, -2, 0), turned a quarter about
    // y ((x, y, z) -> (z, y, -x)), moved by (0, 0, 5).
    ExpectNear({f._41, f._42, f._43}, {0, 2, 6});
    EXPECT_NEAR(f._13, -1.0f, 1e-5f);
    const Matrix none = mesh.LocatorFrame(1);
    EXPECT_EQ(none._41, 0.0f);
    EXPECT_EQ(none._11, 1.0f);
}

// Every check of Build: each case breaks one index of the quad.
TEST(EMDChecks, IndicesOutsideTheDataRefuseTheFile) {
    struct Case {
        const char* what;
        void (*Break)(TEMDMesh&);
    };
    const Case cases[] = {
        {"face vertex", [](TEMDMesh& m) { m.Parts[0].Groups[0].VertexIndices[1][2] = 4; }},
        {"negative face vertex", [](TEMDMesh& m) { m.Parts[0].Groups[0].VertexIndices[0][0] = -1; }},
        {"normal index", [](TEMDMesh& m) { m.Parts[0].Groups[0].NormalIndices[0][1] = 1; }},
        {"texture index", [](TEMDMesh& m) { m.Parts[0].Groups[0].TexIndices[0][1][0] = 3; }},
        {"material", [](TEMDMesh& m) { m.Parts[0].Groups[0].Material = 1; }},
        {"material below -1", [](TEMDMesh& m) { m.Parts[0].Groups[0].Material = -2; }},
        {"locator bone", [](TEMDMesh& m) { m.Locators[0].Bone = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEMDMesh mesh = MakeQuadMesh();
        c.Break(mesh);
        TEMDMesh read;
        std::string error;
        EXPECT_FALSE(Load(WriteEMD(mesh), read, &error));
        EXPECT_FALSE(error.empty());
    }
    // Bones past the palette are fine while no vertex leans on them.
    TEMDMesh many = MakeQuadMesh();
    many.Bones.resize(60);
    TEMDMesh read;
    EXPECT_TRUE(Load(WriteEMD(many), read));
}

// What the format allows though nothing can use it loads: the file keeps it, drawing ignores it.
TEST(EMDChecks, InfluencesOnMissingBonesAndParentsOutOfRangeLoadAndWeighNothing) {
    struct Case {
        const char* what;
        void (*Break)(TEMDMesh&);
        int influences, parents;
    };
    const Case cases[] = {
        {"influence beyond the bones", [](TEMDMesh& m) { m.Parts[0].Vertices[1].Influences[0].Bone = 2; }, 1, 0},
        {"negative influence", [](TEMDMesh& m) { m.Parts[0].Vertices[1].Influences[0].Bone = -1; }, 1, 0},
        {"influence beyond the palette",
         [](TEMDMesh& m) {
             m.Bones.resize(60);
             m.Parts[0].Vertices[1].Influences[0].Bone = 55;
         },
         1, 0},
        {"bone parent past the bones", [](TEMDMesh& m) { m.Bones[1].Parent = 2; }, 0, 1},
        {"bone parent below -1", [](TEMDMesh& m) { m.Bones[1].Parent = -7; }, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEMDMesh mesh = MakeQuadMesh();
        c.Break(mesh);
        const std::vector<uint8_t> bytes = WriteEMD(mesh);
        TEMDMesh read;
        ASSERT_TRUE(Load(bytes, read));
        EXPECT_EQ(read.LooseInfluences, c.influences);
        EXPECT_EQ(read.LooseParents, c.parents);
        EXPECT_EQ(WriteEMD(read), bytes);  // kept as the file had it
        const auto& rv = read.Parts[0].RenderVertices;
        ASSERT_EQ(rv.size(), 4u);
        if (c.influences) {
            // Vertex 1 leaned 0.25 on the missing bone and 0.75 on bone 1: only the latter is left.
            EXPECT_FLOAT_EQ(rv[1].Weights[0], 0.75f);
            EXPECT_EQ(rv[1].Indices[0], 1);
            EXPECT_FLOAT_EQ(rv[1].Weights[1], 0.0f);
        }
    }
    // A vertex whose only influence is on a missing bone follows bone 0 in full.
    TEMDMesh mesh = MakeQuadMesh();
    mesh.Parts[0].Vertices[2].Influences[0].Bone = 9;
    TEMDMesh read;
    ASSERT_TRUE(Load(WriteEMD(mesh), read));
    EXPECT_FLOAT_EQ(read.Parts[0].RenderVertices[2].Weights[0], 1.0f);
    EXPECT_EQ(read.Parts[0].RenderVertices[2].Indices[0], 0);
}

TEST(EMDChecks, HeaderAndCounts) {
    std::vector<uint8_t> bytes = QuadBytes();
    TEMDMesh mesh;
    std::string error;
    std::vector<uint8_t> bad = bytes;
    bad[0] = 'x';
    EXPECT_FALSE(Load(bad, mesh, &error));
    bad = bytes;
    bad[4] = 0x04;  // version 0x304
    EXPECT_FALSE(Load(bad, mesh, &error));
    EXPECT_EQ(error, "unsupported EMD version");
    // Counts far beyond the data, at the material, bone, locator and part counts.
    TEMDMesh quad = MakeQuadMesh();
    size_t boneCountAt = 10 + 4 + 4 + 4 + strlen("base.tga") + 1 + strlen("detail.tga") + 1;
    for (uint16_t value : {uint16_t(0xFFFF), uint16_t(0x7FFF)}) {
        bad = bytes;
        memcpy(&bad[6], &value, 2);
        EXPECT_FALSE(Load(bad, mesh, &error)) << value;
    }
    for (uint32_t value : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x10000u}) {
        bad = bytes;
        memcpy(&bad[boneCountAt], &value, 4);
        EXPECT_FALSE(Load(bad, mesh, &error)) << value;
    }
}

TEST(EMDChecks, EveryTruncationFailsCleanly) {
    for (uint16_t version : {0x300, 0x303, 0x305, 0x306}) {
        const std::vector<uint8_t> bytes = QuadBytes(version);
        for (size_t n = 0; n < bytes.size(); ++n) {
            TEMDMesh mesh;
            std::string error;
            EXPECT_FALSE(ReadEMD(bytes.data(), n, "", mesh, &error)) << version << " at " << n;
        }
    }
}

// Each byte in turn set to 0xFF and to 0x80: the reader may accept or refuse, but stays inside
// the data (the sanitizer build watches) and never builds from an unchecked count.
TEST(EMDChecks, CorruptedBytesNeverReadOutside) {
    const std::vector<uint8_t> bytes = QuadBytes();
    int refused = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (uint8_t value : {uint8_t(0xFF), uint8_t(0x80)}) {
            std::vector<uint8_t> bad = bytes;
            bad[i] = value;
            TEMDMesh mesh;
            if (!ReadEMD(bad.data(), bad.size(), "", mesh, nullptr)) ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
