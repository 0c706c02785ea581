/*
 * Keeps the current state between a queue of past states and one of undone states, and moves whole
 * states across it. Each state carries its id along, so undoing back to the saved state reads as
 * clean again.
 */
#include "editor/CUndoHistory.h"

void CUndoHistory::Reset(std::string state) {
    Past.clear();
    Future.clear();
    Bytes = 0;
    Current = {std::move(state), NextId++};
    SavedId = Current.Id;
}

bool CUndoHistory::Record(std::string state) {
    if (state == Current.Text) return false;
    // Bytes counts the texts in Past only, not Current or Future.
    Bytes += Current.Text.size();
    Past.push_back(std::move(Current));
    Current = {std::move(state), NextId++};
    Future.clear();
    Trim();
    return true;
}

const std::string* CUndoHistory::Undo() {
    if (Past.empty()) return nullptr;
    Future.push_front(std::move(Current));
    Current = std::move(Past.back());
    Past.pop_back();
    Bytes -= Current.Text.size();
    return &Current.Text;
}

const std::string* CUndoHistory::Redo() {
    if (Future.empty()) return nullptr;
    Bytes += Current.Text.size();
    Past.push_back(std::move(Current));
    Current = std::move(Future.front());
    Future.pop_front();
    Trim();
    return &Current.Text;
}

void CUndoHistory::Trim() {
    // With 200 steps kept, the 201st drops the oldest.
    while (!Past.empty() && (Past.size() > kMaxSteps || Bytes > kMaxBytes)) {
        Bytes -= Past.front().Text.size();
        Past.pop_front();
    }
}
