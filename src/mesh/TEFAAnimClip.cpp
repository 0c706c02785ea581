/*
 * Reads, writes and samples clips that key the position and normals of each vertex of the parts
 * they drive. Parse fills local data and commits it at the end, setting Loaded; until then the
 * sampling methods return false. Sampling finds the pair of keys around a time from the even
 * KeyInterval, then blends by the times stored in those keys. Write emits the fields in the order
 * Parse reads them, so a change to one needs the same in the other.
 */
#include "mesh/TEFAAnimClip.h"

#include "mesh/BinaryWriter.h"
#include "platform/BinaryReader.h"
#include "platform/Text.h"
#include "render/Math.h"

namespace {

constexpr size_t kMaxNameBytes = 4095;

bool Fail(std::string* error, const char* what) {
    if (error) *error = what;
    return false;
}

}  // namespace

bool TEFAAnimClip::VertexPosition(Vec3& out, float t, int part, int vertex) const {
    out = {0, 0, 0};
    if (!Loaded || part < 0 || part >= static_cast<int>(Parts.size())) return false;
    const auto& vertices = Parts[part].Vertices;
    if (vertex < 0 || vertex >= static_cast<int>(vertices.size())) return false;
    const std::vector<TEFAKey>& keys = vertices[vertex].Keys;
    if (keys.empty()) return false;
    if (keys.size() == 1) {
        out = keys[0].Position;
        return true;
    }
    // ClipKeyIndex picks the earlier key of the pair. Since keys[k + 1] is read next, k must be at
    // most the size minus 2, which is why a single key is handled above.
    const size_t k = ClipKeyIndex(t, KeyInterval, keys.size());
    const float x = ClipKeyFraction(t, keys[k].Time, keys[k + 1].Time);
    out = Vec3Lerp(keys[k].Position, keys[k + 1].Position, x);
    return true;
}

bool TEFAAnimClip::VertexNormal(Vec3& out, float t, int part, int vertex, int normal) const {
    out = {0, 1, 0};
    if (!Loaded || part < 0 || part >= static_cast<int>(Parts.size())) return false;
    const auto& vertices = Parts[part].Vertices;
    if (vertex < 0 || vertex >= static_cast<int>(vertices.size())) return false;
    const TEFAVertexTrack& track = vertices[vertex];
    if (track.Keys.empty() || normal < 0 || normal >= track.NormalCount) return false;
    // Normals lie key by key, so an entry is at key x NormalCount + normal: with three normals per
    // key, normal 1 of key 2 is entry 7.
    const size_t stride = static_cast<size_t>(track.NormalCount);
    if (track.Keys.size() == 1) {
        out = track.Normals[normal];
        return true;
    }
    const size_t k = ClipKeyIndex(t, KeyInterval, track.Keys.size());
    const float x = ClipKeyFraction(t, track.Keys[k].Time, track.Keys[k + 1].Time);
    out = Vec3Lerp(track.Normals[k * stride + normal], track.Normals[(k + 1) * stride + normal], x);
    return true;
}

int TEFAAnimClip::DrivenPart(const char* partName) const {
    if (!Loaded) return -1;
    for (size_t i = 0; i < Parts.size(); ++i)
        if (EqualNoCase(Parts[i].Name, partName)) return static_cast<int>(i);
    return -1;
}

bool TEFAAnimClip::Parse(const uint8_t* data, size_t size, std::string* error) {
    Loaded = false;
    Parts.clear();
    Length = KeyInterval = 0;
    TBinaryReader r(data, size);
    if (r.U32() != kEFAMagic || !r.Ok()) return Fail(error, "not an EFA file");
    if (r.U16() != kEFAVersion) return Fail(error, "unsupported EFA version");
    const int32_t length = r.I32();
    const int32_t interval = r.I32();
    // A part takes at least 5 bytes, one to end its name and four for its vertex count; the part
    // count is held against that before the parts are allocated.
    const uint32_t partCount = r.Count(5);
    if (!r.Ok()) return Fail(error, "part count exceeds the file");
    if (length <= 0) return Fail(error, "clip length is not positive");
    if (interval <= 0) return Fail(error, "key interval is not positive");
    std::vector<TEFAPart> parts(partCount);
    for (TEFAPart& part : parts) {
        CopyText(part.Name, r.CString(kMaxNameBytes).c_str());
        const uint32_t vertices = r.Count(8);
        if (!r.Ok()) return Fail(error, "vertex count exceeds the file");
        part.Vertices.resize(vertices);
        for (TEFAVertexTrack& track : part.Vertices) {
            const uint32_t keys = r.U32();
            const uint32_t normals = r.U32();
            if (!r.Ok() || normals > INT32_MAX) return Fail(error, "vertex track runs past the end of the file");
            // A key is 16 bytes, three floats and a time, plus 12 for each normal: 52 bytes with
            // three normals. The check stands before the resizes so that a false count cannot ask
            // for memory the file does not back.
            if (keys > 0 && !r.CanRead(keys, 16 + size_t(12) * normals))
                return Fail(error, "key count exceeds the file");
            // With no keys the normal count was not checked against the data, so it is stored as
            // 0.
            track.NormalCount = keys > 0 ? static_cast<int>(normals) : 0;
            track.Keys.resize(keys);
            track.Normals.resize(size_t(keys) * track.NormalCount);
            // Runs on across the keys, which gives the layout VertexNormal indexes.
            size_t n = 0;
            for (TEFAKey& k : track.Keys) {
                k.Position.x = r.F32();
                k.Position.y = r.F32();
                k.Position.z = r.F32();
                k.Time = r.I32();
                for (int i = 0; i < track.NormalCount; ++i, ++n) {
                    track.Normals[n].x = r.F32();
                    track.Normals[n].y = r.F32();
                    track.Normals[n].z = r.F32();
                }
            }
            if (!r.Ok()) return Fail(error, "keys run past the end of the file");
        }
    }
    Parts = std::move(parts);
    Length = length;
    KeyInterval = interval;
    Loaded = true;
    return true;
}

std::vector<uint8_t> TEFAAnimClip::Write() const {
    TBinaryWriter w;
    w.U32(kEFAMagic);
    w.U16(kEFAVersion);
    w.I32(Length);
    w.I32(KeyInterval);
    w.I32(static_cast<int32_t>(Parts.size()));
    for (const TEFAPart& part : Parts) {
        w.CString(part.Name);
        w.I32(static_cast<int32_t>(part.Vertices.size()));
        for (const TEFAVertexTrack& track : part.Vertices) {
            w.I32(static_cast<int32_t>(track.Keys.size()));
            w.I32(track.NormalCount);
            for (size_t k = 0; k < track.Keys.size(); ++k) {
                w.Vec(track.Keys[k].Position);
                w.I32(track.Keys[k].Time);
                for (int i = 0; i < track.NormalCount; ++i) {
                    const size_t at = k * track.NormalCount + i;
                    // A missing normal is written as straight up, so each key still has the
                    // NormalCount entries Parse will read.
                    w.Vec(at < track.Normals.size() ? track.Normals[at] : Vec3{0, 1, 0});
                }
            }
        }
    }
    return w.Take();
}
