#include "scene/TNode.h"

#include <cstring>

#include "platform/Text.h"
#include "render/Math.h"
#include "scene/TNode_Desc.h"
#include "scene/TScene.h"

TNode::TNode() = default;

// Modifiers are deleted without Detach here: the owner is half destroyed by now, so a Detach
// that calls back into it would reach the base class. The scene detaches before deleting.
TNode::~TNode() = default;

TNode& TNode::operator=(const TNode& o) {
    if (this == &o) return *this;
    RenderOrder = o.RenderOrder;
    TypeFlag = o.TypeFlag;
    ActiveOnStartUp = o.ActiveOnStartUp;
    ShowOnStartUp = o.ShowOnStartUp;
    Shown = o.Shown;
    Active = o.Active;
    Updating = o.Updating;
    Position = o.Position;
    LocalMatrix = o.LocalMatrix;
    ScaleXYZ = o.ScaleXYZ;
    Rotation = o.Rotation;
    Dirty = o.Dirty;
    CopyText(TreePath, o.TreePath);
    CopyText(Name, o.Name);
    BoxShown = o.BoxShown;
    Box = o.Box;
    World = o.World;
    RenderSuppressed = o.RenderSuppressed;
    Movable = o.Movable;
    Selected = o.Selected;
    return *this;
}

void TNode::SetSelected(bool selected) { Selected = selected; }
void TNode::SetWritingAuthored(bool) {}
void TNode::Init() {}
void TNode::AfterLoad() {}
void TNode::WriteProperties(TSceneWriter& w) {
    TNode_Desc* desc = GetDesc();
    if (TValueContainer* table = desc ? desc->GetPropertyTable() : nullptr)
        table->Write({this, nullptr}, w, kPropertyLevel);
}

void TNode::ReadProperties(const tinyxml2::XMLElement* e) {
    TNode_Desc* desc = GetDesc();
    if (TValueContainer* table = desc ? desc->GetPropertyTable() : nullptr) table->Read({this, nullptr}, e);
}
void TNode::Render() {}

void TNode::RenderModifiers() {
    for (auto& m : Modifiers) m->Render();
}

void TNode::Update(float) {
    if (Dirty > 0) --Dirty;
}

const char* TNode::GetName() { return Name; }
void TNode::SetName(const char* name) { CopyText(Name, name); }
const char* TNode::GetTreePath() { return TreePath; }
void TNode::SetTreePath(const char* path) { CopyText(TreePath, path); }
void TNode::SetShow(bool show) { Shown = show; }
bool TNode::IsShown() { return Shown; }
void TNode::SetActive(bool active) { Active = active; }
bool TNode::IsActive() { return Active; }
void TNode::SetUpdating(bool updating) { Updating = updating; }
bool TNode::IsUpdating() { return Updating; }
void TNode::SetScene(TScene* scene) { Scene = scene; }
void TNode::OnServicesChanged() {}
namespace {
bool SameMatrix(const Matrix& a, const Matrix& b) { return std::memcmp(a.Data(), b.Data(), sizeof(float) * 16) == 0; }
bool SameVec(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
}  // namespace

// What a node's file keeps of its transform is what the editor's manipulator may change: its
// descriptor says which (position alone without one). Types with a transform of another shape
// override both. A node the move tool may not drive (attached) is left alone.
void TNode::PullFromManipulator() {
    if (!Scene || !Movable) return;
    const TManipulator& m = Scene->Manipulator;
    TNode_Desc* desc = GetDesc();
    bool changed = false;
    if ((!desc || desc->SavesPosition()) && !SameVec(Position, m.Position)) {
        Position = m.Position;
        changed = true;
    }
    if (desc && desc->SavesRotation() && !SameMatrix(Rotation, m.Rotation)) {
        Rotation = m.Rotation;
        changed = true;
    }
    if (desc && desc->SavesScale() && !SameVec(ScaleXYZ, m.ScaleXYZ)) {
        ScaleXYZ = m.ScaleXYZ;
        changed = true;
    }
    if (!changed) return;
    Dirty = 1;
    Update(0);
}

void TNode::PushToManipulator() {
    if (!Scene) return;
    TManipulator& m = Scene->Manipulator;
    // A node whose file keeps no place, turn or size (a fade, a sky box) has nothing the handles
    // could change: showing them would promise an edit that is never made.
    if (TNode_Desc* desc = GetDesc(); desc && !desc->SavesPosition() && !desc->SavesRotation() && !desc->SavesScale())
        m.Enabled = false;
    m.Position = Position;
    m.Rotation = Rotation;
    m.ScaleXYZ = ScaleXYZ;
    m.ScaleAxes = 0;  // the base Scale is uniform
}
void TNode::OnPanelEvent() {}
void TNode::ShowPanel(bool) {}
void TNode::ApplyPanel() {}
void TNode::OnViewportClick(int, int) {}
void TNode::OnEditorKeys() {}

void TNode::SetPosition(float x, float y, float z) {
    Position = {x, y, z};
    Dirty = 2;
}

void TNode::Move(float dx, float dy, float dz) {
    Position.x += dx;
    Position.y -= dy;
    Position.z += dz;
    Dirty = 2;
}

void TNode::Rotate(float ax, float ay, float az) {
    MatrixMultiply(Rotation, Rotation, MatrixRotationX(ax * kDegToRad));
    MatrixMultiply(Rotation, Rotation, MatrixRotationY(ay * kDegToRad));
    MatrixMultiply(Rotation, Rotation, MatrixRotationZ(az * kDegToRad));
    Dirty = 2;
}

void TNode::Scale(float a, float b, float c) {
    float s = ScaleXYZ.x;
    if (a != 0 || b != 0 || c != 0) {
        s += (a != 0) ? a : (b != 0) ? b : c;
        if (s < 0.01f) s = 0.01f;
    }
    ScaleXYZ = {s, s, s};
    Dirty = 2;
}

void TNode::OnStart() {}
void TNode::OnStop() {}

void TNode::Command(const char* name, int, const TCommandParam*) {
    if (EqualNoCase(name, "Show")) SetShow(true);
    else if (EqualNoCase(name, "Hide")) SetShow(false);
    else if (EqualNoCase(name, "Activate")) SetActive(true);
    else if (EqualNoCase(name, "Deactivate")) SetActive(false);
}

void TNode::Release() {}
TNode_Desc* TNode::GetDesc() { return Desc; }

const char* TNode::EditorDialog() {
    TNode_Desc* desc = GetDesc();
    return desc ? desc->GetDialog() : "";
}

void TNode::AddModifier(std::unique_ptr<TNode_GFX> modifier) {
    if (modifier) Modifiers.push_back(std::move(modifier));
}

void TNode::ClearModifiers() {
    for (auto& m : Modifiers) m->Detach();
    Modifiers.clear();
}

TNode_GFX::TNode_GFX() = default;
TNode_GFX::~TNode_GFX() = default;
void TNode_GFX::SetSelected(bool selected) { Selected = selected; }
void TNode_GFX::SetWritingAuthored(bool) {}
void TNode_GFX::WriteProperties(TSceneWriter& w) {
    TNode_GFX_Desc* desc = GetDesc();
    if (TValueContainer* table = desc ? desc->GetPropertyTable() : nullptr)
        table->Write({nullptr, this}, w, kPropertyLevel);
}

void TNode_GFX::ReadProperties(const tinyxml2::XMLElement* e) {
    TNode_GFX_Desc* desc = GetDesc();
    if (TValueContainer* table = desc ? desc->GetPropertyTable() : nullptr) table->Read({nullptr, this}, e);
}
void TNode_GFX::AttachTo(TNode* owner) { Owner = owner; }
void TNode_GFX::Update(float) {}
void TNode_GFX::Render() {}
void TNode_GFX::SetScene(TScene* scene) { Scene = scene; }
void TNode_GFX::OnServicesChanged() {}
void TNode_GFX::PullFromManipulator() {}
// A modifier has no transform of its own unless its type says so: handles that moved nothing
// would only mislead.
void TNode_GFX::PushToManipulator() {
    if (Scene) Scene->Manipulator.Enabled = false;
}
void TNode_GFX::OnPanelEvent() {}
void TNode_GFX::ShowPanel(bool) {}
void TNode_GFX::RefreshPanel() {}
void TNode_GFX::OnViewportClick(int, int) {}
void TNode_GFX::OnEditorKeys() {}
void TNode_GFX::OnStart() {}
void TNode_GFX::OnStop() {}
void TNode_GFX::Detach() {}
TNode_GFX_Desc* TNode_GFX::GetDesc() { return Desc; }

const char* TNode_GFX::EditorDialog() {
    TNode_GFX_Desc* desc = GetDesc();
    return desc ? desc->GetDialog() : "";
}
