// The billboards in the editor: the panel "IDD_BillBoards" (texture, add, delete, step through,
// size and power of the selected board, apply to all, overall power), picking a board with a
// click in the 3D view, and the manipulator carrying the selected board.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "nodes/env/TNode_BillBoards.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/TScene.h"

namespace {

constexpr TSliderMap kOverall{0.01f, 0, 100};

// A view-space point to fractions of the viewport (y down); false behind the eye.
bool ToScreen(const Vec3& v, const Matrix& p, float& sx, float& sy) {
    const float x = v.x * p._11 + v.y * p._21 + v.z * p._31 + p._41;
    const float y = v.x * p._12 + v.y * p._22 + v.z * p._32 + p._42;
    const float w = v.x * p._14 + v.y * p._24 + v.z * p._34 + p._44;
    if (!(w > 0)) return false;
    sx = (x / w + 1) * 0.5f;
    sy = (1 - y / w) * 0.5f;
    return true;
}

}  // namespace

int TNode_BillBoards::PickBoard(float x, float y, const Matrix& view, const Matrix& projection) const {
    int best = -1;
    float bestDepth = 0;
    for (size_t i = 0; i < Boards.size(); ++i) {
        const BillBoard& b = Boards[i];
        const Vec3 v = Vec3TransformCoord(BoardWorldPosition(b), view);
        if (!(v.z > 0 && v.z < kMaxPickDepth)) continue;
        float x0, y0, x1, y1;
        if (!ToScreen({v.x - b.size, v.y - b.size, v.z}, projection, x0, y0) ||
            !ToScreen({v.x + b.size, v.y + b.size, v.z}, projection, x1, y1))
            continue;
        if (x < std::fmin(x0, x1) || x > std::fmax(x0, x1) || y < std::fmin(y0, y1) || y > std::fmax(y0, y1)) continue;
        if (best < 0 || v.z < bestDepth) {
            best = static_cast<int>(i);
            bestDepth = v.z;
        }
    }
    return best;
}

void TNode_BillBoards::OnViewportClick(int x, int y) {
    TypeFlag = false;
    const TSceneServices& s = ServicesOf(Scene);
    if (!s.Gui || !s.Device || !s.Transforms || !Selected || Scene->IsSceneRunning()) return;
    const int32_t mouse = s.Gui->GetMouseState();
    const bool pressed = mouse == GuiManager::kLeftPressed || mouse == GuiManager::kDoubleClicked ||
                         mouse == GuiManager::kTripleClicked;
    if (!pressed && mouse != GuiManager::kLeftHeld) return;
    if (Scene->Manipulator.GrabbedAxis() >= 0 || s.Gui->GetModal() != GuiManager::kNoModal) return;
    const GfxViewport port = s.Device->GetViewport();
    if (port.Width == 0 || port.Height == 0) return;
    const float fx = (static_cast<float>(x) - static_cast<float>(port.X)) / static_cast<float>(port.Width);
    const float fy = (static_cast<float>(y) - static_cast<float>(port.Y)) / static_cast<float>(port.Height);
    if (s.Gui->IsOverGui(fx, fy)) return;
    const int hit = PickBoard(fx, fy, s.Transforms->GetView(), s.Transforms->GetProjection());
    if (hit < 0) return;
    TypeFlag = true;
    // The handles go to a newly picked board; one already held stays where the drag puts it.
    if (hit == SelectedIndex && !pressed) return;
    SelectedIndex = hit;
    ShowBoardValues();
    PushToManipulator();
}

void TNode_BillBoards::PushToManipulator() {
    const BillBoard* b = SelectedBoard();
    // Both ways the handles start from the node's own turn.
    HeldTurn = Rotation;
    if (!Scene || !b) {
        TNode::PushToManipulator();
        return;
    }
    TManipulator& m = Scene->Manipulator;
    m.Position = BoardWorldPosition(*b);
    m.Rotation = Rotation;
    m.ScaleXYZ = ScaleXYZ;
    m.ScaleAxes = 0;
}

void TNode_BillBoards::PullFromManipulator() {
    const BillBoard* b = SelectedBoard();
    if (!Scene || !b) {
        TNode::PullFromManipulator();
        // The file keeps no turn of the node, so a turn of the whole node is given to the
        // boards: they swing about the node's centre by what the handles turned since the last
        // pull.
        const Matrix& turn = Scene->Manipulator.Rotation;
        if (std::memcmp(turn.Data(), HeldTurn.Data(), sizeof(float) * 16) != 0) {
            TurnBoards(HeldTurn, turn);
            HeldTurn = turn;
        }
        return;
    }
    // Only a moved manipulator moves the board: taking an unchanged place back through the
    // inverse rotation would creep by rounding.
    const Vec3& at = Scene->Manipulator.Position;
    const Vec3 now = BoardWorldPosition(*b);
    if (at.x == now.x && at.y == now.y && at.z == now.z) return;
    MoveSelectedTo(at);
}

void TNode_BillBoards::ShowBoardValues() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    const BillBoard* b = SelectedBoard();
    ShownSize[0] = ShownPower[0] = 0;
    if (b) {
        snprintf(ShownSize, sizeof ShownSize, "%4.3f", static_cast<double>(b->size));
        snprintf(ShownPower, sizeof ShownPower, "%4.3f", static_cast<double>(b->power));
    }
    if (!gui) return;
    gui->SetText("IDBBS_Sz", ShownSize);
    gui->SetText("IDBBS_Power", ShownPower);
}

void TNode_BillBoards::ShowPanel(bool show) {
    TypeFlag = false;
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    gui->Show("IDD_BillBoards", show);
    if (!show) return;
    SetSliderRange(*gui, "IDBBS_Alpha", kOverall);
    ShowSliderValue(*gui, "IDBBS_Alpha", InitPower, kOverall);
    ShowPicture(*gui, "IDBBS_Tex", Texture);
    gui->SetText("IDBBS_Load", TexName);
    ShowBoardValues();
}

void TNode_BillBoards::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui || !Scene) return;
    if (PanelClicked(*gui, "IDBBS_Load"))
        gui->OpenDataFileDialog("SelectTexture", "*.*", kTextureFolder,
                                [this](const std::string& folder, const std::string& file) {
                                    OnTextureChosen(folder, file);
                                });
    bool chosen = false;
    if (PanelClicked(*gui, "IDBBS_Add")) {
        AddInFront(Scene->SceneCamera);
        chosen = true;
    }
    if (PanelClicked(*gui, "IDBBS_Del") && DeleteSelected()) chosen = true;
    if (PanelClicked(*gui, "IDBBS_Prev")) {
        SelectPrevious();
        chosen = true;
    }
    if (PanelClicked(*gui, "IDBBS_Next")) {
        SelectNext();
        chosen = true;
    }
    if (chosen) {
        ShowBoardValues();
        PushToManipulator();
    }
    if (PanelClicked(*gui, "IDBBS_Apply")) ApplySelectedToAll();
    if (SliderMoved(*gui, "IDBBS_Alpha")) InitPower = SliderReading(*gui, "IDBBS_Alpha", kOverall);
}

void TNode_BillBoards::ApplyPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    if (BillBoard* b = SelectedBoard()) {
        float v = 0;
        const char* size = gui->GetText("IDBBS_Sz");
        if (std::strcmp(size, ShownSize) != 0 && ReadNumber(*gui, "IDBBS_Sz", v)) b->size = v;
        const char* power = gui->GetText("IDBBS_Power");
        if (std::strcmp(power, ShownPower) != 0 && ReadNumber(*gui, "IDBBS_Power", v)) b->power = v;
    }
    ShowSliderValue(*gui, "IDBBS_Alpha", InitPower, kOverall);
    Power = InitPower;
    ShowPicture(*gui, "IDBBS_Tex", Texture);
    gui->SetText("IDBBS_Load", TexName);
}

bool TNode_BillBoards::OnTextureChosen(const std::string& folder, const std::string& file) {
    char name[sizeof TexName];
    if (!ChosenNameUnder(kTextureFolder, folder, file, name, sizeof name, "Billboard texture")) return false;
    LoadTexture(name);
    return true;
}
