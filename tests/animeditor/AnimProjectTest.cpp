/*
 * Builds animation graphs through the editor's project type and checks the records after each
 * edit. Nodes and links are addressed by index while a link names its target by text, so the tests
 * look at both after removals, renames and copies. Clip files are forged from a valid one and
 * written to a temporary folder that also serves as WorkDir. The later tests save a project, load
 * it into a second one and compare them, and at the end hand the written text to the runtime graph
 * and play it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../mesh/MeshFixtures.h"
#include "TestFiles.h"
#include "animeditor/TAnimProject.h"
#include "mesh/CClipLoader.h"
#include "mesh/TAnimGraph.h"

namespace {

// Nodes A, B, C, D: A links to B, C and D in that order.
TAnimProject FanOut() {
    TAnimProject p;
    // AddNode returns the new index, which goes straight into Rename. The first node added, A, is
    // also the start node.
    for (const char* name : {"A", "B", "C", "D"}) p.Rename(p.AddNode(false), name);
    // Link i of node A therefore leads to node i + 1, which the DefLink test relies on.
    for (int t = 1; t <= 3; ++t) p.AddLink(0, t);
    return p;
}

// Copies the fixed text fields into strings, so that comparing two lists compares their characters
// and order.
std::vector<std::string> Targets(const TAnimNodeRecord& node) {
    std::vector<std::string> out;
    for (const TAnimLinkRecord& l : node.Links) out.push_back(l.Target);
    return out;
}

TEST(AnimProject, AddingNodes) {
    TAnimProject p;
    EXPECT_EQ(p.AddNode(true), -1) << "a logic node needs a start node first";
    EXPECT_TRUE(p.Nodes.empty());
    // A new node lands at 0.5 minus the pan: 0.5 - 0.25 = 0.25 across and 0.5 + 0.1 = 0.6 down.
    p.PanX = 0.25f;
    p.PanY = -0.1f;
    ASSERT_EQ(p.AddNode(false), 0);
    ASSERT_EQ(p.AddNode(true), 1);
    EXPECT_STREQ(p.Nodes[0].Name, "Node0");
    EXPECT_STREQ(p.Nodes[1].Name, "Node1");
    EXPECT_STREQ(p.StartNode, "Node0");
    EXPECT_TRUE(p.Nodes[1].LogicNode);
    EXPECT_FLOAT_EQ(p.Nodes[0].x, 0.25f);
    EXPECT_FLOAT_EQ(p.Nodes[0].y, 0.6f);
    // A loaded name that the counter would give again is skipped, never doubled.
    p.Rename(0, "Node2");
    // Two nodes were made, so the counter would give Node2 next. Node 0 now holds that name, so
    // Node3 comes out.
    EXPECT_STREQ(p.Nodes[p.AddNode(false)].Name, "Node3");
}

TEST(AnimProject, LinksAreAddedOnceFromAnimationNodes) {
    TAnimProject p = FanOut();
    const int logic = p.AddNode(true);
    EXPECT_EQ(p.AddLink(0, 1), -1) << "second link to the same node";
    EXPECT_EQ(p.AddLink(0, 0), -1) << "link to itself";
    EXPECT_EQ(p.AddLink(logic, 0), -1) << "links out of a logic node come from its dialog";
    // The rule is one-sided: an animation node may link to a logic node. The result is the index
    // of the new link.
    EXPECT_EQ(p.AddLink(1, logic), 0);
    // Only five nodes exist, so target 9 is out of range and is refused.
    EXPECT_EQ(p.AddLink(1, 9), -1);
    EXPECT_FLOAT_EQ(p.Nodes[1].Links[0].BlendTime, 0.2f);
    EXPECT_EQ(Targets(p.Nodes[0]), (std::vector<std::string>{"B", "C", "D"}));
}

// Removing a link keeps DefLink on the link it named, by every way a link goes.
TEST(AnimProject, DefLinkFollowsRemovals) {
    struct Case {
        // Removing the default link itself gives -1, removing an earlier one moves DefLink down by
        // one (2 becomes 1), and removing a later one leaves it alone. A DefLink of -1 stays -1.
        int defLink, removed, expected;
    } cases[] = {{1, 1, -1}, {2, 0, 1}, {2, 1, 1}, {0, 2, 0}, {-1, 0, -1}, {0, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "DefLink " << c.defLink << ", link " << c.removed << " removed");
        TAnimProject byLink = FanOut();
        byLink.Nodes[0].DefLink = c.defLink;
        ASSERT_TRUE(byLink.RemoveLink(0, c.removed));
        EXPECT_EQ(byLink.Nodes[0].DefLink, c.expected);

        TAnimProject byTarget = FanOut();
        byTarget.Nodes[0].DefLink = c.defLink;
        // Deleting the node that the link leads to must drop the link as well and correct DefLink
        // in the same way. Link 0 leads to node 1, hence the + 1.
        ASSERT_TRUE(byTarget.DeleteNode(c.removed + 1));
        EXPECT_EQ(byTarget.Nodes[0].DefLink, c.expected);
        EXPECT_EQ(byTarget.Nodes[0].Links.size(), 2u);
    }
}

TEST(AnimProject, DeletingNodes) {
    TAnimProject p = FanOut();
    // B and C get links to D too, so the deletion has to clean the links of every other node and
    // not just those of the start node.
    p.AddLink(1, 3);
    p.AddLink(2, 3);
    p.SelectedNode = 3;
    ASSERT_TRUE(p.DeleteNode(3));
    EXPECT_EQ(p.SelectedNode, -1);
    EXPECT_EQ(Targets(p.Nodes[0]), (std::vector<std::string>{"B", "C"}));
    EXPECT_TRUE(p.Nodes[1].Links.empty());
    EXPECT_TRUE(p.Nodes[2].Links.empty());

    // The start node goes: the first animation node left takes over, a logic node never does.
    TAnimProject q;
    q.Rename(q.AddNode(false), "Start");
    q.Rename(q.AddNode(true), "Logic");
    q.Rename(q.AddNode(false), "Walk");
    // The order was Start, Logic, Walk. After this, Logic is node 0 and Walk is node 1, so the
    // next call deletes Walk.
    ASSERT_TRUE(q.DeleteNode(0));
    EXPECT_STREQ(q.StartNode, "Walk");
    ASSERT_TRUE(q.DeleteNode(1));
    EXPECT_STREQ(q.StartNode, "") << "only a logic node is left";
    ASSERT_TRUE(q.DeleteNode(0));
    EXPECT_STREQ(q.StartNode, "");
    // The project is empty by now, so index 0 no longer names a node.
    EXPECT_FALSE(q.DeleteNode(0));
}

TEST(AnimProject, Renaming) {
    // A refused rename leaves the old name A everywhere. The 80-character name is accepted but
    // stored as its first 63 characters.
    struct Case {
        std::string name;
        bool accepted;
        const char* result;
    } cases[] = {
        {"Run", true, "Run"},
        {"", false, "A"},
        {"b", false, "A"},  // another node's name in other letters: the runtime could not tell them apart
        {"a", true, "a"},   // its own name in other letters
        {std::string(80, 'x'), true, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAnimProject p = FanOut();
        // B links back to A, so a rename has to reach three places: the node's name, the link's
        // target text and StartNode.
        p.AddLink(1, 0);
        EXPECT_EQ(p.Rename(0, c.name.c_str()), c.accepted);
        EXPECT_STREQ(p.Nodes[0].Name, c.result);
        EXPECT_STREQ(p.Nodes[1].Links[0].Target, c.result);
        EXPECT_STREQ(p.StartNode, c.result);
    }
    // A name cut to 63 characters that equals another node's is refused too.
    TAnimProject p = FanOut();
    const std::string longName(63, 'y');
    ASSERT_TRUE(p.Rename(1, longName.c_str()));
    EXPECT_FALSE(p.Rename(2, (longName + "tail").c_str()));
    EXPECT_STREQ(p.Nodes[2].Name, "C");
}

TEST(AnimProject, CopyNodeAndEvents) {
    TAnimProject p = FanOut();
    // This reference is used only until CopyNode adds a node, since growing Nodes may move its
    // elements. The later checks index p.Nodes afresh.
    TAnimNodeRecord& a = p.Nodes[0];
    a.AnimSequence = 2;
    a.StartFrame = 4;
    a.EndFrame = 9;
    a.Looped = false;
    a.DefLink = 1;
    ASSERT_EQ(p.AddEvent(0), 0);
    // The copy takes the clip, the frame range and the loop flag, but no links, events or DefLink.
    // It gets a fresh counter name and sits 0.02 to the right, so that it does not hide the
    // original.
    const int copy = p.CopyNode(0);
    ASSERT_EQ(copy, 4);
    const TAnimNodeRecord& c = p.Nodes[copy];
    EXPECT_STREQ(c.Name, "Node4");
    EXPECT_EQ(c.AnimSequence, 2);
    EXPECT_EQ(c.StartFrame, 4);
    EXPECT_EQ(c.EndFrame, 9);
    EXPECT_FALSE(c.Looped);
    EXPECT_EQ(c.DefLink, -1);
    EXPECT_TRUE(c.Links.empty());
    EXPECT_TRUE(c.Events.empty());
    EXPECT_FLOAT_EQ(c.x, p.Nodes[0].x + 0.02f);

    EXPECT_STREQ(p.Nodes[0].Events[0].Command, "command");
    // A value other than the default shows that CopyEvent carries the parameters over instead of
    // making a new event.
    CopyText(p.Nodes[0].Events[0].P[1], "Fire");
    EXPECT_EQ(p.CopyEvent(0, 0), 1);
    EXPECT_STREQ(p.Nodes[0].Events[1].P[1], "Fire");
    EXPECT_TRUE(p.DeleteEvent(0, 0));
    // One event is left after the first deletion, so index 1 is past the end.
    EXPECT_FALSE(p.DeleteEvent(0, 1));
    EXPECT_EQ(p.Nodes[0].Events.size(), 1u);
}

TEST(AnimProject, Picking) {
    TAnimProject p;
    p.AddNode(false);
    p.AddNode(false);
    p.Nodes[0].x = 0.2f;
    p.Nodes[0].y = 0.5f;
    p.Nodes[1].x = 0.25f;  // overlaps node 0 and lies above it
    p.Nodes[1].y = 0.5f;
    // The point lies 0.02 from node 0 and 0.03 from node 1, inside both. The later node wins
    // because it lies on top.
    EXPECT_EQ(p.PickNode(0.22f, 0.5f), 1);
    // This is 0.04 left of node 0 and still a hit, but 0.09 from node 1 and outside it.
    EXPECT_EQ(p.PickNode(0.16f, 0.5f), 0);
    // An offset of 0.03 down already misses, so a node is wider than it is high.
    EXPECT_EQ(p.PickNode(0.2f, 0.53f), -1);
    // With 1 as the last argument node 1 is passed over, and the node beneath it is found.
    EXPECT_EQ(p.PickNode(0.22f, 0.5f, false, 1), 0);

    // A link from (0.2, 0.5) to (0.6, 0.5): marker at (0.4, 0.5), pointing right.
    p.Nodes[1].x = 0.6f;
    p.AddLink(0, 1);
    struct Case {
        // The marker's hit area starts at the middle of the link and extends only forwards. A
        // point 0.010 ahead hits and 0.012 misses, 0.007 to the side hits and 0.009 misses, and
        // 0.005 behind the middle misses.
        float x, y;
        int link;
    } cases[] = {{0.405f, 0.5f, 0}, {0.41f, 0.507f, 0}, {0.395f, 0.5f, -1}, {0.412f, 0.5f, -1}, {0.405f, 0.509f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const TLinkPick pick = p.PickLink(c.x, c.y);
        EXPECT_EQ(pick.Link, c.link);
        EXPECT_EQ(pick.Node, c.link < 0 ? -1 : 0);
    }
}

// Takes the bytes of a valid clip and overwrites just the header. The magic is three letters and
// the closing zero, four bytes in all, and the version follows with its low byte first, so 0x302
// becomes 02 03.
std::string ClipBytes(const char* magic, uint16_t version) {
    std::vector<uint8_t> bytes = MakeWalkClip(1, 1000, 100).Write();
    memcpy(bytes.data(), magic, 4);
    bytes[4] = uint8_t(version & 0xFF);
    bytes[5] = uint8_t(version >> 8);
    return AsText(bytes);
}

TEST(AnimProject, AddClipChecksTheFile) {
    TempDir dir;
    // The refused files each break one thing: the length, the magic or the version. short.esa ends
    // after the first version byte, and its explicit length of 5 keeps the zero inside the
    // literal. text.esa starts with the right letters but has a space where the zero belongs.
    struct Case {
        const char* name;
        std::string bytes;
        bool added;
    } cases[] = {
        {"walk.esa", ClipBytes("esa", 0x303), true},
        {"face.efa", ClipBytes("efa", 0x306), true},
        {"short.esa", std::string("esa\0\3", 5), false},
        {"empty.esa", "", false},
        {"mesh.esa", ClipBytes("emd", 0x303), false},
        {"old.esa", ClipBytes("esa", 0x302), false},
        {"text.esa", "esa is a clip", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAnimProject p;
        // The stored path is relative to WorkDir, so it has to be set before a clip is added.
        p.WorkDir = dir.Path();
        const std::string path = dir.Write(std::string("Data/Meshes/") + c.name, c.bytes);
        // Holds the index of the new sequence, or -1 when the file is refused. A refused file must
        // not leave an entry behind either.
        const int before = p.AddClip(path.c_str());
        EXPECT_EQ(before >= 0, c.added);
        ASSERT_EQ(p.Sequences.size(), c.added ? 1u : 0u);
        if (c.added) {
            EXPECT_STREQ(p.Sequences[0].Name, c.name);
            // The folder is kept apart from the file name and is written with backslashes,
            // including one at each end.
            EXPECT_STREQ(p.Sequences[0].Path, "\\Data\\Meshes\\");
        }
    }
    TAnimProject p;
    p.WorkDir = dir.Path();
    EXPECT_EQ(p.AddClip(dir.Path("Data/none.esa").c_str()), -1);
}

TEST(AnimProject, AssignClipSetsTheSequenceOnlyOnSuccess) {
    TempDir dir;
    TAnimProject p = FanOut();
    p.WorkDir = dir.Path();
    const std::string walk = dir.Write("Data/Meshes/walk.esa", ClipBytes("esa", 0x303));
    const std::string bad = dir.Write("Data/Meshes/bad.esa", "nothing");
    ASSERT_TRUE(p.AssignClip(0, walk.c_str()));
    // Only Data/Meshes/walk.esa was written. The same path in other letter case must still lead to
    // the sequence that is already there.
    ASSERT_TRUE(p.AssignClip(1, dir.Path("Data/meshes/WALK.esa").c_str()));
    EXPECT_EQ(p.Sequences.size(), 1u) << "the same clip twice is one sequence";
    EXPECT_EQ(p.Nodes[1].AnimSequence, 0);
    EXPECT_FALSE(p.AssignClip(1, bad.c_str()));
    EXPECT_EQ(p.Nodes[1].AnimSequence, 0) << "a failed clip leaves the node's clip alone";
    EXPECT_FALSE(p.AssignClip(2, bad.c_str()));
    // Node C never had a clip, so it keeps -1, the value for none.
    EXPECT_EQ(p.Nodes[2].AnimSequence, -1);
    EXPECT_STREQ(p.ClipName(0), "walk.esa");
}

TEST(AnimProject, RoundTripWithHostileNames) {
    TempDir dir;
    const std::string clip = dir.Write("Data/Meshes/walk.esa", ClipBytes("esa", 0x303));
    TAnimProject p;
    p.WorkDir = dir.Path();
    // These names hold the characters XML gives a meaning to, a closing tag as plain text, and
    // letters outside ASCII. Each one has to come back unchanged.
    const char* names[] = {"<Idle>", "Run & \"Jump\"", "it's </Name>", "Ünïcode"};
    for (const char* name : names) ASSERT_TRUE(p.Rename(p.AddNode(false), name));
    p.AddNode(true);
    p.Nodes[4].RNDLinkMove = true;
    p.AddLink(0, 1);
    p.AddLink(0, 4);
    // Link 1 is the one to the logic node, so DefLink is saved as something other than 0 or -1.
    p.Nodes[0].DefLink = 1;
    CopyText(p.Nodes[0].Links[0].Command, "go<&>\"");
    p.Nodes[0].Links[0].BlendTime = 0.75f;
    // AddLink refuses to start from a logic node, so an empty link is added and its target is
    // filled in by hand.
    p.AddEmptyLink(4);
    CopyText(p.Nodes[4].Links[0].Target, names[2]);
    p.AddEvent(1);
    p.Nodes[1].Events[0].Time = 1.5f;
    for (int i = 0; i < 7; ++i) snprintf(p.Nodes[1].Events[0].P[i], 32, "p%d<&\"'>", i);
    ASSERT_TRUE(p.AssignClip(1, clip.c_str()));
    p.Nodes[2].Looped = false;
    // The positions lie outside 0 to 1 and one is negative. Both are exact in binary, so a
    // difference after loading is not a rounding effect.
    p.Nodes[3].x = 1.25f;
    p.Nodes[3].y = -0.375f;

    const std::string file = dir.Path("graph.eap");
    ASSERT_TRUE(p.SaveProject(file.c_str()));
    TAnimProject q;
    q.WorkDir = dir.Path();
    ASSERT_TRUE(q.LoadProject(file.c_str()));
    EXPECT_STREQ(q.StartNode, names[0]);
    // The counter is part of the file, so that names go on from where they stopped.
    EXPECT_EQ(q.Counter, p.Counter);
    ASSERT_EQ(q.Nodes.size(), p.Nodes.size());
    for (size_t i = 0; i < p.Nodes.size(); ++i) {
        SCOPED_TRACE(i);
        const TAnimNodeRecord &a = p.Nodes[i], &b = q.Nodes[i];
        EXPECT_STREQ(a.Name, b.Name);
        EXPECT_EQ(a.DefLink, b.DefLink);
        EXPECT_EQ(a.AnimSequence, b.AnimSequence);
        EXPECT_EQ(a.Looped, b.Looped);
        EXPECT_EQ(a.LogicNode, b.LogicNode);
        EXPECT_EQ(a.RNDLinkMove, b.RNDLinkMove);
        EXPECT_FLOAT_EQ(a.x, b.x);
        EXPECT_FLOAT_EQ(a.y, b.y);
        ASSERT_EQ(a.Links.size(), b.Links.size());
        for (size_t l = 0; l < a.Links.size(); ++l) {
            EXPECT_STREQ(a.Links[l].Command, b.Links[l].Command);
            EXPECT_STREQ(a.Links[l].Target, b.Links[l].Target);
            EXPECT_FLOAT_EQ(a.Links[l].BlendTime, b.Links[l].BlendTime);
        }
        ASSERT_EQ(a.Events.size(), b.Events.size());
        for (size_t e = 0; e < a.Events.size(); ++e) {
            EXPECT_FLOAT_EQ(a.Events[e].Time, b.Events[e].Time);
            for (int k = 0; k < 7; ++k) EXPECT_STREQ(a.Events[e].P[k], b.Events[e].P[k]);
        }
    }
    ASSERT_EQ(q.Sequences.size(), 1u);
    EXPECT_STREQ(q.Sequences[0].Path, "\\Data\\Meshes\\");
    // Saved again, the file is the same byte for byte.
    EXPECT_EQ(q.Write(), p.Write());
}

TEST(AnimProject, LoadKeepsSequencesWhoseClipIsMissing) {
    TempDir dir;
    TAnimProject p = FanOut();
    p.WorkDir = dir.Path();
    const std::string walk = dir.Write("Data/Meshes/walk.esa", ClipBytes("esa", 0x303));
    const std::string run = dir.Write("Data/Meshes/run.esa", ClipBytes("esa", 0x303));
    p.AssignClip(0, walk.c_str());
    p.AssignClip(1, run.c_str());
    const std::string file = dir.Path("graph.eap");
    ASSERT_TRUE(p.SaveProject(file.c_str()));
    // The clip goes away only after saving, so the file still lists both sequences. Node B refers
    // to run.esa by index 1, and dropping the missing entry would leave that index wrong.
    std::filesystem::remove(walk);
    TAnimProject q;
    q.WorkDir = dir.Path();
    ASSERT_TRUE(q.LoadProject(file.c_str()));
    ASSERT_EQ(q.Sequences.size(), 2u);
    EXPECT_STREQ(q.ClipName(1), "run.esa") << "later indices must not shift onto other clips";
}

TEST(AnimProject, FailedLoadsAndSaves) {
    TempDir dir;
    TAnimProject p = FanOut();
    // Saving does not create folders, so a missing one makes it fail.
    EXPECT_FALSE(p.SaveProject(dir.Path("no/such/folder/graph.eap").c_str()));
    for (const char* text : {"<AnimGraph>", "<Other/>", ""}) {
        SCOPED_TRACE(text);
        // Starts from a filled project to show that a failed load leaves it empty and does not
        // keep the old nodes. The texts are an unclosed element, a wrong root and an empty file.
        TAnimProject q = FanOut();
        EXPECT_FALSE(q.LoadProject(dir.Write("bad.eap", text).c_str()));
        EXPECT_TRUE(q.Nodes.empty());
        EXPECT_STREQ(q.StartNode, "");
    }
    TAnimProject q;
    EXPECT_FALSE(q.LoadProject(dir.Path("missing.eap").c_str()));
}

// What the editor saves, the model's runtime graph plays: its start node, links and clip.
TEST(AnimProject, TheRuntimePlaysASavedProject) {
    TempDir dir;
    const TESAAnimClip clip = MakeWalkClip(2, 1000, 100);
    const std::vector<uint8_t> bytes = clip.Write();
    const std::string walk = dir.Write("Data/Meshes/walk.esa", AsText(bytes));
    TAnimProject p;
    p.WorkDir = dir.Path();
    p.Rename(p.AddNode(false), "Idle & <Rest>");
    p.Rename(p.AddNode(false), "Walk");
    p.AddLink(0, 1);
    // A node that does not loop leaves by its default link once its clip has ended. Link 0 leads
    // to Walk.
    p.Nodes[0].Looped = false;
    p.Nodes[0].DefLink = 0;
    ASSERT_TRUE(p.AssignClip(0, walk.c_str()));
    ASSERT_TRUE(p.AssignClip(1, walk.c_str()));
    const std::string text = p.Write();

    CClipLoader loader;
    loader.FallbackFolder = dir.Path("Data/Meshes");
    TAnimGraph graph;
    ASSERT_TRUE(graph.LoadText(text.c_str(), text.size(), loader));
    ASSERT_EQ(graph.Nodes.size(), 2u);
    ASSERT_NE(graph.Current, nullptr);
    EXPECT_STREQ(graph.Current->Name, "Idle & <Rest>");
    // Both nodes use the same file, so the runtime graph holds one clip for the two.
    ASSERT_EQ(graph.Clips.size(), 1u);
    // One update of 1.2 runs past the end of the clip, so Idle is over and Walk becomes current
    // within this call.
    graph.Update(1.2f);
    EXPECT_STREQ(graph.Current->Name, "Walk");
}

}  // namespace
