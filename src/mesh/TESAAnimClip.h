#pragma once
// A skeletal clip (.ESA): per bone, position and rotation keys in model space, evenly spaced.
//
//   "esa\0", version 0x303 (u16), Length ms, KeyInterval ms, track count, then per track:
//   bone name, parent index, position keys (time, x, y, z), rotation keys (time, x, y, z, w)
#include "mesh/TAnimClip.h"

constexpr uint32_t kESAMagic = 0x00617365;  // "esa\0"
constexpr uint16_t kESAVersion = 0x303;

struct TESAPositionKey {
    int32_t Time = 0;
    Vec3 Position;
};

struct TESARotationKey {
    int32_t Time = 0;
    Quat Rotation;
};

struct TESATrack {
    char Name[128] = {};
    int32_t Parent = -1;
    std::vector<TESAPositionKey> PositionKeys;
    std::vector<TESARotationKey> RotationKeys;
};

// A bone as the skeleton of a clip names it.
struct TESABoneName {
    char Name[128] = {};
    int32_t Parent = -1;
};

class TESAAnimClip : public TAnimClip {
public:
    Matrix SampleBone(float t, int bone) const override;
    bool VertexPosition(Vec3& out, float t, int part, int vertex) const override;
    bool VertexNormal(Vec3& out, float t, int part, int vertex, int normal) const override;
    int DrivenPart(const char* partName) const override;
    bool Parse(const uint8_t* data, size_t size, std::string* error) override;
    void DecorateTechnique(std::string& name) const override;
    int GetLength() const override { return Length; }
    int GetKeyInterval() const override { return KeyInterval; }
    std::vector<uint8_t> Write() const override;

    // The bone list of a clip image, keys skipped; false for a bad image.
    static bool ReadSkeleton(const uint8_t* data, size_t size, std::vector<TESABoneName>& bones, std::string* error);

    std::vector<TESATrack> Tracks;
    int32_t Length = 0;
    int32_t KeyInterval = 0;
};
