#pragma once
// The attachment modifier ("Attach"): glues its owner to a model, either to the model's own
// transform or to one of the locators of its mesh, at a fixed offset, and optionally scales the
// owner with the model. While attached the owner is not movable by itself; moving it in the
// editor moves the offset instead. The model is found by name among the scene's "Model" nodes
// and dropped again when it leaves the scene.
#include "render/MathTypes.h"
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

class TNode_GFX_Attach : public TNode_GFX {
public:
    void AttachTo(TNode* owner) override;
    void Detach() override;
    void Update(float dt) override;
    static void DeclareProperties(TPropertyTable<TNode_GFX_Attach>& t);
    // Then forgets the target, which is found again by the new name.
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
    // The editor (TNode_GFX_AttachPanel.cpp): panel "IDD_GFXAttach" with the scene's models
    // and the target's locators; while it is shown the target holds still. Key H resets the
    // offset. With a target the manipulator stands where the owner is put, and moving it moves
    // the offset; without one it is off.
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void OnEditorKeys() override;
    void PushToManipulator() override;
    void PullFromManipulator() override;
    // Refills the locator list of the current target, selecting LocatorIndex.
    void FillLocatorList();
    void CopyFieldsFrom(const TNode_GFX_Attach& other);
    // While a target places the owner, the file keeps the place the owner had when it was
    // attached (what its file said, on loading): the offset alone says where it goes.
    void SetWritingAuthored(bool writing) override;

    // The first "Model" node named AttachName (exactly) that is not the owner (by name, any
    // letter case); sets Target, TargetIsModel and ScaleRatio. False when there is none.
    bool ResolveTarget();
    // The frame the offset is relative to: the target's rotation and position, or the world
    // frame of its locator. False without a target.
    bool AttachmentFrame(Matrix& frame);
    // Offset x frame: where the owner goes. False without a target.
    bool OwnerFrame(Matrix& world);
    // Makes the offset put the owner at this world position and rotation (the manipulator's
    // result, or the owner's place when a new target or locator is chosen).
    void SetOffsetFromWorld(const Vec3& position, const Matrix& rotation);

    // The panel's choices.
    void ChooseTarget(const char* name);
    void ChooseLocator(int index);
    void ResetOffset();
    void ToggleAttachSize() { AttachSize = !AttachSize; }

    Matrix Offset;
    TNode* Target = nullptr;
    char AttachName[128] = {};
    int LocatorIndex = -1;
    bool TargetIsModel = false;
    bool AttachSize = true;
    Vec3 ScaleRatio{1, 1, 1};
    bool PanelShown = false;
    Vec3 OwnPosition{0, 0, 0};
    Matrix OwnRotation;

private:
    // Forgets a target that is no longer in the scene.
    void CheckTarget();
    // The owner's own place is in the owner and the pose the target gave it in OwnPosition and
    // OwnRotation while the scene is written.
    bool Swapped = false;
};
