#include "scene/TNode.h"

#include "platform/Text.h"
#include "render/Math.h"
#include "scene/TNode_Desc.h"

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
void TNode::PullFromManipulator() {}
void TNode::PushToManipulator() {}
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
void TNode_GFX::PushToManipulator() {}
void TNode_GFX::OnPanelEvent() {}
void TNode_GFX::ShowPanel(bool) {}
void TNode_GFX::RefreshPanel() {}
void TNode_GFX::OnViewportClick(int, int) {}
void TNode_GFX::OnEditorKeys() {}
void TNode_GFX::OnStart() {}
void TNode_GFX::OnStop() {}
void TNode_GFX::Detach() {}
TNode_GFX_Desc* TNode_GFX::GetDesc() { return Desc; }
