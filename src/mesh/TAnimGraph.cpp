/*
 * Runs a model's animation state machine: one node is current, its clip is sampled at a
 * millisecond clock, and links move the graph between nodes. Update advances that clock, fires due
 * events into the sinks and follows the default link when a node ends, while Link takes a link by
 * its command. Both change node through Transition, which saves the pose last evaluated so that
 * EvaluateBones can blend away from it. The graph holds its nodes by address, so Nodes must not
 * grow once StartNode and Current are set.
 */
#include "mesh/TAnimGraph.h"

#include <cmath>
#include <cstring>

#include "mesh/CClipLoader.h"
#include "mesh/TEFAAnimClip.h"
#include "mesh/TEMDMesh.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Text.h"
#include "render/Math.h"

namespace {

const Matrix kIdentity;

// Milliseconds an update of dt seconds adds: the whole part of dt x 1000, none for a negative or
// broken dt, and at most about eleven days in one step so the clock never overflows.
int64_t StepMs(float dt) {
    const double ms = double(dt) * 1000.0;
    // The negated comparison makes a NaN give 0 as well; a dt of 0.0166 gives 16, and one under a
    // millisecond gives 0.
    if (!(ms >= 1)) return 0;
    if (ms > 1e9) return 1000000000;
    return static_cast<int64_t>(ms);
}

// The extension of a clip file name picks its type: 1 skeletal, 2 frame clip, 0 neither.
int ClipKind(const char* name) {
    const char* dot = strrchr(name, '.');
    if (!dot) return 0;
    if (EqualNoCase(dot + 1, "ESA")) return 1;
    if (EqualNoCase(dot + 1, "EFA")) return 2;
    return 0;
}

}  // namespace

// Keeps the nodes and clips. With Current null, Update, Link and EvaluateBones return at once
// until Reset or Transition sets a node; emptying Bones also lets the next Build take a new
// skeleton.
void TAnimGraph::Clear() {
    Bones.clear();
    Sinks.clear();
    Current = Previous = nullptr;
    Time = PreviousTime = 0;
    BlendTotal = BlendLeft = 0;
    Entered = false;
}

const Matrix& TAnimGraph::BoneMatrix(int bone) const {
    if (bone < 0 || bone >= BoneCount()) return kIdentity;
    return Bones[bone].Skin;
}

void TAnimGraph::BindToMesh(const TEMDMesh& mesh) {
    for (size_t b = 0; b < Bones.size(); ++b) {
        if (b < mesh.Bones.size()) {
            Bones[b].Bind = mesh.Bones[b].Bind;
            Bones[b].InverseBind = mesh.Bones[b].InverseBind;
        } else {
            Bones[b].Bind = Bones[b].InverseBind = Matrix();
        }
    }
}

void TAnimGraph::SetSkeleton(const std::vector<TESABoneName>& bones) {
    Bones.assign(bones.size(), TAnimGraphBone());
    for (size_t b = 0; b < bones.size(); ++b) {
        CopyText(Bones[b].Name, bones[b].Name);
        Bones[b].Parent = bones[b].Parent;
    }
}

TAnimClip* TAnimGraph::ClipOf(const TAnimGraphNode* node) const {
    if (!node || node->AnimSequence < 0 || node->AnimSequence >= static_cast<int>(Clips.size())) return nullptr;
    return Clips[node->AnimSequence].get();
}

bool TAnimGraph::LoadText(const char* text, size_t size, CClipLoader& loader, std::string* error) {
    TAnimGraphFile file;
    if (!file.Parse(text, size, error)) {
        Nodes.clear();
        Clips.clear();
        StartNode = Current = Previous = nullptr;
        return false;
    }
    Build(file, loader);
    return true;
}

void TAnimGraph::Build(const TAnimGraphFile& file, CClipLoader& loader) {
    // These point into Nodes, which is emptied and refilled below. They are set again only when
    // the list is complete, since FindNode hands out addresses of its elements.
    Current = Previous = StartNode = nullptr;
    Clips.clear();
    Nodes.clear();
    Nodes.reserve(file.Nodes.size());
    for (const TAnimNodeRecord& rec : file.Nodes) {
        TAnimGraphNode& node = Nodes.emplace_back();
        CopyText(node.Name, rec.Name);
        node.Looped = rec.Looped;
        node.StartFrame = rec.StartFrame;
        node.EndFrame = rec.EndFrame;
        node.AnimSequence = rec.AnimSequence;
        node.LogicNode = rec.LogicNode;
        node.RNDLinkMove = rec.RNDLinkMove;
        for (const TAnimLinkRecord& l : rec.Links) {
            TAnimGraphLink& link = node.Links.emplace_back();
            CopyText(link.Command, l.Command);
            CopyText(link.Target, l.Target);
            link.BlendTime = l.BlendTime;
        }
        for (const TAnimEventRecord& e : rec.Events) {
            TAnimGraphEvent& event = node.Events.emplace_back();
            event.Time = e.Time;
            CopyText(event.Command, e.Command);
            for (int i = 0; i < 7; ++i) CopyText(event.P[i], e.P[i]);
        }
        // The editor leaves a default link pointing past the list when a link is deleted; such
        // a node falls back to its first link, as one without a default link does.
        const int links = static_cast<int>(node.Links.size());
        node.DefLink = rec.DefLink;
        // With three links, a DefLink of 5 is logged, becomes -1 and then 0. A node with no links
        // ends at -1, which Update reads as having nowhere to go.
        if (node.DefLink < -1 || node.DefLink >= links) {
            Log().Write("Animation graph node %s: default link %d of %d links", node.Name, node.DefLink, links);
            node.DefLink = -1;
        }
        if (node.DefLink == -1 && links > 0) node.DefLink = 0;
    }

    // The skeleton is the first skeletal clip's; when that one cannot be read there is none,
    // rather than some later clip's track list.
    bool skeletonTried = !Bones.empty();
    for (const TAnimSequenceRecord& seq : file.Sequences) {
        const int kind = ClipKind(seq.Name);
        if (kind == 0) continue;
        std::unique_ptr<TAnimClip> clip;
        if (kind == 1) {
            // Tried once per build whatever the outcome, and not at all when bones were there
            // beforehand, so a skeleton already bound to a mesh outlasts a rebuild.
            if (!skeletonTried) loader.LoadSkeleton(*this, seq.Name, seq.Path);
            skeletonTried = true;
            clip = std::make_unique<TESAAnimClip>();
        } else {
            clip = std::make_unique<TEFAAnimClip>();
        }
        loader.LoadClip(*clip, seq.Name, seq.Path);
        Clips.push_back(std::move(clip));
    }
    for (const TAnimGraphNode& node : Nodes)
        if (node.AnimSequence < -1 || node.AnimSequence >= static_cast<int>(Clips.size()))
            Log().Write("Animation graph node %s: sequence %d of %d clips; it plays none", node.Name, node.AnimSequence,
                        static_cast<int>(Clips.size()));

    StartNode = FindNode(file.StartNode);
    if (!StartNode && !Nodes.empty()) StartNode = &Nodes[0];
    Reset();
}

TAnimGraphNode* TAnimGraph::FindNode(const char* name) {
    for (TAnimGraphNode& node : Nodes)
        if (EqualNoCase(node.Name, name)) return &node;
    return nullptr;
}

void TAnimGraph::SetSink(const TAnimSink& callback, const char* name) {
    TAnimGraphSink& sink = Sinks.emplace_back();
    CopyText(sink.Name, name);
    sink.Callback = callback;
}

// The skins last evaluated become the pose to blend from, so a transition taken during a blend
// starts from the mixed pose. A null node is accepted and stops the graph until Reset or another
// Transition. The count goes up even when node is already current, because Update compares it to
// learn that a sink moved the graph.
void TAnimGraph::Transition(TAnimGraphNode* node, float blend) {
    Previous = Current;
    PreviousTime = Time;
    BlendTotal = BlendLeft = blend;
    Current = node;
    Time = 0;
    for (TAnimGraphBone& bone : Bones) bone.PreviousSkin = bone.Skin;
    if (node)
        for (TAnimGraphEvent& event : node->Events) event.Fired = false;
    ++Transitions;
}

void TAnimGraph::Reset() {
    if (!StartNode) {
        Current = Previous = nullptr;
        Time = PreviousTime = 0;
        BlendTotal = BlendLeft = 0;
        return;
    }
    Transition(StartNode, 0);
    Time = 0;
    if (StartNode->Looped) {
        const TAnimClip* clip = ClipOf(StartNode);
        const int length = clip ? clip->GetLength() : 0;
        if (length > 0) Time = static_cast<int64_t>(double(Random()) / kRandomMax * length);
    }
}

void TAnimGraph::Fire(const TAnimGraphEvent& event) {
    // The event is copied: a sink may move the graph, which rewrites the node's flags.
    const TAnimGraphEvent copy = event;
    for (size_t i = 0; i < Sinks.size(); ++i)
        if (EqualNoCase(Sinks[i].Name, copy.Command) && Sinks[i].Callback) Sinks[i].Callback(copy.P);
}

// The order matters: the clock moves first, then due events fire, and only then is the end of the
// clip tested, so events near the end go off before the node wraps or is left.
void TAnimGraph::Update(float dt) {
    if (!Current) return;
    if (BlendLeft > 0) BlendLeft = std::fmax(0.0f, BlendLeft - dt);
    Time += StepMs(dt);

    TAnimGraphNode* node = Current;
    const uint64_t before = Transitions;
    for (size_t i = 0; i < node->Events.size(); ++i) {
        TAnimGraphEvent& event = node->Events[i];
        // Due means strictly earlier than the clock: an event at 0.5 s fires once Time reaches
        // 501. A NaN time never compares as less, so it never fires.
        if (event.Fired || !(double(event.Time) * 1000.0 < double(Time))) continue;
        event.Fired = true;
        Fire(event);
        // A sink took a link: the new node starts afresh, the rest of this update is the old one's.
        if (Transitions != before) return;
    }

    const TAnimClip* clip = ClipOf(node);
    const int64_t length = clip ? clip->GetLength() : 0;
    if (node->Looped) {
        // A node without a usable clip has no cycle to repeat; it keeps its time.
        if (length > 0 && Time > length) {
            // Clearing the flags lets the events fire again in the new cycle. The time wraps into
            // 1..length: with a length of 1000, 2500 becomes 500 and 2000 becomes 1000.
            for (TAnimGraphEvent& event : node->Events) event.Fired = false;
            Time = (Time - 1) % length + 1;
        }
        return;
    }
    // A node that plays once but has no clip has length 0, so it ends on the first update that
    // adds a millisecond.
    if (Time <= length) return;
    Time = length > 0 ? (Time - 1) % length + 1 : 0;
    if (node->DefLink < 0 || node->DefLink >= static_cast<int>(node->Links.size())) return;

    Previous = Current;
    PreviousTime = Time;
    TAnimGraphNode* next = FindNode(node->Links[node->DefLink].Target);
    // A logic node is passed through rather than entered, for one step only: if the chosen link
    // leads to another logic node, that one is entered.
    if (next && next->LogicNode && !next->Links.empty()) {
        size_t pick = 0;
        // Without RNDLinkMove the first link is taken. The factor 0.999 keeps the index below the
        // count at the largest draw: three links give at most 2.997, hence 2.
        if (next->RNDLinkMove)
            pick = static_cast<size_t>(double(Random()) / kRandomMax * double(next->Links.size()) * 0.999);
        next = FindNode(next->Links[pick].Target);
    }
    Time = 0;
    if (Entered) {
        // The blend length is read from the entered node's own default link; a node without one
        // starts with no blend.
        float blend = 0;
        if (next && next->DefLink >= 0 && next->DefLink < static_cast<int>(next->Links.size()))
            blend = next->Links[next->DefLink].BlendTime;
        Transition(next, blend);
    } else {
        BlendLeft = 0;
        Entered = true;
        Transition(next, 0);
    }
}

// Links are tried in list order, and a logic node's inner links are searched when its turn comes,
// so an inner match wins over a direct one later in the list. The search goes one logic node deep.
bool TAnimGraph::Link(const char* command) {
    if (!Current) return false;
    // Index loops: a transition below ends the walk at once, so the node's lists never change
    // under it.
    for (size_t i = 0; i < Current->Links.size(); ++i) {
        const TAnimGraphLink& link = Current->Links[i];
        if (EqualNoCase(link.Command, command)) {
            Transition(FindNode(link.Target), link.BlendTime);
            return true;
        }
        const TAnimGraphNode* logic = FindNode(link.Target);
        if (!logic || !logic->LogicNode) continue;
        for (const TAnimGraphLink& inner : logic->Links) {
            if (EqualNoCase(inner.Command, command)) {
                Transition(FindNode(inner.Target), inner.BlendTime);
                return true;
            }
        }
    }
    return false;
}

// Skin is computed afresh from the clip and PreviousSkin is only read, so repeated calls without
// an Update give the same pose. TEMDMesh::LocatorFrame makes such calls through UpdateSkin.
void TAnimGraph::EvaluateBones() {
    if (!Current) return;
    const TAnimClip* clip = ClipOf(Current);
    const float t = static_cast<float>(Time);
    for (size_t b = 0; b < Bones.size(); ++b) {
        TAnimGraphBone& bone = Bones[b];
        bone.Sampled = clip ? clip->SampleBone(t, static_cast<int>(b)) : Matrix();
        bone.Skin = bone.InverseBind * bone.Sampled;
    }
    if (!(BlendLeft > 0) || !(BlendTotal > 0)) return;
    // The share of the old pose, falling from 1 to 0: with 0.05 s left of 0.2 s, f is 0.25 and a
    // quarter of it remains.
    const float f = std::fmin(1.0f, BlendLeft / BlendTotal);
    for (TAnimGraphBone& bone : Bones) {
        Vec3 scaleNew, scalePrev, posNew, posPrev;
        Quat rotNew, rotPrev;
        if (!MatrixDecompose(scaleNew, rotNew, posNew, bone.Skin) || !MatrixDecompose(scalePrev, rotPrev, posPrev, bone.PreviousSkin))
            continue;
        Matrix m = MatrixRotationQuaternion(QuaternionSlerp(rotNew, rotPrev, f));
        const Vec3 p = posNew + (posPrev - posNew) * f;
        m._41 = p.x;
        m._42 = p.y;
        m._43 = p.z;
        bone.Skin = m;
    }
}

void TAnimGraph::DecorateTechnique(std::string& name) {
    if (const TAnimClip* clip = ClipOf(Current)) clip->DecorateTechnique(name);
}

// Reads the current node's clip alone: transitions do not blend vertices, so driven parts take the
// new clip's shape at once.
bool TAnimGraph::VertexPosition(Vec3& out, int clipPart, int vertex) {
    const TAnimClip* clip = ClipOf(Current);
    if (!clip) {
        out = {0, 0, 0};
        return false;
    }
    return clip->VertexPosition(out, static_cast<float>(Time), clipPart, vertex);
}

int TAnimGraph::DrivenPart(const char* partName) {
    const TAnimClip* clip = ClipOf(Current);
    return clip ? clip->DrivenPart(partName) : -1;
}
