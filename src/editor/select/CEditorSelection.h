#pragma once
// The scene editor's selection step: which node or modifier is selected and the node editor
// fields that show it, Ctrl+click picking, the manipulator's handles and drags, the tools
// (Ctrl+Q/W/E and the "IDCP_Move", "IDCP_Rotate", "IDCP_Scale" toggles) and the numeric
// transform dialogs. The editor application owns one and calls it from its frame:
//
//   Select       picking, the node list, creation, copying and the node editor panel
//   OnMouse      editor input step, after the GUI has taken the mouse (the scene, GUI and frame
//                mouse are arguments, so tests drive it headless)
//   ProcessPanels/ProcessKeys   the scene editor commands step, while the scene is not running
//   ProcessDialogs              the dialogs step
//   Draw         the scene's editor overlays, after the layers
//
// The selection itself is kept in the scene (TScene::Selected, SelectedModifier, Manipulator).
#include <functional>

#include "editor/select/CScenePicker.h"
#include "editor/select/CTransformDialogs.h"
#include "editor/select/EditorMouse.h"

class CInput;
class CRenderDevice;
class GuiManager;
class TNode;
class TNode_GFX;
class TScene;

class CEditorSelection {
public:
    enum : int { kToolMove = 1, kToolRotate = 2, kToolScale = 3 };

    CEditorSelection(TScene& scene, GuiManager& gui) : Scene(scene), Gui(gui) {}
    CEditorSelection(const CEditorSelection&) = delete;
    CEditorSelection& operator=(const CEditorSelection&) = delete;

    // Editor start-up: move tool, toggles set, manipulator reset, picking state cleared.
    void Reset();

    // Selects node (or its modifier; both null deselects). The old node is first renamed to the
    // "IDNE_NAME" field when that holds a new name no other node (objects or controllers) has;
    // a taken name is refused with a log line. Then the old selection is told, the node editor
    // fields ("IDNE_NAME", "IDNE_Active", "IDNE_Show", "IDNE_GFXSel", "IDNE_GFXLIST") are
    // filled, and the new object is told and pushes its transform into the manipulator.
    void Select(TNode* node, TNode_GFX* modifier = nullptr);

    // Renames node unless another node of either list already has the name (any letter case)
    // or the name is empty; false (and a log line) when refused.
    bool Rename(TNode* node, const char* name);

    // The editor input step of a frame: manipulator hit test and drag, pulling the manipulator
    // into the selection, Shift-drag copy, viewport clicks and Ctrl+click picking.
    void OnMouse(const TEditorMouse& mouse);

    // Tool buttons (click; right click opens the tool's dialog) and the node editor fields the
    // selection owns. Only while the scene is not running.
    void ProcessPanels();
    // Ctrl+Q/W/E choose the tool; F11 opens the current tool's dialog.
    void ProcessKeys(const CInput& input);
    // The open transform dialog's frame.
    void ProcessDialogs();

    // Tool 1 move, 2 rotate, 3 scale: the toggles show it, the manipulator mode follows, any
    // drag is cancelled. Other values are ignored.
    void SetTool(int tool);
    int GetTool() const { return Tool; }
    // Opens the dialog of that tool when the manipulator is enabled.
    void OpenDialog(int tool);
    int OpenedDialog() const { return Dialogs.OpenDialog(); }

    // The manipulator of the current mode, dimmed without depth test and then bright, when a
    // node is selected, the scene is not running and the manipulator is enabled.
    void Draw(CRenderDevice& device);

    // The selection pushes its transform into the manipulator again: after the application
    // changed the node itself (undo, redo, a panel field), so the next drag starts from there.
    void RefreshManipulator();

    // A node is about to be deleted: deselect it if selected and forget it in the pick list.
    void Forget(const TNode* node);

    // Copies the selected node as the "IDCP_CopyNode" command does and selects the copy; set by
    // the editor application. Shift-drag calls it once per drag. Unset: Shift-drag copies nothing.
    std::function<void()> CopySelected;
    // Called after every Select with the new selection, for what the application adds (the
    // property rollouts of the node's type).
    std::function<void(TNode* node, TNode_GFX* modifier)> OnSelectionChanged;

    const CScenePicker& Picker() const { return Picking; }
    bool DragCopied() const { return Copied; }

private:
    void FillNodeFields(TNode* node, TNode_GFX* modifier);
    void PickAt(const TEditorMouse& mouse);
    void RememberManipulator();
    bool ManipulatorChanged() const;

    TScene& Scene;
    GuiManager& Gui;
    int Tool = kToolMove;
    bool Copied = false;
    CScenePicker Picking;
    CTransformDialogs Dialogs;
    // The manipulator's values the selection last took or gave: it pulls only when they change.
    Vec3 PulledPosition;
    Matrix PulledRotation;
    Vec3 PulledScale{1, 1, 1};
};
