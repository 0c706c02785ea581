/*
 * Turns a stream of tokens into widgets by recursive descent. ReadEntries walks the top-level
 * entries, ReadEntry makes one widget from its name and rectangle, and ReadBlockAt reads the
 * values that follow and recurses into containers. They share one token stream, so values must be
 * read in exactly the file's order. Stopped is shared as well: nesting that goes too deep sets it
 * and so ends the loops at every level. LoadWindowFile, LoadPanelFile and ReadBlock clear it
 * before they read.
 */
#include "gui/GuiDescription.h"

#include <algorithm>

#include "gui/GUI_ScrollBar.h"
#include "gui/GUI_Static.h"
#include "gui/GuiManager.h"
#include "gui/GuiTokens.h"
#include "platform/Log.h"

namespace {

// Sixteen screens each way: more is no layout, and would overflow the widgets' row and pixel
// arithmetic.
constexpr float kMaxPlacement = 16384;

// True when v had to change (the reader never gives a value that is not finite).
bool BringWithinPlacement(float& v) {
    // -20000 becomes -16384 and counts as changed; 16384 itself is within.
    const float within = std::clamp(v, -kMaxPlacement, kMaxPlacement);
    const bool changed = within != v;
    v = within;
    return changed;
}

bool Is(const std::string& token, const char* keyword) { return CGuiTokens::IsKeyword(token, keyword); }

bool IsContainer(const std::string& k) { return Is(k, "Panel") || Is(k, "Rollout") || Is(k, "RolloutCollector"); }

bool IsWidgetKeyword(const std::string& k) {
    // "Window" is not listed, so inside a block that word is passed over like any unknown token.
    static const char* const kKeywords[] = {"Static",  "Button",  "WinButton", "CheckBox",   "Slider",
                                            "ScrollBar", "ListBox", "TreeList", "ComboBox",  "EditBox",
                                            "TabControl", "Panel", "Rollout",  "RolloutCollector"};
    for (const char* w : kKeywords)
        if (Is(k, w)) return true;
    return false;
}

}  // namespace

// True means the file was loaded, even if it held no window entry.
bool CGuiDescription::LoadWindowFile(const char* path, TGuiLoad* load) {
    CGuiTokens tokens;
    if (!tokens.LoadFile(path)) return false;
    Stopped = false;
    ReadEntries(tokens, &Gui.Root(), "Window", load);
    return true;
}

// The parent is looked up before the file is touched; a missing parent and a missing file both
// give false.
bool CGuiDescription::LoadPanelFile(const char* path, const char* parent, TGuiLoad* load) {
    Base_Widget* owner = Gui.Find(parent);
    if (!owner) return false;
    CGuiTokens tokens;
    if (!tokens.LoadFile(path)) return false;
    Stopped = false;
    ReadEntries(tokens, owner, "RolloutCollector", load);
    return true;
}

// Reading ends at the first token that is not keyword, so entries after a foreign one are not
// reached.
void CGuiDescription::ReadEntries(CGuiTokens& tokens, Base_Widget* parent, const char* keyword, TGuiLoad* load) {
    std::string token;
    if (!tokens.Next(token)) return;
    while (Is(token, keyword) && !Stopped) {
        Base_Widget* w = ReadEntry(tokens, parent, token, load);
        if (!w) return;
        w->Hide();
        std::string text;
        tokens.ReadText(text);
        w->SetText(text.c_str());
        ReadBlockAt(tokens, w, load, 1);
        if (!tokens.Next(token)) return;
    }
}

Base_Widget* CGuiDescription::ReadEntry(CGuiTokens& tokens, Base_Widget* parent, const std::string& keyword,
                                        TGuiLoad* load) {
    std::string name;
    float x = 0, y = 0, w = 0, h = 0;
    tokens.Next(name);
    tokens.ReadReal(x);
    tokens.ReadReal(y);
    tokens.ReadReal(w);
    tokens.ReadReal(h);
    bool outside = false;
    // The |= does not short-circuit: all four values are clamped even when the first was already
    // outside.
    for (float* v : {&x, &y, &w, &h}) outside |= BringWithinPlacement(*v);
    if (outside)
        Log().Write("GUI description: %s %s placed beyond %g pixels; brought within", keyword.c_str(),
                    name.c_str(), double(kMaxPlacement));
    // The limits apply to pixels, so the conversion to screen units comes after the clamping.
    Base_Widget* widget = Gui.CreateWidgetIn(parent, keyword.c_str(), name.c_str(), x * kGuiPixelX, y * kGuiPixelY,
                                             w * kGuiPixelX, h * kGuiPixelY);
    // Recorded before the widget's own block is read, which puts a parent ahead of its children in
    // Created.
    if (widget && load) load->Created.push_back(widget);
    return widget;
}

void CGuiDescription::ReadBlock(CGuiTokens& tokens, Base_Widget* owner, TGuiLoad* load) {
    Stopped = false;
    ReadBlockAt(tokens, owner, load, 1);
}

void CGuiDescription::ReadBlockAt(CGuiTokens& tokens, Base_Widget* owner, TGuiLoad* load, int depth) {
    std::string token;
    if (!tokens.Next(token) || !Is(token, "begin")) return;
    // Depth starts at 1, so 32 nested blocks are read and the 33rd "begin" stops everything.
    if (depth > kMaxDepth) {
        Log().Write("GUI description: blocks nested deeper than %d, the rest of the file is not read", kMaxDepth);
        Stopped = true;
        if (load) load->TooDeep = true;
        return;
    }
    while (!Stopped && tokens.Next(token)) {
        if (Is(token, "end")) return;
        if (!IsWidgetKeyword(token)) continue;
        Base_Widget* w = ReadEntry(tokens, owner, token, load);
        if (!w) return;
        int n = 0;
        std::string text;
        if (Is(token, "Static")) {
            // The cast relies on CreateWidgetIn making a GUI_Static for this keyword; nothing here
            // checks the type.
            auto* s = static_cast<GUI_Static*>(w);
            tokens.ReadInt(n);
            s->SetTextCentred(n == 1);
            tokens.ReadInt(n);
            s->SetFramed(n == 1);
            tokens.ReadInt(n);
            s->SetPictureShown(n == 1);
            // The file holds a picture name only when the flag just read is 1. Reading one
            // regardless would swallow the widget's text.
            if (n == 1) {
                tokens.ReadText(text);
                s->SetPicture(CTextureManager::LoadOrName(Gui.Textures(), text.c_str(), ""));
            }
        } else if (Is(token, "Button")) {
            tokens.ReadInt(n);
            w->SetTextCentred(n == 1);
            tokens.ReadInt(n);
            w->SetStyle(n);
            // Only styles 1 and 3 are followed by a picture name; with other styles the next value
            // is already the text.
            if (n == 1 || n == 3) {
                tokens.ReadText(text);
                w->SetPicture(CTextureManager::LoadOrName(Gui.Textures(), text.c_str(), ""));
            }
        } else if (Is(token, "ScrollBar")) {
            tokens.ReadInt(n);
            static_cast<GUI_ScrollBar*>(w)->SetOrientation(n);
        }
        // The text comes after the type's own values for every keyword, including those that have
        // none.
        tokens.ReadText(text);
        w->SetText(text.c_str());
        if (IsContainer(token)) ReadBlockAt(tokens, w, load, depth + 1);
    }
}
