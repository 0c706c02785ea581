// Skeletal and frame clips: sampling tables, the checks that refuse bad files.
#include <gtest/gtest.h>

#include <cstring>

#include <cmath>

#include "MeshFixtures.h"

namespace {

// Tests that don't look at the message leave error null, which the parser accepts.
bool ParseESA(const std::vector<uint8_t>& bytes, TESAAnimClip& clip, std::string* error = nullptr) {
    return clip.Parse(bytes.data(), bytes.size(), error);
}

// Holds only for a pure turn about y, where _11 is the cosine and _13 the negated sine. The result
// lies within -180 to 180 degrees, which covers the largest angle used here, 110.
float AngleAboutY(const Matrix& m) { return RadToDeg(std::atan2(-m._13, m._11)); }

TEST(ESAClip, SamplingTable) {
    TESAAnimClip clip;
    // The clip is written to bytes and parsed again, so the sampled values have also passed
    // through the file format.
    ASSERT_TRUE(ParseESA(MakeWalkClip(3, 400, 40).Write(), clip));
    // Key k of bone b: x = k, y = b, turned 10 k degrees about y.
    struct Row {
        float t;
        int bone;
        float x;
        float angle;
    };
    // Between two keys both position and angle are blended by time. At 130 ms key 3 (120 ms) is a
    // quarter of the way to key 4, which gives x = 3.25 and 32.5 degrees.
    const Row rows[] = {
        {0, 0, 0, 0},
        {100, 1, 2.5f, 25},    // keys 2 and 3 (80 and 120 ms), halfway
        {40, 2, 1, 10},        // exactly on key 1
        {130, 0, 3.25f, 32.5f},
        {-50, 0, 0, 0},         // before the first key: held at key 0
        {10000, 1, 11, 110},    // past the last key (11 at 440 ms): held there
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.t);
        const Matrix m = clip.SampleBone(r.t, r.bone);
        EXPECT_NEAR(m._41, r.x, 1e-4f);
        EXPECT_NEAR(m._42, float(r.bone), 1e-5f);
        EXPECT_NEAR(AngleAboutY(m), r.angle, 1e-3f);
    }
    // The length stays 400 although the last key lies at 440 ms; the two are independent.
    EXPECT_EQ(clip.GetLength(), 400);
    EXPECT_EQ(clip.GetKeyInterval(), 40);
    // A skeletal clip appends a suffix to the technique name; a frame clip leaves the name as it
    // is.
    std::string technique = "RenderEMD";
    clip.DecorateTechnique(technique);
    EXPECT_EQ(technique, "RenderEMD_Anim");
}

TEST(ESAClip, LastKeyMayLieBeyondTheLength) {
    TESAAnimClip source = MakeWalkClip(1, 666, 100);  // keys at 0 .. 700
    ASSERT_EQ(source.Tracks[0].PositionKeys.size(), 8u);
    TESAAnimClip clip;
    ASSERT_TRUE(ParseESA(source.Write(), clip));
    // 666 ms lies between the keys at 600 and 700, so x is 6 + 66 / 100. Without the key past the
    // length the end of the clip would stay at 6.
    EXPECT_NEAR(clip.SampleBone(666, 0)._41, 6.66f, 1e-4f);
}

TEST(ESAClip, IdentityWhereThereIsNothingToSample) {
    TESAAnimClip unloaded;
    // A clip that was never parsed can be sampled and gives no movement.
    EXPECT_EQ(unloaded.SampleBone(0, 0)._41, 0.0f);
    TESAAnimClip source = MakeWalkClip(3, 400, 40);
    // Position and rotation keys are removed together, because the parser refuses a track whose
    // two counts differ.
    source.Tracks[1].PositionKeys.clear();
    source.Tracks[1].RotationKeys.clear();
    source.Tracks[2].PositionKeys.resize(1);
    source.Tracks[2].RotationKeys.resize(1);
    source.Tracks[2].PositionKeys[0].Position = {7, 8, 9};
    // Two keys at the same time: no division by zero, the first key holds.
    source.Tracks[0].PositionKeys[1].Time = 0;
    TESAAnimClip clip;
    ASSERT_TRUE(ParseESA(source.Write(), clip));
    const Matrix none = clip.SampleBone(100, 1);
    EXPECT_EQ(none._41, 0.0f);
    EXPECT_EQ(none._11, 1.0f);
    EXPECT_EQ(clip.SampleBone(100, 2)._41, 7.0f);  // one key: held
    EXPECT_EQ(clip.SampleBone(20, 0)._41, 0.0f);
    // The clip has bones 0 to 2, so 3 and -1 lie just outside on either side; both give the
    // identity.
    EXPECT_EQ(clip.SampleBone(0, 3)._11, 1.0f);
    EXPECT_EQ(clip.SampleBone(0, -1)._11, 1.0f);
    Vec3 v;
    // A skeletal clip answers the vertex queries too, with false and -1, as it drives no vertices.
    EXPECT_FALSE(clip.VertexPosition(v, 0, 0, 0));
    EXPECT_EQ(clip.DrivenPart("Body"), -1);
}

TEST(ESAClip, RefusesBadFiles) {
    // The untouched bytes are valid, so each refusal below comes from the one field that is
    // overwritten.
    const std::vector<uint8_t> good = MakeWalkClip(2, 400, 40).Write();
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    auto i32 = [](int32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    // The offsets follow the layout: four bytes of magic, a two-byte version at 4, the length at
    // 6, the key interval at 10, the track count at 14 and the first track at 18. Its name and
    // parent take 10 bytes, so its position key count is at 28.
    const Case cases[] = {
        {"magic", 0, {'e', 'm', 'd', 0}},
        {"version 0x300", 4, {0x00, 0x03}},
        {"zero length", 6, i32(0)},
        {"negative length", 6, i32(-5)},
        {"zero key interval", 10, i32(0)},
        {"track count past the data", 14, i32(0x7FFFFFFF)},
        {"position keys past the data", 18 + 10, i32(1 << 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + c.at);
        TESAAnimClip clip;
        std::string error;
        EXPECT_FALSE(ParseESA(bad, clip, &error));
        EXPECT_FALSE(error.empty());
        // After a failed parse the clip counts as not loaded, and sampling it gives the identity,
        // not half-read tracks.
        EXPECT_FALSE(clip.IsLoaded());
        EXPECT_EQ(clip.SampleBone(100, 0)._41, 0.0f);
    }
    TESAAnimClip uneven = MakeWalkClip(1, 400, 40);
    uneven.Tracks[0].RotationKeys.pop_back();
    TESAAnimClip clip;
    std::string error;
    EXPECT_FALSE(ParseESA(uneven.Write(), clip, &error));
    EXPECT_EQ(error, "position and rotation key counts differ");
}

TEST(ESAClip, ParentsOutOfRangeAreKeptAndCounted) {
    // With two bones, 2 is the first index past the end, and 1000 and -5 are far out. -1 is not
    // among them because it marks a root.
    for (int32_t parent : {2, 1000, -5}) {
        std::vector<uint8_t> bytes = MakeWalkClip(2, 400, 40).Write();
        memcpy(&bytes[18 + 6], &parent, 4);  // the first track's parent
        TESAAnimClip clip;
        ASSERT_TRUE(ParseESA(bytes, clip)) << parent;
        // Such a parent is counted and not corrected, so writing the clip gives back the same
        // bytes and ReadSkeleton reports the same value.
        EXPECT_EQ(clip.LooseParents, 1);
        EXPECT_EQ(clip.Tracks[0].Parent, parent);
        EXPECT_EQ(clip.Write(), bytes);
        std::vector<TESABoneName> bones;
        ASSERT_TRUE(TESAAnimClip::ReadSkeleton(bytes.data(), bytes.size(), bones, nullptr));
        EXPECT_EQ(bones[0].Parent, parent);
    }
}

TEST(ESAClip, TruncationsAndCorruptBytesFailCleanly) {
    const std::vector<uint8_t> good = MakeWalkClip(2, 80, 40).Write();
    // Each shorter length must fail, the empty input included. ReadSkeleton fails as well,
    // although it returns only names and parents, so it can't stop before the key data.
    for (size_t n = 0; n < good.size(); ++n) {
        TESAAnimClip clip;
        std::vector<TESABoneName> bones;
        EXPECT_FALSE(clip.Parse(good.data(), n, nullptr)) << n;
        EXPECT_FALSE(TESAAnimClip::ReadSkeleton(good.data(), n, bones, nullptr)) << n;
    }
    // Flipping a byte inside a key value can leave a readable file, so success is not checked
    // either way. What parses is sampled at 55 ms, between keys 1 and 2, and must cope with odd
    // values.
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<uint8_t> bad = good;
        bad[i] ^= 0xFF;
        TESAAnimClip clip;
        if (clip.Parse(bad.data(), bad.size(), nullptr)) clip.SampleBone(55, 1);
    }
}

TEST(ESAClip, SkeletonReadsNamesAndParentsOnly) {
    const std::vector<uint8_t> bytes = MakeWalkClip(3, 400, 40).Write();
    std::vector<TESABoneName> bones;
    ASSERT_TRUE(TESAAnimClip::ReadSkeleton(bytes.data(), bytes.size(), bones, nullptr));
    ASSERT_EQ(bones.size(), 3u);
    EXPECT_STREQ(bones[2].Name, "Bone2");
    // The bones form a chain: bone 2 hangs from bone 1, and bone 0 has -1 for no parent.
    EXPECT_EQ(bones[2].Parent, 1);
    EXPECT_EQ(bones[0].Parent, -1);
}

// One part "Flag" of two vertices, keys every 100 ms at 0, 100, 200: vertex v at key k is at
// (k, v, 0) with normals (0, 0, k) and (k, 0, 0).
TEFAAnimClip MakeFlagClip() {
    TEFAAnimClip clip;
    clip.Length = 200;
    clip.KeyInterval = 100;
    TEFAPart& part = clip.Parts.emplace_back();
    CopyText(part.Name, "Flag");
    for (int v = 0; v < 2; ++v) {
        TEFAVertexTrack& track = part.Vertices.emplace_back();
        // Normals lie in one flat array, key after key with NormalCount entries each. Normal 1 of
        // key 2 is entry 2 * 2 + 1 = 5, which is (2, 0, 0).
        track.NormalCount = 2;
        for (int k = 0; k < 3; ++k) {
            track.Keys.push_back({Vec3{float(k), float(v), 0}, k * 100});
            track.Normals.push_back({0, 0, float(k)});
            track.Normals.push_back({float(k), 0, 0});
        }
    }
    return clip;
}

TEST(EFAClip, SamplingTable) {
    TEFAAnimClip clip;
    const std::vector<uint8_t> bytes = MakeFlagClip().Write();
    ASSERT_TRUE(clip.Parse(bytes.data(), bytes.size(), nullptr));
    Vec3 p;
    ASSERT_TRUE(clip.VertexPosition(p, 150, 0, 1));  // midpoint of keys 1 and 2
    EXPECT_FLOAT_EQ(p.x, 1.5f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
    ASSERT_TRUE(clip.VertexPosition(p, 500, 0, 0));  // held at the last key
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    Vec3 n;
    // Halfway between (0, 0, 0) and (1, 0, 0) the result is 0.5 long, so normals are blended
    // without being brought back to unit length.
    ASSERT_TRUE(clip.VertexNormal(n, 50, 0, 0, 1));
    EXPECT_FLOAT_EQ(n.x, 0.5f);
    // Part names match in any case, and an unknown one gives -1.
    EXPECT_EQ(clip.DrivenPart("FLAG"), 0);
    EXPECT_EQ(clip.DrivenPart("Sail"), -1);
    EXPECT_EQ(clip.SampleBone(50, 0)._41, 0.0f);
    // Out of range.
    EXPECT_FALSE(clip.VertexPosition(p, 0, 1, 0));
    // p still held 2 from the sample before, so a failed query must overwrite it with zero. A
    // failed normal query instead leaves a vector whose y is 1.
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_FALSE(clip.VertexPosition(p, 0, 0, 2));
    EXPECT_FALSE(clip.VertexNormal(n, 0, 0, 0, 2));
    EXPECT_EQ(n.y, 1.0f);
    std::string technique = "RenderEMD";
    clip.DecorateTechnique(technique);
    EXPECT_EQ(technique, "RenderEMD");
}

TEST(EFAClip, RefusesBadFilesAndTruncations) {
    const std::vector<uint8_t> good = MakeFlagClip().Write();
    for (size_t n = 0; n < good.size(); ++n) {
        TEFAAnimClip clip;
        EXPECT_FALSE(clip.Parse(good.data(), n, nullptr)) << n;
    }
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // The header matches the skeletal one up to the count at 14. The part name takes five bytes
    // with its end, which puts the vertex count at 23; the first vertex starts at 27 with a
    // four-byte field, and its normal count follows at 31.
    const Case cases[] = {
        {"version", 4, 0x0303}, {"zero length", 6, 0}, {"zero key interval", 10, 0},
        {"part count", 14, 0xFFFFFFFF}, {"vertex count", 14 + 4 + 5, 0x40000000},
        {"normal count", 14 + 4 + 5 + 4 + 4, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        // The version is two bytes wide; copying four would also change the length at 6, and the
        // refusal could then come from there.
        memcpy(&bad[c.at], &c.value, c.at == 4 ? 2 : 4);
        TEFAAnimClip clip;
        std::string error;
        EXPECT_FALSE(clip.Parse(bad.data(), bad.size(), &error));
        EXPECT_FALSE(error.empty());
        // A refused file must leave no part that could still be found by name.
        EXPECT_EQ(clip.DrivenPart("Flag"), -1);
    }
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<uint8_t> bad = good;
        bad[i] ^= 0xFF;
        TEFAAnimClip clip;
        Vec3 p;
        // 150 ms needs keys 1 and 2, so a flipped count or time that still parses is used in the
        // blend.
        if (clip.Parse(bad.data(), bad.size(), nullptr)) clip.VertexNormal(p, 150, 0, 1, 1);
    }
}

}  // namespace
