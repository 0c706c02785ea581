#pragma once
// Billboards ("BillBoards"): any number of camera-facing glow sprites sharing one texture,
// each with its own place in the node's frame, size and brightness, under one overall power
// that scene commands fade ("appear", "vanish", "setPower"). Drawn additively after opaque
// geometry. The editing operations (add in front of the camera, delete, step through, apply to
// all) live here, apart from any panel, and check every index they are given or hold.
#include <cstdint>
#include <string>
#include <vector>

#include "render/CTextureManager.h"
#include "scene/SceneCamera.h"
#include "scene/TNode.h"

class CBufferManager;

struct BillBoard {
    float x = 0, y = 0, z = 0;  // in the node's frame
    float size = 1;             // full width
    float power = 1;            // brightness 0..1
};
static_assert(sizeof(BillBoard) == 20);

// The 36-byte sprite vertex (format 0x152).
struct TBoardVertex {
    float Position[3];
    float Normal[3];
    uint32_t Color;
    float U, V;
};
static_assert(sizeof(TBoardVertex) == 36);

class TNode_BillBoards : public TNode {
public:
    static constexpr const char* kTextureFolder = "Data/Textures/";
    // The distance in front of the camera at which a new board appears.
    static constexpr float kAddDistance = 7.0f;
    // Boards a scene file may hold; more are left out with a log line.
    static constexpr size_t kMaxBoards = 100000;

    TNode_BillBoards() = default;
    ~TNode_BillBoards() override = default;
    // Copies the boards, texture and powers; the copy keeps its own vertex buffer.
    TNode_BillBoards& operator=(const TNode_BillBoards& other);

    void Init() override;
    void Release() override;
    void OnServicesChanged() override;
    void WriteProperties(TSceneWriter& writer) override;
    // Replaces the list with the file's boards and clears the selection.
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
    void Update(float dt) override;
    void Render() override;
    void OnStart() override;
    void OnStop() override;
    void Command(const char* name, int count, const TCommandParam* params) override;

    void LoadTexture(const char* name);
    // Writes six vertices per board not at view depth exactly 0 and returns how many boards
    // were written; out holds room for 6 x Boards.size() vertices.
    int BuildVertices(TBoardVertex* out, const Matrix& view) const;
    // The colour byte of a board at the current overall power, in all four channels.
    uint32_t BoardColor(const BillBoard& board) const;
    Vec3 BoardWorldPosition(const BillBoard& board) const;
    // The local position that puts a board at a world point, whatever the node's transform.
    Vec3 LocalFromWorld(const Vec3& world) const;

    // ---- editing ----
    // The selected board, or null when nothing (or nothing valid any more) is selected.
    BillBoard* SelectedBoard();
    // Appends a board of size 1 and power 1 kAddDistance in front of the camera and selects it;
    // its index.
    int AddInFront(const TSceneCamera& camera);
    // False when no board is selected.
    bool DeleteSelected();
    // Selects the previous / next board, wrapping round; nothing selected starts at the last /
    // first. -1 (and no selection) for an empty list.
    int SelectPrevious();
    int SelectNext();
    // Copies the selected board's size and power to every board; false with no selection.
    bool ApplySelectedToAll();
    // Moves the selected board to a world point (the manipulator's); false with no selection.
    bool MoveSelectedTo(const Vec3& world);
    // Swings every board about the node's centre from the turn `from` to the turn `to` (as the
    // manipulator holds them), leaving the node's own Rotation as it is.
    void TurnBoards(const Matrix& from, const Matrix& to);

    // ---- editor (TNode_BillBoardsPanel.cpp) ----
    // The nearest board under the point (x, y) of the view (fractions, y down): the pointer
    // inside the screen rectangle of the board's centre offset by -size and +size in view x and
    // y, at a view depth between 0 and kMaxPickDepth. -1 when none is.
    static constexpr float kMaxPickDepth = 500000.0f;
    int PickBoard(float x, float y, const Matrix& view, const Matrix& projection) const;
    // A press in the 3D view, not over a panel nor on a grabbed handle, selects the board under
    // it; while it does the click is the node's own (TypeFlag), so no other node is picked.
    void OnViewportClick(int x, int y) override;
    // With a board selected the manipulator carries that board; otherwise the whole node.
    void PushToManipulator() override;
    void PullFromManipulator() override;
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    // The typed size and power into the selected board (when they were edited and parse),
    // the overall power from its slider.
    void ApplyPanel() override;
    bool OnTextureChosen(const std::string& folder, const std::string& file);

    std::vector<BillBoard> Boards;
    char TexName[128] = "particle.jpg";
    TTextureHandle Texture;
    float InitPower = 1;
    float Power = 1;
    float TargetPower = 1;
    float PowerRate = 1;
    int SelectedIndex = -1;
    int VertexBuffer = -1;

private:
    // A buffer of six vertices per board, made again whenever the list's size changes; none for
    // an empty list.
    void FitBuffer();
    // The turn the manipulator held at the last push or pull with no board selected.
    Matrix HeldTurn;
    const CTextureManager* TextureSource = nullptr;
    CBufferManager* BufferSource = nullptr;
    uint32_t BufferVertices = 0;
    // The texts last put into the size and power boxes: only a text the user changed is taken.
    char ShownSize[32] = {};
    char ShownPower[32] = {};
    void ShowBoardValues();
};
