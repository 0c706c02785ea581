#pragma once
// The text of an effect file (".fx"), parsed without a device: GLSL blocks, techniques, passes
// with their state assignments, and the parameters (uniforms) the GLSL declares. The format is
// described in Data/Shaders/README.md. Parsing is kept apart from compiling so that it can be
// tested and fuzzed without GL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/EffectStates.h"

// Limits for anything read from an effect file.
constexpr size_t kMaxEffectFileBytes = size_t(1) << 20;
constexpr size_t kMaxEffectNameLength = 127;
constexpr size_t kMaxEffectTechniques = 64;
constexpr size_t kMaxEffectPasses = 32;        // per technique
constexpr size_t kMaxEffectAssignments = 256;  // per pass
constexpr uint32_t kMaxEffectArray = 4096;     // elements of one parameter

// A block of GLSL and the line of the file its first line is on.
struct TEffectSource {
    std::string Name;  // empty for @common
    std::string Text;
    int Line = 0;
};

struct TEffectAssignment {
    TEffectStateKind Kind = TEffectStateKind::Render;
    uint32_t Index = 0;  // stage or sampler; 0 for render states
    uint32_t State = 0;
    uint32_t Value = 0;
    int Line = 0;
};

struct TEffectPassDesc {
    std::string Name;
    std::string Vertex = "fixed";    // a @vertex name, or "fixed" for the built-in vertex stage
    std::string Fragment = "fixed";  // a @fragment name, or "fixed" for the stage combiner
    std::vector<TEffectAssignment> States;
    int Line = 0;
};

struct TEffectTechniqueDesc {
    std::string Name;
    std::vector<TEffectPassDesc> Passes;
    int Line = 0;
};

// A uniform of the GLSL: its floats per element and its element count (1 for a plain value;
// 0 when the array size is not a number the parser can read, so the device decides).
struct TEffectParamDecl {
    std::string Name;
    uint32_t PerElement = 1;
    uint32_t Elements = 1;
    // Matrices: columns and rows as GLSL names them (matCxR). A matrix of the engine (row-major
    // 4x4) set into matCxR gives its first C rows of R values each.
    uint32_t Columns = 0, Rows = 0;
    bool Array = false;
};

struct TEffectFile {
    int Version = 0;
    std::vector<TEffectSource> Common;
    std::vector<TEffectSource> Vertex;
    std::vector<TEffectSource> Fragment;
    std::vector<TEffectTechniqueDesc> Techniques;
    std::vector<TEffectParamDecl> Params;

    const TEffectSource* FindVertex(const std::string& name) const;
    const TEffectSource* FindFragment(const std::string& name) const;
};

// Parses an effect file held in memory. fileName labels the error, which reads
// "<fileName>(<line>): <what>". out is only complete when this returns true.
bool ParseEffectFile(const void* data, size_t size, const char* fileName, TEffectFile& out, std::string& error);

// The GLSL given to the device for one stage: the @common blocks, then the stage's own text,
// each behind a #line directive so that compiler messages count lines of the effect file.
std::string EffectStageText(const TEffectFile& file, const TEffectSource& stage);

// The uniforms declared in GLSL text (comments and samplers skipped), appended to out unless a
// parameter of that name is already there.
void ScanEffectUniforms(const std::string& glsl, std::vector<TEffectParamDecl>& out);
