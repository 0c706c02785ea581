/*
 * Keeps a tree of named folders with items and shows its open part as a scrolling list of rows.
 * RootFolder owns the tree; Rows flattens it afresh for drawing, hit testing, selection and the
 * wheel, so a row number holds only until the tree or an open state changes. The selection is a
 * folder id and an item index, with -1 for the folder itself. Methods that add, remove or move
 * content finish with UpdateScroll, which fits the bar to the new row count.
 */
#include "gui/GUI_TreeList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "gui/GUI_Command.h"
#include "gui/GUI_ScrollBar.h"
#include "gui/GuiFont.h"
#include "gui/GuiMetrics.h"
#include "platform/window/KeyCodes.h"

namespace {

constexpr float kBarWidth = 16 * kGuiPixelX;

// Null becomes an empty string and longer text is cut to kNameSize - 1 bytes. SplitPath cuts its
// parts the same way, so an overlong path part still matches the folder stored under its cut name.
std::string Bounded(const char* s) {
    std::string out = s ? s : "";
    if (out.size() > GUI_TreeList::kNameSize - 1) out.resize(GUI_TreeList::kNameSize - 1);
    return out;
}

// Scene folders separate with "/", older data with "\": both split.
std::vector<std::string> SplitPath(const char* path) {
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = path ? path : ""; ; p++) {
        // The terminator counts as a separator so that the last part is stored too. Empty parts
        // are dropped: "/a//b/" gives a and b.
        if (*p == '/' || *p == '\\' || *p == 0) {
            if (!part.empty()) parts.push_back(Bounded(part.c_str()));
            part.clear();
            if (*p == 0) break;
        } else {
            part += *p;
        }
    }
    return parts;
}

// One flag shared by all tree lists; OnLeftDown reads it to decide whether a press starts a drag.
bool g_ShiftHeld = false;

}  // namespace

void GUI_TreeList::SetShiftHeld(bool held) { g_ShiftHeld = held; }

GUI_TreeList::GUI_TreeList() : RootFolder(std::make_unique<TTreeFolder>()) {
    // The root keeps this fixed id and has no parent. That missing parent is what makes renaming,
    // moving and removing refuse it.
    RootFolder->Id = "root";
    RootFolder->Open = true;
    Bar = new GUI_ScrollBar;
    Bar->SetOrientation(1);
    AddChild(Bar);
    Bar->Hide();
}

GUI_TreeList::~GUI_TreeList() = default;

void GUI_TreeList::ApplySkin(const GUI_Skin& skin) { Row = SkinPieceHeight(skin, SKIN_LIST_SELECTION, GuiPy(18)); }

bool GUI_TreeList::SortsBefore(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++) {
        // Comparing as unsigned puts bytes above 127 after ASCII whether or not char is signed.
        // Case counts, so "Zoo" precedes "apple"; a name that is a prefix of another comes first.
        auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

// Gives the folder a fresh id from Counter, so a folder's id changes whenever Place puts it
// somewhere. Ids held across a move must be fetched again.
void GUI_TreeList::Renumber(TTreeFolder* f) {
    char id[32];
    snprintf(id, sizeof id, "id%i", Counter++);
    f->Id = id;
    f->ParentId = f->Parent ? f->Parent->Id : "";
    f->Depth = f->Parent ? f->Parent->Depth + 1 : 0;
    for (auto& c : f->Folders) {
        c->ParentId = f->Id;
        c->Depth = f->Depth + 1;
        // Only direct children store the id that changed; deeper folders keep valid parent ids and
        // need just their depth corrected.
        std::function<void(TTreeFolder*)> depths = [&](TTreeFolder* g) {
            for (auto& h : g->Folders) {
                h->Depth = g->Depth + 1;
                depths(h.get());
            }
        };
        depths(c.get());
    }
}

void GUI_TreeList::Place(TTreeFolder* parent, std::unique_ptr<TTreeFolder> folder) {
    // Parent has to be set before Renumber, which reads the parent's id and depth.
    folder->Parent = parent;
    Renumber(folder.get());
    auto& list = parent->Folders;
    list.push_back(std::move(folder));
    // The new entry swaps back from the end until a smaller name precedes it: "b" added to a, c, d
    // passes d and c and stops after a. This relies on the list being sorted already. Only the
    // owning pointers move, so raw folder pointers stay valid.
    for (size_t i = list.size() - 1; i > 0 && !SortsBefore(list[i - 1]->Name, list[i]->Name); i--)
        std::swap(list[i - 1], list[i]);
}

// Searches depth first from the root. Every placed folder has a non-empty id, so the empty string
// of a cleared selection finds nothing.
TTreeFolder* GUI_TreeList::FindFolder(const char* id) const {
    if (!id) return nullptr;
    std::function<TTreeFolder*(TTreeFolder*)> find = [&](TTreeFolder* f) -> TTreeFolder* {
        if (f->Id == id) return f;
        for (auto& c : f->Folders)
            if (TTreeFolder* hit = find(c.get())) return hit;
        return nullptr;
    };
    return find(RootFolder.get());
}

// An empty or null path yields the root. Sibling names are kept unique by AddFolder, RenameFolder
// and MoveFolder, so at most one child matches each part.
TTreeFolder* GUI_TreeList::FindPath(const char* path) const {
    TTreeFolder* f = RootFolder.get();
    for (const std::string& part : SplitPath(path)) {
        TTreeFolder* next = nullptr;
        for (auto& c : f->Folders)
            if (c->Name == part) next = c.get();
        if (!next) return nullptr;
        f = next;
    }
    return f;
}

std::string GUI_TreeList::PathOf(const TTreeFolder* folder) const {
    std::string path;
    // Climbing stops below the root, whose path is therefore empty. For c inside b inside a, the
    // path grows as "c", "b/c", "a/b/c".
    for (const TTreeFolder* f = folder; f && f->Parent; f = f->Parent) path = path.empty() ? f->Name : f->Name + "/" + path;
    return path;
}

// Makes only the folders of the path that are missing and returns the last one, so a repeated call
// returns the same folder.
TTreeFolder* GUI_TreeList::AddFolder(const char* path) {
    TTreeFolder* f = RootFolder.get();
    for (const std::string& part : SplitPath(path)) {
        TTreeFolder* next = nullptr;
        for (auto& c : f->Folders)
            if (c->Name == part) next = c.get();
        if (!next) {
            auto made = std::make_unique<TTreeFolder>();
            made->Name = part;
            // The raw pointer is taken before ownership moves into Place; the folder object itself
            // stays where it is.
            next = made.get();
            Place(f, std::move(made));
        }
        f = next;
    }
    UpdateScroll();
    return f;
}

// Unlike a move, a rename keeps the id, so a selection on the folder stays valid. The folder's own
// current name is accepted, while a sibling's is refused.
bool GUI_TreeList::RenameFolder(const char* id, const char* name) {
    TTreeFolder* f = FindFolder(id);
    std::string n = Bounded(name);
    if (!f || !f->Parent || n.empty()) return false;
    for (auto& c : f->Parent->Folders)
        if (c.get() != f && c->Name == n) return false;
    f->Name = n;
    auto& list = f->Parent->Folders;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == f; });
    // Ownership is lifted out before the erase, which would otherwise destroy the folder; it is
    // then sorted in again under its new name.
    std::unique_ptr<TTreeFolder> own = std::move(*it);
    list.erase(it);
    list.push_back(std::move(own));
    for (size_t i = list.size() - 1; i > 0 && !SortsBefore(list[i - 1]->Name, list[i]->Name); i--)
        std::swap(list[i - 1], list[i]);
    return true;
}

// The root object survives and only its contents go. Counter runs on, so ids of removed folders
// are not handed out again.
void GUI_TreeList::ClearItems() {
    RootFolder->Folders.clear();
    RootFolder->Items.clear();
    SelectedFolder.clear();
    SelectedItem = -1;
    Dragging = false;
    Bar->SetScrollPosition(0);
    UpdateScroll();
}

bool GUI_TreeList::IsFolderOpen(const char* id) const {
    TTreeFolder* f = FindFolder(id);
    return f && f->Open;
}

void GUI_TreeList::SetFolderOpen(const char* id, bool open) {
    if (TTreeFolder* f = FindFolder(id)) f->Open = open;
    UpdateScroll();
}

void GUI_TreeList::AddTreeItem(const char* folderPath, const char* text, void* data) {
    TTreeFolder* f = AddFolder(folderPath);
    // Items stay in the order they were added, unsorted, and equal texts may repeat.
    f->Items.push_back({Bounded(text), data});
    UpdateScroll();
}

void GUI_TreeList::RemoveFolder(const char* id) {
    TTreeFolder* f = FindFolder(id);
    if (!f || !f->Parent) return;
    // A selection inside the folder goes with it.
    for (TTreeFolder* s = FindFolder(SelectedFolder.c_str()); s; s = s->Parent)
        if (s == f) {
            SelectedFolder.clear();
            SelectedItem = -1;
            break;
        }
    auto& list = f->Parent->Folders;
    // Erasing the owning pointer destroys the whole subtree, so the climb from the selected folder
    // through its parents has to come first.
    list.erase(std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == f; }));
    UpdateScroll();
}

// Returns true for a selected folder as well, with empty text and null data to tell it from an
// item.
bool GUI_TreeList::GetSelection(std::string& text, std::string& path, void*& data) const {
    TTreeFolder* f = FindFolder(SelectedFolder.c_str());
    if (!f) return false;
    path = PathOf(f);
    if (SelectedItem >= 0 && SelectedItem < int(f->Items.size())) {
        text = f->Items[size_t(SelectedItem)].Text;
        data = f->Items[size_t(SelectedItem)].Data;
    } else {
        text.clear();
        data = nullptr;
    }
    return true;
}

// Removes only the first item with this text.
bool GUI_TreeList::RemoveTreeItem(const char* text, const char* folderId) {
    TTreeFolder* f = FindFolder(folderId);
    if (!f || !text) return false;
    for (size_t i = 0; i < f->Items.size(); i++) {
        if (f->Items[i].Text != text) continue;
        f->Items.erase(f->Items.begin() + long(i));
        if (SelectedFolder == f->Id) {
            // Removing the selected item leaves its folder selected. Later items shift down by
            // one: with item 5 selected, removing item 2 makes it 4.
            if (SelectedItem == int(i)) SelectedItem = -1;
            else if (SelectedItem > int(i)) SelectedItem--;
        }
        UpdateScroll();
        return true;
    }
    return false;
}

// Takes a snapshot for NextInFolder, so later tree changes do not disturb the walk. Each subfolder
// gives an entry with empty text and null data, then its contents; a folder's own items follow its
// subfolders. The start folder has no entry, and an unknown id leaves the walk empty.
void GUI_TreeList::SetIterationFolder(const char* id) {
    Walk.clear();
    WalkPaths.clear();
    WalkAt = 0;
    TTreeFolder* start = FindFolder(id);
    if (!start) return;
    std::function<void(TTreeFolder*)> walk = [&](TTreeFolder* f) {
        for (auto& c : f->Folders) {
            Walk.push_back({"", nullptr});
            WalkPaths.push_back(PathOf(c.get()));
            walk(c.get());
        }
        for (auto& item : f->Items) {
            Walk.push_back(item);
            WalkPaths.push_back(PathOf(f));
        }
    };
    walk(start);
}

bool GUI_TreeList::NextInFolder(std::string& text, std::string& path, void*& data) {
    if (WalkAt >= Walk.size()) return false;
    text = Walk[WalkAt].Text;
    data = Walk[WalkAt].Data;
    path = WalkPaths[WalkAt];
    WalkAt++;
    return true;
}

bool GUI_TreeList::MoveFolder(const char* id, const char* toId) {
    TTreeFolder* f = FindFolder(id);
    TTreeFolder* to = FindFolder(toId);
    if (!f || !to || !f->Parent) return false;
    for (TTreeFolder* a = to; a; a = a->Parent)
        if (a == f) return false;  // into itself or below itself: the folder would vanish
    for (auto& c : to->Folders)
        if (c->Name == f->Name && c.get() != f) return false;
    // Place gives the folder a new id, so whether it is selected must be settled before the move
    // and the new id stored after it.
    bool selected = SelectedFolder == f->Id;
    auto& list = f->Parent->Folders;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == f; });
    std::unique_ptr<TTreeFolder> own = std::move(*it);
    list.erase(it);
    Place(to, std::move(own));
    if (selected) SelectedFolder = f->Id;
    UpdateScroll();
    return true;
}

bool GUI_TreeList::MoveItem(const char* fromId, int item, const char* toId) {
    TTreeFolder* f = FindFolder(fromId);
    TTreeFolder* to = FindFolder(toId);
    if (!f || !to || item < 0 || item >= int(f->Items.size())) return false;
    TTreeItem moved = f->Items[size_t(item)];
    f->Items.erase(f->Items.begin() + item);
    // The item lands at the end, even when both folders are the same: the first of three becomes
    // index 2. A selection on it follows.
    to->Items.push_back(moved);
    if (SelectedFolder == f->Id && SelectedItem == item) {
        SelectedFolder = to->Id;
        SelectedItem = int(to->Items.size()) - 1;
    }
    UpdateScroll();
    return true;
}

// Subfolders come before a folder's own items, and closed folders hide their contents. A root with
// an open folder A holding x, plus its own item y, gives A, x, y. The rows hold raw folder
// pointers, so they must not outlive a change to the tree.
std::vector<GUI_TreeList::TRow> GUI_TreeList::Rows() const {
    std::vector<TRow> rows;
    std::function<void(TTreeFolder*)> add = [&](TTreeFolder* f) {
        for (auto& c : f->Folders) {
            rows.push_back({c.get(), -1});
            if (c->Open) add(c.get());
        }
        for (size_t i = 0; i < f->Items.size(); i++) rows.push_back({f, int(i)});
    };
    add(RootFolder.get());
    return rows;
}

// Gives -1 also when the selection lies inside a closed folder and so has no row.
int GUI_TreeList::SelectedRow() const {
    std::vector<TRow> rows = Rows();
    for (size_t i = 0; i < rows.size(); i++)
        if (rows[i].Folder->Id == SelectedFolder && rows[i].Item == SelectedItem) return int(i);
    return -1;
}

void GUI_TreeList::SelectRow(int row, bool report) {
    std::vector<TRow> rows = Rows();
    if (row < 0 || row >= int(rows.size())) return;
    bool changed = rows[size_t(row)].Folder->Id != SelectedFolder || rows[size_t(row)].Item != SelectedItem;
    SelectedFolder = rows[size_t(row)].Folder->Id;
    SelectedItem = rows[size_t(row)].Item;
    int visible = std::max(1, int(Height / Row + 1e-4f));
    // Scrolls just far enough to bring the row into view: with 4 visible rows, row 9 sets the
    // position to 6, showing rows 6 to 9.
    if (row < Bar->GetScrollPosition()) Bar->SetScrollPosition(row);
    else if (row >= Bar->GetScrollPosition() + visible) Bar->SetScrollPosition(row - visible + 1);
    if (changed && report) Report(GUI_EV_SELECTION);
}

void GUI_TreeList::UpdateScroll() {
    int visible = std::max(1, int(Height / Row + 1e-4f));
    // The range is the number of rows that do not fit, so 10 rows with 4 visible scroll over 0..6
    // and the last position shows the last row at the bottom.
    int hidden = std::max(0, int(Rows().size()) - visible);
    Bar->SetRange(hidden);
    Bar->SetPosition(Width - kBarWidth, 0);
    Bar->SetSize(kBarWidth, Height);
    if (hidden > 0) Bar->Show();
    else Bar->Hide();
}

// The result can be negative or past the last row; callers check it against Rows.
int GUI_TreeList::RowAt(float y) const {
    TGuiRect r = GetAbsoluteRect();
    return Bar->GetScrollPosition() + int(std::floor((y - r.y) / Row));
}

void GUI_TreeList::OnLeftDown(float x, float y) {
    // Brings the bar's place and visibility up to date before the hit test relies on them.
    UpdateScroll();
    if (Bar->IsVisible() && Bar->HitTest(x, y)) {
        Base_Widget::OnLeftDown(x, y);
        return;
    }
    std::vector<TRow> rows = Rows();
    int row = RowAt(y);
    if (row >= 0 && row < int(rows.size())) {
        const TRow& hit = rows[size_t(row)];
        TGuiRect r = GetAbsoluteRect();
        // The open mark is 0.75 of a row wide and indented by depth: at depth 2 with Row = 0.04 it
        // spans 0.06 to 0.09 from the left edge.
        float markLeft = hit.Folder->Depth * Row * 0.75f;
        if (hit.Item < 0 && x - r.x >= markLeft && x - r.x <= markLeft + Row * 0.75f) {
            hit.Folder->Open = !hit.Folder->Open;
            UpdateScroll();
        }
        // The row number still holds after a toggle, since opening or closing a folder changes
        // only the rows below it.
        SelectRow(row, true);
        if (g_ShiftHeld) {
            Dragging = true;
            DragRow = hit;
            // The id, not the pointer in DragRow, is used at release, so a folder removed during
            // the drag is simply not found.
            DragFolderId = hit.Folder->Id;
            CaptureMouse(this);
        }
    }
    Base_Widget::OnLeftDown(x, y);
}

void GUI_TreeList::OnLeftUp(float x, float y) {
    if (Dragging) {
        Dragging = false;
        ReleaseMouse(this);
        std::vector<TRow> rows = Rows();
        int row = RowAt(y);
        // A release outside the rows drops into the root; one on an item's row drops into the
        // folder holding that item.
        TTreeFolder* to = RootFolder.get();
        if (row >= 0 && row < int(rows.size())) to = rows[size_t(row)].Folder;
        if (DragRow.Item < 0) MoveFolder(DragFolderId.c_str(), to->Id.c_str());
        else MoveItem(DragFolderId.c_str(), DragRow.Item, to->Id.c_str());
    }
    Base_Widget::OnLeftUp(x, y);
}

void GUI_TreeList::OnDoubleClick(float x, float y) {
    Report(GUI_EV_DOUBLE_CLICK);
    Base_Widget::OnDoubleClick(x, y);
}

void GUI_TreeList::OnWheel(float amount) {
    int count = int(Rows().size());
    if (count == 0) return;
    // Without a visible selection the wheel starts from row 0. A positive amount moves up, so 2
    // from row 5 selects row 3, and the fraction is cut off.
    int from = std::max(0, SelectedRow());
    SelectRow(std::clamp(from - int(amount), 0, count - 1), true);
}

void GUI_TreeList::Draw(const TGuiDraw& draw) {
    UpdateScroll();
    TGuiRect rect = GetAbsoluteRect();
    TGuiRect clip = GetParentClientRect();
    draw.Skin.DrawElement(SKIN_LIST_BODY, clip, rect, WhiteColor(), Z);
    TGuiRect inner = GetVisibleRect(true);
    float w = rect.width - (Bar->IsVisible() ? kBarWidth : 0);
    // Ends the clip at the bar's left edge so that long labels do not run under it.
    inner.width = std::max(0.0f, std::min(inner.width, rect.x + w - inner.x));
    std::vector<TRow> rows = Rows();
    int visible = std::max(1, int(Height / Row + 1e-4f));
    uint32_t text = TextColor(Enabled ? kGuiTextColor : kGuiTextDisabled);
    float mark = Row * 0.75f;
    for (int row = 0; row < visible; row++) {
        int i = Bar->GetScrollPosition() + row;
        if (i >= int(rows.size())) break;
        const TRow& r = rows[size_t(i)];
        TGuiRect line{rect.x, rect.y + row * Row, w, Row};
        if (r.Folder->Id == SelectedFolder && r.Item == SelectedItem)
            draw.Skin.DrawElement(SKIN_LIST_SELECTION, inner, line, WhiteColor(), Z);
        // Items are drawn one level deeper than the folder that holds them.
        int depth = r.Item < 0 ? r.Folder->Depth : r.Folder->Depth + 1;
        // Width and height are fractions of different screen sides, so 1024/768 makes the mark
        // square on a 4:3 screen. With Row = 0.04 it is 0.03 wide and 0.04 high, filling the row.
        TGuiRect markRect{rect.x + depth * mark, line.y + (Row - mark * (1024.0f / 768.0f)) / 2, mark,
                          mark * (1024.0f / 768.0f)};
        int element = r.Item >= 0 ? SKIN_TREE_LEAF : r.Folder->Open ? SKIN_TREE_COLLAPSE : SKIN_TREE_EXPAND;
        draw.Skin.DrawElement(element, inner, markRect, WhiteColor(), Z);
        const std::string& label = r.Item >= 0 ? r.Folder->Items[size_t(r.Item)].Text : r.Folder->Name;
        TGuiRect textRect{markRect.x + mark, line.y, line.width - (markRect.x + mark - rect.x), Row};
        DrawLabel(draw.Font, label, inner, textRect, 0.025f, text, false, Z);
    }
    draw.Skin.DrawElement(SKIN_LIST_FRAME, clip, rect, WhiteColor(), Z);
}

void GUI_TreeList::SetWidth(float w) {
    Width = w;
    UpdateScroll();
}

void GUI_TreeList::SetHeight(float h) {
    Height = h;
    // The height decides how many rows fit, so the bar's range has to be worked out again.
    UpdateScroll();
}
