#pragma once
// The animation graph file (.eap) as records: what the runtime graph is built from, what the
// graph editor edits and what the writers produce. XML; every value is an element whose "val"
// attribute holds it, repeated elements in document order:
//
//   AnimGraph: StartNode, counter, AnimNode..., AnimSequence...
//   AnimNode:  Name, DefLink, StartFrame, EndFrame, AnimSequence, Looped, LogicNode,
//              RNDLinkMove, x, y, AnimLink... (command, AnimNode, BlendTime),
//              Event... (command, time, p1..p7)
//   AnimSequence: Name (clip file; its extension picks ESA or EFA), Path (folder)
#include <cstddef>
#include <string>
#include <vector>

// Largest graph file the loaders read.
constexpr size_t kMaxGraphFileBytes = size_t(16) << 20;

struct TAnimLinkRecord {
    char Command[64] = {};
    char Target[64] = {};
    float BlendTime = 0.2f;
};

struct TAnimEventRecord {
    float Time = 0;
    char Command[32] = {};
    char P[7][32] = {};
};

struct TAnimNodeRecord {
    char Name[64] = {};
    int DefLink = -1;
    int StartFrame = -1;
    int EndFrame = -1;
    int AnimSequence = -1;
    bool Looped = true;
    bool LogicNode = false;
    bool RNDLinkMove = false;
    float x = 0.5f, y = 0.5f;
    std::vector<TAnimLinkRecord> Links;
    std::vector<TAnimEventRecord> Events;
};

struct TAnimSequenceRecord {
    char Name[128] = {};
    char Path[256] = {};
};

struct TAnimGraphFile {
    char StartNode[64] = {};
    int Counter = 0;
    std::vector<TAnimNodeRecord> Nodes;
    std::vector<TAnimSequenceRecord> Sequences;

    // Reads a document; false (with the reason) when it does not parse or has no AnimGraph.
    // Missing elements keep the defaults above.
    bool Parse(const char* text, size_t size, std::string* error);
    // The document as the graph editor writes it: integers "%i", reals "%4.3f", texts escaped.
    std::string Write() const;
};
