/*
 * Backs a list-like widget with a vector of strings and one selected index, where an index outside
 * the list is ignored or reads as "" and -1 means no selection.
 */
#pragma once
// The item texts of list-like widgets: copies cut to 127 characters, the selection kept inside
// the list.
#include <string>
#include <vector>

struct TGuiItems {
    static constexpr size_t kItemSize = 128;
    std::vector<std::string> Texts;
    int Selected = -1;

    void Add(const char* text) {
        std::string s = text ? text : "";
        if (s.size() > kItemSize - 1) s.resize(kItemSize - 1);
        Texts.push_back(std::move(s));
    }
    const char* Text(int i) const { return i >= 0 && i < Count() ? Texts[size_t(i)].c_str() : ""; }
    void Remove(int i) {
        if (i < 0 || i >= Count()) return;
        Texts.erase(Texts.begin() + i);
        // Removing the last of three items while it is selected moves Selected from 2 to 1;
        // removing the only item leaves -1.
        if (Selected >= Count()) Selected = Count() - 1;
    }
    int Count() const { return static_cast<int>(Texts.size()); }
    bool Select(int i) {
        if (i < 0 || i >= Count()) return false;
        Selected = i;
        return true;
    }
    void Clear() {
        Texts.clear();
        Selected = -1;
    }
};
