/*
 * Prepares a mesh's data for drawing and places it in the world. Build checks the data, derives
 * the bind matrices, splits vertices into corners with one normal and one set of texture
 * coordinates each, and then computes bounds, centring and the world matrix in that order, as each
 * uses the one before. With an animation attached, UpdateSkin pulls its bone matrices into Palette
 * and overwrites the positions of the parts it drives. The setters leave World alone, so
 * UpdateWorld has to follow them.
 */
#include "mesh/TEMDMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <unordered_map>

#include "mesh/IMeshDevice.h"
#include "mesh/TAnimation.h"
#include "platform/Text.h"
#include "render/Math.h"

namespace {

// Tells the corners of a part apart. Vertex belongs to the key because one map serves the whole
// part while corner numbers count within a vertex; two corners merge only if all four numbers
// agree.
struct CornerKey {
    int32_t Vertex, Normal, Uv0, Uv1;
    bool operator==(const CornerKey&) const = default;
};

struct CornerKeyHash {
    size_t operator()(const CornerKey& k) const {
        uint64_t h = uint32_t(k.Vertex);
        h = h * 0x9E3779B97F4A7C15ull ^ uint32_t(k.Normal);
        h = h * 0x9E3779B97F4A7C15ull ^ uint32_t(k.Uv0);
        h = h * 0x9E3779B97F4A7C15ull ^ uint32_t(k.Uv1);
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

bool Fail(std::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Fail(std::string* error, const char* format, ...) {
    if (error) {
        char text[400];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        *error = text;
    }
    return false;
}

// A zero scale would flatten the mesh, so it counts as 1.
float NonZero(float s) { return s == 0.0f ? 1.0f : s; }

}  // namespace

bool TEMDMesh::UsableBone(int32_t bone) const {
    // Blend indices are bytes into a palette of 55 matrices, and only bones that exist have a
    // bind pose: an influence beyond either would skin with whatever lies there.
    return bone >= 0 && bone < std::min<long>(BoneCount(), kMaxPaletteBones);
}

// Vectors are rows here, so the translation sits in the fourth row.
Matrix FrameMatrix(const Quat& q, const Vec3& t) {
    Matrix m = MatrixRotationQuaternion(q);
    m._41 = t.x;
    m._42 = t.y;
    m._43 = t.z;
    return m;
}

bool TEMDMesh::Build(std::string* error) {
    const int boneCount = BoneCount();
    LooseInfluences = LooseParents = 0;
    for (int b = 0; b < boneCount; ++b) {
        TEMDBone& bone = Bones[b];
        if (bone.Parent < -1 || bone.Parent >= boneCount) ++LooseParents;
        bone.Bind = FrameMatrix(bone.BindRotation, bone.BindTranslation);
        // A bind matrix without an inverse gets the identity, so the bone still skins, by its
        // sampled matrix alone.
        if (!MatrixInverse(bone.InverseBind, bone.Bind)) bone.InverseBind = Matrix();
    }
    for (TEMDLocator& loc : Locators) {
        if (loc.Bone < -1 || loc.Bone >= boneCount)
            return Fail(error, "locator \"%s\" names bone %d of %d", loc.Name, loc.Bone, boneCount);
        loc.Local = FrameMatrix(loc.Rotation, loc.Translation);
    }
    for (TEMDMaterial& mat : Materials) {
        if (mat.TextureCount < 0 || mat.TextureCount > kMaxMaterialTextures)
            return Fail(error, "material with %d texture slots (at most %d)", mat.TextureCount, kMaxMaterialTextures);
    }
    for (size_t p = 0; p < Parts.size(); ++p)
        if (!BuildPart(Parts[p], error)) return false;
    Palette.assign(Bones.size(), Matrix());
    ComputeBounds();
    UpdateCentring();
    UpdateWorld();
    return true;
}

// Works in two passes: the first gives each distinct corner a number within its vertex, the second
// turns these into indices of one vertex array once the corner totals are known.
bool TEMDMesh::BuildPart(TEMDPart& part, std::string* error) {
    const long vertexCount = static_cast<long>(part.Vertices.size());
    for (TEMDVertex& v : part.Vertices) {
        v.Corners.clear();
        for (const TEMDInfluence& in : v.Influences)
            if (!UsableBone(in.Bone)) ++LooseInfluences;
    }

    std::unordered_map<CornerKey, int32_t, CornerKeyHash> seen;
    for (TEMDFaceGroup& g : part.Groups) {
        const long faces = g.FaceCount();
        if (g.Material < -1 || g.Material >= MaterialCount())
            return Fail(error, "part \"%s\": material %d of %d", part.Name, g.Material, MaterialCount());
        if (static_cast<long>(g.NormalIndices.size()) != faces)
            return Fail(error, "part \"%s\": %zu normal triples for %ld faces", part.Name, g.NormalIndices.size(), faces);
        for (const auto& set : g.TexIndices)
            if (static_cast<long>(set.size()) != faces)
                return Fail(error, "part \"%s\": %zu texture triples for %ld faces", part.Name, set.size(), faces);
        g.LocalCorners.assign(g.VertexIndices.size(), TEMDTriple{0, 0, 0});
        for (long f = 0; f < faces; ++f) {
            for (int k = 0; k < 3; ++k) {
                const int32_t vi = g.VertexIndices[f][k];
                if (vi < 0 || vi >= vertexCount)
                    return Fail(error, "part \"%s\": face vertex %d of %ld", part.Name, vi, vertexCount);
                TEMDVertex& v = part.Vertices[vi];
                TEMDCorner c;
                c.Normal = g.NormalIndices[f][k];
                if (c.Normal < 0 || c.Normal >= static_cast<long>(v.Normals.size()))
                    return Fail(error, "part \"%s\": normal index %d of %zu", part.Name, c.Normal, v.Normals.size());
                // A group with fewer texture sets than its vertices have channels leaves the
                // missing coordinates at (0, 0).
                int32_t* uv[2] = {&c.Uv0, &c.Uv1};
                for (int s = 0; s < 2; ++s) {
                    if (static_cast<int>(v.Channels.size()) <= s || static_cast<int>(g.TexIndices.size()) <= s) continue;
                    const int32_t ti = g.TexIndices[s][f][k];
                    if (ti < 0 || ti >= static_cast<long>(v.Channels[s].size()))
                        return Fail(error, "part \"%s\": texture index %d of %zu", part.Name, ti, v.Channels[s].size());
                    *uv[s] = ti;
                }
                CornerKey key{vi, c.Normal, c.Uv0, c.Uv1};
                // The number offered is the next free one of this vertex; if the corner was seen
                // before, the map keeps the old number and nothing is added. A vertex shared by
                // six faces with the same normal and texture indices thus yields a single corner.
                auto [it, added] = seen.try_emplace(key, static_cast<int32_t>(v.Corners.size()));
                if (added) v.Corners.push_back(c);
                g.LocalCorners[f][k] = it->second;
            }
        }
    }

    part.VertexBase.assign(part.Vertices.size(), 0);
    int64_t corners = 0;
    for (size_t v = 0; v < part.Vertices.size(); ++v) {
        // A running total: vertices with 2, 1 and 3 corners start at 0, 2 and 3, so local corner 1
        // of the last is render vertex 4.
        part.VertexBase[v] = static_cast<int>(corners);
        corners += static_cast<int64_t>(part.Vertices[v].Corners.size());
    }
    if (corners > INT32_MAX) return Fail(error, "part \"%s\": %lld corners", part.Name, static_cast<long long>(corners));
    part.CornerCount = static_cast<int>(corners);
    for (TEMDFaceGroup& g : part.Groups) {
        g.Indices.resize(g.VertexIndices.size() * 3);
        for (size_t f = 0; f < g.VertexIndices.size(); ++f)
            for (int k = 0; k < 3; ++k)
                g.Indices[f * 3 + k] = static_cast<uint32_t>(part.VertexBase[g.VertexIndices[f][k]] + g.LocalCorners[f][k]);
        g.Visible = true;
    }
    FillRenderVertices(part);
    return true;
}

void TEMDMesh::FillRenderVertices(TEMDPart& part) {
    part.RenderVertices.resize(static_cast<size_t>(part.CornerCount));
    for (size_t vi = 0; vi < part.Vertices.size(); ++vi) {
        const TEMDVertex& v = part.Vertices[vi];
        TEMDRenderVertex base;
        base.x = v.Position.x;
        base.y = v.Position.y;
        base.z = v.Position.z;
        // An influence on a bone that is not there weighs nothing; a vertex left with none
        // follows bone 0, as one without influences does.
        int used = 0;
        // At most the first four influences are read, and the kept ones are packed to the front:
        // with bones 3, 80 and 5, where 80 is not usable, slots 0 and 1 hold 3 and 5.
        for (size_t i = 0; i < v.Influences.size() && i < 4; ++i) {
            if (!UsableBone(v.Influences[i].Bone)) continue;
            base.Weights[used] = v.Influences[i].Weight;
            base.Indices[used] = static_cast<uint8_t>(v.Influences[i].Bone);
            ++used;
        }
        if (used == 0) base.Weights[0] = 1;
        for (size_t c = 0; c < v.Corners.size(); ++c) {
            TEMDRenderVertex rv = base;
            const TEMDCorner& corner = v.Corners[c];
            const Vec3& n = v.Normals[corner.Normal];
            rv.nx = n.x;
            rv.ny = n.y;
            rv.nz = n.z;
            if (corner.Uv0 >= 0) {
                rv.u0 = v.Channels[0][corner.Uv0].x;
                rv.v0 = v.Channels[0][corner.Uv0].y;
            }
            if (corner.Uv1 >= 0) {
                rv.u1 = v.Channels[1][corner.Uv1].x;
                rv.v1 = v.Channels[1][corner.Uv1].y;
            }
            part.RenderVertices[part.VertexBase[vi] + c] = rv;
        }
    }
}

void TEMDMesh::ComputeBounds() {
    bool any = false;
    BoxMax = BoxMin = Vec3{};
    for (TEMDPart& part : Parts) {
        part.BoxMax = part.BoxMin = part.Centre = Vec3{};
        part.Radius = 0;
        // An empty part is skipped, else its zero box would pull the mesh's bounds to the origin.
        if (part.Vertices.empty()) continue;
        Vec3 hi = part.Vertices[0].Position, lo = hi;
        for (const TEMDVertex& v : part.Vertices) {
            hi = Vec3Maximize(hi, v.Position);
            lo = Vec3Minimize(lo, v.Position);
        }
        part.BoxMax = hi;
        part.BoxMin = lo;
        part.Centre = (hi + lo) * 0.5f;
        // Half the box diagonal: corners (0, 0, 0) and (2, 4, 4) give the centre (1, 2, 2) and a
        // radius of 3.
        part.Radius = Vec3Length(hi - part.Centre);
        BoxMax = any ? Vec3Maximize(BoxMax, hi) : hi;
        BoxMin = any ? Vec3Minimize(BoxMin, lo) : lo;
        any = true;
    }
}

// Finds the offset that brings the centre of the scaled box to the origin: y from 0 to 10 at scale
// 2 gives an offset of -10 and a HalfBox from -10 to 10. It reads the box and Scale, so it must
// run again when either changes.
void TEMDMesh::UpdateCentring() {
    const Vec3 e = BoxMax - BoxMin;
    const Vec3 half = e * 0.5f;
    float scaled = 0, raw = 0;
    for (int i = 0; i < 3; ++i) {
        CentreOffset[i] = -Scale[i] * (BoxMin[i] + half[i]);
        // These sums give the ratio of the scaled to the unscaled half diagonal: halves (3, 4, 0)
        // with scale (2, 1, 1) give sqrt(52) / 5, about 1.44.
        scaled += Scale[i] * Scale[i] * half[i] * half[i];
        raw += half[i] * half[i];
    }
    HalfBox.maxX = Scale.x * half.x;
    HalfBox.minX = -Scale.x * half.x;
    HalfBox.maxY = Scale.y * half.y;
    HalfBox.minY = -Scale.y * half.y;
    HalfBox.maxZ = Scale.z * half.z;
    HalfBox.minZ = -Scale.z * half.z;
    // A box of no extent has no radius to scale; the largest scale is the natural factor then.
    RadiusFactor = raw > 0 ? std::sqrt(scaled) / std::sqrt(raw)
                           : std::fmax(std::fabs(Scale.x), std::fmax(std::fabs(Scale.y), std::fabs(Scale.z)));
}

void TEMDMesh::SetPosition(float x, float y, float z) { Position = {x, y, z}; }

void TEMDMesh::SetRotation(const Matrix& rotation) { Rotation = rotation; }

void TEMDMesh::SetScale(float x, float y, float z) {
    Scale = {NonZero(x), NonZero(y), NonZero(z)};
    UpdateCentring();
}

// Scales evenly so that the unscaled box height becomes size: a box 50 tall and a size of 2 give
// 0.04. A size of 0 ends up as scale 1 through SetScale.
void TEMDMesh::SetHeight(float size) {
    const float height = BoxMax.y - BoxMin.y;
    const float s = height != 0.0f ? size / height : size * 0.019996002f;
    SetScale(s, s, s);
}

// Scale and centring share one matrix, so Rotation turns the mesh about the centre of its box;
// Position is added last and is therefore where that centre lands.
void TEMDMesh::UpdateWorld() {
    Matrix sc = MatrixScaling(Scale.x, Scale.y, Scale.z);
    sc._41 = CentreOffset.x;
    sc._42 = CentreOffset.y;
    sc._43 = CentreOffset.z;
    World = sc * Rotation;
    World._41 += Position.x;
    World._42 += Position.y;
    World._43 += Position.z;
}

// The mesh must be built first, since its bind matrices are what BindToMesh takes. The pointer is
// kept and used at each UpdateSkin, so the animation must outlive the attachment; null detaches
// it.
void TEMDMesh::AttachAnimation(TAnimation* animation) {
    Animation = animation;
    if (Animation) Animation->BindToMesh(*this);
}

void TEMDMesh::UpdateSkin(std::string* technique) {
    if (!Animation) return;
    if (technique) Animation->DecorateTechnique(*technique);
    Animation->EvaluateBones();
    const int n = std::min(BoneCount(), Animation->BoneCount());
    Palette.resize(Bones.size());
    // Bones the animation lacks get the identity and so stay in their bind pose.
    for (int i = 0; i < BoneCount(); ++i) Palette[i] = i < n ? Animation->BoneMatrix(i) : Matrix();

    for (TEMDPart& part : Parts) {
        const int clipPart = Animation->DrivenPart(part.Name);
        if (clipPart < 0 || part.CornerCount == 0) continue;
        for (size_t vi = 0; vi < part.Vertices.size(); ++vi) {
            Vec3 p;
            // Clip and mesh vertices match by index, and the corners of a vertex share the new
            // position; normals are left as built.
            if (!Animation->VertexPosition(p, clipPart, static_cast<int>(vi))) continue;
            const size_t first = static_cast<size_t>(part.VertexBase[vi]);
            for (size_t c = 0; c < part.Vertices[vi].Corners.size(); ++c) {
                TEMDRenderVertex& rv = part.RenderVertices[first + c];
                rv.x = p.x;
                rv.y = p.y;
                rv.z = p.z;
            }
        }
        if (Device) Device->UpdateVertices(part);
    }
}

// Brings the skin up to date first, so the frame fits the animation's present time; this runs the
// whole UpdateSkin, driven parts included. Scale touches only the translation and leaves the axes
// alone: y = 3 at scale 2 with a CentreOffset of -10 becomes -4 before the rotation.
Matrix TEMDMesh::LocatorFrame(int index) {
    if (index < 0 || index >= LocatorCount()) return Matrix();
    const TEMDLocator& loc = Locators[index];
    Matrix m = loc.Local;
    if (Animation) {
        UpdateSkin(nullptr);
        if (loc.Bone >= 0 && loc.Bone < static_cast<int>(Palette.size())) m = m * Palette[loc.Bone];
    }
    m._41 = m._41 * Scale.x + CentreOffset.x;
    m._42 = m._42 * Scale.y + CentreOffset.y;
    m._43 = m._43 * Scale.z + CentreOffset.z;
    m = m * Rotation;
    m._41 += Position.x;
    m._42 += Position.y;
    m._43 += Position.z;
    return m;
}

// The -1 for an unknown name can go straight to LocatorFrame, which answers with the identity.
int TEMDMesh::FindLocator(const char* name) const {
    for (size_t i = 0; i < Locators.size(); ++i)
        if (EqualNoCase(Locators[i].Name, name)) return static_cast<int>(i);
    return -1;
}
