#pragma once
// Window and panel description files: entries of a keyword, a name, a rectangle in pixels of the
// 1024 x 768 reference screen, the type's values and, for containers, a block of further entries
// between "begin" and "end". A keyword not known is skipped as one token; a file that ends
// inside a block keeps what was made so far.
#include <string>
#include <vector>

class Base_Widget;
class CGuiTokens;
class GuiManager;

struct TGuiLoad {
    std::vector<Base_Widget*> Created;  // in file order
    bool TooDeep = false;               // nesting past kMaxDepth stopped the reading
};

class CGuiDescription {
public:
    // Blocks nest at most this deep; a deeper file is cut there rather than exhaust the stack.
    static constexpr int kMaxDepth = 32;

    explicit CGuiDescription(GuiManager& gui) : Gui(gui) {}

    // "Window" entries under the root, each hidden. False when the file is missing.
    bool LoadWindowFile(const char* path, TGuiLoad* load = nullptr);
    // "RolloutCollector" entries under the widget named parent, each hidden.
    bool LoadPanelFile(const char* path, const char* parent, TGuiLoad* load = nullptr);
    // Entries of keyword under parent from tokens.
    void ReadEntries(CGuiTokens& tokens, Base_Widget* parent, const char* keyword, TGuiLoad* load = nullptr);
    // A block ("begin" ... "end") into owner; nothing when the first token is not "begin".
    void ReadBlock(CGuiTokens& tokens, Base_Widget* owner, TGuiLoad* load = nullptr);

private:
    Base_Widget* ReadEntry(CGuiTokens& tokens, Base_Widget* parent, const std::string& keyword, TGuiLoad* load);
    void ReadBlockAt(CGuiTokens& tokens, Base_Widget* owner, TGuiLoad* load, int depth);

    GuiManager& Gui;
    bool Stopped = false;
};
