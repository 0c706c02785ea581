#pragma once
// The GUI manager: the root of the widget tree, the skin and font every widget draws with, the
// mouse-button machine that turns the input layer's buttons into presses, releases, double and
// triple clicks, the last event for WasEvent polling, and the two modal dialog windows (colour
// picker and text entry). Widgets are addressed by name; a name not found makes a setter do
// nothing and a getter answer 0, -1 or "".
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "gui/Base_Widget.h"
#include "gui/GUI_Command.h"
#include "gui/GUI_Skin.h"
#include "gui/GuiFont.h"

class CBufferManager;
class CInput;
class CRenderDevice;
class CTextureManager;
class GUI_ColorPicker;

class GuiManager {
public:
    static constexpr uint32_t kDoubleClickMs = 500;
    static constexpr const char* kColorPickerName = "IDD_ColorPicker";
    static constexpr const char* kTextEntryName = "IDD_EditBoxWin";
    static constexpr const char* kFileDialogName = "IDD_DataFileWin";

    enum MouseState : int32_t {
        kIdle = 0, kLeftPressed = 1, kLeftHeld = 2, kLeftReleased = 3,
        kRightPressed = 4, kRightHeld = 5, kRightReleased = 6, kDoubleClicked = 7, kTripleClicked = 8,
    };
    enum Modal : int32_t { kNoModal = 0, kColorModal = 1, kTextModal = 2, kFileModal = 3 };

    GuiManager();
    ~GuiManager();
    GuiManager(const GuiManager&) = delete;
    GuiManager& operator=(const GuiManager&) = delete;

    // The process-wide manager CCommand reports to (the last one InitGui ran on).
    static GuiManager* Current();

    // Empties the tree, loads the skin and the font widths (and, with a device, their textures)
    // and makes the two dialog windows. Any of the three may be null (headless).
    void InitGui(CRenderDevice* device, CTextureManager* textures, CBufferManager* buffers);
    // Lets go of the textures and buffers (before the device goes).
    void Release();
    void SetInput(const CInput* input) { Input = input; }

    // One frame: clears the last event, advances the button machine, routes the mouse (at x, y in
    // screen fractions) when inputActive, hands the wheel to the focused widget and checks the
    // open dialog.
    void Update(float mouseX, float mouseY, bool inputActive);
    // OnKeys of the focused widget.
    void DispatchKeys();
    void DrawGui();

    // The next state of the button machine from the held left and right buttons. A click
    // shorter than a frame (pressed and released between two reads) goes 1 -> 3 and 4 -> 6; after
    // a double or triple click the state stays while the button is held: a held button is not a
    // new press; a press right after a release frame is a press, not lost on the way to idle.
    static int32_t NextMouseState(int32_t state, bool left, bool right);

    Base_Widget& Root() { return RootWidget; }
    // The widget that takes this manager's keys and wheel; null when none has focus.
    Base_Widget* GetFocused() const { return RootWidget.FocusInTree(); }
    GUI_Skin& Skin() { return SkinData; }
    CGuiFont& Font() { return FontData; }
    GUI_Command* Command() { return &SharedCommand; }
    CTextureManager* Textures() const { return TextureManager; }
    // The widget of that name; null for "", which would name the first unnamed widget.
    Base_Widget* Find(const char* name) { return name && *name ? RootWidget.FindByName(name) : nullptr; }

    // Widget creation: the widget goes under parent (stop when absent), named, skinned, placed,
    // sized, shown and reporting to the shared command. Type is a description-file keyword
    // ("Button", "ListBox", ...) compared without regard to case; null for an unknown one.
    Base_Widget* CreateWidget(const char* type, const char* parent, const char* name, float x, float y, float w, float h);
    Base_Widget* CreateWidgetIn(Base_Widget* parent, const char* type, const char* name, float x, float y, float w,
                                float h);
    static Base_Widget* NewWidget(const char* type);

    // Events.
    void Notify(Base_Widget* widget, int32_t code);
    bool WasEvent(const char* name, int32_t code) const;
    const char* LastEventName() const { return LastName; }
    int32_t LastEventCode() const { return LastCode; }
    int32_t GetMouseState() const { return Mouse; }
    int32_t GetModal() const { return ModalKind; }
    bool IsOverGui(float x, float y);
    void ShowModal(const char* name, bool show);

    // The colour picker writes the picked colour into r, g and b every update until OK (keep)
    // or Cancel (the colour at opening comes back).
    void OpenColorPicker(float* r, float* g, float* b);
    // Text entry of at most capacity - 1 characters into buffer, on OK only.
    void OpenTextEntry(const char* caption, char* buffer, size_t capacity, int32_t inputMode);
    // The editors' open-file window for a file of the data tree. The working directory is the
    // data tree's parent (the editors run there). It starts in startFolder ("Data/Meshes/";
    // "\\" is read as "/"; a folder that is missing or outside "Data/" starts at "Data/"), lists
    // its subfolders and the files matching pattern ("*.emd", "*.*", several joined by ';'), and
    // never leaves "Data/". On OK with an existing file, onChosen gets the folder from the working
    // directory with a trailing "/" ("Data/Meshes/") and the bare file name; on Cancel nothing
    // happens. onChosen runs inside Update, once, after the window has closed.
    using FileChosen = std::function<void(const std::string& folder, const std::string& file)>;
    void OpenDataFileDialog(const char* title, const char* pattern, const char* startFolder, FileChosen onChosen);
    // Memory [begin, begin + bytes) is going away: a dialog writing into it closes without
    // writing again.
    void ForgetTargets(const void* begin, size_t bytes);
    void CloseModal();

    // Named operations.
    void SetText(const char* name, const char* text);
    const char* GetText(const char* name);
    void SetX(const char* name, float v);
    void SetY(const char* name, float v);
    void SetWidth(const char* name, float v);
    void SetHeight(const char* name, float v);
    float GetX(const char* name);
    float GetY(const char* name);
    float GetWidth(const char* name);
    float GetHeight(const char* name);
    void SetOnTop(const char* name, bool on);
    void Show(const char* name, bool show);
    bool IsVisible(const char* name);
    void SetStyle(const char* name, int32_t v);
    int32_t GetStyle(const char* name);
    void SetValue(const char* name, int32_t v);
    int32_t GetValue(const char* name);
    void SetColor(const char* name, uint32_t v);
    uint32_t GetColor(const char* name);
    void SetRange(const char* name, int32_t v);
    void SetScrollPosition(const char* name, int32_t v);
    int32_t GetScrollPosition(const char* name);
    void AddItem(const char* name, const char* text);
    const char* GetItemText(const char* name, int index);
    void RemoveItem(const char* name, int index);
    int GetItemCount(const char* name);
    int GetSelectedIndex(const char* name);
    void SetSelectedIndex(const char* name, int index);
    void ClearItems(const char* name);
    void SetFocus(const char* name);
    void FocusFirstChild(const char* name);

private:
    void CheckModal();
    void MakeDialogs();
    bool TargetsIn(const void* begin, size_t bytes) const;
    void MakeFileDialog();
    void FillFileList();
    void CheckFileDialog();

    Base_Widget RootWidget;
    GUI_Skin SkinData;
    CGuiFont FontData;
    CCommand SharedCommand;
    const CInput* Input = nullptr;
    CRenderDevice* Device = nullptr;
    CTextureManager* TextureManager = nullptr;

    char LastName[128] = {};
    int32_t LastCode = 0;
    int32_t Mouse = kIdle;
    int ClickCount = 0;
    uint32_t LastPressMs = 0;
    bool HavePress = false;
    float PressX = 0, PressY = 0;

    int32_t ModalKind = kNoModal;
    float* ColorTargets[3] = {};
    float ColorBackup[3] = {};
    char* TextTarget = nullptr;
    size_t TextCapacity = 0;
    FileChosen FileCallback;
    std::string FileFolder;
    std::string FilePattern;
};
