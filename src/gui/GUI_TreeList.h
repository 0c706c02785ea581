#pragma once
// A tree of folders and items shown as rows: a folder row, then (when open) its sub-folders and
// its items. Folder paths are names joined by "/" (a "\" separates as well). With Shift held a
// pressed row is dragged and dropped into the folder under the pointer.
#include <memory>
#include <string>
#include <vector>

#include "gui/Base_Widget.h"

class GUI_ScrollBar;

struct TTreeItem {
    std::string Text;
    void* Data = nullptr;
};

struct TTreeFolder {
    std::string Name;
    std::string Id;
    std::string ParentId;
    int Depth = 0;
    bool Open = false;
    TTreeFolder* Parent = nullptr;
    std::vector<std::unique_ptr<TTreeFolder>> Folders;
    std::vector<TTreeItem> Items;
};

class GUI_TreeList : public Base_Widget {
public:
    static constexpr size_t kNameSize = 128;

    GUI_TreeList();
    ~GUI_TreeList() override;
    const char* GetTypeName() const override { return "TreeList"; }
    bool CanTakeFocus() const override { return true; }
    void ApplySkin(const GUI_Skin& skin) override;
    void SetWidth(float w) override;
    void SetHeight(float h) override;
    void OnLeftDown(float x, float y) override;
    void OnLeftUp(float x, float y) override;
    void OnDoubleClick(float x, float y) override;
    void OnWheel(float amount) override;
    void Draw(const TGuiDraw& draw) override;

    // Creates each missing folder along path; returns the last (the root for an empty path).
    TTreeFolder* AddFolder(const char* path);
    bool RenameFolder(const char* id, const char* name);
    bool IsFolderOpen(const char* id) const;
    void SetFolderOpen(const char* id, bool open);
    void AddTreeItem(const char* folderPath, const char* text, void* data);
    void RemoveFolder(const char* id);
    // The selected item (its text, folder path and data) or the selected folder (empty text).
    bool GetSelection(std::string& text, std::string& path, void*& data) const;
    bool RemoveTreeItem(const char* text, const char* folderId);
    void SetIterationFolder(const char* id);
    bool NextInFolder(std::string& text, std::string& path, void*& data);
    // Moves a folder (and what it holds) or an item into folder to; false when that would put a
    // folder inside itself.
    bool MoveFolder(const char* id, const char* toId);
    bool MoveItem(const char* fromId, int item, const char* toId);

    // Every folder and item goes; the selection with them.
    void ClearItems() override;
    TTreeFolder* FindFolder(const char* id) const;
    TTreeFolder* FindPath(const char* path) const;
    std::string PathOf(const TTreeFolder* folder) const;
    const TTreeFolder& Root() const { return *RootFolder; }
    // Shift turns a press into a drag; the manager tells every tree once per update.
    static void SetShiftHeld(bool held);
    static bool SortsBefore(const std::string& a, const std::string& b);

    struct TRow {
        TTreeFolder* Folder = nullptr;
        int Item = -1;  // -1: the folder's own row
    };
    std::vector<TRow> Rows() const;
    int SelectedRow() const;
    void SelectRow(int row, bool report);
    void UpdateScroll();
    float RowHeight() const { return Row; }
    // The row at screen height y (may be past either end).
    int RowAt(float y) const;

private:
    void Place(TTreeFolder* parent, std::unique_ptr<TTreeFolder> folder);
    void Renumber(TTreeFolder* folder);

    std::unique_ptr<TTreeFolder> RootFolder;
    int Counter = 0;
    float Row = 18 * kGuiPixelY;
    std::string SelectedFolder;  // id; empty with no selection
    int SelectedItem = -1;
    bool Dragging = false;
    TRow DragRow;
    std::string DragFolderId;
    std::vector<TTreeItem> Walk;  // what NextInFolder hands out
    std::vector<std::string> WalkPaths;
    size_t WalkAt = 0;
    GUI_ScrollBar* Bar = nullptr;
};
