/*
 * Links a property table to widgets in three steps. Build creates a label and an editor per
 * property and stores the editor's name in the record, Fill writes the bound values into those
 * widgets, and Apply reads the frame's events back into the values. Build has to come first,
 * because the other two skip records without a widget name. Textures take a longer path: Apply
 * opens the entry window and remembers the record's index, and FinishTextureEntry stores the typed
 * path in a later frame.
 */
#include "editor/CPropertyRollouts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/GUI_RolloutCollector.h"
#include "gui/GUI_Static.h"
#include "gui/GuiManager.h"
#include "platform/Text.h"
#include "scene/PropertyTypes.h"
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

namespace {

// Layout numbers are pixels on a 1024 by 768 grid, divided by these to give screen fractions; a
// width of 256 becomes 0.25.
constexpr float kW = 1024.0f, kH = 768.0f;

// The text of the texture the entry window is editing, and the record it goes to.
char g_TextureEntry[512];
// An index into the table's Properties, or -1 when no texture entry is pending. It is shared by
// all tables, which works because only one entry window is open at a time.
int g_TextureRecord = -1;

// Truncates and does not round: 0.5 gives 127.5 and so 127. The negated test also sends NaN to 0,
// which a plain x <= 0 would let through to the cast.
unsigned char Byte(float v) {
    float x = v * 255.0f;
    if (!(x > 0)) return 0;
    if (x > 255) return 255;
    return static_cast<unsigned char>(x);
}

// A property needs a group name to have a rollout to sit in; sections and matrices get no editor.
bool Editable(const TPropertyRecord& p) { return p.Group[0] && p.Kind != PROP_SECTION && p.Kind != PROP_MATRIX; }

}  // namespace

// Alpha takes the top byte, so r 1, g 0.5, b 0, a 1 packs to 0xFFFF7F00.
unsigned CPropertyRollouts::PackColor(float r, float g, float b, float a) {
    return unsigned(Byte(a)) << 24 | unsigned(Byte(r)) << 16 | unsigned(Byte(g)) << 8 | unsigned(Byte(b));
}

int CPropertyRollouts::Build(GuiManager& gui, const char* panel, TValueContainer& table) {
    if (!panel || !*panel) return 0;
    Base_Widget* holder = gui.Find(panel);
    if (!holder) return 0;
    table.Declare();
    std::vector<TPropertyRecord>& props = table.Properties;
    // Room for every property of the table, used only at creation; each rollout is cut to its own
    // rows further down.
    const float fullHeight = (float(props.size()) * 30 + 40) / kH;
    int made = 0, counter = 0;
    std::string lastGroup = "\x01";
    char name[160];
    for (size_t i = 0; i < props.size(); i++) {
        // Consecutive records of one group make a single rollout, because the inner loop already
        // collects the group's members.
        if (!Editable(props[i]) || lastGroup == props[i].Group) continue;
        lastGroup = props[i].Group;
        snprintf(name, sizeof name, "rollout_%s%zu", panel, i);
        Base_Widget* rollout = gui.CreateWidgetIn(holder, "Rollout", name, 0, 0, 240 / kW, fullHeight);
        if (!rollout) continue;
        rollout->SetText(props[i].Group);
        made++;
        int row = 0;
        for (size_t j = i; j < props.size(); j++) {
            TPropertyRecord& p = props[j];
            if (!Editable(p) || strcmp(p.Group, props[i].Group) != 0) continue;
            // The label takes the even number and the editor the odd one after it. The counter
            // runs on across rollouts, so names stay distinct within the panel.
            snprintf(name, sizeof name, "rollout_widget_%s%i", panel, counter);
            Base_Widget* label = gui.CreateWidgetIn(rollout, "Static", name, 5 / kW, (row * 30 + 4) / kH, 140 / kW, 26 / kH);
            if (label) label->SetText(p.Name);
            snprintf(name, sizeof name, "rollout_widget_%s%i", panel, counter + 1);
            const float x = 145 / kW, y = row * 30 / kH, w = 130 / kW, h = 26 / kH;
            Base_Widget* editor = nullptr;
            switch (p.Kind) {
                case PROP_BOOL: editor = gui.CreateWidgetIn(rollout, "CheckBox", name, x, y, w, h); break;
                case PROP_INT:
                case PROP_FLOAT:
                case PROP_TEXT:
                    editor = gui.CreateWidgetIn(rollout, "EditBox", name, x, y, w, h);
                    if (editor) {
                        editor->SetText("0");
                        // The style follows the property's kind: integer, float or plain text.
                        editor->SetStyle(p.Kind == PROP_INT ? 5 : p.Kind == PROP_FLOAT ? 2 : 0);
                    }
                    break;
                case PROP_COLOR:
                    editor = gui.CreateWidgetIn(rollout, "Static", name, x, y, w, h);
                    if (auto* s = dynamic_cast<GUI_Static*>(editor)) s->SetPictureShown(true);
                    break;
                case PROP_TEXTURE:
                    editor = gui.CreateWidgetIn(rollout, "Button", name, x, y, w, h);
                    if (editor) editor->SetTextCentred(true);
                    break;
                default: break;
            }
            // This name is the only link from the record to its editor. Kinds without an editor
            // get none here, so their label stands alone.
            if (editor) CopyText(p.Widget, name);
            counter += 2;
            row++;
        }
        // Rows are 30 pixels high with 25 extra for the rollout itself, so three rows make 115
        // pixels.
        rollout->SetHeight((row * 30 + 25) / kH);
    }
    // Restacking waits until the final heights are set, since the rollouts were created taller.
    if (auto* collector = dynamic_cast<GUI_RolloutCollector*>(holder)) collector->Restack();
    return made;
}

void CPropertyRollouts::Fill(GuiManager& gui, const TValueContainer& table) {
    char text[64];
    for (const TPropertyRecord& p : table.Properties) {
        // Skips records with no editor, and those not bound to a node's value.
        if (!p.Widget[0] || !p.Value) continue;
        switch (p.Kind) {
            case PROP_BOOL: gui.SetValue(p.Widget, *static_cast<const bool*>(p.Value) ? 1 : 0); break;
            case PROP_INT:
                snprintf(text, sizeof text, "%i", *static_cast<const int*>(p.Value));
                gui.SetText(p.Widget, text);
                break;
            case PROP_FLOAT:
                snprintf(text, sizeof text, "%4.4f", double(*static_cast<const float*>(p.Value)));
                gui.SetText(p.Widget, text);
                break;
            case PROP_TEXT: gui.SetText(p.Widget, static_cast<const char*>(p.Value)); break;
            case PROP_COLOR: {
                const TColor& c = *static_cast<const TColor*>(p.Value);
                gui.SetColor(p.Widget, PackColor(c.r, c.g, c.b, c.a));
                break;
            }
            case PROP_TEXTURE: gui.SetText(p.Widget, static_cast<const TTextureFile*>(p.Value)->File); break;
            default: break;
        }
    }
}

bool CPropertyRollouts::Apply(GuiManager& gui, TValueContainer& table, TNode* node) {
    // Skips the whole table in a frame without an event, and while a modal window is open.
    if (!gui.LastEventCode() || gui.GetModal() != GuiManager::kNoModal) return false;
    bool changed = false;
    for (size_t i = 0; i < table.Properties.size(); i++) {
        TPropertyRecord& p = table.Properties[i];
        if (!p.Widget[0] || !p.Value) continue;
        // Typed fields are taken on Enter only. Check boxes and texture buttons accept a click or
        // Enter alike.
        const bool enter = gui.WasEvent(p.Widget, GUI_EV_ENTER);
        const bool click = gui.WasEvent(p.Widget, GUI_EV_LEFT_UP) || enter;
        const char* text = gui.GetText(p.Widget);
        switch (p.Kind) {
            case PROP_INT:
                // Only a whole field that parses is taken; a half-typed one leaves the value.
                if (enter) {
                    char* end = nullptr;
                    long v = strtol(text, &end, 10);
                    // "12" is taken, while "12a" stops short of the end and "" never starts, so
                    // both leave the value alone.
                    if (end != text && *end == 0) *static_cast<int*>(p.Value) = int(v), changed = true;
                }
                break;
            case PROP_FLOAT:
                if (enter) {
                    char* end = nullptr;
                    float v = strtof(text, &end);
                    if (end != text && *end == 0) *static_cast<float*>(p.Value) = v, changed = true;
                }
                break;
            case PROP_TEXT:
                if (enter) {
                    // The record's capacity bounds the copy, because the value is a bare character
                    // buffer whose size the pointer does not tell.
                    CopyText(static_cast<char*>(p.Value), p.Capacity, text);
                    changed = true;
                }
                break;
            case PROP_BOOL:
                if (click) {
                    bool& b = *static_cast<bool*>(p.Value);
                    b = !b;
                    changed = true;
                }
                break;
            case PROP_COLOR:
                if (gui.WasEvent(p.Widget, GUI_EV_DOUBLE_CLICK)) {
                    TColor& c = *static_cast<TColor*>(p.Value);
                    // The picker is handed the addresses of the node's own components, so the
                    // colour is written in place; alpha is not offered.
                    gui.OpenColorPicker(&c.r, &c.g, &c.b);
                    changed = true;
                }
                break;
            case PROP_TEXTURE:
                if (click) {
                    const TTextureFile& t = *static_cast<const TTextureFile*>(p.Value);
                    // Folder and file are joined without a separator, because the stored folder
                    // ends in its own slash.
                    snprintf(g_TextureEntry, sizeof g_TextureEntry, "%s%s", t.Folder, t.File);
                    g_TextureRecord = int(i);
                    gui.OpenTextEntry("Texture (a path under Data/)", g_TextureEntry, sizeof g_TextureEntry, 0);
                }
                break;
            default: break;
        }
    }
    // Refilling shows the stored value in its standard form, so a typed "1.5" reads "1.5000".
    if (changed) Fill(gui, table);
    (void)node;
    return changed;
}

bool CPropertyRollouts::FinishTextureEntry(GuiManager& gui, TValueContainer& table, TNode* node) {
    if (g_TextureRecord < 0 || gui.GetModal() != GuiManager::kNoModal) return false;
    const int index = g_TextureRecord;
    // Cleared before the checks, so a cancelled or refused entry is not tried again next frame.
    g_TextureRecord = -1;
    // The bounds test covers a table that is shorter than the one the entry was opened from.
    if (size_t(index) >= table.Properties.size() || !gui.WasEvent(GuiManager::kTextEntryName, GUI_EV_TEXT_ENTERED))
        return false;
    TPropertyRecord& p = table.Properties[size_t(index)];
    if (p.Kind != PROP_TEXTURE || !p.Value) return false;
    std::string path = g_TextureEntry;
    for (char& c : path)
        if (c == '\\') c = '/';
    // A path that climbs out of the data tree is refused, never shortened into another file.
    if (path.find("..") != std::string::npos || (!path.empty() && path[0] == '/')) return false;
    TTextureFile& t = *static_cast<TTextureFile*>(p.Value);
    size_t slash = path.rfind('/');
    // "walls\brick\a.tga" becomes folder "walls/brick/" and file "a.tga". Without a slash the
    // folder is empty and the whole text is the file.
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // Both lengths are tested before either copy, so a refusal leaves the old texture whole; the
    // >= keeps room for the terminator.
    if (folder.size() >= sizeof t.Folder || file.size() >= sizeof t.File) return false;
    CopyText(t.Folder, folder.c_str());
    CopyText(t.File, file.c_str());
    gui.SetText(p.Widget, t.File);
    // The node is told only after both fields hold the new path.
    if (node) node->AfterLoad();
    return true;
}
