// Each widget type's behaviour, driven through the input layer and the manager's update.
#include <cmath>
#include <string>

#include "GuiRig.h"
#include "gui/GUI_CheckBox.h"
#include "gui/GUI_ComboBox.h"
#include "gui/GUI_EditBox.h"
#include "gui/GUI_ListBox.h"
#include "gui/GUI_Rollout.h"
#include "gui/GUI_RolloutCollector.h"
#include "gui/GUI_ScrollBar.h"
#include "gui/GUI_Slider.h"
#include "gui/GUI_TabControl.h"
#include "gui/GUI_TreeList.h"
#include "gui/GUI_WinButton.h"
#include "platform/window/Clipboard.h"

namespace guitest {
namespace {

// Builds one widget per test inside a window and compares its state, and the events it reports,
// after simulated input. Most input takes the rig's path: events are queued, Frame hands them to
// the manager, and Last or Click gives back "name:code", with ":0" when nothing was reported. Time
// moves only through Now, by 16 ms a frame, so Press adds a second before its click, while tests
// of double clicks leave that gap out. A few tests call a widget's handlers or setters directly
// where the pointer's path does not matter.
class GuiWidgetsTest : public GuiRig {
protected:
    // The base set-up comes first, since Make needs the initialized manager. The window spans 0.1
    // to 0.9, and children are placed relative to it.
    void SetUp() override {
        GuiRig::SetUp();
        Win = Make("Window", nullptr, "win", 0.1f, 0.1f, 0.8f, 0.8f);
    }
    // Spaces clicks apart so they are never taken for double clicks.
    std::string Press(Base_Widget* w, float fx = 0.5f, float fy = 0.5f) {
        Now += 1000;
        TGuiRect r = w->GetAbsoluteRect();
        return Click(r.x + r.width * fx, r.y + r.height * fy);
    }
    Base_Widget* Win = nullptr;
};

TEST(GuiEditBoxRules, WhatEachStyleAccepts) {
    // The text already in the box is part of the rule: style 2 takes a minus into an empty box but
    // not after "1", and a point after "1" but not after "1.5".
    struct Case {
        int32_t style;
        const char* current;
        char c;
        bool ok;
    } cases[] = {
        {0, "", 'a', true},   {0, "x", '-', true},   {1, "", '1', false},  {2, "", '-', true},  {2, "1", '-', false},
        {2, "1", '.', true},  {2, "1.5", '.', false}, {3, "", '-', true},  {3, "-", '5', true}, {3, "1", '.', false},
        {3, "1", '-', false}, {4, "", '-', false},   {4, "2", '.', true},  {5, "", '.', false}, {5, "", '-', false},
        {7, "", '9', true},   {0, "", '\n', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GUI_EditBox::Allows(c.style, c.current, static_cast<unsigned char>(c.c)), c.ok)
            << "style " << c.style << " after '" << c.current << "' char '" << c.c << "'";
}

TEST_F(GuiWidgetsTest, EditBoxTypesWhatTheLayoutSendsAndStopsAt255) {
    auto* e = dynamic_cast<GUI_EditBox*>(Make("EditBox", Win, "e", 0.01f, 0.05f, 0.3f, 0.04f));
    Press(e);
    ASSERT_TRUE(e->IsFocused());
    TypeText("Grüße ");  // two-byte characters of the layout arrive as one character each
    TypeText("\xE2\x82\xAC");  // outside the font's codes: stored as "?"
    Frame(0, 0);
    // The box stores one byte per character. The literal is split because the e after \xDF would
    // otherwise be read as another hex digit.
    EXPECT_STREQ(e->GetText(), "Gr\xFC\xDF" "e ?");
    // These remove the "?" and the space before it.
    PressKey(DIK_BACK);
    PressKey(DIK_BACK);
    EXPECT_STREQ(e->GetText(), "Gr\xFC\xDF" "e");
    // Three Backspaces and a letter that arrive within one slow frame: all of them count.
    for (int i = 0; i < 3; i++) {
        Key(DIK_BACK, true);
        Key(DIK_BACK, false);
    }
    TypeText("x");
    Frame(0, 0);
    // The Backspaces take e, ß and ü, leaving "Gr", and the x comes after them, so keys and text
    // are applied in the order they arrived.
    EXPECT_STREQ(e->GetText(), "Grx");
    // 20 times 16 characters on top of the 3 present would make 323, well past the limit.
    for (int i = 0; i < 20; i++) TypeText("abcdefghijklmnop");
    Frame(0, 0);
    EXPECT_EQ(strlen(e->GetText()), GUI_EditBox::kMaxLength);
    Key(DIK_RETURN, true);
    Frame(0, 0);
    EXPECT_EQ(Last(), "e:5");
    EXPECT_FALSE(e->IsFocused());
}

TEST_F(GuiWidgetsTest, EditBoxFallsBackToTheKeyTableAndCopiesAndPastes) {
    auto* e = dynamic_cast<GUI_EditBox*>(Make("EditBox", Win, "e", 0.01f, 0.05f, 0.3f, 0.04f));
    e->SetStyle(GUI_EditBox::kInteger);
    // Focus is set without a click, and no text events follow: the characters must come from the
    // key codes alone.
    e->SetFocus(true);
    PressKey(0x0C);  // minus
    PressKey(0x03);  // 2
    PressKey(0x34);  // a point: refused in an integer
    PressKey(0x0C);  // a second minus: refused
    EXPECT_STREQ(e->GetText(), "-2");
    // Control goes down before the letter and stays down through its frame, so the key is taken as
    // a command.
    Key(DIK_LCONTROL, true);
    PressKey(DIK_C);
    Key(DIK_LCONTROL, false);
    Frame(0, 0);
    EXPECT_EQ(GetClipboardText(), "-2");
    SetClipboardText("34x.5");
    Key(DIK_LCONTROL, true);
    PressKey(DIK_V);
    Key(DIK_LCONTROL, false);
    Frame(0, 0);
    // The x and the point are refused one by one while the digits around them are kept: 34 and 5
    // are added after -2.
    EXPECT_STREQ(e->GetText(), "-2345");  // pasted through the same rule
    e->SetStyle(GUI_EditBox::kReadOnly);
    PressKey(0x05);
    EXPECT_STREQ(e->GetText(), "-2345");
}

TEST_F(GuiWidgetsTest, ToggleButtonReportsLikeAPlainOneAndFlipsOnThePress) {
    Base_Widget* b = Make("Button", Win, "t", 0.01f, 0.05f, 0.1f, 0.04f);
    b->SetStyle(2);
    EXPECT_EQ(Press(b), "t:1 t:2");
    EXPECT_EQ(b->GetValue(), 1);
    // A toggle does not keep the focus after a click.
    EXPECT_FALSE(b->IsFocused());
    EXPECT_EQ(Press(b), "t:1 t:2");
    EXPECT_EQ(b->GetValue(), 0);
    // Back to style 0 for the right button, which has its own pair of codes, 3 and 4.
    b->SetStyle(0);
    Now += 1000;
    TGuiRect r = b->GetAbsoluteRect();
    Button(1, true);
    Frame(r.x + 0.01f, r.y + 0.01f);
    EXPECT_EQ(Last(), "t:3");
    Button(1, false);
    Frame(r.x + 0.01f, r.y + 0.01f);
    EXPECT_EQ(Last(), "t:4");
}

TEST_F(GuiWidgetsTest, CheckBoxTogglesOnlyOnItsBox) {
    auto* c = dynamic_cast<GUI_CheckBox*>(Make("CheckBox", Win, "c", 0.01f, 0.05f, 0.3f, 0.04f));
    // At 80 percent of the width the pointer is on the widget but beside its box, so neither press
    // nor release is reported.
    EXPECT_EQ(Press(c, 0.8f, 0.5f), ":0 :0");
    EXPECT_EQ(c->GetValue(), 0);
    TGuiRect box = c->BoxRect();
    Now += 1000;
    EXPECT_EQ(Click(box.x + box.width / 2, box.y + box.height / 2), "c:1 c:2");
    EXPECT_EQ(c->GetValue(), 1);
}

TEST_F(GuiWidgetsTest, SliderEndsAndNarrowSliders) {
    auto* s = dynamic_cast<GUI_Slider*>(Make("Slider", Win, "s", 0.01f, 0.05f, 0.3f, 0.03f));
    s->SetRange(10);
    TGuiRect r = s->GetAbsoluteRect();
    s->SetValue(5);
    // The left edge lies before the first half thumb and must still give 0, not a negative value.
    s->OnLeftDown(r.x, r.y + 0.01f);
    s->OnLeftUp(r.x, r.y + 0.01f);
    EXPECT_EQ(s->GetValue(), 0);
    s->OnLeftDown(r.x + r.width, r.y + 0.01f);
    s->OnLeftUp(r.x + r.width, r.y + 0.01f);
    EXPECT_EQ(s->GetValue(), 10);
    // Dragging reports each change.
    Now += 1000;
    Button(0, true);
    // The point is 30 percent of the way from half a thumb in to the right edge, so a range of 10
    // gives 3. The value was 10 before, so this is a change and is reported.
    Frame(r.x + s->ThumbWidth() / 2 + (r.width - s->ThumbWidth() / 2) * 0.3f, r.y + 0.01f);
    EXPECT_EQ(Last(), "s:8");
    EXPECT_EQ(s->GetValue(), 3);
    Frame(r.x + r.width * 2, r.y + 0.5f);  // captured: far outside still drags, clamped
    EXPECT_EQ(s->GetValue(), 10);
    // The drag has to end before the widths below change, or the slider would still hold the
    // capture.
    Button(0, false);
    Frame(0, 0);
    // As narrow as half its thumb, or negative: no value from a division by nothing.
    for (float width : {0.0f, s->ThumbWidth() / 2, -0.1f}) {
        s->SetWidth(width);
        s->SetValue(4);
        int32_t v = -1;
        // With no room to travel ValueAt fails, and the press then leaves the value at 4.
        EXPECT_FALSE(s->ValueAt(r.x + 0.001f, v));
        s->OnLeftDown(r.x + 0.001f, r.y);
        s->OnLeftUp(r.x + 0.001f, r.y);
        EXPECT_EQ(s->GetValue(), 4);
    }
}

TEST_F(GuiWidgetsTest, ScrollBarArrowsStepAndTheTrackJumps) {
    auto* s = dynamic_cast<GUI_ScrollBar*>(Make("ScrollBar", Win, "sb", 0.01f, 0.05f, 0.3f, 0.03f));
    s->SetRange(100);
    s->SetScrollPosition(50);
    // The arrow reports on the press and the release adds nothing; 1 percent of the width falls on
    // the left arrow, 99 percent on the right one.
    EXPECT_EQ(Press(s, 0.01f, 0.5f), "sb:8 :0");
    EXPECT_EQ(s->GetScrollPosition(), 49);
    Press(s, 0.99f, 0.5f);
    EXPECT_EQ(s->GetScrollPosition(), 50);
    GUI_ScrollBar::TLayout l = s->Layout();
    EXPECT_GE(l.thumb, GUI_ScrollBar::kMinThumb);
    // Press takes a share of the width, so the absolute x is converted back. The small step inward
    // keeps the point on the track instead of on the arrow after it.
    Press(s, (l.start + l.track - 1e-4f - s->GetAbsoluteRect().x) / s->GetWidth(), 0.5f);
    EXPECT_EQ(s->GetScrollPosition(), 100);
    s->SetScrollPosition(500);
    EXPECT_EQ(s->GetScrollPosition(), 100);
}

TEST_F(GuiWidgetsTest, ListBoxSelectsReportsAndKeepsItsBounds) {
    auto* l = dynamic_cast<GUI_ListBox*>(Make("ListBox", Win, "l", 0.01f, 0.05f, 0.3f, 0.3f));
    for (const char* t : {"one", "two", "three"}) l->AddItem(t);
    l->SetSelectedIndex(1);
    // Valid indexes are 0 to 2; these two calls are ignored, not clamped, so 1 stays selected.
    l->SetSelectedIndex(3);
    l->SetSelectedIndex(-2);
    EXPECT_EQ(l->GetSelectedIndex(), 1);
    TGuiRect r = l->GetAbsoluteRect();
    Now += 1000;
    // Two and a half rows down is the middle of the third row, index 2.
    EXPECT_EQ(Click(r.x + 0.05f, r.y + l->ItemHeight() * 2.5f), "l:9 :0");
    EXPECT_EQ(l->GetSelectedIndex(), 2);
    Now += 1000;
    EXPECT_EQ(Click(r.x + 0.05f, r.y + r.height - 0.01f), ":0 :0");  // below the last: still the last, no change
    // The wheel moves the selection a row a notch.
    TWindowEvent wheel;
    wheel.Type = WindowEventType::MouseWheel;
    // One notch, with a positive value moving up: the selection goes from 2 to 1. The pointer is
    // outside the list in this frame, and the list still answers.
    wheel.Wheel = 120;
    Input.HandleEvent(wheel);
    Frame(0, 0);
    EXPECT_EQ(l->GetSelectedIndex(), 1);
    EXPECT_EQ(Last(), "l:9");
    l->RemoveItem(0);
    EXPECT_STREQ(l->GetItemText(0), "two");
    EXPECT_STREQ(l->GetItemText(7), "");
    // Many items bring the scroll bar; its range is what does not fit.
    for (int i = 0; i < 40; i++) l->AddItem(std::string(300, 'x').c_str());
    EXPECT_TRUE(l->Scroll()->IsVisible());
    EXPECT_EQ(l->Scroll()->GetRange(), l->GetItemCount() - l->VisibleRows());
    // Each text was 300 characters long; an item keeps 127.
    EXPECT_EQ(strlen(l->GetItemText(5)), 127u);
    l->SetSelectedIndex(l->GetItemCount() - 1);
    // Selecting the last item scrolls just far enough to make it the bottom visible row.
    EXPECT_EQ(l->FirstVisible(), l->GetItemCount() - l->VisibleRows());
}

TEST_F(GuiWidgetsTest, ComboBoxOpensPicksAndReportsAChange) {
    auto* c = dynamic_cast<GUI_ComboBox*>(Make("ComboBox", Win, "c", 0.01f, 0.05f, 0.3f, 0.03f));
    for (const char* t : {"red", "green", "blue"}) c->AddItem(t);
    c->SetSelectedIndex(0);
    float closed = c->GetHeight();
    Press(c);
    EXPECT_TRUE(c->IsOpen());
    EXPECT_GT(c->GetHeight(), closed);
    TGuiRect r = c->GetAbsoluteRect();
    // The list opens below the closed box, so its rows start at the closed height; two and a half
    // rows further is the third item.
    float rowY = r.y + closed + c->RowHeight() * 2.5f;
    Frame(r.x + 0.05f, rowY);  // moving over the list picks
    EXPECT_EQ(c->GetSelectedIndex(), 2);
    Now += 1000;
    // The hover has already changed the choice from 0 to 2. The press closes the list and reports
    // that once.
    EXPECT_EQ(Click(r.x + 0.05f, rowY), "c:10 :0");
    EXPECT_FALSE(c->IsOpen());
    EXPECT_FLOAT_EQ(c->GetHeight(), closed);
    Press(c);
    Now += 1000;
    EXPECT_EQ(Click(0.95f, 0.95f), ":0 :0");  // closed elsewhere with the same choice: no event
    EXPECT_FALSE(c->IsOpen());
    // Hidden while open: closed, and the capture goes.
    Press(c);
    // Hiding the parent has to reach the open list as well; a capture left behind would keep
    // sending the mouse to a hidden widget.
    Win->Hide();
    EXPECT_FALSE(c->IsOpen());
    EXPECT_EQ(Gui.Root().GetCaptured(), nullptr);
}

TEST_F(GuiWidgetsTest, TreeListPathsOrderAndSelection) {
    auto* t = dynamic_cast<GUI_TreeList*>(Make("TreeList", Win, "t", 0.01f, 0.05f, 0.3f, 0.4f));
    t->AddTreeItem("Models/Rocks", "Boulder", nullptr);
    t->AddTreeItem("Models\\Rocks", "Pebble", nullptr);  // the same folder either way
    t->AddFolder("Lights");
    t->AddFolder("Model");
    t->AddFolder("B");
    const TTreeFolder& root = t->Root();
    // Adding an item creates the folders of its path, so Models exists without an AddFolder call.
    ASSERT_EQ(root.Folders.size(), 4u);
    EXPECT_EQ(root.Folders[0]->Name, "B");
    EXPECT_EQ(root.Folders[1]->Name, "Lights");
    EXPECT_EQ(root.Folders[2]->Name, "Model");  // a prefix sorts first
    EXPECT_EQ(root.Folders[3]->Name, "Models");
    TTreeFolder* rocks = t->FindPath("Models/Rocks");
    ASSERT_NE(rocks, nullptr);
    EXPECT_EQ(rocks->Items.size(), 2u);
    EXPECT_EQ(rocks->Depth, 2);
    EXPECT_EQ(t->PathOf(rocks), "Models/Rocks");
    // A name already used by a folder beside it is refused, and so is an empty one.
    EXPECT_FALSE(t->RenameFolder(root.Folders[0]->Id.c_str(), "Lights"));
    EXPECT_FALSE(t->RenameFolder(root.Folders[0]->Id.c_str(), ""));

    // Rows: folders closed; a press on the mark opens one.
    ASSERT_EQ(t->Rows().size(), 4u);
    TGuiRect r = t->GetAbsoluteRect();
    // The mark is indented by three quarters of a row height per level; folders directly under the
    // root have depth 1.
    float markX = r.x + 1 * t->RowHeight() * 0.75f + 0.001f;
    Now += 1000;
    // Row 3 is Models, the last of the four sorted folders. Opening it adds the row for Rocks.
    EXPECT_EQ(Click(markX, r.y + t->RowHeight() * 3.5f), "t:9 :0");
    EXPECT_TRUE(t->FindPath("Models")->Open);
    EXPECT_EQ(t->Rows().size(), 5u);
    std::string text, path;
    void* data = nullptr;
    // A selected folder gives its path and an empty text.
    ASSERT_TRUE(t->GetSelection(text, path, data));
    EXPECT_EQ(text, "");
    EXPECT_EQ(path, "Models");
    // A double click on a row reports 11.
    Now += 1000;
    Click(r.x + 0.1f, r.y + t->RowHeight() * 0.5f);
    Click(r.x + 0.1f, r.y + t->RowHeight() * 0.5f);
    EXPECT_EQ(Gui.LastEventCode(), 0);  // the release after a double click reports nothing
    Now += 1000;
    Button(0, true);
    Frame(r.x + 0.1f, r.y + t->RowHeight() * 0.5f);
    Button(0, false);
    Frame(r.x + 0.1f, r.y + t->RowHeight() * 0.5f);
    Button(0, true);
    // This second press comes 32 ms after the first, two frames of 16 ms, and at the same point,
    // so it counts as a double click.
    Frame(r.x + 0.1f, r.y + t->RowHeight() * 0.5f);
    EXPECT_EQ(Last(), "t:11");
    Button(0, false);
    Frame(0, 0);

    // Removing the folder of the selection drops the selection.
    t->SetFolderOpen(t->FindPath("Models")->Id.c_str(), true);
    // With Models open the rows are B, Lights, Model, Models, Rocks, so row 4 is the folder inside
    // the one removed below.
    t->SelectRow(4, false);
    ASSERT_TRUE(t->GetSelection(text, path, data));
    EXPECT_EQ(path, "Models/Rocks");
    t->RemoveFolder(t->FindPath("Models")->Id.c_str());
    EXPECT_FALSE(t->GetSelection(text, path, data));
    EXPECT_EQ(t->FindPath("Models/Rocks"), nullptr);
}

TEST_F(GuiWidgetsTest, TreeListMovesButNeverIntoItself) {
    auto* t = dynamic_cast<GUI_TreeList*>(Make("TreeList", Win, "t", 0.01f, 0.05f, 0.3f, 0.4f));
    TTreeFolder* a = t->AddFolder("A");
    TTreeFolder* ab = t->AddFolder("A/B");
    t->AddFolder("C");
    // The ids are copied as strings, because the old one is still compared after the move has
    // given the folder a new one.
    std::string aId = a->Id, abId = ab->Id;
    // A folder can't go into its own child or into itself; either would cut the branch off from
    // the root.
    EXPECT_FALSE(t->MoveFolder(aId.c_str(), abId.c_str()));
    EXPECT_FALSE(t->MoveFolder(aId.c_str(), aId.c_str()));
    EXPECT_TRUE(t->MoveFolder(abId.c_str(), t->FindPath("C")->Id.c_str()));
    TTreeFolder* moved = t->FindPath("C/B");
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved->Id, abId);  // a moved folder takes a new id
    EXPECT_EQ(moved->Depth, 2);

    // Shift-drag an item onto a folder row.
    t->AddTreeItem("", "Loose", nullptr);
    // Row numbers are looked up because they depend on what is open. Item is negative in a
    // folder's row and an index in an item's row.
    std::vector<GUI_TreeList::TRow> rows = t->Rows();
    int itemRow = -1, folderRow = -1;
    for (size_t i = 0; i < rows.size(); i++) {
        if (rows[i].Item >= 0) itemRow = int(i);
        if (rows[i].Item < 0 && rows[i].Folder->Name == "A") folderRow = int(i);
    }
    ASSERT_GE(itemRow, 0);
    ASSERT_GE(folderRow, 0);
    TGuiRect r = t->GetAbsoluteRect();
    // Shift stays down over both frames, from the press on the item to the release on the folder.
    Key(DIK_LSHIFT, true);
    Now += 1000;
    Button(0, true);
    Frame(r.x + 0.2f, r.y + t->RowHeight() * (itemRow + 0.5f));
    Button(0, false);
    Frame(r.x + 0.2f, r.y + t->RowHeight() * (folderRow + 0.5f));
    Key(DIK_LSHIFT, false);
    Frame(0, 0);
    EXPECT_TRUE(t->Root().Items.empty());
    ASSERT_EQ(t->FindPath("A")->Items.size(), 1u);
    EXPECT_EQ(t->FindPath("A")->Items[0].Text, "Loose");

    // Walking a folder's contents.
    t->SetIterationFolder(t->FindPath("A")->Id.c_str());
    std::string text, path;
    void* data;
    ASSERT_TRUE(t->NextInFolder(text, path, data));
    EXPECT_EQ(text, "Loose");
    EXPECT_EQ(path, "A");
    // Each call gives one entry; B has moved away, so A holds only this item.
    EXPECT_FALSE(t->NextInFolder(text, path, data));
}

TEST_F(GuiWidgetsTest, RolloutFoldsAndTheCollectorRestacks) {
    Base_Widget* rc = Make("RolloutCollector", Win, "rc", 0.5f, 0.05f, 0.25f, 0.7f);
    auto* first = dynamic_cast<GUI_Rollout*>(Make("Rollout", rc, "r1", 0, 0, 0, 0.2f));
    auto* second = dynamic_cast<GUI_Rollout*>(Make("Rollout", rc, "r2", 0, 0, 0, 0.1f));
    // The rollouts were made with zero position and width; Restack gives them both.
    static_cast<GUI_RolloutCollector*>(rc)->Restack();
    const float gap = GUI_RolloutCollector::kGap;
    EXPECT_FLOAT_EQ(first->GetY(), gap);
    EXPECT_FLOAT_EQ(second->GetY(), gap + 0.2f + gap);
    EXPECT_GT(first->GetWidth(), 0);
    // Press needs a share of the height, so the middle of the title is divided by the current
    // height.
    Press(first, 0.5f, first->TitleHeight() / 2 / first->GetHeight());
    EXPECT_FALSE(first->IsExpanded());
    EXPECT_FLOAT_EQ(first->GetHeight(), first->TitleHeight());
    static_cast<GUI_RolloutCollector*>(rc)->Restack();
    EXPECT_FLOAT_EQ(second->GetY(), gap + first->TitleHeight() + gap);
    Press(first, 0.5f, 0.5f);  // the whole folded rollout is its title
    EXPECT_TRUE(first->IsExpanded());
    EXPECT_FLOAT_EQ(first->GetHeight(), 0.2f);
}

TEST_F(GuiWidgetsTest, TabControlShowsOneSheet) {
    auto* tabs = dynamic_cast<GUI_TabControl*>(Make("TabControl", Win, "tabs", 0.01f, 0.05f, 0.25f, 0.3f));
    Base_Widget* s1 = tabs->AddSheet("s1", "One");
    Base_Widget* s2 = tabs->AddSheet("s2", "Two");
    Base_Widget* s3 = tabs->AddSheet("s3", "Three");
    EXPECT_TRUE(s1->IsVisible());
    EXPECT_FALSE(s2->IsVisible());
    EXPECT_FALSE(s3->IsVisible());
    // The strip has room for two of the three tabs, which makes the arrows necessary.
    EXPECT_EQ(tabs->TabsThatFit(), 2);
    TGuiRect r = tabs->GetAbsoluteRect();
    Now += 1000;
    // One and a half tab widths in is the middle of the second tab.
    Click(r.x + GUI_TabControl::kTabWidth * 1.5f, r.y + tabs->StripHeight() / 2);
    EXPECT_EQ(tabs->ActiveTab(), 1);
    EXPECT_TRUE(s2->IsVisible());
    EXPECT_FALSE(s1->IsVisible());
    Now += 1000;
    Click(r.x + r.width - 0.001f, r.y + tabs->StripHeight() / 2);  // the right arrow
    EXPECT_EQ(tabs->FirstTab(), 1);
}

TEST_F(GuiWidgetsTest, WindowButtonsSitAboveTheWindowsBottom) {
    Base_Widget* b = Make("WinButton", Win, "ok", 0.02f, 0.5f, 0.1f, 0.03f);
    float x, y;
    b->GetAbsolutePosition(x, y);
    EXPECT_FLOAT_EQ(x, 0.12f);
    // The y of 0.5 given above has no effect: the button sits 0.045 above the window's bottom at
    // 0.9, which is 0.855.
    EXPECT_FLOAT_EQ(y, 0.1f + 0.8f - 0.045f);
    EXPECT_EQ(Press(b), "ok:1 ok:2");
    EXPECT_TRUE(b->IsFocused());
    Key(DIK_RIGHT, true);
    // The focus from the click brings the arrow key to the button, which reports it as code 7.
    Frame(0, 0);
    EXPECT_EQ(Last(), "ok:7");
}

TEST_F(GuiWidgetsTest, StaticReportsDoubleClicks) {
    Base_Widget* s = Make("Static", Win, "s", 0.01f, 0.05f, 0.2f, 0.04f);
    Press(s);
    TGuiRect r = s->GetAbsoluteRect();
    // Now is not advanced after Press, so this press follows the first by 32 ms and makes a double
    // click.
    Button(0, true);
    Frame(r.x + 0.01f, r.y + 0.01f);
    EXPECT_EQ(Last(), "s:11");
    Button(0, false);
    Frame(0, 0);
}

}  // namespace
}  // namespace guitest
