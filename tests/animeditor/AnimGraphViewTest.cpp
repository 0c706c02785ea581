#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animeditor/AnimGraphDraw.h"
#include "animeditor/AnimGraphMouse.h"
#include "animeditor/TAnimProject.h"
#include "animeditor/TAnimUndo.h"
#include "gui/GuiManager.h"
#include "platform/Text.h"

namespace {

struct Recorded {
    std::vector<uint32_t> fills;  // colours of filled shapes, in order
    std::vector<int> fillCorners;
    std::vector<std::string> texts;
    int lines = 0;
};

class RecordingCanvas : public IGraphCanvas {
public:
    Recorded r;
    void Line(float, float, float, float, uint32_t) override { ++r.lines; }
    void Fill(const float (*)[2], int count, uint32_t color) override {
        r.fills.push_back(color);
        r.fillCorners.push_back(count);
    }
    void Text(const char* text, float, float, uint32_t) override { r.texts.push_back(text); }
    float TextWidth(const char* text) const override { return 0.01f * float(std::string(text).size()); }
    float TextHeight() const override { return 0.02f; }
};

// A -> B, A -> C, a logic node L with a link to B; A's default link is its second.
TAnimProject Sample() {
    TAnimProject p;
    for (const char* name : {"A", "B", "C"}) p.Rename(p.AddNode(false), name);
    p.Rename(p.AddNode(true), "L");
    p.Nodes[0].x = 0.2f, p.Nodes[1].x = 0.5f, p.Nodes[2].x = 0.5f, p.Nodes[3].x = 0.8f;
    p.Nodes[0].y = 0.5f, p.Nodes[1].y = 0.3f, p.Nodes[2].y = 0.7f, p.Nodes[3].y = 0.5f;
    p.AddLink(0, 1);
    p.AddLink(0, 2);
    p.Nodes[0].DefLink = 1;
    CopyText(p.Nodes[3].Links.emplace_back().Target, "B");
    return p;
}

TEST(AnimGraphDraw, ColoursMarkTheStateOfNodesAndLinks) {
    using namespace AnimGraphColors;
    TAnimProject p = Sample();
    RecordingCanvas canvas;
    DrawAnimGraph(p, canvas, 0, 0);
    // Markers of A's two links (the default one marked), then the nodes; the logic node's link
    // has no marker and no line.
    EXPECT_EQ(canvas.r.fills, (std::vector<uint32_t>{kMarker, kMarkerDefault, kNode, kNode, kNode, kNode}));
    EXPECT_EQ(canvas.r.texts, (std::vector<std::string>{"A", "Start", "B", "C", "L"}));
    // Two links plus four outlines per marker and node.
    EXPECT_EQ(canvas.r.lines, 2 + 6 * 4);

    p.SelectedNode = 0;
    p.SelectedLink = 1;
    p.LinkSource = 1;
    p.LinkTarget = 3;
    RecordingCanvas picked;
    DrawAnimGraph(p, picked, 0.9f, 0.9f);
    EXPECT_EQ(picked.r.fills,
              (std::vector<uint32_t>{kMarker, kMarkerPicked, kNode, kNodeLinking, kNode, kNodeLinking}));
    EXPECT_EQ(picked.r.lines, canvas.r.lines + 1) << "the link being drawn";
}

// A frame of the mouse at (x, y) with the GUI's button state and the raw buttons.
struct MouseFrame {
    int state;
    float x, y;
    bool left, right;
};

EGraphDialog Play(TAnimProject& p, TAnimGraphMouse& mouse, std::initializer_list<MouseFrame> frames) {
    EGraphDialog last = EGraphDialog::None;
    for (const MouseFrame& f : frames) last = mouse.Step(p, f.state, f.x, f.y, f.left, f.right);
    return last;
}

TEST(AnimGraphMouse, PickDragPanAndLink) {
    TAnimProject p = Sample();
    TAnimGraphMouse mouse;
    using G = GuiManager;
    // Drag B by (0.1, 0.05).
    Play(p, mouse, {{G::kLeftPressed, 0.5f, 0.3f, true, false}, {G::kLeftHeld, 0.6f, 0.35f, true, false},
                    {G::kLeftReleased, 0.6f, 0.35f, false, false}});
    EXPECT_EQ(p.SelectedNode, 1);
    EXPECT_FLOAT_EQ(p.Nodes[1].x, 0.6f);
    EXPECT_FLOAT_EQ(p.Nodes[1].y, 0.35f);

    // Both buttons pan, whatever state the GUI reports; nodes stay where they are in the graph.
    Play(p, mouse, {{G::kLeftHeld, 0.6f, 0.35f, true, true}, {G::kLeftHeld, 0.7f, 0.4f, true, true}});
    EXPECT_NEAR(p.PanX, 0.1f, 1e-6);
    EXPECT_NEAR(p.PanY, 0.05f, 1e-6);
    EXPECT_FLOAT_EQ(p.Nodes[1].x, 0.6f);

    // Right-drag from C (now at 0.6, 0.75 on screen) to B (0.7, 0.4): one link, only once.
    for (int twice = 0; twice < 2; ++twice)
        Play(p, mouse, {{G::kRightPressed, 0.6f, 0.75f, false, true}, {G::kRightHeld, 0.7f, 0.4f, false, true},
                        {G::kRightReleased, 0.7f, 0.4f, false, false}});
    ASSERT_EQ(p.Nodes[2].Links.size(), 1u);
    EXPECT_STREQ(p.Nodes[2].Links[0].Target, "B");
    EXPECT_EQ(p.LinkSource, -1);
    // From a logic node nothing is drawn.
    Play(p, mouse, {{G::kRightPressed, 0.9f, 0.55f, false, true}, {G::kRightHeld, 0.3f, 0.55f, false, true},
                    {G::kRightReleased, 0.3f, 0.55f, false, false}});
    EXPECT_EQ(p.Nodes[3].Links.size(), 1u);
}

TEST(AnimGraphMouse, DoubleClickOpensTheDialogOfWhatIsUnderThePointer) {
    TAnimProject p = Sample();
    p.Nodes[1].x = 0.8f;  // A -> B now runs right, marker at (0.5, 0.4)
    p.Nodes[3].y = 0.2f;
    p.AddLink(1, 3);  // B -> L upwards, marker at (0.8, 0.25)
    struct Case {
        float x, y;
        EGraphDialog dialog;
        int node, link, logicLink;
    } cases[] = {
        {0.2f, 0.5f, EGraphDialog::AnimNode, 0, -1, -1},
        {0.8f, 0.2f, EGraphDialog::LogicNode, 3, -1, 0},
        {0.505f, 0.4f, EGraphDialog::Link, 0, 0, -1},
        {0.8f, 0.245f, EGraphDialog::None, 1, 0, -1},  // a link into a logic node has no dialog
        {0.05f, 0.05f, EGraphDialog::None, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        TAnimGraphMouse mouse;
        p.ClearSelection();
        EXPECT_EQ(mouse.Step(p, GuiManager::kDoubleClicked, c.x, c.y, true, false), c.dialog);
        EXPECT_EQ(p.SelectedNode, c.node);
        EXPECT_EQ(p.SelectedLink, c.link);
        EXPECT_EQ(p.LogicLink, c.logicLink);
    }
}

TEST(AnimUndo, StepsBackAndForthAndKnowsUnsavedChanges) {
    TAnimProject p;
    TAnimUndo undo;
    undo.Reset(p.Write());
    EXPECT_FALSE(undo.Commit(p.Write()));
    p.AddNode(false);
    EXPECT_TRUE(undo.Commit(p.Write()));
    p.AddNode(false);
    undo.Commit(p.Write());
    EXPECT_TRUE(undo.Dirty());
    undo.MarkSaved();
    EXPECT_FALSE(undo.Dirty());

    std::string text;
    ASSERT_TRUE(undo.Undo(text));
    ASSERT_TRUE(p.RestoreText(text));
    EXPECT_EQ(p.Nodes.size(), 1u);
    EXPECT_TRUE(undo.Dirty());
    ASSERT_TRUE(undo.Undo(text));
    ASSERT_TRUE(p.RestoreText(text));
    EXPECT_TRUE(p.Nodes.empty());
    EXPECT_FALSE(undo.Undo(text));
    ASSERT_TRUE(undo.Redo(text));
    ASSERT_TRUE(undo.Redo(text));
    ASSERT_TRUE(p.RestoreText(text));
    EXPECT_EQ(p.Nodes.size(), 2u);
    EXPECT_FALSE(undo.Dirty());
    // A new edit after an undo drops what could be redone.
    undo.Undo(text);
    p.RestoreText(text);
    p.Rename(0, "Other");
    undo.Commit(p.Write());
    EXPECT_FALSE(undo.Redo(text));
}

}  // namespace
