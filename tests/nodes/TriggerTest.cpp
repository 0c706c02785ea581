/*
 * Checks two nodes that send commands to other nodes by name when a countdown runs out: one sends
 * its whole list and switches off, the other deals two commands out over a list of targets. The
 * probes A, B and C are the receivers, and Delivered holds what arrived and when. A countdown
 * sends once it is below zero, not at zero, so with steps of 0.5 s a wait of 1 s ends at 1.5 s.
 */
#include <tinyxml2.h>

#include <cstring>

#include "LogicFixture.h"
#include "nodes/logic/TNode_DualTriger.h"
#include "nodes/logic/TNode_Triger.h"
#include "platform/Text.h"

namespace {

using Strings = std::vector<std::string>;

// Sets only the first of the five parameters; the others stay as a new record has them.
TCommandRecord Record(const char* node, const char* command, const char* p1 = "") {
    TCommandRecord r;
    CopyText(r.Node, node);
    CopyText(r.CommandName, command);
    CopyText(r.Params[0], p1);
    return r;
}

class Trigger : public LogicScene {
protected:
    void SetUp() override {
        LogicScene::SetUp();
        A = AddProbe(S, "Probe", "A");
        B = AddProbe(S, "Probe", "B");
        C = AddProbe(S, "Probe", "C");
    }
    TNode_Probe *A = nullptr, *B = nullptr, *C = nullptr;
};

TEST_F(Trigger, SendsAllCommandsOnTheFirstUpdateAfterItsTimeThenSwitchesOff) {
    auto* t = Add<TNode_Triger>("Triger", "T");
    t->TimeToSend = 2;
    t->Commands = {Record("A", "Hide", "1.5"), Record("b", "Activate")};
    S.StartRunning();  // active on start-up: the countdown starts
    Run(2.0f, 0.5f);
    EXPECT_TRUE(Delivered.empty());  // at 2 s the countdown is 0, not below it
    Run(0.5f, 0.5f);
    ASSERT_EQ(Texts(), (Strings{"A:Hide 1.5", "B:Activate"}));
    EXPECT_FLOAT_EQ(Delivered[0].Time, 2.5f);
    EXPECT_FALSE(t->IsActive());
    EXPECT_FALSE(A->IsShown());
    EXPECT_TRUE(B->IsActive());

    // A second activation restarts the full time.
    Run(1.0f, 0.5f);
    TCommandParam none[5] = {};
    // The trigger switched itself off after sending, so this starts it afresh. The scene is at 3.5
    // s, and five steps of 0.5 s bring the countdown from 2 below zero again, at 6 s.
    S.SendCommand("T", "Activate", 5, none);
    Delivered.clear();
    Run(2.5f, 0.5f);
    ASSERT_EQ(Delivered.size(), 2u);
    EXPECT_FLOAT_EQ(Delivered[0].Time, 6.0f);
}

// The 50 updates before StartRunning must not touch the countdown, although the node is active.
// Once running, the first step takes it from 0 to -0.1 and the commands go out.
TEST_F(Trigger, WithTimeZeroSendsOnTheFirstRunningUpdateAndNeverInTheEditor) {
    auto* t = Add<TNode_Triger>("Triger", "T");
    t->Commands = {Record("C", "Hide")};
    t->SetActive(true);
    Run(5, 0.1f);  // not running: no countdown
    EXPECT_TRUE(Delivered.empty());
    EXPECT_TRUE(t->IsActive());
    S.StartRunning();
    Run(0.1f, 0.1f);
    EXPECT_EQ(Texts(), (Strings{"C:Hide"}));
}

TEST_F(Trigger, ARecordAddressedToAFolderReachesEveryNodeInIt) {
    A->SetTreePath("Lights");
    C->SetTreePath("Lights");
    auto* t = Add<TNode_Triger>("Triger", "T");
    // The folder name matches regardless of case. B lies outside the folder and gets nothing.
    t->Commands = {Record("lights", "Show")};
    S.StartRunning();
    Run(0.1f, 0.1f);
    EXPECT_EQ(Texts(), (Strings{"A:Show", "C:Show"}));
}

TEST_F(Trigger, EditingAddsAndRemovesRecords) {
    auto* t = Add<TNode_Triger>("Triger", "T");
    t->AddCommand();
    t->AddCommand();
    EXPECT_EQ(t->SelectedCommand, 1);
    EXPECT_TRUE(t->DeleteSelectedCommand());
    EXPECT_EQ(t->Commands.size(), 1u);
    // Deleting clears the selection, so the next delete is refused even though one record is left.
    EXPECT_EQ(t->SelectedCommand, -1);
    EXPECT_FALSE(t->DeleteSelectedCommand());
    S.StartRunning();
    Run(0.1f, 0.1f);  // an unset record reaches nobody
    EXPECT_TRUE(Delivered.empty());
}

TEST_F(Trigger, ReadingCutsTextsToTheirFields) {
    auto* t = Add<TNode_Triger>("Triger", "T");
    // Longer than any of the fields. The expected lengths of 63 and 31 leave one byte of 64 and 32
    // for the terminating zero, and p5 lands in the last slot, Params[4].
    std::string longText(100, 'q');
    std::string xml = "<Properties><TimeToSend val=\"1.25\"/><command><Node val=\"" + longText + "\"/><command val=\"" +
                      longText + "\"/><p5 val=\"" + longText + "\"/></command><command/></Properties>";
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
    t->Commands = {Record("old", "old")};
    t->ReadProperties(doc.FirstChildElement());
    EXPECT_FLOAT_EQ(t->TimeToSend, 1.25f);
    ASSERT_EQ(t->Commands.size(), 2u);  // read replaces the list
    EXPECT_EQ(strlen(t->Commands[0].Node), 63u);
    EXPECT_EQ(strlen(t->Commands[0].CommandName), 31u);
    EXPECT_EQ(strlen(t->Commands[0].Params[4]), 31u);
    EXPECT_STREQ(t->Commands[0].Params[0], "");
    EXPECT_STREQ(t->Commands[1].Node, "");
}

TEST_F(Trigger, CopyTakesEveryField) {
    auto* t = Add<TNode_Triger>("Triger", "T");
    t->TimeToSend = 4;
    t->Countdown = 1.5f;
    t->Commands = {Record("A", "Hide", "2")};
    t->SetPosition(1, 2, 3);
    std::unique_ptr<TNode> copy(Reg.CopyNode(t));
    auto* c = dynamic_cast<TNode_Triger*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->Name, "T");
    EXPECT_FLOAT_EQ(c->Position.z, 3);
    EXPECT_FLOAT_EQ(c->TimeToSend, 4);
    // The copy takes over the running countdown too, not only the settings.
    EXPECT_FLOAT_EQ(c->Countdown, 1.5f);
    ASSERT_EQ(c->Commands.size(), 1u);
    EXPECT_STREQ(c->Commands[0].Params[0], "2");
    EXPECT_EQ(c->Dirty, 2);
    // The test owns the copy, so it has to release it by hand before the unique_ptr deletes it.
    c->Release();
}

// ---- dual trigger ------------------------------------------------------------------------------

class DualTrigger : public Trigger {
protected:
    TNode_DualTriger* Make(std::vector<const char*> targets, bool sendBoth, bool cycle) {
        auto* d = Add<TNode_DualTriger>("DualTriger", "D");
        CopyText(d->Cmd1Name, "Show");
        CopyText(d->Cmd1P1, "1");
        CopyText(d->Cmd2Name, "Hide");
        CopyText(d->Cmd2P1, "2");
        for (const char* t : targets) CopyText(d->Targets.emplace_back().Text, t);
        d->SendBothCmd = sendBoth;
        d->CycleWork = cycle;
        return d;
    }
};

TEST_F(DualTrigger, OneTargetAlternatesTheCommandsAtTheDelays) {
    Make({"A"}, false, true);
    S.StartRunning();
    Run(6.5f, 0.01f);
    ASSERT_EQ(Texts(), (Strings{"A:Show 1", "A:Hide 2", "A:Show 1", "A:Hide 2", "A:Show 1", "A:Hide 2"}));
    // The tolerance grows with the index because each wait overshoots its delay by up to about a
    // step, and the next wait starts from there, so the lateness adds up.
    for (size_t i = 0; i < Delivered.size(); ++i)
        EXPECT_NEAR(Delivered[i].Time, 1.0f * static_cast<float>(i + 1), 0.03f * static_cast<float>(i + 1)) << i;
}

// Each round sends the first command to one target and the second to its successor. The last
// target's successor is the first, hence C with A at the end. After that round the node switches
// itself off.
TEST_F(DualTrigger, SendingBothWalksPairsOfTargetsAndStopsAfterTheLastWithoutCycle) {
    auto* d = Make({"A", "B", "C"}, true, false);
    S.StartRunning();
    Run(10, 0.5f);
    EXPECT_EQ(Texts(), (Strings{"A:Show 1", "B:Hide 2", "B:Show 1", "C:Hide 2", "C:Show 1", "A:Hide 2"}));
    EXPECT_FALSE(d->IsActive());
    // Activated again without cycling, it starts over at the first target.
    d->SetActive(true);
    Delivered.clear();
    Run(1.5f, 0.5f);
    EXPECT_EQ(Texts(), (Strings{"A:Show 1", "B:Hide 2"}));
}

// A lone target is its own successor and would get both commands at once, so they alternate
// instead. 4.5 s hold three waits of 1.5 s.
TEST_F(DualTrigger, OneTargetWithSendBothBehavesAsWithout) {
    Make({"A"}, true, true);
    S.StartRunning();
    Run(4.5f, 0.5f);
    EXPECT_EQ(Texts(), (Strings{"A:Show 1", "A:Hide 2", "A:Show 1"}));
}

// With cycling, activation keeps TargetIndex; without it, the node would start over at A.
TEST_F(DualTrigger, CyclingContinuesWhereItStandsOnReactivation) {
    auto* d = Make({"A", "B"}, false, true);
    S.StartRunning();
    Run(3.0f, 0.5f);  // Show to A, Hide to A: now at B
    EXPECT_EQ(d->TargetIndex, 1);
    d->SetActive(false);
    d->SetActive(true);
    EXPECT_EQ(d->TargetIndex, 1);
    Delivered.clear();
    Run(1.5f, 0.5f);
    EXPECT_EQ(Texts(), (Strings{"B:Show 1"}));
}

TEST_F(DualTrigger, SentParametersAreCutToTheirSlots) {
    auto* d = Make({"A"}, false, true);
    std::string longText(200, 'z');
    CopyText(d->Cmd1P1, longText.c_str());
    CopyText(d->Cmd1P5, longText.c_str());
    S.StartRunning();
    // The send buffers are already filled when the run starts, before the first update. Parameter
    // 5 goes to slot 4, and unset ones stay empty.
    EXPECT_EQ(strlen(d->SendBuffer1[0]), 31u);
    EXPECT_EQ(strlen(d->SendBuffer1[4]), 31u);
    EXPECT_STREQ(d->SendBuffer1[1], "");
    EXPECT_STREQ(d->SendBuffer2[0], "2");
}

TEST_F(DualTrigger, EmptyTargetListSendsNothingAndEditingManagesTargets) {
    auto* d = Make({}, true, true);
    S.StartRunning();
    Run(5, 0.5f);
    EXPECT_TRUE(Delivered.empty());
    d->AddTarget();
    EXPECT_EQ(d->SelectedTarget, 0);
    CopyText(d->Targets[0].Text, "C");
    // The index must be brought back into the list before use, as only index 0 exists now.
    d->TargetIndex = 7;  // left over from a longer list
    Run(1, 0.5f);
    EXPECT_EQ(Texts(), (Strings{"C:Show 1"}));
    d->SelectedTarget = 0;
    EXPECT_TRUE(d->DeleteSelectedTarget());
    EXPECT_TRUE(d->Targets.empty());
}

TEST_F(DualTrigger, CopyIsAFreshNodeWithTargetsCommandsAndDelays) {
    auto* d = Make({"A", "B"}, false, false);
    d->Delay1 = 3;
    d->Delay2 = 4;
    // This and the two false arguments above differ from the defaults, so the checks below can
    // tell a default from a copied value. Unlike the plain trigger, this node's copy does not keep
    // its name.
    d->ActiveOnStartUp = false;
    std::unique_ptr<TNode> copy(Reg.CopyNode(d));
    auto* c = dynamic_cast<TNode_DualTriger*>(copy.get());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Targets.size(), 2u);
    EXPECT_STREQ(c->Targets[1].Text, "B");
    EXPECT_STREQ(c->Cmd2Name, "Hide");
    EXPECT_STREQ(c->Cmd1P1, "1");
    EXPECT_FLOAT_EQ(c->Delay1, 3);
    EXPECT_FLOAT_EQ(c->Delay2, 4);
    EXPECT_TRUE(c->CycleWork);    // defaults, not the source's
    EXPECT_TRUE(c->SendBothCmd);
    EXPECT_TRUE(c->ActiveOnStartUp);
    EXPECT_STREQ(c->Name, "");
    c->Release();
}

}  // namespace
