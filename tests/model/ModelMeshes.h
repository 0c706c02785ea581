#pragma once
// Small meshes, clips and effect files for the model tests, made with the library's writers.
#include <string>
#include <vector>

#include "mesh/TEFAAnimClip.h"
#include "mesh/TEMDMesh.h"
#include "mesh/TEMDPartBuilder.h"
#include "mesh/TESAAnimClip.h"
#include "platform/Text.h"

namespace modeltest {

// A square from (-1, -1) to (1, 1) in the plane z = 0, facing -z (towards a camera at -z), one
// texture set running (0, 0) at the top left to (1, 1) at the bottom right.
inline TEMDMesh SquareMesh(int material = -1) {
    TEMDMesh mesh;
    TEMDPartBuilder b("Square", 1);
    const Vec3 n{0, 0, -1};
    const int a = b.AddVertex({-1, -1, 0}, n, {0, 1});
    const int c = b.AddVertex({-1, 1, 0}, n, {0, 0});
    const int d = b.AddVertex({1, 1, 0}, n, {1, 0});
    const int e = b.AddVertex({1, -1, 0}, n, {1, 1});
    b.AddTriangle(material, a, c, d);
    b.AddTriangle(material, a, d, e);
    mesh.Parts.push_back(b.Take());
    return mesh;
}

// Two bones: "Root" at the origin and "Arm" bound at (0, 1, 0), with a locator "Hand" on the
// arm at (0, 2, 0). The square's upper half follows the arm, the lower half the root.
inline TEMDMesh ArmMesh() {
    TEMDMesh mesh;
    TEMDBone& root = mesh.Bones.emplace_back();
    CopyText(root.Name, "Root");
    TEMDBone& arm = mesh.Bones.emplace_back();
    CopyText(arm.Name, "Arm");
    arm.Parent = 0;
    arm.BindTranslation = {0, 1, 0};
    TEMDLocator& hand = mesh.Locators.emplace_back();
    CopyText(hand.Name, "Hand");
    hand.Bone = 1;
    hand.Translation = {0, 2, 0};

    TEMDPartBuilder b("Body", 1);
    const Vec3 n{0, 0, -1};
    const int a = b.AddVertex({-1, -1, 0}, n, {0, 1}, {}, {{0, 1.0f}});
    const int c = b.AddVertex({-1, 1, 0}, n, {0, 0}, {}, {{1, 1.0f}});
    const int d = b.AddVertex({1, 1, 0}, n, {1, 0}, {}, {{1, 1.0f}});
    const int e = b.AddVertex({1, -1, 0}, n, {1, 1}, {}, {{0, 1.0f}});
    b.AddTriangle(-1, a, c, d);
    b.AddTriangle(-1, a, d, e);
    mesh.Parts.push_back(b.Take());
    return mesh;
}

// A skeletal clip for ArmMesh holding one pose for its whole length: the root stays, the arm
// stands at (armX, 1, 0) instead of (0, 1, 0).
inline TESAAnimClip HoldClip(float armX, int32_t length = 500) {
    TESAAnimClip clip;
    clip.Length = length;
    clip.KeyInterval = 100;
    for (int b = 0; b < 2; ++b) {
        TESATrack& t = clip.Tracks.emplace_back();
        CopyText(t.Name, b == 0 ? "Root" : "Arm");
        t.Parent = b - 1;
        for (int k = 0; k <= length / 100 + 1; ++k) {
            t.PositionKeys.push_back({k * 100, b == 0 ? Vec3{0, 0, 0} : Vec3{armX, 1, 0}});
            t.RotationKeys.push_back({k * 100, Quat{}});
        }
    }
    return clip;
}

// A frame clip for SquareMesh that holds every vertex moved by `shift`.
inline TEFAAnimClip ShiftClip(const Vec3& shift) {
    TEFAAnimClip clip;
    clip.Length = 500;
    clip.KeyInterval = 100;
    TEFAPart& part = clip.Parts.emplace_back();
    CopyText(part.Name, "Square");
    const Vec3 corners[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    for (const Vec3& c : corners) {
        TEFAVertexTrack& track = part.Vertices.emplace_back();
        for (int k = 0; k <= 6; ++k) track.Keys.push_back({{c.x + shift.x, c.y + shift.y, c.z + shift.z}, k * 100});
    }
    return clip;
}

// A material effect for the recording device: every uniform the model sets, "Bones" in the
// skinned technique, and a texture factor that tells in the draw which effect and technique
// drew (mark for "RenderEMD", mark + 1 for "RenderEMD_Anim").
inline std::string MarkedEffect(int mark) {
    return "@effect 1\n@common\nuniform vec4 Color;\nuniform vec4 view_position;\nuniform mat4 matWorldViewProj;\n"
           "uniform mat4 mRot;\nuniform mat4 mWorld;\nuniform mat4 mView;\nuniform mat4 mInvView;\n"
           "@vertex vs\nvoid main() { eng_position(matWorldViewProj * vec4(in_Position, 1.0)); }\n"
           "@vertex vs_anim\nuniform mat4 Bones[55];\n"
           "void main() { eng_position(matWorldViewProj * (Bones[0] * vec4(in_Position, 1.0))); }\n"
           "@technique RenderEMD\n@pass\nvertex = vs\nTextureFactor = " +
           std::to_string(mark) + "\n@technique RenderEMD_Anim\n@pass\nvertex = vs_anim\nTextureFactor = " +
           std::to_string(mark + 1) + "\n";
}

}  // namespace modeltest
