#pragma once
// The animation graph a model runs: a small state machine over the model's clips. Each node
// plays one clip, looping or once; a node that ends follows its default link; named links are
// taken on demand ("Link"); logic nodes pass straight on to one of their links, at random when
// asked; transitions blend the bone pose; timed events call named sinks (the model registers
// one that sends scene commands).
//
// Time is whole milliseconds since the current node was entered; the blend is in seconds.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mesh/TAnimClip.h"
#include "mesh/TAnimGraphFile.h"
#include "mesh/TAnimation.h"
#include "mesh/TESAAnimClip.h"
#include "scene/PropertyTypes.h"

class CClipLoader;

struct TAnimGraphBone {
    char Name[128] = {};
    int32_t Parent = -1;
    Matrix Bind;
    Matrix InverseBind;
    Matrix Sampled;
    Matrix Skin;
    Matrix PreviousSkin;  // the pose blended from
};

struct TAnimGraphLink {
    char Command[64] = {};
    char Target[64] = {};
    float BlendTime = 0.2f;
};

struct TAnimGraphEvent {
    float Time = 0;  // seconds into the node
    char Command[32] = {};
    TCommandParam P[7] = {};
    bool Fired = false;
};

struct TAnimGraphNode {
    char Name[64] = {};
    bool Looped = true;
    int StartFrame = -1;
    int EndFrame = -1;
    int DefLink = -1;
    int AnimSequence = -1;
    bool LogicNode = false;
    bool RNDLinkMove = false;
    std::vector<TAnimGraphLink> Links;
    std::vector<TAnimGraphEvent> Events;
};

// A sink gets the event's seven parameters p1 .. p7.
using TAnimSink = std::function<void(const TCommandParam* params)>;

struct TAnimGraphSink {
    char Name[32] = {};
    TAnimSink Callback;
};

class TAnimGraph : public TAnimation {
public:
    // TAnimation.
    void Clear() override;
    void Update(float dt) override;
    void EvaluateBones() override;
    void DecorateTechnique(std::string& name) override;
    bool VertexPosition(Vec3& out, int clipPart, int vertex) override;
    int DrivenPart(const char* partName) override;
    int BoneCount() const override { return static_cast<int>(Bones.size()); }
    const Matrix& BoneMatrix(int bone) const override;
    void BindToMesh(const TEMDMesh& mesh) override;

    // Builds the graph from a file's text (CClipLoader::LoadGraph reads the file), loading its
    // clips through the loader; a text that does not parse leaves the graph without nodes.
    // Ends with Reset.
    bool LoadText(const char* text, size_t size, CClipLoader& loader, std::string* error = nullptr);
    // The same from records; clips come through the loader.
    void Build(const TAnimGraphFile& file, CClipLoader& loader);

    void SetSink(const TAnimSink& callback, const char* name);
    // Takes the current node's link of that command (or one behind a logic node it links to).
    bool Link(const char* command);
    // Back to the start node; a looping start node begins at a random phase.
    void Reset();
    void Transition(TAnimGraphNode* node, float blend);
    TAnimGraphNode* FindNode(const char* name);

    // The bone list, bind poses identity until BindToMesh.
    void SetSkeleton(const std::vector<TESABoneName>& bones);
    // A clip appended after those loaded (tests and tools build graphs by hand).
    void AddClip(std::unique_ptr<TAnimClip> clip) { Clips.push_back(std::move(clip)); }
    TAnimClip* ClipOf(const TAnimGraphNode* node) const;
    TAnimClip* CurrentClip() const { return ClipOf(Current); }

    std::vector<TAnimGraphBone> Bones;
    std::vector<TAnimGraphSink> Sinks;
    std::vector<std::unique_ptr<TAnimClip>> Clips;
    std::vector<TAnimGraphNode> Nodes;
    TAnimGraphNode* StartNode = nullptr;
    TAnimGraphNode* Current = nullptr;
    int64_t Time = 0;
    TAnimGraphNode* Previous = nullptr;
    int64_t PreviousTime = 0;
    float BlendTotal = 0;
    float BlendLeft = 0;
    bool Entered = false;

private:
    void Fire(const TAnimGraphEvent& event);
    // Counts transitions, so an event whose sink moved the graph ends the update it fired in.
    uint64_t Transitions = 0;
};
