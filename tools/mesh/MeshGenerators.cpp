/*
 * Builds small meshes, animation clips and an animation graph from numbers in the code and returns
 * them as file names with bytes. Each mesh function fills a TShape with boxes, tubes and spheres;
 * the shape orients every triangle by its vertex normals and then gives its finished part away
 * through Take. The figure's mesh and both clips draw on the one joint table, so bone indices,
 * parents and joint positions agree between them. The graph refers to the clips by file name and
 * by position in its sequence list. WriteGeneratedFiles is the step that touches the disk.
 */
#include "MeshGenerators.h"

#include <cmath>
#include <filesystem>
#include <functional>

#include "mesh/EMDFile.h"
#include "mesh/TAnimGraphFile.h"
#include "mesh/TEMDPartBuilder.h"
#include "mesh/TESAAnimClip.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "render/Math.h"

namespace {

constexpr float kPi = 3.14159265f;

// A frame for round shapes: along D, around U and V.
struct TAxis {
    Vec3 D, U, V;
};
const TAxis kAxisX{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const TAxis kAxisY{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
const TAxis kAxisZ{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};

// A part built from boxes, tubes and spheres. Triangles are turned so that they face the way
// their vertex normals point (clockwise seen from the front, as the engine culls).
class TShape {
public:
    explicit TShape(const char* name) : Builder(name, 1) {}

    // Influences of each new vertex by its position; none: no influence.
    std::function<std::vector<TEMDInfluence>(const Vec3&)> Influences;
    int Material = -1;

    // P and N mirror the builder's vertices so that Triangle can look corners up by the index
    // returned here. Each vertex must come through this method, or the indices and the mirrors
    // part. Influences is asked at this moment, so changing it affects later vertices only.
    int Vertex(const Vec3& p, const Vec3& n, Vec2 uv) {
        const int i = Builder.AddVertex(p, n, uv);
        if (Influences) Builder.SetInfluences(i, Influences(p));
        P.push_back(p);
        N.push_back(n);
        return i;
    }

    void Triangle(int a, int b, int c) {
        // With corners (0,0,0), (1,0,0), (0,1,0) the cross product is +z. If the normals point to
        // -z the dot product is negative and b and c change places; at zero the given order stays.
        // Callers therefore need not care about winding, but their normals must be right.
        const Vec3 facing = Vec3Cross(P[b] - P[a], P[c] - P[a]);
        if (Vec3Dot(facing, N[a] + N[b] + N[c]) < 0) std::swap(b, c);
        Builder.AddTriangle(Material, a, b, c);
    }

    void Quad(int a, int b, int c, int d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    // Each face gets four vertices of its own, 24 in all, because a corner shared by three faces
    // could not hold three normals. lo must be below hi on each axis, as the normals are fixed by
    // side.
    void Box(const Vec3& lo, const Vec3& hi) {
        for (int axis = 0; axis < 3; ++axis) {
            for (int side = 0; side < 2; ++side) {
                Vec3 n;
                n[axis] = side ? 1.0f : -1.0f;
                const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
                int idx[4];
                for (int k = 0; k < 4; ++k) {
                    Vec3 p;
                    p[axis] = side ? hi[axis] : lo[axis];
                    // k = 0, 1, 2, 3 gives (lo,lo), (hi,lo), (hi,hi), (lo,hi), a walk round the
                    // edge as Quad needs for its cut from corner to corner.
                    const bool s1 = k == 1 || k == 2, s2 = k >= 2;
                    p[a1] = s1 ? hi[a1] : lo[a1];
                    p[a2] = s2 ? hi[a2] : lo[a2];
                    idx[k] = Vertex(p, n, {s1 ? 1.0f : 0.0f, s2 ? 1.0f : 0.0f});
                }
                Quad(idx[0], idx[1], idx[2], idx[3]);
            }
        }
    }

    // A tube (or cone, when a radius is 0) along the axis from base + D z0 to base + D z1,
    // radius r0 to r1, closed at both ends when caps is set.
    void Tube(const Vec3& base, const TAxis& axis, float z0, float z1, float r0, float r1, int segments, bool caps) {
        const float len = z1 - z0;
        std::vector<int> ring0, ring1;
        // One column more than segments: the last stands where the first does but has u = 1
        // instead of 0, so the texture does not run backwards across the seam. The remainder makes
        // both angles exactly equal, which closes the seam without a rounding gap.
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * float(s % segments) / float(segments);
            const Vec3 radial = axis.U * std::cos(a) + axis.V * std::sin(a);
            // Perpendicular to the slanted side. For the arrow's head, 0.3 long and narrowing from
            // 0.15 to 0, this is radial * 0.3 + D * 0.15, leaning towards the tip; equal radii
            // give the plain radial. z1 must exceed z0 for it to point outwards.
            const Vec3 n = Vec3Normalize(radial * len + axis.D * (r0 - r1));
            const float u = float(s) / float(segments);
            ring0.push_back(Vertex(base + axis.D * z0 + radial * r0, n, {u, 1}));
            ring1.push_back(Vertex(base + axis.D * z1 + radial * r1, n, {u, 0}));
        }
        for (int s = 0; s < segments; ++s) Quad(ring0[s], ring0[s + 1], ring1[s + 1], ring1[s]);
        if (!caps) return;
        for (int end = 0; end < 2; ++end) {
            const float z = end ? z1 : z0, r = end ? r1 : r0;
            if (r <= 0) continue;
            const Vec3 n = axis.D * (end ? 1.0f : -1.0f);
            const int centre = Vertex(base + axis.D * z, n, {0.5f, 0.5f});
            std::vector<int> rim;
            for (int s = 0; s < segments; ++s) {
                const float a = 2 * kPi * float(s) / float(segments);
                const Vec3 radial = axis.U * std::cos(a) + axis.V * std::sin(a);
                rim.push_back(Vertex(base + axis.D * z + radial * r, n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}));
            }
            for (int s = 0; s < segments; ++s) Triangle(centre, rim[s], rim[(s + 1) % segments]);
        }
    }

    void Sphere(const Vec3& centre, float radius, int segments, int rings) {
        std::vector<std::vector<int>> grid(rings + 1);
        for (int r = 0; r <= rings; ++r) {
            const float lat = -kPi / 2 + kPi * float(r) / float(rings);
            for (int s = 0; s <= segments; ++s) {
                const float lon = 2 * kPi * float(s % segments) / float(segments);
                const Vec3 n{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
                grid[r].push_back(Vertex(centre + n * radius, n, {float(s) / float(segments), 1 - float(r) / float(rings)}));
            }
        }
        for (int r = 0; r < rings; ++r) {
            for (int s = 0; s < segments; ++s) {
                // In the first and last row of cells one edge shrinks to the pole, so the triangle
                // that would have two corners there is left out. 16 segments and 12 rings make 2 *
                // 16 * 11 = 352 triangles.
                if (r > 0) Triangle(grid[r][s], grid[r][s + 1], grid[r + 1][s + 1]);
                if (r + 1 < rings) Triangle(grid[r][s], grid[r + 1][s + 1], grid[r + 1][s]);
            }
        }
    }

    TEMDPart Take() { return Builder.Take(); }

private:
    TEMDPartBuilder Builder;
    std::vector<Vec3> P, N;
};

std::vector<uint8_t> SingleShapeMesh(TShape& shape) {
    TEMDMesh mesh;
    mesh.Parts.push_back(shape.Take());
    return WriteEMD(mesh, kEMDVersion306);
}

// ---- the editor's markers ------------------------------------------------------------------

std::vector<uint8_t> SphereMesh() {
    TShape s("Sphere");
    s.Sphere({0, 0, 0}, 1, 16, 12);
    return SingleShapeMesh(s);
}

// A film camera looking along +z: body, lens hood and two reels.
std::vector<uint8_t> CameraMesh() {
    TShape s("Camera");
    s.Box({-0.25f, -0.35f, -0.5f}, {0.25f, 0.35f, 0.5f});
    s.Tube({0, 0, 0}, kAxisZ, 0.5f, 0.9f, 0.16f, 0.26f, 16, true);
    // The reels rest just above the body: 0.62 - 0.26 and 0.66 - 0.3 both give 0.36, against the
    // body's top at 0.35.
    s.Tube({0, 0.62f, -0.24f}, kAxisX, -0.05f, 0.05f, 0.26f, 0.26f, 16, true);
    s.Tube({0, 0.66f, 0.3f}, kAxisX, -0.05f, 0.05f, 0.3f, 0.3f, 16, true);
    return SingleShapeMesh(s);
}

// A loudspeaker facing +z: cabinet, woofer and tweeter.
std::vector<uint8_t> SpeakerMesh() {
    TShape s("Speaker");
    s.Box({-0.4f, -0.6f, -0.35f}, {0.4f, 0.6f, 0.35f});
    s.Tube({0, -0.15f, 0}, kAxisZ, 0.35f, 0.45f, 0.3f, 0.06f, 20, false);
    s.Tube({0, 0.36f, 0}, kAxisZ, 0.35f, 0.42f, 0.11f, 0.03f, 12, false);
    return SingleShapeMesh(s);
}

// An arrow along +z from the origin, one unit long.
std::vector<uint8_t> ArrowMesh() {
    TShape s("Arrow");
    s.Tube({0, 0, 0}, kAxisZ, 0, 0.7f, 0.05f, 0.05f, 12, true);
    s.Tube({0, 0, 0}, kAxisZ, 0.7f, 1.0f, 0.15f, 0, 12, true);
    return SingleShapeMesh(s);
}

// A hand lantern shining along +z: handle, widening head, closed glass.
std::vector<uint8_t> LanternMesh() {
    TShape s("Fonar");
    s.Tube({0, 0, 0}, kAxisZ, -0.5f, 0.2f, 0.12f, 0.12f, 16, true);
    s.Tube({0, 0, 0}, kAxisZ, 0.2f, 0.5f, 0.12f, 0.25f, 16, true);
    return SingleShapeMesh(s);
}

// A light bulb: glass, neck and screw base, standing on y.
std::vector<uint8_t> LampMesh() {
    TShape s("Lamp");
    s.Sphere({0, 0.25f, 0}, 0.3f, 16, 10);
    // The neck needs no cap at its upper end: at y = 0.05 its radius 0.17 lies inside the glass,
    // whose radius there is about 0.22.
    s.Tube({0, 0, 0}, kAxisY, -0.15f, 0.05f, 0.12f, 0.17f, 16, false);
    s.Tube({0, 0, 0}, kAxisY, -0.4f, -0.15f, 0.1f, 0.1f, 16, true);
    return SingleShapeMesh(s);
}

// ---- the sample figure ---------------------------------------------------------------------

enum Bone { Pelvis, Spine, Head, UpperArmL, LowerArmL, UpperArmR, LowerArmR, UpperLegL, LowerLegL, UpperLegR, LowerLegR, BoneCount };

// At is the joint in model space, not relative to Parent; PoseClip takes the difference when it
// needs the offset.
struct TJoint {
    const char* Name;
    int Parent;
    Vec3 At;
};

// Rows must follow enum Bone, whose values index this table, the mesh's bones and the tracks. A
// parent must stand before its children because PoseClip multiplies by the parent's finished
// matrix in one pass.
const TJoint kJoints[BoneCount] = {
    {"Pelvis", -1, {0, 1.0f, 0}},           {"Spine", Pelvis, {0, 1.25f, 0}},
    {"Head", Spine, {0, 1.55f, 0}},         {"UpperArm.L", Spine, {-0.22f, 1.5f, 0}},
    {"LowerArm.L", UpperArmL, {-0.22f, 1.2f, 0}}, {"UpperArm.R", Spine, {0.22f, 1.5f, 0}},
    {"LowerArm.R", UpperArmR, {0.22f, 1.2f, 0}},  {"UpperLeg.L", Pelvis, {-0.1f, 0.95f, 0}},
    {"LowerLeg.L", UpperLegL, {-0.1f, 0.5f, 0}},  {"UpperLeg.R", Pelvis, {0.1f, 0.95f, 0}},
    {"LowerLeg.R", UpperLegR, {0.1f, 0.5f, 0}},
};

// One bone, or at the top of a lower limb half its parent, so the joint bends smoothly.
std::function<std::vector<TEMDInfluence>(const Vec3&)> Rigid(int bone, float blendAboveY = 1e9f) {
    return [bone, blendAboveY](const Vec3& p) -> std::vector<TEMDInfluence> {
        // The lower arm's box spans y 0.88 to 1.2 and is called with 1.19, so just its top corners
        // are shared with the upper arm. The default height of 1e9 blends nothing. A blending bone
        // must have a parent.
        if (p.y >= blendAboveY) return {{bone, 0.5f}, {kJoints[bone].Parent, 0.5f}};
        return {{bone, 1.0f}};
    };
}

TEMDMesh WalkerMesh() {
    TEMDMesh mesh;
    mesh.Materials.emplace_back();  // untextured: the effects sample white
    for (const TJoint& j : kJoints) {
        TEMDBone& b = mesh.Bones.emplace_back();
        CopyText(b.Name, j.Name);
        b.Parent = j.Parent;
        b.BindTranslation = j.At;
    }
    TShape s("Body");
    s.Material = 0;
    s.Influences = Rigid(Pelvis);
    s.Box({-0.16f, 0.88f, -0.1f}, {0.16f, 1.08f, 0.1f});
    s.Influences = Rigid(Spine);
    s.Box({-0.18f, 1.08f, -0.1f}, {0.18f, 1.52f, 0.1f});
    s.Influences = Rigid(Head);
    s.Sphere({0, 1.68f, 0}, 0.13f, 12, 8);
    for (int side = 0; side < 2; ++side) {
        const float x = side ? 0.22f : -0.22f;
        const int upperArm = side ? UpperArmR : UpperArmL, lowerArm = side ? LowerArmR : LowerArmL;
        const int upperLeg = side ? UpperLegR : UpperLegL, lowerLeg = side ? LowerLegR : LowerLegL;
        s.Influences = Rigid(upperArm);
        s.Box({x - 0.05f, 1.2f, -0.05f}, {x + 0.05f, 1.5f, 0.05f});
        s.Influences = Rigid(lowerArm, 1.19f);
        s.Box({x - 0.045f, 0.88f, -0.045f}, {x + 0.045f, 1.2f, 0.045f});
        const float lx = side ? 0.1f : -0.1f;
        s.Influences = Rigid(upperLeg);
        s.Box({lx - 0.06f, 0.5f, -0.06f}, {lx + 0.06f, 0.95f, 0.06f});
        s.Influences = Rigid(lowerLeg, 0.49f);
        s.Box({lx - 0.055f, 0.06f, -0.055f}, {lx + 0.055f, 0.5f, 0.055f});
        s.Influences = Rigid(lowerLeg);
        s.Box({lx - 0.06f, 0, -0.06f}, {lx + 0.06f, 0.06f, 0.16f});
    }
    mesh.Parts.push_back(s.Take());
    TEMDLocator& hand = mesh.Locators.emplace_back();
    CopyText(hand.Name, "Hand");
    hand.Bone = LowerArmR;
    hand.Translation = {0.22f, 0.86f, 0};
    // Adding an element may move the list's storage, so hand must be filled in before this line
    // and not used after it.
    TEMDLocator& top = mesh.Locators.emplace_back();
    CopyText(top.Name, "HeadTop");
    top.Bone = Head;
    top.Translation = {0, 1.82f, 0};
    return mesh;
}

// Local rotation of every bone (about its joint) at time t; bob lifts the pelvis.
using TPose = std::function<void(float t, Matrix (&local)[BoneCount], float& bob)>;

// Turns local rotations into position and rotation keys in model space. A 1000 ms clip at 40 ms
// gets 26 keys, 0 to 1000; one of 1500 ms gets 39, the last at 1520.
TESAAnimClip PoseClip(int32_t length, int32_t interval, const TPose& pose) {
    TESAAnimClip clip;
    clip.Length = length;
    clip.KeyInterval = interval;
    for (const TJoint& j : kJoints) {
        TESATrack& t = clip.Tracks.emplace_back();
        CopyText(t.Name, j.Name);
        t.Parent = j.Parent;
    }
    // Keys up to and including the first at or past the length, so the clip's end is keyed.
    for (int32_t ms = 0; ms < length + interval; ms += interval) {
        // Fresh for each key: a pose sets just the bones it turns, three of eleven in WaveClip,
        // and the rest keep Matrix's default.
        Matrix local[BoneCount];
        float bob = 0;
        pose(float(ms), local, bob);
        Matrix global[BoneCount];
        for (int b = 0; b < BoneCount; ++b) {
            const TJoint& j = kJoints[b];
            // The left lower arm at y 1.2 under an upper arm at 1.5 gives (0, -0.3, 0). The bob
            // goes to the root alone and reaches the others through their parents.
            const Vec3 offset = j.Parent < 0 ? j.At + Vec3{0, bob, 0} : j.At - kJoints[j.Parent].At;
            // Row vectors: rotation first and translation second turns the bone about its own
            // joint; the other order would swing it about the parent's.
            Matrix m = local[b] * MatrixTranslation(offset.x, offset.y, offset.z);
            global[b] = j.Parent < 0 ? m : m * global[j.Parent];
            clip.Tracks[b].PositionKeys.push_back({ms, Vec3{global[b]._41, global[b]._42, global[b]._43}});
            clip.Tracks[b].RotationKeys.push_back({ms, QuaternionRotationMatrix(global[b])});
        }
    }
    clip.Loaded = true;
    return clip;
}

TESAAnimClip WalkClip() {
    return PoseClip(1000, 40, [](float t, Matrix (&local)[BoneCount], float& bob) {
        // One full turn in 1000 ms, so the last key equals the first and the loop closes. The bob
        // runs twice as fast: +0.02 at t = 0 with the legs together, -0.02 at 250 with them
        // furthest apart.
        const float phase = 2 * kPi * t / 1000.0f, swing = std::sin(phase);
        bob = 0.02f * std::cos(2 * phase);
        local[Pelvis] = MatrixRotationY(DegToRad(5 * swing));
        local[Spine] = MatrixRotationY(DegToRad(-8 * swing));
        local[Head] = MatrixRotationX(DegToRad(3 * std::sin(2 * phase)));
        local[UpperLegL] = MatrixRotationX(DegToRad(30 * swing));
        local[UpperLegR] = MatrixRotationX(DegToRad(-30 * swing));
        // Stays between 0 and 40 degrees, so the knee bends one way only.
        local[LowerLegL] = MatrixRotationX(DegToRad(20 + 20 * swing));
        local[LowerLegR] = MatrixRotationX(DegToRad(20 - 20 * swing));
        local[UpperArmL] = MatrixRotationX(DegToRad(-25 * swing));
        local[UpperArmR] = MatrixRotationX(DegToRad(25 * swing));
        local[LowerArmL] = local[LowerArmR] = MatrixRotationX(DegToRad(-15));
    });
}

TESAAnimClip WaveClip() {
    return PoseClip(1500, 40, [](float t, Matrix (&local)[BoneCount], float&) {
        // Up in the first 300 ms, wave, down in the last 300 ms.
        const float rise = std::fmin(1.0f, std::fmin(t / 300.0f, (1500.0f - t) / 300.0f));
        // The clamp matters for the key at 1520 ms, where rise is 1500 - 1520 over 300 and thus
        // negative; the arm stays down. At 150 ms rise and ease are 0.5 and the arm is at 75
        // degrees.
        const float ease = 0.5f - 0.5f * std::cos(kPi * std::fmax(0.0f, rise));
        local[UpperArmR] = MatrixRotationZ(DegToRad(150 * ease));
        local[LowerArmR] = MatrixRotationZ(DegToRad(30 * ease * std::sin(2 * kPi * t / 375.0f)));
        local[UpperArmL] = MatrixRotationX(DegToRad(-5));
    });
}

TAnimEventRecord Event(float time, const char* target, const char* command, const char* p3, const char* p4 = "") {
    TAnimEventRecord e;
    e.Time = time;
    CopyText(e.Command, "command");
    CopyText(e.P[0], target);
    CopyText(e.P[1], command);
    CopyText(e.P[2], p3);
    CopyText(e.P[3], p4);
    return e;
}

TAnimLinkRecord Link(const char* command, const char* target, float blend) {
    TAnimLinkRecord l;
    CopyText(l.Command, command);
    CopyText(l.Target, target);
    l.BlendTime = blend;
    return l;
}

// AnimSequence counts into Sequences, filled at the end in the order walk, wave; DefLink counts
// into the node's own Links. Link targets and StartNode are node names and must match them.
TAnimGraphFile WalkerGraph() {
    TAnimGraphFile g;
    CopyText(g.StartNode, "Walk");
    TAnimNodeRecord& walk = g.Nodes.emplace_back();
    CopyText(walk.Name, "Walk");
    walk.AnimSequence = 0;
    walk.Looped = true;
    walk.DefLink = 0;
    walk.x = 0.3f;
    walk.y = 0.4f;
    walk.Links.push_back(Link("wave", "Wave", 0.3f));
    walk.Events.push_back(Event(0.25f, "WalkerStep", "appear", "0.1"));
    walk.Events.push_back(Event(0.75f, "WalkerStep", "vanish", "0.1"));

    TAnimNodeRecord& wave = g.Nodes.emplace_back();
    CopyText(wave.Name, "Wave");
    wave.AnimSequence = 1;
    wave.Looped = false;
    wave.DefLink = 0;
    wave.x = 0.6f;
    wave.y = 0.4f;
    wave.Links.push_back(Link("", "Mood", 0.3f));
    wave.Links.push_back(Link("walk", "Walk", 0.3f));
    wave.Events.push_back(Event(0.4f, "WalkerLight", "setPower", "1", "0.5"));
    wave.Events.push_back(Event(1.2f, "WalkerLight", "setPower", "0", "0.5"));

    // After a wave: walk on, or now and then wave again.
    TAnimNodeRecord& mood = g.Nodes.emplace_back();
    CopyText(mood.Name, "Mood");
    mood.LogicNode = true;
    mood.RNDLinkMove = true;
    mood.DefLink = 0;
    mood.x = 0.45f;
    mood.y = 0.7f;
    // Walk is listed twice so that an even draw among the three links takes it two times in three.
    mood.Links.push_back(Link("walk", "Walk", 0.3f));
    mood.Links.push_back(Link("walk", "Walk", 0.3f));
    mood.Links.push_back(Link("wave", "Wave", 0.3f));
    g.Counter = 3;
    for (const char* name : {"Walker_Walk.ESA", "Walker_Wave.ESA"}) {
        TAnimSequenceRecord& seq = g.Sequences.emplace_back();
        CopyText(seq.Name, name);
        CopyText(seq.Path, "\\Data\\Meshes\\");
    }
    return g;
}

}  // namespace

TGeneratedFiles GenerateEditorMeshes() {
    return {
        {"Sphere.EMD", SphereMesh()}, {"camera.EMD", CameraMesh()}, {"speaker.EMD", SpeakerMesh()},
        {"arrow.EMD", ArrowMesh()},   {"fonar.EMD", LanternMesh()}, {"Lamp.EMD", LampMesh()},
    };
}

TGeneratedFiles GenerateSampleModel() {
    const std::string graph = WalkerGraph().Write();
    return {
        {"Walker.EMD", WriteEMD(WalkerMesh(), kEMDVersion306)},
        {"Walker_Walk.ESA", WalkClip().Write()},
        {"Walker_Wave.ESA", WaveClip().Write()},
        {"Walker.eap", std::vector<uint8_t>(graph.begin(), graph.end())},
    };
}

// Stops at the first file that fails; those before it stay on disk. A folder that cannot be made
// shows up as a failed write. error may be null.
bool WriteGeneratedFiles(const TGeneratedFiles& files, const std::string& folder, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const auto& [name, bytes] : files) {
        const std::string path = (std::filesystem::path(folder) / name).string();
        if (!WriteFileAtomic(path.c_str(), bytes.data(), bytes.size())) {
            if (error) *error = "cannot write " + path;
            return false;
        }
    }
    return true;
}
