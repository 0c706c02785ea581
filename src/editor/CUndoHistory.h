#pragma once
// Undo and redo of scene edits as whole scene states: every edit the editor makes (create,
// delete, copy, rename, folder moves, property changes, manipulator drags, strokes) ends in the
// scene's file text, so one kind of step serves them all and a step restores exactly what the
// file would. The editor records a state when an edit is finished (a click, Enter, the end of a
// drag); a state equal to the last one is no step.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class CUndoHistory {
public:
    static constexpr size_t kMaxSteps = 200;
    // Past this many bytes of kept states the oldest steps go first.
    static constexpr size_t kMaxBytes = size_t(128) << 20;

    // A new or loaded scene: no steps, and this state is the saved one.
    void Reset(std::string state);
    // The scene as it is now. True when it differs from the last state and became a step.
    bool Record(std::string state);
    bool CanUndo() const { return !Past.empty(); }
    bool CanRedo() const { return !Future.empty(); }
    // The state to go back (or forward) to, now the current one; null when there is none.
    const std::string* Undo();
    const std::string* Redo();
    // The current state was written to the scene file.
    void MarkSaved() { SavedId = Current.Id; }
    // The scene differs from what was last loaded or saved.
    bool IsDirty() const { return Current.Id != SavedId; }
    const std::string& CurrentState() const { return Current.Text; }
    size_t UndoSteps() const { return Past.size(); }

private:
    struct TState {
        std::string Text;
        uint64_t Id = 0;
    };
    void Trim();

    std::deque<TState> Past, Future;
    TState Current;
    uint64_t NextId = 1;
    uint64_t SavedId = 0;
    size_t Bytes = 0;
};
