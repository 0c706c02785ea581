// Fuzz target for the window and panel description files: the same text read as a window file
// under the root and as a panel file under a window, on a manager without a device. Every
// widget the reader reports making must be in the tree below where it was put, once, and
// taking the new windows and panels away again leaves the tree as it was.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>

#include "gui/Base_Widget.h"
#include "gui/GuiDescription.h"
#include "gui/GuiDump.h"
#include "gui/GuiManager.h"
#include "gui/GuiTokens.h"
#include "platform/Log.h"

namespace {

void Collect(const Base_Widget& w, std::unordered_set<const Base_Widget*>& out) {
    for (int i = 0; i < w.GetChildCount(); ++i) {
        out.insert(w.ChildAt(i));
        Collect(*w.ChildAt(i), out);
    }
}

size_t Descendants(const Base_Widget& w) {
    std::unordered_set<const Base_Widget*> all;
    Collect(w, all);
    return all.size();
}

// Every widget made lies below owner, and none is reported twice.
void CheckMade(const Base_Widget& owner, const TGuiLoad& load) {
    std::unordered_set<const Base_Widget*> below, seen;
    Collect(owner, below);
    for (const Base_Widget* w : load.Created)
        if (!below.count(w) || !seen.insert(w).second) abort();
}

// One manager for the whole run: making one reads the skin and font files, which would cost
// more than the input.
GuiManager& Gui() {
    static GuiManager* gui = [] {
        Log().Enabled = 0;
        auto* g = new GuiManager;
        g->InitGui(nullptr, nullptr, nullptr);
        g->CreateWidgetIn(&g->Root(), "Window", "FuzzPanelHost", 0, 0, 1, 1);
        return g;
    }();
    return *gui;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > CGuiTokens::kMaxFileBytes) return 0;
    GuiManager& gui = Gui();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Base_Widget& root = gui.Root();
    const int before = root.GetChildCount();
    const size_t treeBefore = Descendants(root);

    CGuiTokens windowFile(text);
    TGuiLoad windows;
    CGuiDescription(gui).ReadEntries(windowFile, &root, "Window", &windows);
    CheckMade(root, windows);
    if (windows.Created.size() < 64) DumpGuiTree(root);
    while (root.GetChildCount() > before) root.DeleteChild(root.ChildAt(root.GetChildCount() - 1));

    Base_Widget* host = gui.Find("FuzzPanelHost");
    if (!host) abort();
    CGuiTokens panelFile(text);
    TGuiLoad panels;
    CGuiDescription(gui).ReadEntries(panelFile, host, "RolloutCollector", &panels);
    CheckMade(*host, panels);
    host->DestroyChildren();
    if (Descendants(root) != treeBefore) abort();
    return 0;
}
