#pragma once
// The scene editor: an ICore application in which an author places nodes in the 3D view, edits
// them in the panels of the engine's GUI, files them in folders, runs the scene, and loads and
// saves scene files, with undo and redo of every edit.
#include <string>
#include <vector>

#include "app/ICore.h"
#include "editor/CEditorCommands.h"
#include "editor/CNodeListWindow.h"
#include "editor/COptionsPanel.h"
#include "editor/EditorCommandLine.h"
#include "editor/EditorSettings.h"
#include "editor/select/CEditorSelection.h"

class TScene;
class TValueContainer;

class C_App : public ICore {
public:
    static constexpr const char* kLayoutFile = "Data/Editor/Scene_GUI.txt";
    static constexpr const char* kTransformFile = "Data/Editor/Transform_GUI.txt";
    static constexpr size_t kMaxRecent = 8;

    C_App(TScene& scene, IGfxBackend& backend, const TEditorCommandLine& commandLine);

    // ---- ICore ----
    void SaveSettings(FILE* file) override;
    void LoadSettings(FILE* file) override;
    void SetupRenderStates() override;
    bool InitApplication() override;
    void StartScene() override;
    void EditorInput() override;
    void EditorFrame() override;
    void EditorDialogs() override;
    void ProcessMouse() override;
    void ProcessKeys() override;
    void ProcessPanels() override;
    void RefreshPanels() override;
    void Move(float elapsedMs) override;
    void Render() override;
    bool OnCloseRequest() override;

    // ---- editor state ----
    bool PanelsShown = true;
    float FlySpeed = 1.0f;
    Vec3 Velocity;
    Matrix EditorProjection;
    bool Wireframe = false;
    struct TTypeButton {
        std::string Button, Type;
    };
    std::vector<TTypeButton> TypeButtons;
    std::vector<std::string> Recent;
    // The lines of "game.ini" that are not the editor's, written back as they were.
    std::vector<std::string> KeptSettings;

    CEditorSelection Selection;
    CEditorCommands Commands;
    CNodeListWindow NodeList;
    COptionsPanel OptionsPanel;

    // The title: scene file name and a mark for unsaved changes.
    std::string Title() const;
    // Remembers a scene file at the top of the recent list.
    void AddRecent(const std::string& path);
    // The editor's starting camera.
    void ResetCamera();
    // Creates a node of the type 7 units in front of the camera (a type button).
    TNode* CreateAtCamera(const char* typeName);
    // Renders the scene from the camera into the six faces of a cube and saves it as
    // kCubeMapFile in the working directory; false (with a status line) when it cannot.
    bool CaptureCubeMap();
    static constexpr const char* kCubeMapFile = "cubemap.dds";
    std::string CubeMapPath = kCubeMapFile;
    // Reports a problem in the status line and the log.
    void Status(const std::string& text);
    // Exports the scene as in memory (a screensaver with the settings file ini, or its data to
    // Out/); the outcome goes to the status line, every failure to the log.
    bool RunExport(bool dataOnly, const std::string& ini);

private:
    void LoadPanels();
    void BuildTypeButtons();
    void ShowTypePanel(TNode* node, TNode_GFX* modifier);
    void NodeEditorPanel();
    void ControlPanel();
    void EditKeys();
    void FinishEdits();
    void UpdateTitle();
    void DrawOverlays();
    void TakeScreenshot();
    void DrawBox(const TNode& node);
    // The scene file window and the question window.
    void OpenFileWindow(bool save);
    void FileWindow();
    void Ask(const std::string& question, int action);
    void QuestionWindow();
    void RunAction(int action);
    void SaveOrAsk();
    // The export buttons and the export settings window (C_AppExport.cpp).
    void ExportPanel();
    bool ExportReady();

    TEditorCommandLine CommandLine;
    std::string ShownTitle;
    std::string ShownPanel;
    TValueContainer* BoundTable = nullptr;
    bool FileWindowSaves = false;
    int PendingAction = 0;
    bool CloseConfirmed = false;
    bool WasDragging = false;
};
