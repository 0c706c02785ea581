// The button machine, click counting, routing, capture, focus and the modal dialogs.
#include <cstring>

#include "GuiRig.h"
#include "gui/GUI_Button.h"
#include "gui/GUI_ColorPicker.h"
#include "gui/GUI_Window.h"

namespace guitest {
namespace {

TEST(GuiMouseMachine, EveryStateAndButtonPair) {
    struct Case {
        int32_t from;
        bool left, right;
        int32_t to;
    } cases[] = {
        {0, false, false, 0}, {0, true, false, 1}, {0, false, true, 4}, {0, true, true, 1},
        {1, true, false, 2},  {1, false, false, 3},  // a click shorter than a frame still releases
        {2, true, false, 2},  {2, false, false, 3},
        {3, false, false, 0}, {3, true, false, 1}, {3, false, true, 4},  // pressed again at once
        {4, false, true, 5},  {4, false, false, 6}, {5, false, true, 5}, {5, false, false, 6},
        {6, false, false, 0}, {6, false, true, 4}, {6, true, false, 1},
        {7, true, false, 7},  {7, false, false, 0},  // a held double click is no new press
        {8, true, false, 8},  {8, false, false, 3},  // the triple click's press gets its release
    };
    for (const Case& c : cases)
        EXPECT_EQ(GuiManager::NextMouseState(c.from, c.left, c.right), c.to)
            << "from " << c.from << " left " << c.left << " right " << c.right;
}

class GuiManagerTest : public GuiRig {};

// Counts the routed mouse calls a widget receives.
class Probe : public Base_Widget {
public:
    int Downs = 0, Ups = 0, Doubles = 0, RightDowns = 0;
    void OnLeftDown(float x, float y) override {
        Downs++;
        Base_Widget::OnLeftDown(x, y);
    }
    void OnLeftUp(float x, float y) override {
        Ups++;
        Base_Widget::OnLeftUp(x, y);
    }
    void OnDoubleClick(float x, float y) override {
        Doubles++;
        Base_Widget::OnDoubleClick(x, y);
    }
    void OnRightDown(float x, float y) override {
        RightDowns++;
        Base_Widget::OnRightDown(x, y);
    }
};

Probe* AddProbe(Base_Widget& parent, float x, float y, float w, float h) {
    auto* p = new Probe;
    parent.AddChild(p);
    p->SetPosition(x, y);
    p->SetSize(w, h);
    p->Show();
    return p;
}

TEST_F(GuiManagerTest, ClicksCountToThreeThenStartAgain) {
    Probe* p = AddProbe(Gui.Root(), 0.1f, 0.1f, 0.2f, 0.2f);
    Click(0.2f, 0.2f);
    EXPECT_EQ(p->Downs, 1);
    EXPECT_EQ(p->Ups, 1);
    Click(0.2f, 0.2f);  // second: a double click instead of a press, and no release
    EXPECT_EQ(p->Downs, 1);
    EXPECT_EQ(p->Doubles, 1);
    EXPECT_EQ(p->Ups, 1);
    Click(0.2f, 0.2f);  // third: acts as a press, and its release is reported
    EXPECT_EQ(p->Downs, 2);
    EXPECT_EQ(p->Ups, 2);
    Click(0.2f, 0.2f);  // fourth: one again
    EXPECT_EQ(p->Downs, 3);
    EXPECT_EQ(p->Doubles, 1);
    Now += GuiManager::kDoubleClickMs + 1;
    Click(0.2f, 0.2f);
    Now += GuiManager::kDoubleClickMs + 1;
    Click(0.2f, 0.2f);  // slow clicks are single clicks
    EXPECT_EQ(p->Downs, 5);
    EXPECT_EQ(p->Doubles, 1);
}

TEST_F(GuiManagerTest, ClicksAreToldApartByWhenTheyHappenedNotByTheFrames) {
    Probe* p = AddProbe(Gui.Root(), 0.1f, 0.1f, 0.2f, 0.2f);
    auto press = [&](bool down, uint32_t at) {
        TWindowEvent e;
        e.Type = down ? WindowEventType::MouseDown : WindowEventType::MouseUp;
        e.Button = 0;
        e.TimeMs = at;
        Input.HandleEvent(e);
    };
    // Two clicks 120 ms apart, both before a frame that then takes 900 ms, as on a busy
    // machine: press, release, press over the next frames, and the second is a double click.
    press(true, 5000);
    press(false, 5060);
    press(true, 5120);
    press(false, 5180);
    for (int i = 0; i < 4; i++) Frame(0.2f, 0.2f, 900);
    EXPECT_EQ(p->Downs, 1);
    EXPECT_EQ(p->Doubles, 1);
    // Clicks far apart in time are single clicks however quickly the frames come.
    press(true, 9000);
    press(false, 9050);
    Frame(0.2f, 0.2f, 1);
    Frame(0.2f, 0.2f, 1);
    press(true, 9800);
    press(false, 9850);
    Frame(0.2f, 0.2f, 1);
    Frame(0.2f, 0.2f, 1);
    EXPECT_EQ(p->Downs, 3);
    EXPECT_EQ(p->Doubles, 1);
}

TEST_F(GuiManagerTest, SubFrameClickAndHeldDoubleClick) {
    Probe* p = AddProbe(Gui.Root(), 0.1f, 0.1f, 0.2f, 0.2f);
    // Pressed and released between two frames: still a press and a release.
    Button(0, true);
    Button(0, false);
    Frame(0.2f, 0.2f);
    EXPECT_EQ(p->Downs, 1);
    Frame(0.2f, 0.2f);
    EXPECT_EQ(p->Ups, 1);
    EXPECT_EQ(Gui.GetMouseState(), GuiManager::kLeftReleased);
    // Double click, then the button stays down for several frames: no new presses.
    Button(0, true);
    Frame(0.2f, 0.2f);
    EXPECT_EQ(p->Doubles, 1);
    for (int i = 0; i < 5; i++) Frame(0.2f, 0.2f);
    EXPECT_EQ(p->Downs, 1);
    EXPECT_EQ(Gui.GetMouseState(), GuiManager::kDoubleClicked);
    Button(0, false);
    Frame(0.2f, 0.2f);
    EXPECT_EQ(Gui.GetMouseState(), GuiManager::kIdle);
    EXPECT_EQ(p->Downs, 1);
}

TEST_F(GuiManagerTest, RoutingSkipsHiddenAndLetsDisabledFallThrough) {
    Probe* below = AddProbe(Gui.Root(), 0.1f, 0.1f, 0.4f, 0.4f);
    Probe* above = AddProbe(Gui.Root(), 0.1f, 0.1f, 0.4f, 0.4f);
    Click(0.2f, 0.2f);
    EXPECT_EQ(above->Downs, 1);
    EXPECT_EQ(below->Downs, 0);
    above->SetEnabled(false);
    Now += 1000;
    Click(0.2f, 0.2f);
    EXPECT_EQ(below->Downs, 1);
    above->SetEnabled(true);
    above->Hide();
    Now += 1000;
    Click(0.2f, 0.2f);
    EXPECT_EQ(below->Downs, 2);
    EXPECT_EQ(above->Downs, 1);
    // The edge is outside: hit tests are strict.
    Now += 1000;
    Click(0.1f, 0.2f);
    EXPECT_EQ(below->Downs, 2);
}

TEST_F(GuiManagerTest, ChildrenArePlacedInTheParentsClientArea) {
    Base_Widget* panel = Make("Panel", nullptr, "p", 0.2f, 0.3f, 0.4f, 0.4f);
    panel->SetInsets(0.01f, 0.02f, 0.01f, 0.02f);
    Probe* inside = AddProbe(*panel, 0.05f, 0.05f, 0.1f, 0.1f);
    float x = 0, y = 0;
    inside->GetAbsolutePosition(x, y);
    EXPECT_FLOAT_EQ(x, 0.26f);
    EXPECT_FLOAT_EQ(y, 0.37f);
    // Cut to the parent's client area.
    inside->SetSize(1, 1);
    TGuiRect r = inside->GetVisibleRect(false);
    EXPECT_FLOAT_EQ(r.x + r.width, 0.59f);
    EXPECT_FLOAT_EQ(r.y + r.height, 0.68f);
}

TEST_F(GuiManagerTest, CaptureKeepsEventsWithTheButtonAndReleaseGoesAnywhere) {
    Base_Widget* window = Make("Window", nullptr, "w", 0.1f, 0.1f, 0.5f, 0.5f);
    Base_Widget* b = Make("Button", window, "b", 0.1f, 0.1f, 0.1f, 0.05f);
    Probe* other = AddProbe(Gui.Root(), 0.7f, 0.7f, 0.2f, 0.2f);
    float x, y;
    Centre(b, x, y);
    Button(0, true);
    Frame(x, y);
    EXPECT_EQ(Last(), "b:1");
    EXPECT_EQ(Gui.Root().GetCaptured(), b);
    EXPECT_EQ(window->GetCaptured(), b);
    Button(0, false);
    Frame(0.8f, 0.8f);  // released over another widget: the button still gets it
    EXPECT_EQ(Last(), "b:2");
    EXPECT_EQ(other->Ups, 0);
    EXPECT_EQ(Gui.Root().GetCaptured(), nullptr);
    EXPECT_EQ(window->GetCaptured(), nullptr);
    EXPECT_TRUE(Gui.IsOverGui(0.2f, 0.2f));
    EXPECT_FALSE(Gui.IsOverGui(0.65f, 0.05f));
}

TEST_F(GuiManagerTest, WasEventComparesNameAndCodeExactly) {
    Base_Widget* b = Make("Button", nullptr, "IDCP_Save", 0.1f, 0.1f, 0.1f, 0.05f);
    float x, y;
    Centre(b, x, y);
    Button(0, true);
    Frame(x, y);
    EXPECT_TRUE(Gui.WasEvent("IDCP_Save", 1));
    EXPECT_FALSE(Gui.WasEvent("idcp_save", 1));
    EXPECT_FALSE(Gui.WasEvent("IDCP_Save", 2));
    Frame(x, y);  // the next update clears it
    EXPECT_FALSE(Gui.WasEvent("IDCP_Save", 1));
}

TEST_F(GuiManagerTest, ArrowKeysWalkFocusableSiblingsWithWrapAround) {
    Base_Widget* w = Make("Window", nullptr, "w", 0, 0, 1, 1);
    Base_Widget* a = Make("Button", w, "a", 0, 0, 0.1f, 0.05f);
    Make("Static", w, "s", 0, 0.1f, 0.1f, 0.05f);
    Base_Widget* b = Make("Button", w, "b", 0, 0.2f, 0.1f, 0.05f);
    Make("Panel", w, "p", 0, 0.3f, 0.1f, 0.05f);
    Base_Widget* toggle = Make("Button", w, "t", 0, 0.4f, 0.1f, 0.05f);
    toggle->SetStyle(GUI_Button::kToggle);  // toggles do not take focus
    a->SetFocus(true);
    PressKey(DIK_DOWN);
    EXPECT_EQ(Gui.GetFocused(), b);
    PressKey(DIK_DOWN);
    EXPECT_EQ(Gui.GetFocused(), a);
    PressKey(DIK_UP);
    EXPECT_EQ(Gui.GetFocused(), b);
    EXPECT_FALSE(a->IsFocused());
    Key(DIK_RETURN, true);
    Frame(0, 0);
    EXPECT_EQ(Last(), "b:5");
}

TEST_F(GuiManagerTest, FocusAndCaptureDoNotOutliveTheirWidgets) {
    Base_Widget* w = Make("Window", nullptr, "w", 0.1f, 0.1f, 0.5f, 0.5f);
    Base_Widget* panel = Make("Panel", w, "p", 0, 0, 0.4f, 0.4f);
    Base_Widget* edit = Make("EditBox", panel, "e", 0.01f, 0.01f, 0.2f, 0.05f);
    Base_Widget* button = Make("Button", panel, "b", 0.01f, 0.1f, 0.2f, 0.05f);
    edit->SetFocus(true);
    float x, y;
    Centre(button, x, y);
    Button(0, true);
    Frame(x, y);  // the button holds the capture on every ancestor, and the focus
    ASSERT_EQ(Gui.Root().GetCaptured(), button);
    ASSERT_EQ(Gui.GetFocused(), button);
    w->DeleteChild(panel);
    EXPECT_EQ(Gui.GetFocused(), nullptr);
    EXPECT_EQ(Gui.Root().GetCaptured(), nullptr);
    EXPECT_EQ(w->GetCaptured(), nullptr);
    Button(0, false);
    Frame(x, y);  // would reach the freed button through a stale capture
    EXPECT_EQ(Gui.LastEventCode(), 0);

    // Rebuilding a window's contents drops them the same way.
    Base_Widget* e2 = Make("EditBox", w, "e2", 0.01f, 0.01f, 0.2f, 0.05f);
    e2->SetFocus(true);
    w->DestroyChildren();
    EXPECT_EQ(Gui.GetFocused(), nullptr);
}

TEST_F(GuiManagerTest, HidingAContainerUnfocusesAnythingInsideIt) {
    Base_Widget* w = Make("Window", nullptr, "w", 0.1f, 0.1f, 0.5f, 0.5f);
    Base_Widget* panel = Make("Panel", w, "p", 0, 0, 0.4f, 0.4f);
    Base_Widget* edit = Make("EditBox", panel, "e", 0.01f, 0.01f, 0.2f, 0.05f);
    edit->SetFocus(true);
    w->Hide();  // the edit box is a grandchild
    EXPECT_FALSE(edit->IsFocused());
    EXPECT_EQ(Gui.GetFocused(), nullptr);
    TypeText("x");
    Frame(0, 0);
    EXPECT_STREQ(edit->GetText(), "");
}

TEST_F(GuiManagerTest, EachManagerKeepsItsOwnFocus) {
    GuiManager other;
    other.InitGui(nullptr, nullptr, nullptr);
    Base_Widget* mine = Make("EditBox", Make("Window", nullptr, "w", 0, 0, 1, 1), "e", 0.1f, 0.1f, 0.3f, 0.05f);
    Base_Widget* theirs = other.CreateWidgetIn(other.CreateWidgetIn(&other.Root(), "Window", "w", 0, 0, 1, 1),
                                               "EditBox", "e", 0.1f, 0.1f, 0.3f, 0.05f);
    mine->SetFocus(true);
    theirs->SetFocus(true);  // focusing there takes nothing from here
    EXPECT_TRUE(mine->IsFocused());
    EXPECT_EQ(Gui.GetFocused(), mine);
    EXPECT_EQ(other.GetFocused(), theirs);
    TypeText("x");
    Frame(0, 0);
    EXPECT_STREQ(mine->GetText(), "x");
    EXPECT_STREQ(theirs->GetText(), "");

    // A widget leaving one tree drops only that tree's focus.
    other.Root().DeleteChild(other.Find("w"));
    EXPECT_EQ(other.GetFocused(), nullptr);
    EXPECT_EQ(Gui.GetFocused(), mine);
}

TEST_F(GuiManagerTest, AWidgetFocusedBeforeItJoinsBringsItsFocus) {
    Base_Widget* first = Make("EditBox", nullptr, "first", 0, 0, 0.2f, 0.05f);
    first->SetFocus(true);
    Base_Widget* loose = GuiManager::NewWidget("EditBox");
    loose->SetFocus(true);
    EXPECT_EQ(Gui.GetFocused(), first);
    Gui.Root().AddChild(loose);
    EXPECT_EQ(Gui.GetFocused(), loose);
    EXPECT_FALSE(first->IsFocused());
    Gui.Root().DeleteChild(loose);
    EXPECT_EQ(Gui.GetFocused(), nullptr);
}

TEST_F(GuiManagerTest, NamedOperationsAreSilentForUnknownNames) {
    Gui.SetText("nobody", "x");
    Gui.SetValue("nobody", 3);
    EXPECT_STREQ(Gui.GetText("nobody"), "");
    EXPECT_EQ(Gui.GetSelectedIndex("nobody"), -1);
    EXPECT_EQ(Gui.GetValue("nobody"), 0);
    EXPECT_EQ(Gui.GetWidth("nobody"), 0.0f);
    EXPECT_EQ(Gui.CreateWidget("Button", "nobody", "b", 0, 0, 1, 1), nullptr);
    EXPECT_EQ(Gui.CreateWidget("NoSuchType", "Screen", "b", 0, 0, 1, 1), nullptr);
}

TEST_F(GuiManagerTest, ColorPickerPreviewsCancelsAndOkays) {
    float rgb[3] = {1, 0, 0};
    Gui.OpenColorPicker(&rgb[0], &rgb[1], &rgb[2]);
    EXPECT_EQ(Gui.GetModal(), GuiManager::kColorModal);
    EXPECT_TRUE(Gui.IsOverGui(0.01f, 0.99f));
    auto* picker = dynamic_cast<GUI_ColorPicker*>(Gui.Find("IDD_CPKR"));
    ASSERT_NE(picker, nullptr);
    EXPECT_FLOAT_EQ(picker->Hue(), 0);
    EXPECT_FLOAT_EQ(picker->Saturation(), 1);
    // A press in the palette picks hue and saturation and the targets follow at once.
    TGuiRect pal = Gui.Find("IDD_CPKR_PALLETE")->GetAbsoluteRect();
    Button(0, true);
    Frame(pal.x + pal.width / 2, pal.y + 1e-3f);
    EXPECT_NEAR(picker->Hue(), 0.5f, 0.01f);
    EXPECT_NEAR(rgb[0], 0.0f, 0.02f);
    EXPECT_NEAR(rgb[2], 1.0f, 0.02f);
    // Dragged far outside the palette the values hold at their ends.
    Frame(pal.x + 2 * pal.width, pal.y + 3 * pal.height);
    EXPECT_FLOAT_EQ(picker->Hue(), 1.0f);
    EXPECT_FLOAT_EQ(picker->Saturation(), 0.0f);
    Frame(pal.x - pal.width, pal.y - pal.height);
    EXPECT_FLOAT_EQ(picker->Hue(), 0.0f);
    EXPECT_FLOAT_EQ(picker->Saturation(), 1.0f);
    Button(0, false);
    Frame(0, 0);
    float x, y;
    Now += 1000;
    Centre(Gui.Find("IDD_CPKR_CANCEL"), x, y);
    Click(x, y);
    EXPECT_EQ(Gui.GetModal(), GuiManager::kNoModal);
    EXPECT_FLOAT_EQ(rgb[0], 1);
    EXPECT_FLOAT_EQ(rgb[1], 0);
    EXPECT_FLOAT_EQ(rgb[2], 0);
    EXPECT_FALSE(Gui.IsVisible(GuiManager::kColorPickerName));

    Gui.OpenColorPicker(&rgb[0], &rgb[1], &rgb[2]);
    picker->SetHsl(1.0f / 3, 1, 0.5f);
    Now += 1000;
    Centre(Gui.Find("IDD_CPKR_OK"), x, y);
    Click(x, y);
    EXPECT_EQ(Gui.GetModal(), GuiManager::kNoModal);
    EXPECT_NEAR(rgb[1], 1, 1e-5);
    EXPECT_NEAR(rgb[0], 0, 1e-5);
}

TEST_F(GuiManagerTest, ColorPickerStopsWritingWhenItsTargetGoes) {
    struct Node {
        float Color[3] = {0.2f, 0.4f, 0.6f};
    };
    auto* node = new Node;
    float guard[3] = {9, 9, 9};
    Gui.OpenColorPicker(&node->Color[0], &node->Color[1], &node->Color[2]);
    Gui.ForgetTargets(guard, sizeof guard);  // other memory: no effect
    EXPECT_EQ(Gui.GetModal(), GuiManager::kColorModal);
    Gui.ForgetTargets(node, sizeof *node);
    EXPECT_EQ(Gui.GetModal(), GuiManager::kNoModal);
    delete node;
    Frame(0.5f, 0.5f);  // under a memory checker a write here is a use after free
    EXPECT_FALSE(Gui.IsVisible(GuiManager::kColorPickerName));
}

TEST(GuiColorPicker, HslAndRgbRoundTrip) {
    const float colours[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.2f, 0.4f, 0.6f}, {0.9f, 0.8f, 0.1f}, {0.5f, 0.5f, 0.5f}};
    for (const auto& c : colours) {
        float h, s, l, r, g, b;
        GUI_ColorPicker::RgbToHsl(c[0], c[1], c[2], h, s, l);
        GUI_ColorPicker::HslToRgb(h, s, l, r, g, b);
        EXPECT_NEAR(r, c[0], 1e-4);
        EXPECT_NEAR(g, c[1], 1e-4);
        EXPECT_NEAR(b, c[2], 1e-4);
    }
    float h, s, l;
    GUI_ColorPicker::RgbToHsl(0.3f, 0.3f, 0.3f, h, s, l);  // grey: hue one half, no saturation
    EXPECT_FLOAT_EQ(h, 0.5f);
    EXPECT_FLOAT_EQ(s, 0);
}

TEST_F(GuiManagerTest, TextEntryCopiesOnlyWhatTheTargetHolds) {
    char small[8] = "abc";
    char guard[8] = "GUARD";
    Gui.OpenTextEntry("Name", small, sizeof small, 0);
    EXPECT_STREQ(Gui.GetText("IDD_EBW_EDITBOX"), "abc");
    EXPECT_STREQ(Gui.GetText(GuiManager::kTextEntryName), "Name");
    TypeText("defghijklmnop");
    Frame(0, 0);
    EXPECT_STREQ(Gui.GetText("IDD_EBW_EDITBOX"), "abcdefghijklmnop");
    float x, y;
    Centre(Gui.Find("IDD_EBW_OK"), x, y);
    Button(0, true);
    Frame(x, y);
    Button(0, false);
    Frame(x, y);
    EXPECT_TRUE(Gui.WasEvent(GuiManager::kTextEntryName, 12));
    EXPECT_STREQ(small, "abcdefg");
    EXPECT_STREQ(guard, "GUARD");
    EXPECT_EQ(Gui.GetModal(), GuiManager::kNoModal);

    // Cancel leaves the buffer alone.
    Gui.OpenTextEntry("Name", small, sizeof small, 0);
    TypeText("zz");
    Frame(0, 0);
    Now += 1000;
    Centre(Gui.Find("IDD_EBW_CANCEL"), x, y);
    Click(x, y);
    EXPECT_STREQ(small, "abcdefg");
    EXPECT_EQ(Gui.GetModal(), GuiManager::kNoModal);
}

}  // namespace
}  // namespace guitest
