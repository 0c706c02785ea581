/*
 * Runs the settings dialog: makes widgets from a layout table, shows the values of Live in them
 * and writes the user's changes straight back to Live. Open does the building and filling and must
 * come first; Poll then turns the GUI's last event into a changed setting, an action or a final
 * result. Widgets are found by names made from control ids, so layout, setters and event handling
 * share those ids. Live has already changed when the dialog ends with Cancel, so discarding the
 * changes is left to the caller.
 */
#include "saver/CSaverDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/GUI_Command.h"
#include "gui/GUI_Static.h"
#include "gui/GuiManager.h"
#include "platform/Log.h"
#include "platform/window/KeyCodes.h"
#include "render/CTextureManager.h"
#include "render/CVideoModes.h"
#include "render/Input.h"

namespace {

constexpr const char* kSettingsPicture = "screen_settings.bmp";
constexpr const char* kLogoPicture = "Logo.bmp";
constexpr const char* kPictureFolder = "Data/Bitmap/";
// Credits stop at the twelfth "%"; the text after it is dropped.
constexpr int kMaxCreditLines = 12;

bool Is32Bit(uint32_t format) { return format == FMT_A8R8G8B8 || format == FMT_X8R8G8B8; }

// Poll compares these type names with the widget's own, so a change here must be made there too.
// Radio buttons are check boxes to the GUI; OnCheck makes the pair exclusive.
const char* KindType(DialogControlKind kind) {
    switch (kind) {
        case DialogControlKind::Group: return "Static";
        case DialogControlKind::List: return "ComboBox";
        case DialogControlKind::Check:
        case DialogControlKind::Radio: return "CheckBox";
        case DialogControlKind::Label: return "Static";
        case DialogControlKind::Trackbar: return "Slider";
        case DialogControlKind::Button: return "Button";
    }
    return "Static";
}

}  // namespace

void ClampDialogSettings(TSaverSettings& s) {
    s.Gamma = std::clamp(s.Gamma, kGammaMin, kGammaMax);
    s.MasterVolume = std::clamp(s.MasterVolume, kVolumeMin, kVolumeMax);
    // 0 means no antialiasing. Values such as 1, 17 or -3 become 0 rather than the nearest valid
    // count.
    if (s.FSAA != 0 && (s.FSAA < 2 || s.FSAA > 16)) s.FSAA = 0;
}

// Replaces the wished mode by the one the video code settled on, so Live names a mode that was
// really chosen. Without adapters the settings stay as they are.
void MatchVideoMode(CVideoModes* video, TSaverSettings& s) {
    if (!video || video->Adapters.empty()) return;
    // Negative values become 0 first; a plain cast would turn -1 into 4294967295.
    video->SetMode(uint32_t(std::max(s.Width, 0)), uint32_t(std::max(s.Height, 0)), uint32_t(std::max(s.BitCount, 0)),
                   uint32_t(std::max(s.FSAA, 0)));
    const TVideoSettings& chosen = video->Settings;
    s.Width = int(chosen.Width);
    s.Height = int(chosen.Height);
    s.BitCount = Is32Bit(chosen.Format) ? 32 : 16;
    s.FSAA = int(chosen.MultiSampleType);
}

// "Gamma" with 120 gives "Gamma 120%".
std::string CSaverDialog::GammaLabel(const char* text, int gamma) {
    return std::string(text ? text : "") + " " + std::to_string(gamma) + "%";
}

// Makes no widgets; that waits for Open.
CSaverDialog::CSaverDialog(GuiManager& gui, const TDialogLayout& layout, const TSaverTexts& texts,
                           const TSaverSettings& defaults, TSaverSettings& live, CVideoModes* video,
                           TSaverDialogHooks hooks)
    : Gui(gui), Layout(layout), Texts(texts), Defaults(defaults), Live(live), Video(video), Hooks(std::move(hooks)) {}

Base_Widget* CSaverDialog::Control(int id) { return Gui.Find(Name(id).c_str()); }

// Turns layout units into fractions of unitsW x unitsH: x = 75 of 300 becomes 0.25. Children of
// the about box pass the whole dialog's size too, so one unit is equally large everywhere.
Base_Widget* CSaverDialog::Make(const char* type, Base_Widget* parent, const std::string& name, int x, int y, int w,
                                int h, int unitsW, int unitsH) {
    float fx = 1.0f / float(unitsW), fy = 1.0f / float(unitsH);
    return Gui.CreateWidgetIn(parent, type, name.c_str(), float(x) * fx, float(y) * fy, float(w) * fx, float(h) * fy);
}

// The order matters: settings are clamped before they are matched to a video mode, and the lists
// are filled before SetControls looks for the rows to select. The hook runs in between, when the
// lists exist but the selection is not yet set.
void CSaverDialog::Open() {
    Outcome = Result::Open;
    Build();
    ClampDialogSettings(Live);
    MatchVideoMode(Video, Live);
    FillLists();
    Log().Write("Video mode controls init complete.");
    if (Hooks.ControlsReady) Hooks.ControlsReady();
    Log().Write("Dialog controls init complete.");
    SetControls();
    Log().Write("Def Dialog controls init complete.");
    Log().Write("Create Config Window complete.");
}

void CSaverDialog::Build() {
    const int W = Layout.Width, H = Layout.Height;
    Base_Widget* root = &Gui.Root();
    // Opened again: what the last opening made goes first.
    std::vector<std::string> made = {Layout.Name, Layout.AboutName, std::string(Layout.Name) + "_Picture"};
    // Only groups have a "_Frame" widget, but the name is listed for each control; names that are
    // not found are skipped.
    for (int i = 0; i < Layout.ControlCount; i++) {
        made.push_back(Name(Layout.Controls[i].Id));
        made.push_back(Name(Layout.Controls[i].Id) + "_Frame");
    }
    for (const std::string& name : made)
        if (Base_Widget* old = Gui.Find(name.c_str())) old->GetParent()->DeleteChild(old);
    // The background stands in for the dialog's face; the controls are its siblings, so their
    // places are the layout's without the frame's insets.
    Make("Panel", root, Layout.Name, 0, 0, W, H, W, H);
    CTextureManager* textures = Gui.Textures();
    if (textures) {
        TTextureHandle picture = textures->Load(kSettingsPicture, kPictureFolder);
        // A negative index means the picture did not load; the dialog then goes without it.
        if (picture.Index >= 0) {
            auto* s = static_cast<GUI_Static*>(Make("Static", root, std::string(Layout.Name) + "_Picture", Layout.PictureX,
                                                    Layout.PictureY, Layout.PictureW, Layout.PictureH, W, H));
            s->SetPicture(picture);
            s->SetPictureShown(true);
        }
    }
    for (int i = 0; i < Layout.ControlCount; i++) {
        const TDialogControl& c = Layout.Controls[i];
        if (c.Kind == DialogControlKind::Group) {
            // A group becomes two widgets, a panel and a caption. The caption carries the plain
            // control name, so SetTexts reaches it like the rest.
            Make("Panel", root, Name(c.Id) + "_Frame", c.X, c.Y, c.W, c.H, W, H);
            // The caption sits in the frame's top band, where the first control never is.
            Make("Static", root, Name(c.Id), c.X + 4, c.Y + 1, c.W - 8, 9, W, H);
            continue;
        }
        Base_Widget* w = Make(KindType(c.Kind), root, Name(c.Id), c.X, c.Y, c.W, c.H, W, H);
        if (c.Kind == DialogControlKind::Button) w->SetTextCentred(true);
    }
    BuildAbout();
    // Texts are set by widget name, so this has to follow the creation of the controls.
    SetTexts();
}

void CSaverDialog::BuildAbout() {
    const int W = Layout.Width, H = Layout.Height;
    const int aw = Layout.AboutWidth, ah = Layout.AboutHeight;
    // Centred in the dialog: a box 200 wide in a dialog 300 wide starts at x = 50.
    Base_Widget* about = Make("Window", &Gui.Root(), Layout.AboutName, (W - aw) / 2, (H - ah) / 2, aw, ah, W, H);
    about->SetText(Texts.Get(SaverText::AboutCaption));
    bool haveLogo = false;
    if (CTextureManager* textures = Gui.Textures()) {
        TTextureHandle logo = textures->Load(kLogoPicture, kPictureFolder);
        if (logo.Index >= 0) {
            haveLogo = true;
            auto* s = static_cast<GUI_Static*>(Make("Static", about, std::string(Layout.AboutName) + "_Logo", Layout.LogoX,
                                                    Layout.LogoY, Layout.LogoW, Layout.LogoH, W, H));
            s->SetPicture(logo);
            s->SetPictureShown(true);
        }
    }
    // Every "%" of the credits is a line break; each line is a centred caption of its own.
    // Beside the logo when there is one, else across the whole dialog.
    const int textW = haveLogo && Layout.LogoX > aw / 2 ? Layout.LogoX - 10 : aw - 10;
    Base_Widget* credits = Make("Static", about, AboutName(1117), 5, 8, textW, ah - 50, W, H);
    // Starting with one line means empty credits still make one blank caption. "A%%B" gives three
    // lines, the middle one empty.
    std::vector<std::string> lines(1);
    for (const char* p = Texts.Get(SaverText::AboutCredits); *p; ++p) {
        if (*p == '%') {
            if (int(lines.size()) == kMaxCreditLines) break;
            lines.emplace_back();
        } else {
            lines.back() += *p;
        }
    }
    const int lineH = 10;
    // Centres the block vertically: 4 lines in a box 150 high start at (100 - 40) / 2 = 30. The
    // lower bound keeps a tall block from starting above the box.
    const int top = std::max(0, ((ah - 50) - lineH * int(lines.size())) / 2);
    for (size_t i = 0; i < lines.size(); i++) {
        Base_Widget* line = Make("Static", credits, AboutName(1117) + "_" + std::to_string(i), 0,
                                 top + lineH * int(i), textW, lineH, W, H);
        line->SetText(lines[i].c_str());
        line->SetTextCentred(true);
    }
    // Poll looks for this button by AboutName(1).
    Base_Widget* ok = Make("Button", about, AboutName(1), (aw - 59) / 2, ah - 36, 59, 13, W, H);
    ok->SetText(Texts.Get(SaverText::AboutButton));
    ok->SetTextCentred(true);
    // Built hidden, so that OpenAbout only has to show it.
    about->Hide();
    AboutShown = false;
}

void CSaverDialog::SetTexts() {
    for (int i = 0; i < Layout.ControlCount; i++) {
        const TDialogControl& c = Layout.Controls[i];
        // Count marks a control without text. 1106 is the gamma label, whose text includes the
        // current value and is set by SetControls and Poll.
        if (c.Text == SaverText::Count || c.Id == 1106) continue;
        Gui.SetText(Name(c.Id).c_str(), Texts.Get(c.Text));
    }
}

// Adds a list row and its table entry together, so row n of a list always belongs to entry n of
// SampleValue or ModeIndex. Poll and SetControls rely on that.
void CSaverDialog::FillLists() {
    const std::string modes = Name(1011), samples = Name(1047);
    Gui.ClearItems(modes.c_str());
    Gui.ClearItems(samples.c_str());
    ModeIndex.clear();
    SampleValue.clear();
    // The lists and tables are already empty here, so no rows of an earlier adapter remain.
    if (!Video || Video->CurrentAdapter >= Video->Adapters.size()) return;
    const TAdapterRecord& adapter = Video->Adapters[Video->CurrentAdapter];
    char text[kSaverTextSize + 64];
    if (Control(1047)) {
        for (int i = 0; i < kMultiSampleTypes; i++) {
            // Types the adapter lacks get no row, so rows and types differ. If types 0, 1 and 3
            // are available, the rows stand for 0, 2 and 4 samples.
            if (!adapter.MultiSampleOK[i]) continue;
            if (i == 0) snprintf(text, sizeof text, "%s", Texts.Get(SaverText::AANone));
            else snprintf(text, sizeof text, "%i %s", i + 1, Texts.Get(SaverText::AASamples));
            Gui.AddItem(samples.c_str(), text);
            SampleValue.push_back(i == 0 ? 0 : i + 1);
        }
    }
    if (Control(1011)) {
        for (uint32_t i = 0; i < adapter.ModeCount && i < uint32_t(kMaxAdapterModes); i++) {
            const TVideoMode& m = adapter.Modes[i];
            snprintf(text, sizeof text, "%ld x %ld %s%s", long(m.Width), long(m.Height),
                     Is32Bit(m.Format) ? "32 " : "16 ", Texts.Get(SaverText::Bits));
            Gui.AddItem(modes.c_str(), text);
            ModeIndex.push_back(int(i));
        }
    }
}

// Copies Live into the widgets. It needs the tables from FillLists to find the selected rows.
void CSaverDialog::SetControls() {
    auto check = [&](int id, bool on) { Gui.SetValue(Name(id).c_str(), on ? 1 : 0); };
    check(1044, Live.ShowFPS);
    check(1043, Live.ShowTime);
    check(1021, Live.EnableMusic);
    check(1022, Live.EnableSFX);
    check(1045, Live.ExitOnMouseMove);
    check(1012, Live.UseDesktopSettings);
    check(1110, Live.DigClock24H);
    // Both clock buttons show the same flag, so exactly one of them is on.
    check(1111, !Live.DigClock24H);
    const std::string gamma = Name(1046), volume = Name(1020);
    // Only the upper end is given to the slider; Poll enforces the minimum.
    Gui.SetRange(gamma.c_str(), kGammaMax);
    Gui.SetValue(gamma.c_str(), Live.Gamma);
    Gui.SetText(Name(1106).c_str(), GammaLabel(Texts.Get(SaverText::Gamma), Live.Gamma).c_str());
    Gui.SetRange(volume.c_str(), kVolumeMax);
    Gui.SetValue(volume.c_str(), Live.MasterVolume);

    // -1 stays when no row fits, which leaves the list without a selection.
    int sample = -1, mode = -1;
    for (size_t i = 0; i < SampleValue.size(); i++)
        if (SampleValue[i] == Live.FSAA) sample = int(i);
    if (Video && Video->CurrentAdapter < Video->Adapters.size()) {
        const TAdapterRecord& adapter = Video->Adapters[Video->CurrentAdapter];
        for (size_t i = 0; i < ModeIndex.size(); i++) {
            const TVideoMode& m = adapter.Modes[ModeIndex[i]];
            if (int(m.Width) == Live.Width && int(m.Height) == Live.Height &&
                (Is32Bit(m.Format) ? 32 : 16) == Live.BitCount) {
                mode = int(i);
                // The first match wins, as two formats of equal depth can give rows with the same
                // size and bit count.
                break;
            }
        }
    }
    Gui.SetSelectedIndex(Name(1047).c_str(), sample);
    Gui.SetSelectedIndex(Name(1011).c_str(), mode);
    ApplyEnables();
}

// Works from Live alone, so it can be called after any change. Controls that the layout lacks are
// skipped.
void CSaverDialog::ApplyEnables() {
    auto enable = [&](int id, bool on) {
        if (Base_Widget* w = Control(id)) w->SetEnabled(on);
    };
    enable(1011, !Live.UseDesktopSettings);
    // The volume controls stay usable while either music or effects are on.
    const bool sound = Live.EnableMusic || Live.EnableSFX;
    enable(1020, sound);
    enable(1120, sound);
    enable(1110, Live.ShowTime);
    enable(1111, Live.ShowTime);
}

// Repeats the steps of Open without rebuilding the widgets. The defaults are clamped and matched
// too, because this display may not offer their video mode.
void CSaverDialog::RestoreDefaults() {
    if (Hooks.BeforeSettingsRead) Hooks.BeforeSettingsRead();
    Live = Defaults;
    ClampDialogSettings(Live);
    MatchVideoMode(Video, Live);
    FillLists();
    if (Hooks.ControlsReady) Hooks.ControlsReady();
    SetControls();
}

void CSaverDialog::OpenAbout() {
    Base_Widget* about = Gui.Find(Layout.AboutName);
    if (!about) return;
    about->Show();
    about->BringToFront();
    // Pictures are drawn after the skinned faces, so the settings picture would show through.
    Gui.Show((std::string(Layout.Name) + "_Picture").c_str(), false);
    Gui.ShowModal(Layout.AboutName, true);
    // From here on Poll listens only to the about box's button, and Close shuts the box instead of
    // the dialog.
    AboutShown = true;
}

void CSaverDialog::CloseAbout() {
    Base_Widget* about = Gui.Find(Layout.AboutName);
    if (!about) return;
    // Modal state is ended before the box is hidden, the reverse of OpenAbout.
    Gui.ShowModal(Layout.AboutName, false);
    about->Hide();
    Gui.Show((std::string(Layout.Name) + "_Picture").c_str(), true);
    AboutShown = false;
}

void CSaverDialog::OnCheck(int id, int value) {
    const bool on = value != 0;
    switch (id) {
        case 1012: Live.UseDesktopSettings = on; break;
        case 1021: Live.EnableMusic = on; break;
        case 1022: Live.EnableSFX = on; break;
        case 1043: Live.ShowTime = on; break;
        case 1044: Live.ShowFPS = on; break;
        case 1045: Live.ExitOnMouseMove = on; break;
        case 1110:
        case 1111:
            // A radio button is set by its press, never cleared by it.
            Live.DigClock24H = id == 1110;
            // Both buttons are written again from the flag, so pressing the one that is already on
            // cannot leave the pair without a choice.
            Gui.SetValue(Name(1110).c_str(), Live.DigClock24H ? 1 : 0);
            Gui.SetValue(Name(1111).c_str(), Live.DigClock24H ? 0 : 1);
            break;
        default: return;
    }
    // Sound and clock switches decide which other controls are usable.
    ApplyEnables();
}

// OK and Cancel only record the outcome; Poll returns it and the caller ends the dialog.
void CSaverDialog::OnClick(int id) {
    switch (id) {
        case 1: Outcome = Result::Ok; break;
        case 1125: Outcome = Result::Cancel; break;
        case 1062: OpenAbout(); break;
        case 1063: RestoreDefaults(); break;
        default: break;
    }
}

// Goes back one step: with the about box open it closes that and the dialog stays open; otherwise
// it cancels the dialog.
CSaverDialog::Result CSaverDialog::Close() {
    if (AboutShown) CloseAbout();
    else Outcome = Result::Cancel;
    return Outcome;
}

CSaverDialog::Result CSaverDialog::Poll(float mouseX, float mouseY, const CInput* input) {
    // Once there is a result, events are ignored until Open starts again.
    if (Outcome != Result::Open) return Outcome;
    const char* name = Gui.LastEventName();
    const int32_t code = Gui.LastEventCode();
    // A code of 0 or an empty name means there is no event to handle.
    Base_Widget* w = code != 0 && name[0] ? Gui.Find(name) : nullptr;
    if (w) {
        // A release counts only while the mouse is still over the widget, so a press can be taken
        // back by dragging off it. Enter needs no mouse position.
        const bool buttonUp = (code == GUI_EV_LEFT_UP && w->HitTest(mouseX, mouseY)) || code == GUI_EV_ENTER;
        if (AboutShown) {
            if (buttonUp && AboutName(1) == name) CloseAbout();
        } else if (strncmp(name, "IDC_", 4) == 0) {
            // The number follows the four characters of the prefix: "IDC_1046" gives 1046.
            const int id = atoi(name + 4);
            const char* type = w->GetTypeName();
            if (!strcmp(type, "Button") && buttonUp) {
                OnClick(id);
            } else if (!strcmp(type, "CheckBox") && code == GUI_EV_LEFT_DOWN) {
                OnCheck(id, w->GetValue());
            } else if (!strcmp(type, "ComboBox") && code == GUI_EV_COMBO) {
                const int sel = w->GetSelectedIndex();
                // The row is translated through the table; the bounds also reject -1, no
                // selection.
                if (id == 1047 && sel >= 0 && sel < int(SampleValue.size())) Live.FSAA = SampleValue[sel];
                if (id == 1011 && sel >= 0 && sel < int(ModeIndex.size()) && Video &&
                    Video->CurrentAdapter < Video->Adapters.size()) {
                    // The row number is not the mode number, so it goes through ModeIndex. Size
                    // and depth are set together to keep Live on one listed mode.
                    const TVideoMode& m = Video->Adapters[Video->CurrentAdapter].Modes[ModeIndex[sel]];
                    Live.Width = int(m.Width);
                    Live.Height = int(m.Height);
                    Live.BitCount = Is32Bit(m.Format) ? 32 : 16;
                }
            } else if (!strcmp(type, "Slider") && code == GUI_EV_VALUE) {
                // The slider starts at 0; the dialog's ranges start above it.
                if (id == 1046) {
                    Live.Gamma = std::clamp(int(w->GetValue()), kGammaMin, kGammaMax);
                    // The clamped value is written back, so the slider cannot rest below the
                    // minimum while Live holds another value.
                    w->SetValue(Live.Gamma);
                    Gui.SetText(Name(1106).c_str(), GammaLabel(Texts.Get(SaverText::Gamma), Live.Gamma).c_str());
                } else if (id == 1020) {
                    Live.MasterVolume = std::clamp(int(w->GetValue()), kVolumeMin, kVolumeMax);
                    w->SetValue(Live.MasterVolume);
                }
            }
        }
    }
    // Escape belongs to a focused widget that uses keys (an edit box); none here does.
    if (Outcome == Result::Open && input && input->KeyPressed(DIK_ESCAPE)) Close();
    return Outcome;
}
