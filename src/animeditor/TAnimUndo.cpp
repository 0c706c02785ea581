/*
 * Current sits between two stacks whose last entries are the nearest steps, and each undo or redo
 * moves one text across.
 */
#include "animeditor/TAnimUndo.h"

void TAnimUndo::Reset(const std::string& text) {
    Past.clear();
    Future.clear();
    Current = Saved = text;
}

bool TAnimUndo::Commit(const std::string& text) {
    if (text == Current) return false;
    Past.push_back(std::move(Current));
    // The 101st entry pushes out the oldest.
    if (Past.size() > kDepth) Past.erase(Past.begin());
    // A new edit makes the undone steps unreachable.
    Future.clear();
    Current = text;
    return true;
}

bool TAnimUndo::Undo(std::string& out) {
    if (Past.empty()) return false;
    Future.push_back(std::move(Current));
    Current = std::move(Past.back());
    Past.pop_back();
    out = Current;
    return true;
}

bool TAnimUndo::Redo(std::string& out) {
    if (Future.empty()) return false;
    Past.push_back(std::move(Current));
    Current = std::move(Future.back());
    Future.pop_back();
    out = Current;
    return true;
}
