/*
 * Converts a 3D model read by Assimp into the engine's mesh, clips, graph and texture files.
 * ImportModel loads the scene, turns its up axis where needed, changes it to left-handed space and
 * hands it to TModelImporter, whose Run calls the stages in a fixed order, since later ones read
 * the node, bone and material tables filled by earlier ones. Bones, locators and keys are
 * expressed in model space without scale. The outcome, with notes on what was dropped or replaced,
 * gathers in a TImportResult in memory; WriteImport stores it as files in a separate step.
 */
#include "MeshImport.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "mesh/EMDFile.h"
#include "mesh/TEMDPartBuilder.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "render/Math.h"

namespace {

// Largest number of keys one imported clip may hold per bone.
constexpr int kMaxClipKeys = 20000;
// Largest texture file copied beside the model.
constexpr size_t kMaxTextureBytes = size_t(64) << 20;

// Transposes: Assimp multiplies column vectors and keeps the translation in a4, b4, c4, while
// Matrix takes row vectors with it in _41, _42, _43. Products therefore swap sides: parent * local
// in Assimp types is local * parent here.
Matrix ToMatrix(const aiMatrix4x4& a) {
    Matrix m;
    m._11 = a.a1, m._12 = a.b1, m._13 = a.c1, m._14 = a.d1;
    m._21 = a.a2, m._22 = a.b2, m._23 = a.c2, m._24 = a.d2;
    m._31 = a.a3, m._32 = a.b3, m._33 = a.c3, m._34 = a.d3;
    m._41 = a.a4, m._42 = a.b4, m._43 = a.c4, m._44 = a.d4;
    return m;
}

struct TFrame {
    Quat Rotation;
    Vec3 Translation;
};

// The frame without its scale.
TFrame Rigid(const Matrix& m) {
    Vec3 scale, t;
    Quat q;
    // A matrix that cannot be split into scale, rotation and translation still gives its
    // translation, with the default rotation.
    if (!MatrixDecompose(scale, q, t, m)) return {Quat(), Vec3{m._41, m._42, m._43}};
    return {QuaternionNormalize(q), t};
}

Matrix ToMatrix(const TFrame& f) { return FrameMatrix(f.Rotation, f.Translation); }

// Letters, digits, '_' and '-' kept, everything else '_'.
std::string Sanitize(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        out += (isalnum(c) || c == '_' || c == '-') ? char(c) : '_';
    }
    return out;
}

// name, or name_2, name_3 ... when taken.
std::string Unique(const std::string& name, std::set<std::string>& taken) {
    std::string candidate = name;
    for (int i = 2; taken.count(candidate); ++i) candidate = name + "_" + std::to_string(i);
    taken.insert(candidate);
    return candidate;
}

// Global is in Assimp's column-vector form, so it goes through ToMatrix before it meets a Matrix.
// Bone stays -1 unless ChooseBones makes the node a bone.
struct TNodeInfo {
    const aiNode* Node = nullptr;
    int Parent = -1;
    aiMatrix4x4 Global;
    int Bone = -1;
};

struct TMeshRef {
    int Node;
    const aiMesh* Mesh;
};

template <class Key>
size_t KeyBefore(const Key* keys, unsigned count, double t) {
    // Finds the last key at or before t by walking forward, so keys must be in time order. A t
    // before the first key gives 0, as does an empty list, which both callers handle beforehand.
    size_t i = 0;
    while (i + 1 < count && keys[i + 1].mTime <= t) ++i;
    return i;
}

aiVector3D Interpolate(const aiVectorKey* keys, unsigned count, double t, const aiVector3D& fallback) {
    if (count == 0) return fallback;
    const size_t i = KeyBefore(keys, count, t);
    // Outside the keys the nearest one is held. With keys at 0 and 10, t = 4 mixes them by 0.4,
    // and t = 12 returns the second.
    if (i + 1 >= count || t <= keys[i].mTime) return keys[i].mValue;
    const double span = keys[i + 1].mTime - keys[i].mTime;
    const float f = span > 0 ? static_cast<float>((t - keys[i].mTime) / span) : 0.0f;
    return keys[i].mValue + (keys[i + 1].mValue - keys[i].mValue) * f;
}

aiQuaternion Interpolate(const aiQuatKey* keys, unsigned count, double t, const aiQuaternion& fallback) {
    if (count == 0) return fallback;
    const size_t i = KeyBefore(keys, count, t);
    if (i + 1 >= count || t <= keys[i].mTime) return keys[i].mValue;
    const double span = keys[i + 1].mTime - keys[i].mTime;
    const float f = span > 0 ? static_cast<float>((t - keys[i].mTime) / span) : 0.0f;
    aiQuaternion out;
    aiQuaternion::Interpolate(out, keys[i].mValue, keys[i + 1].mValue, f);
    return out.Normalize();
}

// Good for one Run, as its tables grow while the stages work. It keeps the scene pointer and
// references to the options and the result, which must outlive it.
class TModelImporter {
public:
    TModelImporter(const aiScene* scene, const char* path, const char* base, const TImportOptions& options,
                   TImportResult& result)
        : Scene(scene), ModelDir(std::filesystem::path(path).parent_path().string()),
          ModelStem(std::filesystem::path(path).stem().string()), Base(base), Options(options),
          Out(result) {}

    bool Run(std::string* error);

private:
    void CollectNodes(const aiNode* node, int parent);
    void PlaceMeshes();
    bool ChooseBones(std::string* error);
    void MakeBones();
    void MakeMaterials();
    std::string TextureName(const aiString& path);
    void MakeParts();
    void MakeLocators();
    bool MakeClips(std::string* error);
    void MakeGraph();
    void Note(const std::string& text) { Out.Notes.push_back(text); }

    // Node names need not be unique; the first node in depth-first order owns the name, because
    // CollectNodes uses emplace. -1 means no such node.
    int NodeByName(const char* name) const {
        auto it = NodeNames.find(name);
        return it == NodeNames.end() ? -1 : it->second;
    }

    const aiScene* Scene;
    std::string ModelDir;
    std::string ModelStem;  // the model's file name without extension
    std::string Base;
    const TImportOptions& Options;
    TImportResult& Out;

    std::vector<TNodeInfo> Nodes;  // depth first, parents before children
    std::map<std::string, int> NodeNames;
    std::vector<TMeshRef> Refs;
    std::vector<Matrix> RefToModel;  // per mesh reference: its vertices into model space
    std::vector<int> BoneNodes;  // bone index -> node
    std::vector<TFrame> BindFrames;
    // False marks a bone no mesh offset has described yet; MakeBones then uses the node's own
    // pose.
    std::vector<bool> BindKnown;
    bool HasSkeleton = false;
    std::map<unsigned, int> MaterialMap;  // source material -> EMD material
};

// Stores the node before descending, so a parent's index is below its children's; ChooseBones and
// MakeClips build on that order. The parent is passed as an index since Nodes may move while it
// grows.
void TModelImporter::CollectNodes(const aiNode* node, int parent) {
    const int index = static_cast<int>(Nodes.size());
    TNodeInfo info;
    info.Node = node;
    info.Parent = parent;
    info.Global = parent >= 0 ? Nodes[parent].Global * node->mTransformation : node->mTransformation;
    Nodes.push_back(info);
    NodeNames.emplace(node->mName.C_Str(), index);
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
        const unsigned m = node->mMeshes[i];
        if (m < Scene->mNumMeshes && Scene->mMeshes[m]->mNumFaces > 0) Refs.push_back({index, Scene->mMeshes[m]});
    }
    for (unsigned i = 0; i < node->mNumChildren; ++i) CollectNodes(node->mChildren[i], index);
}

// A skinned mesh is placed where its skeleton, as the file poses it, puts it: through the offset
// and the posed frame of the bone that weighs most. Where the file's rig is consistent this is
// the mesh's own node; where it is not (a mesh node missing the root's turn) the figure still
// stands as its animations show it. Skinning itself does not depend on this choice.
void TModelImporter::PlaceMeshes() {
    RefToModel.clear();
    for (const TMeshRef& ref : Refs) {
        Matrix toModel = ToMatrix(Nodes[ref.Node].Global);
        float heaviest = 0;
        for (unsigned b = 0; b < ref.Mesh->mNumBones; ++b) {
            const aiBone* bone = ref.Mesh->mBones[b];
            const int node = NodeByName(bone->mName.C_Str());
            if (node < 0) continue;
            float total = 0;
            for (unsigned w = 0; w < bone->mNumWeights; ++w)
                if (bone->mWeights[w].mVertexId < ref.Mesh->mNumVertices) total += bone->mWeights[w].mWeight;
            if (total <= heaviest) continue;
            heaviest = total;
            // Read left to right: the offset takes mesh space to bone space, the node's frame
            // takes bone space to model space.
            toModel = ToMatrix(bone->mOffsetMatrix) * ToMatrix(Nodes[node].Global);
        }
        RefToModel.push_back(toModel);
    }
}

bool TModelImporter::ChooseBones(std::string* error) {
    for (const TMeshRef& ref : Refs) HasSkeleton = HasSkeleton || ref.Mesh->mNumBones > 0;
    // Animations count too: a model of rigid meshes moved by their nodes has no Assimp bones, yet
    // its mesh nodes must become bones to move.
    HasSkeleton = HasSkeleton || Scene->mNumAnimations > 0;
    if (!HasSkeleton) return true;

    // Just the nodes that hold vertices become bones, which keeps the count low for the palette
    // limit. Nodes between them may be left out because bind frames and keys are in model space
    // and already contain their movement.
    std::vector<bool> isBone(Nodes.size(), false);
    for (const TMeshRef& ref : Refs) {
        const aiMesh* mesh = ref.Mesh;
        std::vector<bool> weighted(mesh->mNumVertices, false);
        for (unsigned b = 0; b < mesh->mNumBones; ++b) {
            const aiBone* bone = mesh->mBones[b];
            const int node = NodeByName(bone->mName.C_Str());
            bool used = false;
            for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                const aiVertexWeight& vw = bone->mWeights[w];
                if (vw.mWeight > 0 && vw.mVertexId < mesh->mNumVertices && node >= 0) {
                    weighted[vw.mVertexId] = true;
                    used = true;
                }
            }
            if (node < 0 && bone->mNumWeights > 0)
                Note(std::string("bone ") + bone->mName.C_Str() + " names no node; its weights are dropped");
            if (used) isBone[node] = true;
        }
        // Vertices no bone holds go with the mesh's own node.
        if (std::find(weighted.begin(), weighted.end(), false) != weighted.end()) isBone[ref.Node] = true;
    }
    // Numbers follow node order, so a bone's parent has the lower number.
    for (size_t n = 0; n < Nodes.size(); ++n) {
        if (!isBone[n]) continue;
        Nodes[n].Bone = static_cast<int>(BoneNodes.size());
        BoneNodes.push_back(static_cast<int>(n));
    }
    if (static_cast<int>(BoneNodes.size()) > kMaxPaletteBones) {
        if (error) {
            *error = "the model needs " + std::to_string(BoneNodes.size()) + " skinning bones; the engine draws at most " +
                     std::to_string(kMaxPaletteBones) + " per mesh";
        }
        return false;
    }
    return true;
}

void TModelImporter::MakeBones() {
    BindFrames.assign(BoneNodes.size(), TFrame());
    BindKnown.assign(BoneNodes.size(), false);
    // A bone's bind frame comes from the first mesh it deforms: the inverse of its offset,
    // carried into model space by that mesh's node.
    for (size_t r = 0; r < Refs.size(); ++r) {
        const TMeshRef& ref = Refs[r];
        const Matrix& meshToModel = RefToModel[r];
        for (unsigned b = 0; b < ref.Mesh->mNumBones; ++b) {
            const aiBone* bone = ref.Mesh->mBones[b];
            const int node = NodeByName(bone->mName.C_Str());
            if (node < 0 || Nodes[node].Bone < 0 || BindKnown[Nodes[node].Bone]) continue;
            Matrix boneToMesh;
            // An offset without an inverse is passed over, leaving the bone to a later mesh or to
            // the node's pose below.
            if (!MatrixInverse(boneToMesh, ToMatrix(bone->mOffsetMatrix))) continue;
            BindFrames[Nodes[node].Bone] = Rigid(boneToMesh * meshToModel);
            BindKnown[Nodes[node].Bone] = true;
        }
    }
    for (size_t b = 0; b < BoneNodes.size(); ++b) {
        const TNodeInfo& info = Nodes[BoneNodes[b]];
        if (!BindKnown[b]) BindFrames[b] = Rigid(ToMatrix(info.Global));
        TEMDBone& bone = Out.Mesh.Bones.emplace_back();
        CopyText(bone.Name, info.Node->mName.C_Str());
        // Climbs past nodes that are no bones: for hip, helper, knee with a weightless helper, the
        // knee's parent becomes the hip. With no bone above, Parent keeps its default.
        for (int p = info.Parent; p >= 0; p = Nodes[p].Parent) {
            if (Nodes[p].Bone >= 0) {
                bone.Parent = Nodes[p].Bone;
                break;
            }
        }
        bone.BindRotation = BindFrames[b].Rotation;
        bone.BindTranslation = BindFrames[b].Translation;
    }
}

// Returns the file name the material should carry, empty for no texture, and adds the bytes to
// Out.Textures when it finds them. It tries the embedded textures, then the path as written, then
// files beside the model.
std::string TModelImporter::TextureName(const aiString& path) {
    const std::string text = path.C_Str();
    if (text.empty()) return {};
    auto [embedded, index] = Scene->GetEmbeddedTextureAndIndex(path.C_Str());
    if (embedded) {
        // In Assimp a height of 0 marks a compressed image kept as a file, with mWidth as its
        // length in bytes; otherwise pcData holds texels, which have no file form to copy.
        if (embedded->mHeight != 0) {
            Note("embedded texture " + text + " is raw pixels; left out");
            return {};
        }
        std::string hint = Sanitize(embedded->achFormatHint);
        const std::string name = Base + "_tex" + std::to_string(index) + "." + (hint.empty() ? "bin" : hint);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(embedded->pcData);
        Out.Textures.emplace_back(name, std::vector<uint8_t>(bytes, bytes + embedded->mWidth));
        return name;
    }
    std::string normal = text;
    // Models made on Windows can carry backslashes, which would hide the file name from the search
    // for '/' below.
    std::replace(normal.begin(), normal.end(), '\\', '/');
    const size_t slash = normal.find_last_of('/');
    const std::string name = slash == std::string::npos ? normal : normal.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        Note("texture path " + text + " names no file; left out");
        return {};
    }
    // Textures are stored by bare file name, so a name seen before is neither read nor stored
    // again, and two paths ending in the same name share the first file.
    for (const auto& t : Out.Textures)
        if (t.first == name) return name;
    const std::string source = std::filesystem::path(normal).is_absolute() ? normal : ModelDir + "/" + normal;
    std::vector<uint8_t> bytes;
    if (ReadFileBytes(source.c_str(), bytes, kMaxTextureBytes)) {
        Out.Textures.emplace_back(name, std::move(bytes));
        return name;
    }
    // A placeholder ("$texture_dummy.bmp") or another machine's path ("D:\\skins\\x.pcx"): an
    // image of that name beside the model, else one named after the model, stands in.
    const bool placeholder = name[0] == '$';
    // A real name is tried first in the model's own folder, in case just the path was wrong; after
    // it the model's name with each extension, in this order.
    std::vector<std::string> candidates;
    if (!placeholder) candidates.push_back(name);
    for (const char* ext : {".png", ".jpg", ".tga", ".bmp", ".pcx", ".dds"})
        candidates.push_back(ModelStem + ext);
    for (const std::string& candidate : candidates) {
        const std::string found = ResolveDiskPath((ModelDir.empty() ? candidate : ModelDir + "/" + candidate).c_str());
        if (!ReadFileBytes(found.c_str(), bytes, kMaxTextureBytes)) continue;
        const std::string used = std::filesystem::path(found).filename().string();
        for (const auto& t : Out.Textures)
            if (t.first == used) {
                Note("texture " + text + " taken as " + used + " beside the model");
                return used;
            }
        Out.Textures.emplace_back(used, std::move(bytes));
        Note("texture " + text + " taken as " + used + " beside the model");
        return used;
    }
    // The material still names the file although no bytes are stored, so the result can refer to a
    // texture that WriteImport does not write.
    Note("texture " + text + " not found beside the model; the material names " + name);
    return name;
}

// Materials are numbered in order of first use; those no mesh uses are left out. MaterialMap must
// be complete before MakeParts, which looks its numbers up.
void TModelImporter::MakeMaterials() {
    for (const TMeshRef& ref : Refs) {
        const unsigned source = ref.Mesh->mMaterialIndex;
        if (MaterialMap.count(source) || source >= Scene->mNumMaterials) continue;
        MaterialMap[source] = static_cast<int>(Out.Mesh.Materials.size());
        const aiMaterial* src = Scene->mMaterials[source];
        TEMDMaterial& mat = Out.Mesh.Materials.emplace_back();
        // Slot 0 the colour map, slot 1 the normal map when there is one.
        const aiTextureType kinds[2] = {aiTextureType_DIFFUSE, aiTextureType_NORMALS};
        for (int slot = 0; slot < 2; ++slot) {
            aiString path;
            aiTextureType kind = kinds[slot];
            if (src->GetTexture(kind, 0, &path) != AI_SUCCESS && slot == 0) {
                kind = aiTextureType_BASE_COLOR;
                if (src->GetTexture(kind, 0, &path) != AI_SUCCESS) path.Clear();
            }
            const std::string name = TextureName(path);
            if (name.empty()) continue;
            CopyText(mat.Slots[slot].File, name.c_str());
            // Counts up to the highest slot filled: a normal map without a colour map gives 2 with
            // slot 0 blank.
            mat.TextureCount = slot + 1;
            if (name.size() >= sizeof mat.Slots[slot].File) Note("texture name " + name + " cut to 127 characters");
        }
        int mode = aiTextureMapMode_Wrap;
        if (aiGetMaterialInteger(src, AI_MATKEY_MAPPINGMODE_U(aiTextureType_DIFFUSE, 0), &mode) == AI_SUCCESS)
            mat.WrapU = mode == aiTextureMapMode_Mirror ? 0 : 1;
        mode = aiTextureMapMode_Wrap;
        if (aiGetMaterialInteger(src, AI_MATKEY_MAPPINGMODE_V(aiTextureType_DIFFUSE, 0), &mode) == AI_SUCCESS)
            mat.WrapV = mode == aiTextureMapMode_Mirror ? 0 : 1;
    }
}

void TModelImporter::MakeParts() {
    std::set<std::string> names;
    for (size_t r = 0; r < Refs.size(); ++r) {
        const TMeshRef& ref = Refs[r];
        const aiMesh* mesh = ref.Mesh;
        const aiNode* node = Nodes[ref.Node].Node;
        Out.SourceVertices += static_cast<int>(mesh->mNumVertices);
        Out.SourceFaces += static_cast<int>(mesh->mNumFaces);
        const Matrix& toModel = RefToModel[r];
        Matrix normalMatrix;
        // Normals need the inverse transpose to stay perpendicular under uneven scale: stretching
        // x by 2 must halve a normal's x. Vec3Normalize below restores the length.
        if (MatrixInverse(normalMatrix, toModel)) normalMatrix = MatrixTranspose(normalMatrix);
        const int sets = mesh->HasTextureCoords(1) && mesh->HasTextureCoords(0) ? 2 : mesh->HasTextureCoords(0) ? 1 : 0;
        auto found = MaterialMap.find(mesh->mMaterialIndex);
        const int material = found == MaterialMap.end() ? -1 : found->second;

        // Influences per vertex: at most the four heaviest, summing to 1.
        std::vector<std::vector<TEMDInfluence>> influences(mesh->mNumVertices);
        for (unsigned b = 0; b < mesh->mNumBones; ++b) {
            const aiBone* bone = mesh->mBones[b];
            const int node = NodeByName(bone->mName.C_Str());
            if (node < 0 || Nodes[node].Bone < 0) continue;
            for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                const aiVertexWeight& vw = bone->mWeights[w];
                if (vw.mWeight > 0 && vw.mVertexId < mesh->mNumVertices)
                    influences[vw.mVertexId].push_back({Nodes[node].Bone, vw.mWeight});
            }
        }
        for (auto& list : influences) {
            // Stable, so equal weights keep the order of the mesh's bones and the choice of four
            // is the same on every run.
            std::stable_sort(list.begin(), list.end(),
                             [](const TEMDInfluence& a, const TEMDInfluence& b) { return a.Weight > b.Weight; });
            if (list.size() > 4) list.resize(4);
            // Weights lost to unknown bones or to the cut are made up: 0.6 and 0.2 become 0.75 and
            // 0.25. Just positive weights get in, so the sum is above 0 unless the list is empty,
            // and then the loops do not run.
            float sum = 0;
            for (const TEMDInfluence& in : list) sum += in.Weight;
            for (TEMDInfluence& in : list) in.Weight /= sum;
            // ChooseBones made this node a bone because the mesh has such vertices, so the index
            // is valid.
            if (list.empty() && HasSkeleton) list.push_back({Nodes[ref.Node].Bone, 1.0f});
        }

        std::string name = mesh->mName.length ? mesh->mName.C_Str() : node->mName.C_Str();
        if (name.empty()) name = "Part";
        name = name.substr(0, 60);
        // Parts hold at most 65535 corners, so a large mesh becomes several parts.
        unsigned face = 0;
        int chunk = 0;
        while (face < mesh->mNumFaces) {
            const std::string partName = Unique(chunk == 0 ? name : name + "_" + std::to_string(chunk + 1), names);
            TEMDPartBuilder builder(partName.c_str(), sets);
            std::map<unsigned, int> local;
            for (; face < mesh->mNumFaces; ++face) {
                const aiFace& f = mesh->mFaces[face];
                if (f.mNumIndices != 3) continue;
                // Asks for room for three new corners even if some are shared, so a triangle is
                // never begun in one part and left unfinished. The break does not advance face, so
                // the same triangle opens the next part. At a limit of 65535, 65532 corners still
                // admit one and 65533 do not.
                if (builder.VertexCount() + 3 > kMaxShortIndexCorners) break;
                int corner[3];
                for (int k = 0; k < 3; ++k) {
                    const unsigned vi = f.mIndices[k];
                    auto it = local.find(vi);
                    if (it != local.end()) {
                        corner[k] = it->second;
                        continue;
                    }
                    const aiVector3D& p = mesh->mVertices[vi];
                    Vec3 normal{0, 1, 0};
                    if (mesh->HasNormals()) {
                        const aiVector3D& n = mesh->mNormals[vi];
                        normal = Vec3Normalize(Vec3TransformNormal({n.x, n.y, n.z}, normalMatrix));
                    }
                    Vec2 uv[2];
                    for (int s = 0; s < sets; ++s) uv[s] = {mesh->mTextureCoords[s][vi].x, mesh->mTextureCoords[s][vi].y};
                    const int v = builder.AddVertex(Vec3TransformCoord({p.x, p.y, p.z}, toModel), normal, uv[0], uv[1]);
                    builder.SetInfluences(v, influences[vi]);
                    local.emplace(vi, v);
                    corner[k] = v;
                }
                builder.AddTriangle(material, corner[0], corner[1], corner[2]);
            }
            if (builder.VertexCount() > 0) Out.Mesh.Parts.push_back(builder.Take());
            ++chunk;
        }
        if (chunk > 1) Note("mesh " + name + " split into " + std::to_string(chunk) + " parts of at most 65535 corners");
    }
}

// Named leaf nodes without mesh, children or bone become locators. The root, index 0, is never
// one.
void TModelImporter::MakeLocators() {
    for (size_t n = 1; n < Nodes.size(); ++n) {
        const TNodeInfo& info = Nodes[n];
        const char* name = info.Node->mName.C_Str();
        if (info.Bone >= 0 || info.Node->mNumMeshes > 0 || info.Node->mNumChildren > 0 || !*name) continue;
        // Assimp's FBX reader puts this mark into the names of helper nodes it makes for pivots;
        // they are no points of the model.
        if (strstr(name, "$AssimpFbx$")) continue;
        TEMDLocator& loc = Out.Mesh.Locators.emplace_back();
        CopyText(loc.Name, name);
        Matrix frame = ToMatrix(Rigid(ToMatrix(info.Global)));
        for (int p = info.Parent; p >= 0; p = Nodes[p].Parent) {
            if (Nodes[p].Bone < 0) continue;
            // Kept at its place relative to the bone as the file poses it, re-expressed at the
            // bone's bind frame, since the palette moves locators from there.
            loc.Bone = Nodes[p].Bone;
            // Without rotation: a locator posed at y 1.5 on a bone posed at y 1 is 0.5 above it,
            // and if the bind frame has the bone at y 2 it goes to 2.5. If no ancestor is a bone,
            // the loop ends and the frame stays as posed.
            Matrix restInverse;
            if (MatrixInverse(restInverse, ToMatrix(Rigid(ToMatrix(Nodes[p].Global)))))
                frame = frame * restInverse * ToMatrix(BindFrames[loc.Bone]);
            break;
        }
        const TFrame f = Rigid(frame);
        loc.Rotation = f.Rotation;
        loc.Translation = f.Translation;
    }
}

bool TModelImporter::MakeClips(std::string* error) {
    std::set<std::string> fileNames;
    for (unsigned a = 0; a < Scene->mNumAnimations; ++a) {
        const aiAnimation* anim = Scene->mAnimations[a];
        // Files may leave the rate at 0, meaning unknown; 25 ticks per second is then assumed.
        const double tps = anim->mTicksPerSecond > 0 ? anim->mTicksPerSecond : 25.0;
        const double durationMs = anim->mDuration > 0 ? anim->mDuration / tps * 1000.0 : 0.0;
        const int interval = std::max(1, Options.KeyInterval);
        // At least one interval, so even an animation of no duration gets two keys.
        const int length = std::max(interval, static_cast<int>(std::lround(durationMs)));
        // The last key falls on or after the end: at 40 ms, a length of 1000 gives 25 + 1 = 26
        // keys and one of 1010 gives 25 + 2 = 27, the last at 1040.
        const int keys = length / interval + (length % interval ? 2 : 1);
        const std::string label = anim->mName.length ? Sanitize(anim->mName.C_Str()) : "Anim" + std::to_string(a + 1);
        if (keys > kMaxClipKeys) {
            Note("animation " + label + " is too long for " + std::to_string(interval) + " ms keys; left out");
            continue;
        }
        std::map<int, const aiNodeAnim*> channels;
        for (unsigned c = 0; c < anim->mNumChannels; ++c) {
            const int node = NodeByName(anim->mChannels[c]->mNodeName.C_Str());
            if (node >= 0) channels[node] = anim->mChannels[c];
        }
        TImportedClip& out = Out.Clips.emplace_back();
        // MakeGraph cuts the base, the underscore and the extension off again, so it must change
        // along with this form.
        out.FileName = Unique(Base + "_" + label.substr(0, 40), fileNames) + ".ESA";
        TESAAnimClip& clip = out.Clip;
        clip.Length = length;
        clip.KeyInterval = interval;
        for (size_t b = 0; b < BoneNodes.size(); ++b) {
            TESATrack& track = clip.Tracks.emplace_back();
            CopyText(track.Name, Out.Mesh.Bones[b].Name);
            track.Parent = Out.Mesh.Bones[b].Parent;
        }
        // Worked out for all nodes, since a node that is no bone can still move the bones below
        // it.
        std::vector<aiMatrix4x4> global(Nodes.size());
        for (int k = 0; k < keys; ++k) {
            const int ms = k * interval;
            // The time is held at the animation's end, so a key beyond it repeats the final pose.
            const double ticks = std::min<double>(ms, durationMs) / 1000.0 * tps;
            for (size_t n = 0; n < Nodes.size(); ++n) {
                aiMatrix4x4 local = Nodes[n].Node->mTransformation;
                auto it = channels.find(static_cast<int>(n));
                if (it != channels.end()) {
                    aiVector3D scale, position;
                    aiQuaternion rotation;
                    // The node's own parts serve as fallbacks, so a channel with rotation keys
                    // alone keeps the file's scale and position.
                    local.Decompose(scale, rotation, position);
                    const aiNodeAnim* ch = it->second;
                    scale = Interpolate(ch->mScalingKeys, ch->mNumScalingKeys, ticks, scale);
                    rotation = Interpolate(ch->mRotationKeys, ch->mNumRotationKeys, ticks, rotation);
                    position = Interpolate(ch->mPositionKeys, ch->mNumPositionKeys, ticks, position);
                    local = aiMatrix4x4(scale, rotation, position);
                }
                global[n] = Nodes[n].Parent >= 0 ? global[Nodes[n].Parent] * local : local;
            }
            for (size_t b = 0; b < BoneNodes.size(); ++b) {
                TFrame f = Rigid(ToMatrix(global[BoneNodes[b]]));
                // q and -q describe one rotation, yet blending keys of opposite sign can go the
                // long way round, hence the sign change below.
                TESATrack& track = clip.Tracks[b];
                // Neighbouring keys on the same side of the quaternion sphere.
                if (!track.RotationKeys.empty() && QuaternionDot(track.RotationKeys.back().Rotation, f.Rotation) < 0)
                    f.Rotation = {-f.Rotation.x, -f.Rotation.y, -f.Rotation.z, -f.Rotation.w};
                track.PositionKeys.push_back({ms, f.Translation});
                track.RotationKeys.push_back({ms, f.Rotation});
            }
        }
        clip.Loaded = true;
    }
    (void)error;
    return true;
}

// One looped node per clip, each linked to all others, so n clips give n * (n - 1) links: 6 for
// three clips, none for one.
void TModelImporter::MakeGraph() {
    if (Out.Clips.empty()) return;
    Out.HasGraph = true;
    Out.GraphFileName = Base + ".eap";
    TAnimGraphFile& g = Out.Graph;
    std::set<std::string> names;
    for (size_t i = 0; i < Out.Clips.size(); ++i) {
        std::string label = Out.Clips[i].FileName.substr(Base.size() + 1);
        label = label.substr(0, label.size() - 4);  // without ".ESA"
        TAnimNodeRecord& node = g.Nodes.emplace_back();
        CopyText(node.Name, Unique(label.substr(0, 60), names).c_str());
        node.AnimSequence = static_cast<int>(i);
        node.Looped = true;
        // Places the nodes five to a row: i = 7 gives x = 0.2 + 0.15 * 2 = 0.5 and y = 0.3 + 0.2 =
        // 0.5.
        node.x = 0.2f + 0.15f * static_cast<float>(i % 5);
        node.y = 0.3f + 0.2f * static_cast<float>(i / 5);
        TAnimSequenceRecord& seq = g.Sequences.emplace_back();
        CopyText(seq.Name, Out.Clips[i].FileName.c_str());
        CopyText(seq.Path, Options.ClipFolder.c_str());
    }
    // Every clip reaches every other by "Link" with the other's node name.
    for (TAnimNodeRecord& node : g.Nodes) {
        // A second pass, because links need the names of all nodes; the list no longer grows, so
        // references into it hold.
        for (const TAnimNodeRecord& other : g.Nodes) {
            if (&other == &node) continue;
            TAnimLinkRecord& link = node.Links.emplace_back();
            CopyText(link.Command, other.Name);
            CopyText(link.Target, other.Name);
        }
        if (!node.Links.empty()) node.DefLink = 0;
    }
    CopyText(g.StartNode, g.Nodes[0].Name);
    g.Counter = static_cast<int>(g.Nodes.size());
}

bool TModelImporter::Run(std::string* error) {
    CollectNodes(Scene->mRootNode, -1);
    if (Refs.empty()) {
        if (error) *error = "the model has no triangles";
        return false;
    }
    // Order matters from here: bones need mesh placements, parts need bones and materials,
    // locators need bind frames, clips need the finished bone list, and the graph is made from the
    // clips.
    PlaceMeshes();
    if (!ChooseBones(error)) return false;
    MakeBones();
    MakeMaterials();
    MakeParts();
    MakeLocators();
    if (!MakeClips(error)) return false;
    MakeGraph();
    Out.Mesh.Version = kEMDVersion306;
    std::string why;
    if (!Out.Mesh.Build(&why)) {
        if (error) *error = "the converted mesh does not check: " + why;
        return false;
    }
    return true;
}

}  // namespace

bool ImportModel(const char* path, const char* base, const TImportOptions& options, TImportResult& result,
                 std::string* error) {
    // Emptied first, so a failed import leaves nothing from an earlier one.
    result = TImportResult();
    // Owns the scene, which goes when this function returns; whatever the result keeps must be
    // copied out of it.
    Assimp::Importer importer;
    // Together with aiProcess_SortByPType this drops points and lines, so that triangles are left.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    importer.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, 4);
    const unsigned flags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals |
                           aiProcess_LimitBoneWeights | aiProcess_SortByPType | aiProcess_ValidateDataStructure;
    const aiScene* scene = importer.ReadFile(path, flags);
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        if (error) *error = std::string("the model cannot be read: ") + importer.GetErrorString();
        return false;
    }
    // The up axis is turned while the model is still in its own right-handed space, before the
    // change of hand.
    char up = options.UpAxis;
    int declared = 1;
    // A caller's choice wins: the file's declaration is used only while up is 0.
    if (scene->mMetaData && scene->mMetaData->Get("UpAxis", declared) && declared == 2 && !up) {
        up = 'z';
        result.Notes.push_back("the model declares z as its up axis; it is turned to y (--up-axis y keeps it)");
    }
    if (up == 'z') {
        aiMatrix4x4 turn;
        aiMatrix4x4::RotationX(static_cast<float>(-AI_MATH_HALF_PI), turn);
        // Turning by -90 degrees about x takes (0, 0, 1) to (0, 1, 0). On the left of the product
        // it acts after the root's own transform and so carries the nodes below it along.
        scene->mRootNode->mTransformation = turn * scene->mRootNode->mTransformation;
    }
    // Mirrors the scene and with it flips winding and texture v, so meshes, bone offsets and keys
    // change together.
    scene = importer.ApplyPostProcessing(aiProcess_ConvertToLeftHanded);
    if (!scene) {
        if (error) *error = std::string("the model cannot be converted: ") + importer.GetErrorString();
        return false;
    }
    TModelImporter run(scene, path, base, options, result);
    return run.Run(error);
}

// Writes the mesh first and stops at the first failure, leaving earlier files in place. Clips,
// graph and textures go into the mesh's folder by bare name.
bool WriteImport(const TImportResult& result, const char* emdPath, std::string* error) {
    const std::filesystem::path dir = std::filesystem::path(emdPath).parent_path();
    auto write = [&](const std::filesystem::path& p, const void* data, size_t size) {
        if (WriteFileAtomic(p.string().c_str(), data, size)) return true;
        if (error) *error = "cannot write " + p.string();
        return false;
    };
    const std::vector<uint8_t> emd = WriteEMD(result.Mesh, kEMDVersion306);
    if (!write(emdPath, emd.data(), emd.size())) return false;
    for (const TImportedClip& clip : result.Clips) {
        const std::vector<uint8_t> bytes = clip.Clip.Write();
        if (!write(dir / clip.FileName, bytes.data(), bytes.size())) return false;
    }
    if (result.HasGraph) {
        const std::string text = result.Graph.Write();
        if (!write(dir / result.GraphFileName, text.data(), text.size())) return false;
    }
    for (const auto& texture : result.Textures) {
        const std::filesystem::path target = dir / texture.first;
        std::error_code ec;
        if (std::filesystem::exists(target, ec)) continue;  // never overwrite a texture already there
        if (!write(target, texture.second.data(), texture.second.size())) return false;
    }
    return true;
}
