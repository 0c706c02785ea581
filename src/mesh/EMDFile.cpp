/*
 * Converts between the bytes of an EMD file and the records of a TEMDMesh. ReadEMD pulls
 * materials, bones, locators, parts and face groups in file order through one shared
 * TBinaryReader, so a helper that reads a byte too few or too many shifts everything after it.
 * Counts are read together with the smallest size of one record, which catches those the rest of
 * the file cannot hold. WriteEMD walks the same layout with a TBinaryWriter, so a change to a
 * record has to be made on both sides.
 */
#include "mesh/EMDFile.h"

#include <cstring>

#include "mesh/BinaryWriter.h"
#include "platform/BinaryReader.h"
#include "platform/Text.h"

namespace {

// Names in the file may be longer than the fields that keep them; they are cut to fit.
constexpr size_t kMaxNameBytes = 4095;

// The result is false in every case, so a caller can set the message and leave in one return;
// error may be null.
bool Fail(std::string* error, const char* what) {
    if (error) *error = what;
    return false;
}

Vec3 ReadVec3(TBinaryReader& r) {
    Vec3 v;
    v.x = r.F32();
    v.y = r.F32();
    v.z = r.F32();
    return v;
}

Quat ReadQuat(TBinaryReader& r) {
    Quat q;
    q.x = r.F32();
    q.y = r.F32();
    q.z = r.F32();
    q.w = r.F32();
    return q;
}

// The braces make the three reads run left to right; as plain function arguments their order would
// be unspecified and the corners could swap.
TEMDTriple ReadTriple(TBinaryReader& r) { return {r.I32(), r.I32(), r.I32()}; }

bool ReadMaterials(TBinaryReader& r, uint16_t version, uint16_t count, const char* folder, TEMDMesh& mesh) {
    // Here old means below 0x305, while ReadEMD and WriteEMD use the same name for below 0x303.
    const bool old = version < kEMDVersion305;
    // The smallest material is 40 + 4 + 4 bytes and two empty names of one NUL each, 50 in all;
    // from 0x305 it is three 32-bit values, 12 bytes.
    if (!r.CanRead(count, old ? 50 : 12)) return false;
    mesh.Materials.resize(count);
    for (TEMDMaterial& mat : mesh.Materials) {
        uint32_t names = 2;
        if (old) {
            r.Skip(40);
            mat.WrapU = r.I32();
            mat.WrapV = r.I32();
        } else {
            mat.WrapU = r.I32();
            mat.WrapV = r.I32();
            names = r.Count(1);
        }
        if (!r.Ok()) return false;
        mat.TextureCount = static_cast<int>(names < uint32_t(kMaxMaterialTextures) ? names : kMaxMaterialTextures);
        // Names past the last slot are still read, since the next material starts only after them;
        // they are then dropped.
        for (uint32_t i = 0; i < names; ++i) {
            std::string name = r.CString(kMaxNameBytes);
            if (!r.Ok()) return false;
            if (i >= uint32_t(kMaxMaterialTextures)) continue;
            CopyText(mat.Slots[i].File, name.c_str());
            CopyText(mat.Slots[i].Folder, folder);
        }
    }
    return r.Ok();
}

bool ReadVertex(TBinaryReader& r, bool old, TEMDVertex& v) {
    v.Position = ReadVec3(r);
    // An influence is a bone and a weight, 8 bytes; below 0x303 another 12 bytes follow that are
    // skipped.
    const size_t influenceSize = old ? 20 : 8;
    const uint32_t n = r.Count(influenceSize);
    v.Influences.resize(n);
    for (TEMDInfluence& in : v.Influences) {
        in.Bone = r.I32();
        in.Weight = r.F32();
        if (old) r.Skip(12);
    }
    // Each normal is followed by one block per influence of the vertex, which is not kept. With 2
    // influences in a 0x306 file that is 16 bytes, so a normal takes 28 bytes in the file.
    const size_t pairs = size_t(n) * influenceSize;
    const uint32_t normals = r.Count(12 + pairs);
    v.Normals.resize(normals);
    for (Vec3& normal : v.Normals) {
        normal = ReadVec3(r);
        r.Skip(pairs);
    }
    const uint32_t channels = r.Count(4);
    v.Channels.resize(channels);
    for (auto& channel : v.Channels) {
        const uint32_t k = r.Count(8);
        channel.resize(k);
        for (Vec2& uv : channel) {
            uv.x = r.F32();
            uv.y = r.F32();
        }
        if (!r.Ok()) return false;
    }
    return r.Ok();
}

bool ReadGroup(TBinaryReader& r, TEMDFaceGroup& g) {
    g.Material = r.I32();
    // A face needs 24 bytes here, 12 for its vertex triple and 12 for its normal triple. All
    // vertex triples come before the first normal triple, so the two lists are read in separate
    // loops.
    const uint32_t faces = r.Count(24);
    g.VertexIndices.resize(faces);
    for (TEMDTriple& t : g.VertexIndices) t = ReadTriple(r);
    g.NormalIndices.resize(faces);
    for (TEMDTriple& t : g.NormalIndices) t = ReadTriple(r);
    const uint32_t sets = r.U32();
    if (!r.Ok()) return false;
    // Sets of a group without faces hold no data, so their count says nothing about the file.
    if (faces == 0) return true;
    // The size of a set depends on the face count: with 10 faces each set takes 120 bytes. The
    // check comes before the resize so that a damaged count cannot ask for a huge array.
    if (!r.CanRead(sets, size_t(12) * faces)) return false;
    g.TexIndices.resize(sets);
    for (auto& set : g.TexIndices) {
        set.resize(faces);
        for (TEMDTriple& t : set) t = ReadTriple(r);
    }
    return r.Ok();
}

void WriteName(TBinaryWriter& w, const char* text) { w.CString(text); }

}  // namespace

bool IsEMDVersion(uint16_t version) {
    return version == kEMDVersion300 || version == kEMDVersion303 || version == kEMDVersion305 ||
           version == kEMDVersion306;
}

bool ReadEMD(const uint8_t* data, size_t size, const char* textureFolder, TEMDMesh& mesh, std::string* error) {
    // Whatever the mesh held before is dropped first, even if the parse then fails.
    mesh = TEMDMesh();
    TBinaryReader r(data, size);
    if (r.U32() != kEMDMagic || !r.Ok()) return Fail(error, "not an EMD file");
    const uint16_t version = r.U16();
    // The layout is chosen below by comparing versions with < and >=, so without this check an
    // unknown 0x304 would be parsed as if it were 0x303.
    if (!IsEMDVersion(version)) return Fail(error, "unsupported EMD version");
    mesh.Version = version;
    const uint16_t materials = r.U16();
    r.Skip(2);
    const bool old = version < kEMDVersion303;

    if (!ReadMaterials(r, version, materials, textureFolder ? textureFolder : "", mesh))
        return Fail(error, "materials run past the end of the file");

    // The smallest bone is an empty name (1 byte) and a parent (4); from 0x303 the rotation (16)
    // and translation (12) bring it to 33.
    const uint32_t bones = r.Count(version >= kEMDVersion303 ? 33 : 5);
    if (!r.Ok()) return Fail(error, "bone count exceeds the file");
    mesh.Bones.resize(bones);
    for (TEMDBone& bone : mesh.Bones) {
        CopyText(bone.Name, r.CString(kMaxNameBytes).c_str());
        bone.Parent = r.I32();
        if (version >= kEMDVersion303) {
            bone.BindRotation = ReadQuat(r);
            bone.BindTranslation = ReadVec3(r);
        }
        if (!r.Ok()) return Fail(error, "bones run past the end of the file");
    }

    if (version == kEMDVersion306) {
        const uint32_t locators = r.Count(33);
        if (!r.Ok()) return Fail(error, "locator count exceeds the file");
        mesh.Locators.resize(locators);
        for (TEMDLocator& loc : mesh.Locators) {
            CopyText(loc.Name, r.CString(kMaxNameBytes).c_str());
            loc.Bone = r.I32();
            loc.Rotation = ReadQuat(r);
            loc.Translation = ReadVec3(r);
            if (!r.Ok()) return Fail(error, "locators run past the end of the file");
        }
    }

    uint32_t parts = r.U32();
    // Parts are the last block of the file, so the ones beyond the limit can be left unread
    // without upsetting anything after them.
    if (parts > kMaxEMDParts) parts = kMaxEMDParts;
    if (!r.CanRead(parts, 9)) return Fail(error, "part count exceeds the file");
    mesh.Parts.resize(parts);
    for (TEMDPart& part : mesh.Parts) {
        CopyText(part.Name, r.CString(kMaxNameBytes).c_str());
        // The smallest vertex is a position (12 bytes) and three zero counts for influences,
        // normals and channels (4 each), 24 in all.
        const uint32_t vertices = r.Count(24);
        if (!r.Ok()) return Fail(error, "vertex count exceeds the file");
        part.Vertices.resize(vertices);
        for (TEMDVertex& v : part.Vertices)
            if (!ReadVertex(r, old, v)) return Fail(error, "vertices run past the end of the file");
        const uint32_t groups = r.Count(12);
        if (!r.Ok()) return Fail(error, "face group count exceeds the file");
        part.Groups.resize(groups);
        for (TEMDFaceGroup& g : part.Groups)
            if (!ReadGroup(r, g)) return Fail(error, "face groups run past the end of the file");
    }
    // A file that parsed to the end can still be refused here, as the result of Build is the
    // result of the whole read.
    return mesh.Build(error);
}

// The version must be one that IsEMDVersion accepts, or ReadEMD will refuse the image.
std::vector<uint8_t> WriteEMD(const TEMDMesh& mesh, uint16_t version) {
    TBinaryWriter w;
    const bool old = version < kEMDVersion303;
    w.U32(kEMDMagic);
    w.U16(version);
    w.U16(static_cast<uint16_t>(mesh.Materials.size()));
    w.U16(0);
    for (const TEMDMaterial& mat : mesh.Materials) {
        if (version < kEMDVersion305) {
            w.Zeros(40);
            w.I32(mat.WrapU);
            w.I32(mat.WrapV);
            // These versions store no texture count, so exactly two names must be written; a
            // missing one becomes an empty string.
            for (int i = 0; i < 2; ++i) WriteName(w, i < mat.TextureCount ? mat.Slots[i].File : "");
        } else {
            w.I32(mat.WrapU);
            w.I32(mat.WrapV);
            w.I32(mat.TextureCount);
            for (int i = 0; i < mat.TextureCount && i < kMaxMaterialTextures; ++i) WriteName(w, mat.Slots[i].File);
        }
    }
    w.I32(static_cast<int32_t>(mesh.Bones.size()));
    for (const TEMDBone& bone : mesh.Bones) {
        WriteName(w, bone.Name);
        w.I32(bone.Parent);
        if (version >= kEMDVersion303) {
            w.Quat4(bone.BindRotation);
            w.Vec(bone.BindTranslation);
        }
    }
    if (version == kEMDVersion306) {
        w.I32(static_cast<int32_t>(mesh.Locators.size()));
        for (const TEMDLocator& loc : mesh.Locators) {
            WriteName(w, loc.Name);
            w.I32(loc.Bone);
            w.Quat4(loc.Rotation);
            w.Vec(loc.Translation);
        }
    }
    w.I32(static_cast<int32_t>(mesh.Parts.size()));
    for (const TEMDPart& part : mesh.Parts) {
        WriteName(w, part.Name);
        w.I32(static_cast<int32_t>(part.Vertices.size()));
        for (const TEMDVertex& v : part.Vertices) {
            w.Vec(v.Position);
            w.I32(static_cast<int32_t>(v.Influences.size()));
            for (const TEMDInfluence& in : v.Influences) {
                w.I32(in.Bone);
                w.F32(in.Weight);
                if (old) w.Zeros(12);
            }
            w.I32(static_cast<int32_t>(v.Normals.size()));
            for (const Vec3& n : v.Normals) {
                w.Vec(n);
                // Fills the blocks ReadVertex skips after each normal. The length must follow the
                // influence count just written: 3 influences give 60 bytes below 0x303 and 24 from
                // there on.
                w.Zeros(v.Influences.size() * (old ? 20 : 8));
            }
            w.I32(static_cast<int32_t>(v.Channels.size()));
            for (const auto& channel : v.Channels) {
                w.I32(static_cast<int32_t>(channel.size()));
                for (const Vec2& uv : channel) {
                    w.F32(uv.x);
                    w.F32(uv.y);
                }
            }
        }
        w.I32(static_cast<int32_t>(part.Groups.size()));
        for (const TEMDFaceGroup& g : part.Groups) {
            w.I32(g.Material);
            // This one count serves the vertex triples, the normal triples and every texture set,
            // so all of these lists must have the same length for the reader to stay in step.
            w.I32(g.FaceCount());
            for (const TEMDTriple& t : g.VertexIndices) w.Triple(t.data());
            for (const TEMDTriple& t : g.NormalIndices) w.Triple(t.data());
            w.I32(static_cast<int32_t>(g.TexIndices.size()));
            for (const auto& set : g.TexIndices)
                for (const TEMDTriple& t : set) w.Triple(t.data());
        }
    }
    return w.Take();
}
