#pragma once
// The animation-graph editor: the project's graph drawn as boxes and arrows, edited with the
// mouse, the shortcuts, the control panel and three dialogs, saved as an .eap file; a preview
// plays the graph with the runtime and lists its events as they fire. Undo and redo step over
// whole documents; leaving, loading or starting anew with unsaved changes asks first.
#include <memory>
#include <string>

#include "animeditor/CAnimPreviewModel.h"
#include "animeditor/AnimGraphMouse.h"
#include "animeditor/TAnimProject.h"
#include "animeditor/TAnimUndo.h"
#include "app/ICore.h"
#include "mesh/TAnimGraph.h"

class CAnimGraphEditor : public ICore {
public:
    static constexpr const char* kGuiFile = "Data/Editor/AnimGraph_GUI.txt";
    static constexpr uint32_t kBackground = 0xFF2B4442;
    static constexpr size_t kMaxListedEvents = 200;
    // Where the preview draws its model: x, y, width, height as fractions of the window.
    static constexpr float kPreviewRect[4] = {744.0f / 1024, 566.0f / 768, 276.0f / 1024, 198.0f / 768};

    CAnimGraphEditor(TScene& scene, IGfxBackend& backend);
    ~CAnimGraphEditor() override;

    // ICore.
    void SetupRenderStates() override;
    bool InitApplication() override;
    void StartScene() override;
    void ProcessKeys() override;
    void ProcessMouse() override;
    void ProcessPanels() override;
    void Move(float elapsedMs) override;
    void Render() override;
    bool OnCloseRequest() override;

    // After the ICore operations.
    void NewProject();
    bool LoadProject(const char* path);
    bool SaveProject(const char* path);

    TAnimProject Project;
    TAnimUndo History;
    std::string ProjectPath;
    // A picture of the first frame after this many is saved here, then the editor closes.
    std::string ScreenshotPath;
    int ScreenshotFrame = 0;
    bool ScreenshotSaved = false;
    // The preview plays from the first frame.
    bool PreviewOnStart = false;

private:
    enum class EPending { None, Quit, Load, New };

    // Dialogs (AnimGraphDialogs.cpp).
    void OpenDialog(EGraphDialog dialog);
    void ProcessAnimNodeDialog();
    void ProcessLinkDialog();
    void ProcessLogicDialog();
    void RefreshEventFields();
    void RefreshEventList();
    void RefreshLogicDialog();
    void StoreLogicFields();
    bool DialogOpen();

    // Control panel and the steps behind it.
    void Edited();
    void AskOrDo(EPending action);
    void DoPending();
    void DeletePicked();
    void StepHistory(bool redo);
    void UpdateTitle();
    void SetStatus(const char* text);
    void StartPreview(bool on);
    void SaveScreenshot();

    TAnimGraphMouse GraphMouse;
    EPending Pending = EPending::None;
    std::string ChosenClip;
    bool ClipChosen = false;
    std::string OldName;
    bool TitleDirty = false;
    bool TitleSet = false;
    // The graph the preview plays, or null when it is stopped.
    TAnimGraph* Preview() const { return PreviewModel.Graph(); }
    void ChoosePreviewModel();
    void FindPreviewModel();
    CAnimPreviewModel PreviewModel{Scene};
    // The scene is set up (its start empties it): the preview model can live in it.
    bool SceneReady = false;
    int ListedEvents = 0;
    TTextureHandle Cursor, CursorAlpha;
};
