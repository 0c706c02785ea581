/*
 * Walks the tree depth first, adding each widget's line to one shared string before those of its
 * children.
 */
#include "gui/GuiDump.h"

#include <cmath>
#include <cstdio>

#include "gui/Base_Widget.h"
#include "gui/GuiRect.h"

namespace {

void Dump(const Base_Widget& w, int depth, std::string& out) {
    // snprintf cuts a longer line to 639 characters, so long names or texts cannot overrun the
    // buffer.
    char line[640];
    // "%*s" with an empty string makes the indent: depth 3 gives six spaces.
    snprintf(line, sizeof line, "%*s%s \"%s\" \"%s\" %.1f %.1f %.1f %.1f%s%s%s value=%d position=%d selected=%d items=%d\n",
             depth * 2, "", w.GetTypeName(), w.GetName(), w.GetText(), w.GetX() / kGuiPixelX, w.GetY() / kGuiPixelY,
             w.GetWidth() / kGuiPixelX, w.GetHeight() / kGuiPixelY, w.IsVisible() ? " visible" : " hidden",
             w.IsEnabled() ? "" : " disabled", w.IsFocused() ? " focused" : "", w.GetValue(), w.GetScrollPosition(), w.GetSelectedIndex(),
             w.GetItemCount());
    out += line;
    for (int i = 0; i < w.GetChildCount(); i++) Dump(*w.ChildAt(i), depth + 1, out);
}

}  // namespace

std::string DumpGuiTree(const Base_Widget& root) {
    std::string out;
    Dump(root, 0, out);
    return out;
}
