#pragma once
// A loaded EMD model on the CPU side: the file's own records (materials, skeleton, locators,
// parts with their vertices and face groups), the render data built from them (64-byte skinned
// render vertices and per-group index lists, ready for a vertex and index buffer), the bounds
// and centring, and the instance state of whoever draws it next. One object is shared by every
// node that shows the same file, so each user sets position, rotation and scale right before
// drawing.
//
// The render data never depends on a device: an IMeshDevice (IMeshDevice.h) turns it into
// buffers and textures when there is one, and stores its ids back into the parts and slots.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/MathTypes.h"

class TAnimation;
class IMeshDevice;

constexpr uint32_t kEMDMagic = 0x00646D65;  // "emd\0"
constexpr uint16_t kEMDVersion300 = 0x300;
constexpr uint16_t kEMDVersion303 = 0x303;
constexpr uint16_t kEMDVersion305 = 0x305;
constexpr uint16_t kEMDVersion306 = 0x306;

constexpr int kMaxMaterialTextures = 8;
// The material effects declare "Bones" as 55 matrices: a blend index must stay below this.
constexpr int kMaxPaletteBones = 55;
// Part counts above this are read as this.
constexpr uint32_t kMaxEMDParts = 9950;
// Parts whose corners fit in 16-bit indices; larger parts keep 32-bit indices on the CPU side.
constexpr int kMaxShortIndexCorners = 65535;
constexpr uint32_t kEMDDiffuse = 0xFFFFFFFF;

// The vertex the mesh buffers hold: position, four blend weights, four blend indices (one byte
// each, index k in byte k), normal, diffuse, two texture sets. Flexible format code 0x125E.
struct TEMDRenderVertex {
    float x = 0, y = 0, z = 0;
    float Weights[4] = {0, 0, 0, 0};
    uint8_t Indices[4] = {0, 0, 0, 0};
    float nx = 0, ny = 0, nz = 0;
    uint32_t Diffuse = kEMDDiffuse;
    float u0 = 0, v0 = 0;
    float u1 = 0, v1 = 0;
};
static_assert(sizeof(TEMDRenderVertex) == 64, "the skinned vertex is 64 bytes");
constexpr uint32_t kEMDVertexFVF = 0x125E;
constexpr int kEMDVertexStride = 64;

struct TEMDInfluence {
    int32_t Bone = 0;
    float Weight = 0;
};

// A distinct (normal, uv0, uv1) choice made by the faces at one vertex; -1 = none.
struct TEMDCorner {
    int32_t Normal = 0;
    int32_t Uv0 = -1;
    int32_t Uv1 = -1;
};

// One geometric position with the lists its corners choose normals and coordinates from.
struct TEMDVertex {
    Vec3 Position;
    std::vector<TEMDInfluence> Influences;
    std::vector<Vec3> Normals;
    std::vector<std::vector<Vec2>> Channels;
    std::vector<TEMDCorner> Corners;  // built at load
};

using TEMDTriple = std::array<int32_t, 3>;

// A run of triangles drawn with one material.
struct TEMDFaceGroup {
    int32_t Material = -1;
    std::vector<TEMDTriple> VertexIndices;
    std::vector<TEMDTriple> NormalIndices;
    std::vector<std::vector<TEMDTriple>> TexIndices;  // one list of face triples per texture set
    // Built at load.
    std::vector<TEMDTriple> LocalCorners;  // per face: the corner's position in its vertex's list
    std::vector<uint32_t> Indices;         // 3 per face, into the part's render vertices
    int IndexBuffer = -1;
    bool Visible = true;

    int FaceCount() const { return static_cast<int>(VertexIndices.size()); }
};

struct TEMDPart {
    char Name[64] = {};
    std::vector<TEMDVertex> Vertices;
    std::vector<TEMDFaceGroup> Groups;
    // Built at load.
    int CornerCount = 0;
    std::vector<int> VertexBase;
    std::vector<TEMDRenderVertex> RenderVertices;
    int VertexBuffer = -1;
    float Radius = 0;
    Vec3 BoxMax, BoxMin, Centre;

    // More corners than 16-bit indices reach: the buffers need 32-bit indices.
    bool NeedsWideIndices() const { return CornerCount > kMaxShortIndexCorners; }
};

struct TEMDTextureSlot {
    char File[128] = {};
    char Folder[128] = {};
    int Texture = -1;
};

struct TEMDMaterial {
    int TextureCount = 0;
    TEMDTextureSlot Slots[kMaxMaterialTextures];
    int32_t WrapU = 1;  // non-zero wraps, zero mirrors
    int32_t WrapV = 1;
};

struct TEMDBone {
    char Name[128] = {};
    int32_t Parent = -1;
    Quat BindRotation;
    Vec3 BindTranslation;
    Matrix Bind;
    Matrix InverseBind;
};

struct TEMDLocator {
    char Name[128] = {};
    int32_t Bone = -1;  // -1: the mesh itself
    Quat Rotation;
    Vec3 Translation;
    Matrix Local;
};

// Rotation of q with the translation t in the fourth row (the bind and locator frames).
Matrix FrameMatrix(const Quat& q, const Vec3& t);

class TEMDMesh {
public:
    uint16_t Version = kEMDVersion306;
    std::vector<TEMDPart> Parts;
    std::vector<TEMDMaterial> Materials;
    std::vector<TEMDBone> Bones;
    std::vector<TEMDLocator> Locators;
    // What Build accepted although nothing can use it: influences on bones the mesh or the
    // skinning palette does not have (they weigh nothing) and bone parents out of range (kept,
    // never followed). The file keeps them; the loader says so in one log line.
    int LooseInfluences = 0;
    int LooseParents = 0;

    TAnimation* Animation = nullptr;
    std::vector<Matrix> Palette;  // one per bone, filled by UpdateSkin

    // Instance transform of the current user.
    Vec3 Position;
    Matrix Rotation;
    Vec3 Scale{1, 1, 1};
    Vec3 CentreOffset;
    Matrix World;

    // Bounds: the raw box of all parts, the centred and scaled half-size box, and the factor
    // that turns the raw radius into the scaled one.
    Vec3 BoxMax, BoxMin;
    TBox HalfBox;
    float RadiusFactor = 1;

    // Per-instance draw state.
    int AlphaRef = 0;
    bool AlphaTest = false;
    bool Blend = false;
    bool UseTextures = true;

    // Set by the manager when a device made buffers for this mesh; UpdateSkin rewrites
    // through it.
    IMeshDevice* Device = nullptr;

    int MaterialCount() const { return static_cast<int>(Materials.size()); }
    int BoneCount() const { return static_cast<int>(Bones.size()); }
    int LocatorCount() const { return static_cast<int>(Locators.size()); }

    // Rebuilds every derived thing from the file records: bind and locator matrices, corners,
    // render vertices, indices, bounds, centring and World. Returns false (with a reason) when
    // an index of the records points outside the data; the mesh must then not be drawn.
    bool Build(std::string* error = nullptr);

    // Fills the render vertices of one part from its records (at load and after a frame clip
    // moved positions: then only positions change).
    void FillRenderVertices(TEMDPart& part);

    // Instance transform.
    void SetPosition(float x, float y, float z);
    void SetRotation(const Matrix& rotation);
    // Zero components count as 1; recomputes centring and bounds.
    void SetScale(float x, float y, float z);
    // Uniform scale that makes the raw box size units high (size x 0.019996002 when flat).
    void SetHeight(float size);
    // World = (scale and centring) x Rotation, with Position added to its translation.
    void UpdateWorld();
    void UpdateCentring();

    // Attaches (or with null detaches) the animation that drives the palette and, for frame
    // clips, the vertices; the animation takes the bind matrices of the mesh's bones.
    void AttachAnimation(TAnimation* animation);
    // The CPU half of skinning: lets the animation rename the technique (null: no name
    // wanted), evaluates its bones, fills Palette, and rewrites the render vertices of every
    // part the animation drives vertex by vertex (handing them to the device when there is one).
    void UpdateSkin(std::string* technique);

    // World frame of a locator with the current animation and instance transform; identity
    // for an index out of range.
    Matrix LocatorFrame(int index);
    int FindLocator(const char* name) const;

private:
    bool BuildPart(TEMDPart& part, std::string* error);
    bool UsableBone(int32_t bone) const;
    void ComputeBounds();
};
