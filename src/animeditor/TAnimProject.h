#pragma once
// The animation project the graph editor edits: the records of an .eap file plus the editor's
// view and selection. Every editing operation lives here, free of the window, so the rules that
// keep a graph whole (link indices, the start node, unique names, clips that really loaded) hold
// whichever way an edit arrives: a button, a shortcut, a dialog or a script.
//
// Nodes are addressed by index into Nodes; the selection is indices too, so growing the list
// never leaves a stale pointer behind.
#include <string>
#include <vector>

#include "mesh/TAnimGraphFile.h"

struct TLinkPick {
    int Node = -1;
    int Link = -1;
};

class TAnimProject {
public:
    // Half sizes of what the pointer hits, in screen fractions.
    static constexpr float kPickHalfWidth = 0.046875f;
    static constexpr float kPickHalfHeight = 0.0275f;
    static constexpr float kMarkerAlong = 0.01025f;
    static constexpr float kMarkerAcross = 0.0076875f;
    static constexpr float kCopyOffset = 0.02f;
    static constexpr float kDefaultBlend = 0.2f;
    // Signature and version: what AddClip reads of a clip file.
    static constexpr size_t kClipHeaderBytes = 6;

    std::vector<TAnimNodeRecord> Nodes;
    std::vector<TAnimSequenceRecord> Sequences;
    char StartNode[64] = {};
    int Counter = 0;
    float PanX = 0, PanY = 0;
    int SelectedNode = -1;
    int SelectedLink = -1;
    int LinkSource = -1;
    int LinkTarget = -1;
    int SelectedEvent = -1;
    int LogicLink = -1;
    // Where clip folders are taken relative to; a clip outside it keeps its absolute folder.
    std::string WorkDir = ".";

    // Empties nodes and sequences and clears the selection, pan, start node and counter.
    void NewProject();

    // A node at the view centre named "Node%i" after the counter; the first one becomes the
    // start node. A logic node is refused (-1) while the graph has no start node.
    int AddNode(bool logic);
    // A copy of the node beside it: clip, frames, flags; no links, no events, DefLink -1.
    int CopyNode(int node);
    // Removes the node, every link to it and, when it was the start node, moves the start to
    // the first animation node left (or to nothing).
    bool DeleteNode(int node);
    // Appends source -> target unless source is a logic node, the two are one, or the link
    // exists already. Returns the link index or -1.
    int AddLink(int source, int target);
    // A link with no target yet (the logic-node dialog fills it in).
    int AddEmptyLink(int node);
    // Removes one link; the node's DefLink follows its link (-1 when that link went).
    bool RemoveLink(int node, int link);
    // Renames a node and every link that named it. Refused when the name is empty or another
    // node already carries it (names compare as the runtime finds them: ignoring case).
    bool Rename(int node, const char* name);
    bool SetStart(int node);
    bool IsStart(int node) const;

    int AddEvent(int node);
    int CopyEvent(int node, int event);
    bool DeleteEvent(int node, int event);

    int FindNode(const char* name) const;
    bool NameTaken(const char* name, int except) const;

    // Checks the clip file (signature "esa" or "efa", version 0x303 or 0x306) and appends its
    // sequence; -1 when it is not a clip. The folder is kept relative to WorkDir.
    int AddClip(const char* path);
    // The sequence of that file name and folder (ignoring case), or -1.
    int FindSequence(const char* name, const char* folder) const;
    // Gives the node the clip at path: an existing sequence, or one AddClip makes. The node's
    // AnimSequence changes only when that succeeds.
    bool AssignClip(int node, const char* path);
    // The clip file name of a node's sequence, or "".
    const char* ClipName(int node) const;

    // Picking at a graph-space point: the topmost node whose box holds it, or -1.
    int PickNode(float x, float y, bool animationOnly = false, int except = -1) const;
    TLinkPick PickLink(float x, float y) const;
    // Where a link's marker sits and the direction of the link (radians, screen space).
    bool LinkMarker(int node, int link, float& x, float& y, float& angle) const;

    void ClearSelection();

    // The .eap document: LoadProject starts from NewProject and takes the file's nodes and
    // sequences. A sequence whose clip is missing or not a clip is logged and kept all the same:
    // dropping it would shift every later index the nodes hold and lose it on the next save.
    // False, with the project left empty, for a file that does not parse. SaveProject writes
    // atomically with numbers in the C locale; false when the file cannot be written.
    bool LoadProject(const char* path, std::string* error = nullptr);
    bool SaveProject(const char* path, std::string* error = nullptr) const;
    // Takes nodes, sequences, start node and counter from a document (undo and redo); the view
    // stays, the selection is cleared. False, changing nothing, when it does not parse.
    bool RestoreText(const std::string& text);
    TAnimGraphFile ToFile() const;
    std::string Write() const;

private:
    bool ValidNode(int node) const { return node >= 0 && node < static_cast<int>(Nodes.size()); }
    void RemoveLinkAt(TAnimNodeRecord& node, int link);
    std::string RelativeFolder(const std::string& folder) const;
};
