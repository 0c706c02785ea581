/*
 * Reads, samples and writes skeletal clips. Parse checks the header, reads all tracks into a local
 * list and publishes them only once everything has passed; SampleBone then blends the two keys
 * around a time into one bone matrix. The vertex queries answer that nothing is driven, because
 * these clips move bones only. ReadSkeleton walks the same layout but keeps just names and
 * parents, and Write emits the fields in the order Parse reads them.
 */
#include "mesh/TESAAnimClip.h"

#include "mesh/BinaryWriter.h"
#include "platform/BinaryReader.h"
#include "platform/Text.h"
#include "render/Math.h"

namespace {

constexpr size_t kMaxNameBytes = 4095;
// Smallest track: empty name, parent, two key counts.
constexpr size_t kMinTrackBytes = 13;

bool Fail(std::string* error, const char* what) {
    if (error) *error = what;
    return false;
}

// Header up to and including the track count; the reader stands at the first track.
bool ReadHeader(TBinaryReader& r, int32_t& length, int32_t& interval, uint32_t& tracks, std::string* error) {
    if (r.U32() != kESAMagic || !r.Ok()) return Fail(error, "not an ESA file");
    if (r.U16() != kESAVersion) return Fail(error, "unsupported ESA version");
    length = r.I32();
    interval = r.I32();
    // The smallest track takes 13 bytes: 1 for the terminator of an empty name, 4 for the parent
    // and 4 for each of the two key counts.
    tracks = r.Count(kMinTrackBytes);
    if (!r.Ok()) return Fail(error, "track count exceeds the file");
    if (length <= 0) return Fail(error, "clip length is not positive");
    if (interval <= 0) return Fail(error, "key interval is not positive");
    return true;
}

// A parent out of range is kept (a save writes it back) and counted; nothing follows parents.
bool ReadName(TBinaryReader& r, char (&name)[128], int32_t& parent, uint32_t tracks, int& loose) {
    CopyText(name, r.CString(kMaxNameBytes).c_str());
    parent = r.I32();
    // The count is widened to a signed type because comparing against the unsigned one would turn
    // a parent of -1, which is allowed, into 4294967295 and count it as loose.
    if (parent < -1 || parent >= static_cast<int64_t>(tracks)) ++loose;
    return r.Ok();
}

}  // namespace

Matrix TESAAnimClip::SampleBone(float t, int bone) const {
    if (!Loaded || bone < 0 || bone >= static_cast<int>(Tracks.size())) return Matrix();
    const TESATrack& track = Tracks[bone];
    // The position count stands for both lists: Parse rejects a track whose rotation count
    // differs, so one index is valid in either.
    const size_t n = track.PositionKeys.size();
    if (n == 0) return Matrix();
    // A single key is a constant pose, and it has to be handled here because the blend below reads
    // a second key.
    if (n == 1) {
        Matrix m = MatrixRotationQuaternion(track.RotationKeys[0].Rotation);
        m._41 = track.PositionKeys[0].Position.x;
        m._42 = track.PositionKeys[0].Position.y;
        m._43 = track.PositionKeys[0].Position.z;
        return m;
    }
    // Keys d and d + 1 are both read, so d may be at most n - 2; with 5 keys the last usable pair
    // is 3 and 4.
    const size_t d = ClipKeyIndex(t, KeyInterval, n);
    const TESAPositionKey& p0 = track.PositionKeys[d];
    const TESAPositionKey& p1 = track.PositionKeys[d + 1];
    // The position keys' times set the fraction for the rotation too; the times stored in the
    // rotation keys are not consulted.
    const float x = ClipKeyFraction(t, p0.Time, p1.Time);
    Matrix m = MatrixRotationQuaternion(QuaternionSlerp(track.RotationKeys[d].Rotation, track.RotationKeys[d + 1].Rotation, x));
    const Vec3 p = Vec3Lerp(p0.Position, p1.Position, x);
    m._41 = p.x;
    m._42 = p.y;
    m._43 = p.z;
    return m;
}

bool TESAAnimClip::VertexPosition(Vec3& out, float, int, int) const {
    out = {0, 0, 0};
    return false;
}

bool TESAAnimClip::VertexNormal(Vec3& out, float, int, int, int) const {
    out = {0, 1, 0};
    return false;
}

int TESAAnimClip::DrivenPart(const char*) const { return -1; }

// Appends to the name it is given, so "Single" becomes "Single_Anim"; calling it twice on one
// string would add the suffix twice.
void TESAAnimClip::DecorateTechnique(std::string& name) const { name += "_Anim"; }

bool TESAAnimClip::Parse(const uint8_t* data, size_t size, std::string* error) {
    // The old clip is dropped before anything is read, so a failed parse leaves no tracks and
    // Loaded false instead of the previous animation.
    Loaded = false;
    LooseParents = 0;
    Tracks.clear();
    Length = KeyInterval = 0;
    TBinaryReader r(data, size);
    int32_t length = 0, interval = 0;
    uint32_t count = 0;
    if (!ReadHeader(r, length, interval, count, error)) return false;
    std::vector<TESATrack> tracks(count);
    for (TESATrack& track : tracks) {
        if (!ReadName(r, track.Name, track.Parent, count, LooseParents)) return Fail(error, "track name runs past the end of the file");
        // A position key is 16 bytes, 4 for the time and 12 for three floats; a rotation key has a
        // fourth float and is 20.
        const uint32_t positions = r.Count(16);
        track.PositionKeys.resize(positions);
        for (TESAPositionKey& k : track.PositionKeys) {
            k.Time = r.I32();
            k.Position.x = r.F32();
            k.Position.y = r.F32();
            k.Position.z = r.F32();
        }
        const uint32_t rotations = r.Count(20);
        track.RotationKeys.resize(rotations);
        for (TESARotationKey& k : track.RotationKeys) {
            k.Time = r.I32();
            k.Rotation.x = r.F32();
            k.Rotation.y = r.F32();
            k.Rotation.z = r.F32();
            k.Rotation.w = r.F32();
        }
        if (!r.Ok()) return Fail(error, "keys run past the end of the file");
        // Position and rotation keys of one index belong together.
        if (positions != rotations) return Fail(error, "position and rotation key counts differ");
    }
    Tracks = std::move(tracks);
    Length = length;
    KeyInterval = interval;
    Loaded = true;
    return true;
}

bool TESAAnimClip::ReadSkeleton(const uint8_t* data, size_t size, std::vector<TESABoneName>& bones, std::string* error) {
    bones.clear();
    TBinaryReader r(data, size);
    int32_t length = 0, interval = 0;
    uint32_t count = 0;
    if (!ReadHeader(r, length, interval, count, error)) return false;
    std::vector<TESABoneName> list(count);
    int loose = 0;
    for (TESABoneName& bone : list) {
        if (!ReadName(r, bone.Name, bone.Parent, count, loose)) return Fail(error, "track name runs past the end of the file");
        const uint32_t positions = r.Count(16);
        // Widened before multiplying, since 268435456 keys times 16 would wrap to 0 in 32 bits.
        r.Skip(size_t(positions) * 16);
        const uint32_t rotations = r.Count(20);
        r.Skip(size_t(rotations) * 20);
        if (!r.Ok()) return Fail(error, "keys run past the end of the file");
    }
    // The caller's list is filled only after the last track has been read; on failure it stays
    // empty.
    bones = std::move(list);
    return true;
}

// Parse accepts the result only if Length and KeyInterval are positive, so a clip built by hand
// needs both set before it is written.
std::vector<uint8_t> TESAAnimClip::Write() const {
    TBinaryWriter w;
    w.U32(kESAMagic);
    w.U16(kESAVersion);
    w.I32(Length);
    w.I32(KeyInterval);
    w.I32(static_cast<int32_t>(Tracks.size()));
    for (const TESATrack& track : Tracks) {
        w.CString(track.Name);
        w.I32(track.Parent);
        w.I32(static_cast<int32_t>(track.PositionKeys.size()));
        for (const TESAPositionKey& k : track.PositionKeys) {
            w.I32(k.Time);
            w.Vec(k.Position);
        }
        w.I32(static_cast<int32_t>(track.RotationKeys.size()));
        for (const TESARotationKey& k : track.RotationKeys) {
            w.I32(k.Time);
            w.Quat4(k.Rotation);
        }
    }
    return w.Take();
}
