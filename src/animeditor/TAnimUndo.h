#pragma once
// Undo and redo over whole project documents: the editor hands in the document after each
// frame in which no button is held, so a drag is one step, and restores the text it is given
// back. Comparing with the document last saved tells whether there are unsaved changes.
#include <string>
#include <vector>

class TAnimUndo {
public:
    static constexpr size_t kDepth = 100;

    // A new, loaded or saved project: no history, and this text is the saved one.
    void Reset(const std::string& text);
    void MarkSaved() { Saved = Current; }
    // Takes the document as it is now; true when it changed (one undo step).
    bool Commit(const std::string& text);
    // The document to restore, or false when there is nothing to undo / redo.
    bool Undo(std::string& out);
    bool Redo(std::string& out);
    bool Dirty() const { return Current != Saved; }
    bool CanUndo() const { return !Past.empty(); }
    bool CanRedo() const { return !Future.empty(); }

private:
    std::vector<std::string> Past, Future;
    std::string Current, Saved;
};
