#pragma once
// A frame clip (.EFA): keyed positions (and normals) for every vertex of the mesh parts it
// drives, evenly spaced.
//
//   "efa\0", version 0x306 (u16), Length ms, KeyInterval ms, part count, then per part:
//   name, vertex count, and per vertex: key count K, normal count N, K keys of
//   (x, y, z, time, N normals)
#include "mesh/TAnimClip.h"

constexpr uint32_t kEFAMagic = 0x00616665;  // "efa\0"
constexpr uint16_t kEFAVersion = 0x306;

struct TEFAKey {
    Vec3 Position;
    int32_t Time = 0;
};

struct TEFAVertexTrack {
    std::vector<TEFAKey> Keys;
    int NormalCount = 0;
    std::vector<Vec3> Normals;  // NormalCount per key, key by key
};

struct TEFAPart {
    char Name[64] = {};
    std::vector<TEFAVertexTrack> Vertices;
};

class TEFAAnimClip : public TAnimClip {
public:
    Matrix SampleBone(float t, int bone) const override { return Matrix(); }
    bool VertexPosition(Vec3& out, float t, int part, int vertex) const override;
    bool VertexNormal(Vec3& out, float t, int part, int vertex, int normal) const override;
    int DrivenPart(const char* partName) const override;
    bool Parse(const uint8_t* data, size_t size, std::string* error) override;
    void DecorateTechnique(std::string& name) const override {}
    int GetLength() const override { return Length; }
    int GetKeyInterval() const override { return KeyInterval; }
    std::vector<uint8_t> Write() const override;

    std::vector<TEFAPart> Parts;
    int32_t Length = 0;
    int32_t KeyInterval = 0;
};
