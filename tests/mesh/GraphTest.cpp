// Animation graph timelines with a fixed seed: events, default and named links, logic nodes,
// blends, and what bad graphs do.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "MeshFixtures.h"
#include "TestFiles.h"
#include "mesh/AnimSceneSink.h"
#include "mesh/CClipLoader.h"
#include "mesh/IMeshDevice.h"
#include "mesh/TAnimGraph.h"
#include "platform/Random.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace {

// The sequence is an index into the graph's list of loadable clips, not a name. Logic nodes in
// these tests pass -1 because they play nothing. Links and events are pushed afterwards by the
// test, and what is left unset keeps the record's defaults.
TAnimNodeRecord Node(const char* name, int sequence, bool looped) {
    TAnimNodeRecord n;
    CopyText(n.Name, name);
    n.AnimSequence = sequence;
    n.Looped = looped;
    return n;
}

// An empty command makes a default link, the one followed when a node ends by itself. A named one
// waits for a call of G.Link. The blend time is in seconds, and 0.2 is also what a file without a
// BlendTime element gives.
TAnimLinkRecord Link(const char* command, const char* target, float blend = 0.2f) {
    TAnimLinkRecord l;
    CopyText(l.Command, command);
    CopyText(l.Target, target);
    l.BlendTime = blend;
    return l;
}

// The time is in seconds while G.Time counts milliseconds, so 0.5 here means 500 there. Command
// has to match the name the sink was registered under, or the sink is not called. The sink
// receives the P array: p[0] is the target, p[1] the command for it.
TAnimEventRecord Event(float time, const char* target, const char* command, const char* p3 = "") {
    TAnimEventRecord e;
    e.Time = time;
    CopyText(e.Command, "command");
    CopyText(e.P[0], target);
    CopyText(e.P[1], command);
    CopyText(e.P[2], p3);
    return e;
}

// Graphs over clips written to a scratch folder: "Long.ESA" (1000 ms), "Short.ESA" (400 ms),
// both with two bones.
class Graph : public ::testing::Test {
protected:
    // Folder has to be set before a test calls Sequence, which copies it into the record. The seed
    // is fixed because a looping start node draws a random phase on load.
    void SetUp() override {
        SeedRandom(1234);
        Folder = Dir.Path() + "/";
        WriteClip("Long.ESA", MakeWalkClip(2, 1000, 100).Write());
        WriteClip("Short.ESA", MakeWalkClip(2, 400, 100).Write());
        // Each fired event is logged as its command and the graph's time at that moment, such as
        // "appear@600". The time is read inside the call, before a later sink can change the node
        // and set it back to 0.
        G.SetSink([this](const TCommandParam* p) { Fired.push_back(std::string(p[1]) + "@" + std::to_string(G.Time)); },
                  "command");
    }

    void WriteClip(const char* name, const std::vector<uint8_t>& bytes) { Dir.Write(name, AsText(bytes)); }

    // The folder ends in a slash, so path and name can simply be joined to find the clip.
    TAnimSequenceRecord Sequence(const char* name) {
        TAnimSequenceRecord s;
        CopyText(s.Name, name);
        CopyText(s.Path, Folder.c_str());
        return s;
    }

    // Loads the file through its written text, as a model would.
    void Load(const TAnimGraphFile& file) {
        const std::string text = file.Write();
        // ASSERT_TRUE leaves just this helper when it fails, so the calling test runs on with
        // whatever the graph holds.
        ASSERT_TRUE(G.LoadText(text.data(), text.size(), Loader));
    }

    // The number of steps is rounded, not cut off, so a quotient that lands just under a whole
    // number does not lose its last update.
    void Run(float seconds, float dt) {
        for (int i = 0, n = int(std::lround(seconds / dt)); i < n; ++i) G.Update(dt);
    }

    const char* CurrentName() const { return G.Current ? G.Current->Name : "(none)"; }

    TempDir Dir;
    std::string Folder;
    // Declared before G, so the loader is built first and destroyed after the graph it loaded.
    CClipLoader Loader;
    TAnimGraph G;
    std::vector<std::string> Fired;
};

// An event fires on the first update that ends beyond its time. With steps of 100 ms the clock
// stops exactly on 500, where nothing happens, and the event comes at 600. Wrapping at the clip's
// end arms it again.
TEST_F(Graph, LoopedNodeFiresItsEventOncePerCycle) {
    TAnimGraphFile f;
    CopyText(f.StartNode, "Idle");
    f.Nodes.push_back(Node("Idle", 0, true));
    f.Nodes[0].Events.push_back(Event(0.5f, "Lamp", "appear"));
    f.Sequences.push_back(Sequence("Long.ESA"));
    Load(f);
    G.Time = 0;  // the start node began at a random phase
    Run(3.05f, 0.1f);
    // Fired at 600 ms of each 1000 ms cycle: three times in 3.1 seconds.
    EXPECT_EQ(Fired, (std::vector<std::string>{"appear@600", "appear@600", "appear@600"}));
}

// Wave plays 1000 ms and Bow 400 ms, each with a default link to the other. The link times differ,
// 0.7 and 0.3, so that the blend found later shows which link it was taken from.
TEST_F(Graph, OnceNodeMovesOnPastItsLengthAndOnlyLaterTransitionsBlend) {
    TAnimGraphFile f;
    CopyText(f.StartNode, "Wave");
    f.Nodes.push_back(Node("Wave", 0, false));
    f.Nodes[0].Links.push_back(Link("", "Bow", 0.7f));
    f.Nodes.push_back(Node("Bow", 1, false));
    f.Nodes[1].Links.push_back(Link("", "Wave", 0.3f));
    f.Sequences.push_back(Sequence("Long.ESA"));
    f.Sequences.push_back(Sequence("Short.ESA"));
    Load(f);
    EXPECT_EQ(G.Time, 0);
    // Halves are exact in floating point, so two updates reach 1000 ms precisely. A node that
    // plays once ends when its time exceeds its length, not when it equals it.
    G.Update(0.5f);
    G.Update(0.5f);
    EXPECT_STREQ(CurrentName(), "Wave");
    EXPECT_EQ(G.Time, 1000);  // not beyond the length yet
    G.Update(0.001f);
    EXPECT_STREQ(CurrentName(), "Bow");
    EXPECT_EQ(G.Time, 0);
    EXPECT_EQ(G.BlendLeft, 0.0f);  // the first default transition never blends
    EXPECT_TRUE(G.Entered);
    // 450 ms is past Bow's 400 ms, so the graph returns to Wave. Bow's own link says 0.3, yet the
    // blend is the 0.7 on Wave's link.
    G.Update(0.45f);
    EXPECT_STREQ(CurrentName(), "Wave");
    // Later ones blend with the entered node's own default link time.
    EXPECT_FLOAT_EQ(G.BlendTotal, 0.7f);
    EXPECT_STREQ(G.Previous->Name, "Bow");
}

TEST_F(Graph, EventAtTimeZeroWaitsForAWholeMillisecond) {
    TAnimGraphFile f;
    // No start node is named, so the graph begins at the first node in the list. Many tests here
    // rely on that.
    f.Nodes.push_back(Node("Idle", 0, false));
    f.Nodes[0].Events.push_back(Event(0, "Lamp", "vanish"));
    f.Sequences.push_back(Sequence("Long.ESA"));
    Load(f);
    // Half a millisecond leaves the integer clock at 0, and an event at 0 needs a time beyond 0.
    // The next update brings the clock to 1 and fires it; the one after must not fire it again.
    G.Update(0.0005f);
    EXPECT_TRUE(Fired.empty());
    EXPECT_EQ(G.Time, 0);
    G.Update(0.001f);
    EXPECT_EQ(Fired, (std::vector<std::string>{"vanish@1"}));
    G.Update(0.001f);
    EXPECT_EQ(Fired.size(), 1u);
}

// Idle reaches Rest by its own link, and Jump by way of its default link to the logic node Choice.
// A command is therefore looked up on the current node and also behind a logic node that the
// default link leads to.
TEST_F(Graph, LinkFindsCommandsDirectAndBehindLogicNodes) {
    TAnimGraphFile f;
    f.Nodes.push_back(Node("Idle", 0, true));
    f.Nodes[0].Links.push_back(Link("", "Choice"));
    f.Nodes[0].Links.push_back(Link("rest", "Rest", 0.4f));
    TAnimNodeRecord choice = Node("Choice", -1, true);
    choice.LogicNode = true;
    choice.Links.push_back(Link("jump", "Jump", 0.3f));
    f.Nodes.push_back(choice);
    f.Nodes.push_back(Node("Jump", 1, false));
    f.Nodes.push_back(Node("Rest", 1, true));
    f.Sequences.push_back(Sequence("Long.ESA"));
    f.Sequences.push_back(Sequence("Short.ESA"));
    Load(f);
    // A command that is found nowhere returns false and leaves the node as it was, so JUMP can
    // still be taken from Idle. Command names compare without regard to case.
    EXPECT_FALSE(G.Link("fly"));
    EXPECT_TRUE(G.Link("JUMP"));
    EXPECT_STREQ(CurrentName(), "Jump");  // straight into the logic node's target
    // The blend comes from the link inside the logic node, 0.3, not from Idle's link to Choice,
    // which has the default 0.2.
    EXPECT_FLOAT_EQ(G.BlendTotal, 0.3f);
    EXPECT_EQ(G.Time, 0);
    EXPECT_FALSE(G.Link("rest"));  // Jump has no links
    G.Reset();
    EXPECT_TRUE(G.Link("Rest"));
    EXPECT_STREQ(CurrentName(), "Rest");
    EXPECT_FLOAT_EQ(G.BlendLeft, 0.4f);
}

// The expected target is worked out from the same generator the graph uses, so the test depends on
// how many numbers are drawn and in which order.
TEST_F(Graph, RandomLogicNodePicksByTheEngineGenerator) {
    TAnimGraphFile f;
    f.Nodes.push_back(Node("Start", 1, false));
    f.Nodes[0].Links.push_back(Link("", "Pick"));
    TAnimNodeRecord pick = Node("Pick", -1, true);
    pick.LogicNode = pick.RNDLinkMove = true;
    for (const char* target : {"A", "B", "C"}) pick.Links.push_back(Link("", target));
    f.Nodes.push_back(pick);
    for (const char* name : {"A", "B", "C"}) f.Nodes.push_back(Node(name, 0, true));
    f.Sequences.push_back(Sequence("Long.ESA"));
    f.Sequences.push_back(Sequence("Short.ESA"));
    Load(f);
    std::set<std::string> seen;
    for (uint32_t i = 1; i <= 12; ++i) {
        // The unsigned product wraps around, which spreads the twelve small loop values over the
        // whole 32-bit range.
        const uint32_t seed = i * 2654435761u;
        SeedRandom(seed);
        // The factor 0.999 keeps the index below the link count: a draw of 32767 gives 2.997 and
        // so 2, not 3. A draw of 16384 gives about 1.5 and so 1, which is B.
        const int expected = int(Random() / 32767.0 * 3 * 0.999);
        // The draw above used up the first number, so the generator is seeded again and the graph
        // gets that same number.
        SeedRandom(seed);
        G.Reset();  // the start node does not loop: no random phase drawn
        // 450 ms ends the 400 ms start node. The logic node is passed through within the same
        // update, so the current node is already one of its targets.
        G.Update(0.45f);
        ASSERT_NE(G.Current, nullptr);
        EXPECT_EQ(std::string(CurrentName()), std::string(1, char('A' + expected))) << seed;
        seen.insert(CurrentName());
    }
    // Without this check a graph that picked the same target for every seed could go unnoticed if
    // the expected values were constant too.
    EXPECT_GT(seen.size(), 1u);
    // Without RNDLinkMove the first link is taken.
    G.Nodes[1].RNDLinkMove = false;
    G.Reset();
    G.Update(0.45f);
    EXPECT_STREQ(CurrentName(), "A");
}

TEST_F(Graph, LoopingStartNodeBeginsAtARandomPhase) {
    TAnimGraphFile f;
    f.Nodes.push_back(Node("Idle", 0, true));
    f.Sequences.push_back(Sequence("Long.ESA"));
    Load(f);
    // Load has already drawn a phase of its own, so the generator is seeded afterwards and the
    // phase drawn again by Reset. A draw of 16384 would start the 1000 ms clip at 500.
    SeedRandom(99);
    const int64_t expected = int64_t(Random() / 32767.0 * 1000);
    SeedRandom(99);
    G.Reset();
    EXPECT_EQ(G.Time, expected);
}

TEST_F(Graph, TransitionsBlendFromThePreviousPose) {
    // Pose A: bone 0 at the origin; pose B: turned 90 degrees about y and moved to x = 2.
    TESAAnimClip a, b;
    // Both keys of a track hold the same pose, so each clip stands still. The random phase of the
    // looping start node then has no effect on the values below.
    a.Length = b.Length = 1000;
    a.KeyInterval = b.KeyInterval = 1000;
    for (TESAAnimClip* c : {&a, &b}) {
        TESATrack& t = c->Tracks.emplace_back();
        const bool turned = c == &b;
        for (int k = 0; k < 2; ++k) {
            t.PositionKeys.push_back({k * 1000, Vec3{turned ? 2.0f : 0.0f, 0, 0}});
            t.RotationKeys.push_back({k * 1000, QuaternionRotationAxis({0, 1, 0}, DegToRad(turned ? 90.0f : 0.0f))});
        }
    }
    WriteClip("A.ESA", a.Write());
    WriteClip("B.ESA", b.Write());
    TAnimGraphFile f;
    f.Nodes.push_back(Node("A", 0, true));
    f.Nodes[0].Links.push_back(Link("go", "B", 1.0f));
    f.Nodes.push_back(Node("B", 1, true));
    f.Sequences.push_back(Sequence("A.ESA"));
    f.Sequences.push_back(Sequence("B.ESA"));
    Load(f);
    ASSERT_EQ(G.BoneCount(), 1);
    G.EvaluateBones();
    EXPECT_FLOAT_EQ(G.BoneMatrix(0)._41, 0.0f);
    ASSERT_TRUE(G.Link("go"));
    // Half of the 1.0 second blend has passed: the position is midway between x = 0 and x = 2, and
    // the rotation midway between 0 and 90 degrees.
    G.Update(0.5f);
    G.EvaluateBones();
    const Matrix half = G.BoneMatrix(0);
    EXPECT_NEAR(half._41, 1.0f, 1e-5f);
    // For a turn about y, _11 is the cosine and _13 the negated sine, so this gives the angle
    // back.
    EXPECT_NEAR(RadToDeg(std::atan2(-half._13, half._11)), 45.0f, 1e-3f);
    // 1.1 seconds in all overrun the blend. What is left stops at 0 instead of going negative, and
    // the pose is B alone.
    G.Update(0.6f);
    EXPECT_EQ(G.BlendLeft, 0.0f);
    G.EvaluateBones();
    EXPECT_NEAR(G.BoneMatrix(0)._41, 2.0f, 1e-5f);
    EXPECT_NEAR(G.BoneMatrix(0)._13, -1.0f, 1e-5f);
    // Out of range bones read identity.
    EXPECT_EQ(G.BoneMatrix(5)._11, 1.0f);
}

// Two events share the time 0.1 and the first one's sink changes the node in the middle of the
// update. The second must not fire, because it belongs to a node that is no longer current.
TEST_F(Graph, SinkThatTakesALinkEndsTheOldNodesUpdate) {
    TAnimGraphFile f;
    f.Nodes.push_back(Node("Idle", 0, true));
    f.Nodes[0].Events.push_back(Event(0.1f, "Me", "Link"));
    f.Nodes[0].Events.push_back(Event(0.1f, "Lamp", "never"));
    f.Nodes[0].Links.push_back(Link("go", "Run", 0));
    f.Nodes.push_back(Node("Run", 1, true));
    f.Nodes[1].Events.push_back(Event(0.1f, "Lamp", "running"));
    f.Sequences.push_back(Sequence("Long.ESA"));
    f.Sequences.push_back(Sequence("Short.ESA"));
    Load(f);
    G.Time = 0;
    // This sink is added to the one from SetUp, which still logs and runs first: the entry reads
    // 200, not the 0 that the link sets. The event name matches regardless of case.
    G.SetSink([this](const TCommandParam* p) {
        if (strcmp(p[1], "Link") == 0) G.Link("go");
    }, "COMMAND");
    G.Update(0.2f);
    EXPECT_STREQ(CurrentName(), "Run");
    EXPECT_EQ(Fired, (std::vector<std::string>{"Link@200"}));
    // Run started at 0 when the link was taken, so this update takes it to 200 ms, past its own
    // event at 100.
    G.Update(0.2f);
    EXPECT_EQ(Fired, (std::vector<std::string>{"Link@200", "running@200"}));
}

TEST_F(Graph, BadGraphsStayQuietAndNeverHang) {
    Dir.Write("Empty.ESA", "esa");  // does not load: samples identity, length 0
    TAnimGraphFile f;
    CopyText(f.StartNode, "nobody");  // falls back to the first node
    f.Nodes.push_back(Node("Once", 5, false));  // sequence out of range: plays nothing
    f.Nodes[0].DefLink = 7;                      // out of range: the first link
    f.Nodes[0].Links.push_back(Link("", "Loop"));
    f.Nodes.push_back(Node("Loop", 1, true));   // clip that did not load
    f.Nodes[1].Links.push_back(Link("lost", "Missing"));
    f.Sequences.push_back(Sequence("Long.ESA"));
    f.Sequences.push_back(Sequence("Empty.ESA"));
    Load(f);
    EXPECT_EQ(G.Nodes[0].DefLink, 0);
    EXPECT_STREQ(CurrentName(), "Once");
    G.Update(0.001f);  // a clipless node ends at once
    EXPECT_STREQ(CurrentName(), "Loop");
    // Extreme, undefined and negative steps must neither hang the update nor move the graph off a
    // looping node. The clip has length 0, so there is no cycle for the time to wrap into.
    for (float dt : {1e30f, NAN, -1.0f, INFINITY, 0.25f}) G.Update(dt);
    EXPECT_STREQ(CurrentName(), "Loop");
    G.EvaluateBones();
    EXPECT_EQ(G.BoneMatrix(0)._41, 0.0f);
    // A link to a node that does not exist stops the graph until Reset.
    EXPECT_TRUE(G.Link("lost"));
    // Link returned true because the command was found, although its target does not exist. With
    // no current node, Update does nothing and later links return false.
    EXPECT_EQ(G.Current, nullptr);
    G.Update(1);
    EXPECT_FALSE(G.Link("lost"));
    G.Reset();
    EXPECT_STREQ(CurrentName(), "Once");
}

TEST_F(Graph, FilesThatDoNotParseLeaveNoNodes) {
    // In turn: no text, a root that is not closed, a different root element, and a last tag that
    // is cut off. After each, every call on the graph has to cope with having no current node.
    for (const char* text : {"", "<AnimGraph>", "<Other/>", "<AnimGraph><AnimNode><Name val=\"x\"/></AnimNode></AnimGraph"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(G.LoadText(text, strlen(text), Loader));
        EXPECT_EQ(G.Current, nullptr);
        EXPECT_FALSE(G.Link("x"));
        G.Update(1);
        G.EvaluateBones();
        std::string technique = "RenderEMD";
        G.DecorateTechnique(technique);
        EXPECT_EQ(technique, "RenderEMD");
    }
    // A missing file, through the loader.
    EXPECT_FALSE(Loader.LoadGraph(G, "none.eap", Folder.c_str()));
    EXPECT_TRUE(G.Nodes.empty());
}

TEST_F(Graph, FileRecordsSurviveTheirWrittenForm) {
    TAnimGraphFile f;
    // Quotes, angle brackets and the ampersand have to be escaped in an attribute value, or the
    // text would not parse back to the same name.
    CopyText(f.StartNode, "Say \"hi\" <&>");
    f.Counter = 7;
    TAnimNodeRecord n = Node("Say \"hi\" <&>", 2, false);
    n.LogicNode = true;
    n.StartFrame = 3;
    n.EndFrame = 9;
    n.x = 0.25f;
    n.Links.push_back(Link("cmd", "Other", 0.125f));
    n.Events.push_back(Event(1.5f, "Lamp", "appear", "2"));
    f.Nodes.push_back(n);
    f.Sequences.push_back(Sequence("Long.ESA"));
    const std::string text = f.Write();
    // The written layout is checked to the character, line breaks included, so a change to the
    // writer's formatting fails here.
    EXPECT_NE(text.find("  <counter val=\"7\">\n</counter>\n"), std::string::npos);
    EXPECT_NE(text.find("<BlendTime val=\"0.125\">"), std::string::npos);
    TAnimGraphFile r;
    ASSERT_TRUE(r.Parse(text.data(), text.size(), nullptr));
    EXPECT_STREQ(r.StartNode, f.StartNode);
    EXPECT_EQ(r.Counter, 7);
    ASSERT_EQ(r.Nodes.size(), 1u);
    EXPECT_STREQ(r.Nodes[0].Name, n.Name);
    EXPECT_EQ(r.Nodes[0].AnimSequence, 2);
    EXPECT_FALSE(r.Nodes[0].Looped);
    EXPECT_TRUE(r.Nodes[0].LogicNode);
    EXPECT_EQ(r.Nodes[0].EndFrame, 9);
    EXPECT_FLOAT_EQ(r.Nodes[0].x, 0.25f);
    EXPECT_STREQ(r.Nodes[0].Links[0].Target, "Other");
    EXPECT_FLOAT_EQ(r.Nodes[0].Events[0].Time, 1.5f);
    EXPECT_STREQ(r.Nodes[0].Events[0].P[2], "2");
    EXPECT_STREQ(r.Sequences[0].Path, Folder.c_str());

    // Missing elements keep their defaults; "Looped" is true only for 1.
    const char* sparse =
        "<AnimGraph><AnimNode><Name val=\"N\"/><Looped val=\"2\"/><AnimLink/><Event/></AnimNode></AnimGraph>";
    // The same record is parsed into again. The blend time reads 0.2 and not the earlier 0.125, so
    // Parse replaces the old nodes instead of adding to them.
    ASSERT_TRUE(r.Parse(sparse, strlen(sparse), nullptr));
    EXPECT_FALSE(r.Nodes[0].Looped);
    EXPECT_EQ(r.Nodes[0].DefLink, -1);
    EXPECT_FLOAT_EQ(r.Nodes[0].Links[0].BlendTime, 0.2f);
    EXPECT_STREQ(r.Nodes[0].Events[0].Command, "");
}

TEST_F(Graph, SequencesOfOtherTypesTakeNoIndexAndTheFirstSkeletonNamesTheBones) {
    TEFAAnimClip frames;
    frames.Length = 100;
    frames.KeyInterval = 100;
    CopyText(frames.Parts.emplace_back().Name, "Flag");
    WriteClip("Flap.efa", frames.Write());
    TAnimGraphFile f;
    // Index 1 is Flap.efa, since notes.txt gets no clip and does not count. Counting raw list
    // entries would make it 2.
    f.Nodes.push_back(Node("Flap", 1, true));
    // The file was written as Short.ESA. The two bones found below show that the different case of
    // the extension does not keep it from loading.
    f.Sequences.push_back(Sequence("Short.esa"));
    f.Sequences.push_back(Sequence("notes.txt"));
    f.Sequences.push_back(Sequence("Flap.efa"));
    Load(f);
    ASSERT_EQ(G.Clips.size(), 2u);
    EXPECT_NE(dynamic_cast<TEFAAnimClip*>(G.CurrentClip()), nullptr);
    EXPECT_EQ(G.DrivenPart("flag"), 0);
    ASSERT_EQ(G.BoneCount(), 2);
    EXPECT_STREQ(G.Bones[1].Name, "Bone1");
}

// A clip that fails to load still takes its place in the list, so Walk's index 1 goes on meaning
// Long.ESA.
TEST_F(Graph, TheBonesComeFromTheFirstSkeletalClipEvenWhenItFails) {
    Dir.Write("Broken.ESA", "esa");
    TAnimGraphFile f;
    f.Nodes.push_back(Node("Walk", 1, true));
    f.Sequences.push_back(Sequence("Broken.ESA"));
    f.Sequences.push_back(Sequence("Long.ESA"));
    Load(f);
    ASSERT_EQ(G.Clips.size(), 2u);
    EXPECT_TRUE(G.Clips[1]->IsLoaded());
    EXPECT_EQ(G.BoneCount(), 0);  // not the second clip's track list
}

// A device that only counts what it is asked.
class CountingDevice : public IMeshDevice {
public:
    int LoadTexture(const char*, const char*) override { return -1; }
    void ReleaseTexture(int) override {}
    void CreateBuffers(TEMDPart&) override {}
    // Keeps the part's name, so a test can tell which parts were sent again and how often.
    void UpdateVertices(TEMDPart& part) override { Updated.push_back(part.Name); }
    std::vector<std::string> Updated;
};

TEST_F(Graph, MeshPaletteAndFrameClipRewrite) {
    TEMDMesh mesh = MakeQuadMesh();
    // The bones added here have no tracks from index 25 on, so the palette has to be filled for
    // more bones than the clip moves.
    mesh.Bones.resize(30);
    TEMDPart flag = mesh.Parts[0];
    CopyText(flag.Name, "FLAG");
    mesh.Parts.push_back(flag);
    // Build makes the render vertices and has to follow the last change to bones and parts.
    ASSERT_TRUE(mesh.Build());
    CountingDevice device;
    mesh.Device = &device;

    // 25 tracks for 30 bones.
    WriteClip("Many.ESA", MakeWalkClip(25, 400, 100).Write());
    TEFAAnimClip frames;
    frames.Length = 100;
    frames.KeyInterval = 100;
    TEFAPart& part = frames.Parts.emplace_back();
    CopyText(part.Name, "Flag");
    // Three vertices for a part that has four, so the last one must be left where the mesh put it.
    for (int v = 0; v < 3; ++v) part.Vertices.push_back({{{Vec3{9, 9, float(v)}, 0}}, 0, {}});
    WriteClip("Flap.EFA", frames.Write());

    TAnimGraphFile f;
    f.Nodes.push_back(Node("Walk", 0, true));
    f.Nodes[0].Links.push_back(Link("flap", "Flap", 0));
    f.Nodes.push_back(Node("Flap", 1, true));
    f.Sequences.push_back(Sequence("Many.ESA"));
    f.Sequences.push_back(Sequence("Flap.EFA"));
    Load(f);
    // Replaces the random start phase with the exact time of key 1, as the clip has a key every
    // 100 ms.
    G.Time = 100;
    mesh.AttachAnimation(&G);
    std::string technique = "RenderEMD";
    mesh.UpdateSkin(&technique);
    EXPECT_EQ(technique, "RenderEMD_Anim");
    ASSERT_EQ(mesh.Palette.size(), 30u);
    EXPECT_FLOAT_EQ(mesh.Palette[24]._41, 1.0f);  // key 1 of bone 24: x = 1 (bind at the origin)
    EXPECT_FLOAT_EQ(mesh.Palette[1]._42, 0.0f);   // bone 1: y = 1 less its bind y = 1
    for (int b = 25; b < 30; ++b) EXPECT_EQ(mesh.Palette[b]._11, 1.0f) << b;
    EXPECT_TRUE(device.Updated.empty());

    // The link has no blend and there is no Update after it, so the skin shows the frame clip at
    // time 0. That clip has no skeleton, hence the technique keeps its plain name.
    ASSERT_TRUE(G.Link("flap"));
    technique = "RenderEMD";
    mesh.UpdateSkin(&technique);
    EXPECT_EQ(technique, "RenderEMD");
    // FLAG is matched to the clip's Flag without regard to case. The undriven part is not sent to
    // the device.
    EXPECT_EQ(device.Updated, (std::vector<std::string>{"FLAG"}));
    // The driven part's vertices moved (three of four in the clip), the other part kept its own.
    const auto& moved = mesh.Parts[1].RenderVertices;
    EXPECT_FLOAT_EQ(moved[1].x, 9.0f);
    EXPECT_FLOAT_EQ(moved[2].z, 2.0f);
    EXPECT_FLOAT_EQ(moved[3].x, 1.0f);
    EXPECT_FLOAT_EQ(moved[1].ny, 0.0f);
    EXPECT_FLOAT_EQ(moved[1].nz, -1.0f);
    EXPECT_FLOAT_EQ(mesh.Parts[0].RenderVertices[1].x, 0.0f);
    // With the animation detached, UpdateSkin sends no vertices, so the count stays at the one
    // update from before.
    mesh.AttachAnimation(nullptr);
    mesh.UpdateSkin(&technique);
    EXPECT_EQ(device.Updated.size(), 1u);
}

TEST_F(Graph, SceneSinkSendsCommandsOnlyWhileRunning) {
    TTypeRegistry types;
    TScene scene(types);
    auto lamp = std::make_unique<TNode>();
    CopyText(lamp->Name, "Lamp");
    scene.AddNode(std::move(lamp));
    std::vector<std::string> got;
    scene.CommandObserver = [&](TNode* node, const char* name, int count, const TCommandParam* params) {
        got.push_back(std::string(node->Name) + " " + name + " " + std::to_string(count) + " " + params[0]);
    };
    TAnimSink sink = MakeSceneCommandSink(scene);
    // The first two entries are the target and the command. The other five go to the node as
    // parameters, empty ones included, which is why the observer sees a count of 5.
    TCommandParam p[7] = {"lamp", "appear", "0.5", "", "", "", ""};
    sink(p);
    EXPECT_TRUE(got.empty());
    scene.IsRunning = true;
    // The single entry below also shows that the command sent before the scene ran was dropped and
    // not kept for later.
    sink(p);
    EXPECT_EQ(got, (std::vector<std::string>{"Lamp appear 5 0.5"}));
}

}  // namespace
