/*
 * Draws particles by moving one existing scene model from particle to particle. Render looks the
 * model up by name on each call, so no pointer is kept that could outlive the node. The model's
 * position and alpha are saved first, overwritten for each live particle, and restored at the end;
 * without a model, boxes mark the particles.
 */
#include "nodes/env/TNode_ParticaleModelEmmiter.h"

#include <algorithm>

#include "mesh/TNode_Model.h"
#include "platform/Text.h"
#include "render/CMarkerShapes.h"
#include "render/RenderDevice.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

namespace {

const char* const kRotationKeys[3][3] = {{"m11", "m12", "m13"}, {"m21", "m22", "m23"}, {"m31", "m32", "m33"}};

}  // namespace

void TNode_ParticaleModelEmmiter::Init() {
    TParticleEmitter::Init();
    ModelName[0] = 0;
}

// Writes the full parameter list itself without calling the base method. ReadProperties uses the
// same keys, so a renamed or added key must change in both.
void TNode_ParticaleModelEmmiter::WriteProperties(TSceneWriter& w) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) w.Real(5, kRotationKeys[r][c], Rotation.m[r][c]);
    w.Real(5, "TimeToSpawn", TimeToSpawn);
    w.Int(5, "NumPerSpawn", NumPerSpawn);
    w.Real(5, "SpawnMinConus", SpawnMinConus);
    w.Real(5, "SpawnMaxConus", SpawnMaxConus);
    w.Real(5, "InitSize", InitSize);
    w.Real(5, "FinalSize", FinalSize);
    w.Real(5, "MinSpeed", MinSpeed);
    w.Real(5, "MaxSpeed", MaxSpeed);
    w.Real(5, "MinTimeLife", MinTimeLife);
    w.Real(5, "MaxTimeLife", MaxTimeLife);
    w.Real(5, "Gravity", Gravity);
    w.Text(5, "ModelName", ModelName);
}

void TNode_ParticaleModelEmmiter::ReadProperties(const tinyxml2::XMLElement* e) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) ReadReal(e, kRotationKeys[r][c], Rotation.m[r][c]);
    ReadReal(e, "TimeToSpawn", TimeToSpawn);
    ReadInt(e, "NumPerSpawn", NumPerSpawn);
    ReadReal(e, "SpawnMinConus", SpawnMinConus);
    ReadReal(e, "SpawnMaxConus", SpawnMaxConus);
    ReadReal(e, "InitSize", InitSize);
    ReadReal(e, "FinalSize", FinalSize);
    ReadReal(e, "MinSpeed", MinSpeed);
    ReadReal(e, "MaxSpeed", MaxSpeed);
    ReadReal(e, "MinTimeLife", MinTimeLife);
    ReadReal(e, "MaxTimeLife", MaxTimeLife);
    ReadReal(e, "Gravity", Gravity);
    ReadText(e, "ModelName", ModelName);
    Dirty = 2;
}

// The first node with a matching name decides, so later duplicates are never reached. If that node
// is not a TNode_Model the result is null and the search does not go on.
TNode_Model* TNode_ParticaleModelEmmiter::FindModel() const {
    if (!Scene || !ModelName[0]) return nullptr;
    const TTypeEntry* models = Scene->FindTypeList("Model");
    if (!models) return nullptr;
    for (TNode* node : models->Nodes)
        if (EqualNoCase(node->GetName(), ModelName)) return dynamic_cast<TNode_Model*>(node);
    return nullptr;
}

void TNode_ParticaleModelEmmiter::Render() {
    DrawEditorDisplay();
    TNode_Model* model = FindModel();
    if (!model) {
        CRenderDevice* device = ServicesOf(Scene).Device;
        if (!device) return;
        for (const TParticle& p : Particles) {
            if (!p.Alive) continue;
            // Brightness becomes the alpha byte over yellow: 128 gives 0x80FFFF00. The clamp keeps
            // it within the byte, so the shift cannot lose bits.
            const uint32_t b = static_cast<uint32_t>(std::clamp(Brightness(p, 1), 0.0f, 255.0f));
            device->Markers().DrawMarkerBox(p.Position.x, p.Position.y, p.Position.z, 0.2f, (b << 24) | 0xFFFF00);
        }
        return;
    }
    // Must be read before the loop, which overwrites both on the model itself.
    const Vec3 savedPosition = model->Position;
    const float savedAlpha = model->Color[3];
    bool lent = false;
    for (const TParticle& p : Particles) {
        if (!p.Alive) continue;
        lent = true;
        model->SetPosition(p.Position.x, p.Position.y, p.Position.z);
        // Scales from the saved alpha, not the current one, or the fades would multiply from
        // particle to particle. With a saved alpha of 0.5, brightness 204 gives 0.4.
        model->Color[3] = std::clamp(Brightness(p, 1), 0.0f, 255.0f) * savedAlpha / 255;
        // The zero time step lets the model take in its new position before drawing without adding
        // to its time, however many particles borrow it.
        model->Update(0);
        model->Render();
    }
    // With no live particle the model was not touched, so there is nothing to put back.
    if (!lent) return;
    model->SetPosition(savedPosition.x, savedPosition.y, savedPosition.z);
    model->Color[3] = savedAlpha;
    // Without this last update the model could keep state derived from the final particle's
    // position.
    model->Update(0);
}
