#pragma once
// A clip an animation graph plays: skeletal (TESAAnimClip, bone matrices) or frame by frame
// (TEFAAnimClip, vertex positions). Times are milliseconds. A clip that did not load samples
// identity bones and no vertices, so a model shows its bind pose instead of failing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/MathTypes.h"

class TAnimClip {
public:
    virtual ~TAnimClip() = default;

    // Bone matrix of bone at time t; identity when not loaded or out of range.
    virtual Matrix SampleBone(float t, int bone) const = 0;
    // Position of a vertex of a clip part at time t; false (and (0, 0, 0)) when the clip does
    // not drive that vertex.
    virtual bool VertexPosition(Vec3& out, float t, int part, int vertex) const = 0;
    // One of the vertex's normals at time t; false (and (0, 1, 0)) when out of range.
    virtual bool VertexNormal(Vec3& out, float t, int part, int vertex, int normal) const = 0;
    // The clip part driving the mesh part of that name (any letter case), or -1.
    virtual int DrivenPart(const char* partName) const = 0;
    // Parses a whole file image; false (with the reason) for a bad one, which leaves the clip
    // unloaded.
    virtual bool Parse(const uint8_t* data, size_t size, std::string* error) = 0;
    virtual void DecorateTechnique(std::string& name) const = 0;
    virtual int GetLength() const = 0;
    virtual int GetKeyInterval() const = 0;
    // The file image of the clip.
    virtual std::vector<uint8_t> Write() const = 0;

    bool IsLoaded() const { return Loaded; }

    char FileName[128] = {};
    char Folder[128] = {};
    bool Loaded = false;
    // Track parents out of range the last Parse kept (a save writes them back; nothing follows
    // them). The loader says so in one log line.
    int LooseParents = 0;
};

// Largest clip file the loaders read.
constexpr size_t kMaxClipFileBytes = size_t(256) << 20;

// Key k of a clip lies at k x interval: the first of the two keys around t is t / interval,
// limited so that a next key exists (keyCount at least 2, interval above 0).
size_t ClipKeyIndex(float t, int keyInterval, size_t keyCount);
// Where t lies between key times a and b, limited to 0..1; 0 when b does not come after a.
float ClipKeyFraction(float t, int32_t a, int32_t b);
