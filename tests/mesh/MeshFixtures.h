#pragma once
// Small meshes, clips and graphs made with the library's own writers.
#include <cstring>
#include <string>
#include <vector>

#include "mesh/EMDFile.h"
#include "mesh/TEFAAnimClip.h"
#include "mesh/TEMDMesh.h"
#include "mesh/TEMDPartBuilder.h"
#include "mesh/TESAAnimClip.h"
#include "platform/Text.h"
#include "render/Math.h"

namespace {

// A quad of two triangles (vertices 0..3, 0 and 2 shared) on one material with two textures,
// two bones (the second a child of the first, bind at y = 1), one locator on bone 1.
inline TEMDMesh MakeQuadMesh() {
    TEMDMesh mesh;
    TEMDMaterial& mat = mesh.Materials.emplace_back();
    mat.TextureCount = 2;
    CopyText(mat.Slots[0].File, "base.tga");
    CopyText(mat.Slots[1].File, "detail.tga");
    mat.WrapU = 1;
    mat.WrapV = 0;

    TEMDBone& root = mesh.Bones.emplace_back();
    CopyText(root.Name, "Root");
    TEMDBone& arm = mesh.Bones.emplace_back();
    CopyText(arm.Name, "Arm");
    arm.Parent = 0;
    arm.BindTranslation = {0, 1, 0};

    TEMDLocator& loc = mesh.Locators.emplace_back();
    CopyText(loc.Name, "Hand");
    loc.Bone = 1;
    loc.Translation = {0, 2, 0};

    TEMDPartBuilder b("Body", 2);
    const Vec3 up{0, 0, -1};
    b.AddVertex({0, 0, 0}, up, {0, 1}, {0, 0}, {{0, 1.0f}});
    b.AddVertex({0, 2, 0}, up, {0, 0}, {0, 0}, {{0, 0.25f}, {1, 0.75f}});
    b.AddVertex({1, 2, 0}, up, {1, 0}, {0, 0}, {{1, 1.0f}});
    b.AddVertex({1, 0, 0}, up, {1, 1}, {0, 0});
    b.AddTriangle(0, 0, 1, 2);
    b.AddTriangle(0, 0, 2, 3);
    mesh.Parts.push_back(b.Take());
    return mesh;
}

inline std::vector<uint8_t> QuadBytes(uint16_t version = kEMDVersion306) { return WriteEMD(MakeQuadMesh(), version); }

// A clip of `bones` tracks, keys every interval ms up to and past length: bone b moves along x
// by the key index and turns about y by 10 degrees per key.
inline TESAAnimClip MakeWalkClip(int bones, int32_t length, int32_t interval) {
    TESAAnimClip clip;
    clip.Length = length;
    clip.KeyInterval = interval;
    const int keys = length / interval + 2;
    for (int b = 0; b < bones; ++b) {
        TESATrack& t = clip.Tracks.emplace_back();
        snprintf(t.Name, sizeof t.Name, "Bone%d", b);
        t.Parent = b - 1;
        for (int k = 0; k < keys; ++k) {
            t.PositionKeys.push_back({k * interval, Vec3{float(k), float(b), 0}});
            t.RotationKeys.push_back({k * interval, QuaternionRotationAxis({0, 1, 0}, DegToRad(10.0f * k))});
        }
    }
    clip.Loaded = true;
    return clip;
}

inline std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace
