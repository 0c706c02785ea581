#include "sound/TNode_Sound.h"

#include <algorithm>

#include "mesh/EditorMesh.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "render/TransformState.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"
#include "sound/CSoundManager.h"

namespace {

// The library's own distance attenuation is kept out: the sample always sits at distance 1
// and the minimum and maximum distances are beyond it, so the position only pans.
constexpr float kNoAttenuation = 100.0f;

// The editor's circles: where the sound is no longer heard, and where it is heard in full.
constexpr uint32_t kSoundReachColor = 0x0FFFFF00;
constexpr uint32_t kSoundFullColor = 0xFF00FF00;

// The speaker marker: amber, see-through with solid edges, so it reads as an icon over the
// scene it sits in; a little denser while selected.
constexpr uint32_t kMarkerFill = 0x50FFB030;
constexpr uint32_t kMarkerFillSelected = 0x90FFB030;
constexpr uint32_t kMarkerWire = 0xFFFFD060;

// The manager's 0..100 volume; never -1, which would mean "unchanged" there.
int VolumePercent(float v) { return std::max(0, static_cast<int>(v * 100)); }

}  // namespace

void TNode_Sound::Init() {
    Is3D = true;
    Distance = 30.0f;
    DistToFall = 10.0f;
    Looped = false;
    SoundFile[0] = '\0';
    SampleIndex = -1;
    Volume = 1.0f;
    RenderOrder = 0;
    if (Scene) {
        Scene->RegisterRender(this, 0);
        Scene->AddToTypeIndex(this, "SFX");
    }
}

void TNode_Sound::Render() {
    if (!Scene) return;
    if (Selected) {
        if (CRenderDevice* device = ServicesOf(Scene).Device) {
            CMarkerShapes& markers = device->Markers();
            for (int plane = 0; plane < 3; ++plane) {
                markers.DrawCircle(Position.x, Position.y, Position.z, Distance, plane, kSoundReachColor,
                                   kSoundReachColor, false);
                markers.DrawCircle(Position.x, Position.y, Position.z, DistToFall, plane, kSoundFullColor,
                                   kSoundFullColor, false);
            }
        }
    }
    if (Selected || Scene->AreEditorIconsShown())
        DrawEditorMeshHighTinted(Scene, kMarkerFile, ScaleXYZ.x, Rotation, Position,
                                 Selected ? kMarkerFillSelected : kMarkerFill, kMarkerWire);
}

CSoundManager* TNode_Sound::Sound() const { return ServicesOf(Scene).Sound; }

void TNode_Sound::Release() {
    DropSample();
    if (Scene) {
        Scene->UnregisterRender(this);
        Scene->RemoveFromTypeIndex(this, "SFX");
    }
}

void TNode_Sound::DeclareProperties(TPropertyTable<TNode_Sound>& t) {
    t.Text("SFX", "", &TNode_Sound::SoundFile);
    t.Bool("SND3D", "", &TNode_Sound::Is3D);
    t.Bool("Looped", "", &TNode_Sound::Looped);
    t.Float("Distance", "", &TNode_Sound::Distance);
    t.Float("DistToFall", "", &TNode_Sound::DistToFall);
    t.Float("Volume", "", &TNode_Sound::Volume);
}

void TNode_Sound::ReadProperties(const tinyxml2::XMLElement* e) {
    TNode::ReadProperties(e);
    ProbeSample();
}

void TNode_Sound::ProbeSample() {
    if (CSoundManager* sound = Sound(); sound && SoundFile[0]) {
        int probe = sound->LoadSample(SoundFile, SOUND_NONE);
        sound->FreeSample(probe);
    }
}

void TNode_Sound::RebuildMarker() {
    Matrix world;
    TBox box;
    if (!PlaceEditorMesh(Scene, kMarkerFile, ScaleXYZ.x, Rotation, Position, &world, &box)) return;
    World = world;
    Box = box;
}

void TNode_Sound::LoadSample() {
    DropSample();
    CSoundManager* sound = Sound();
    if (!sound || !SoundFile[0]) return;
    SampleOwner = sound;
    if (Is3D) {
        SampleIndex = sound->LoadSample(SoundFile, SOUND_3D);
        sound->SetSampleDefaults(SampleIndex, -1, 0, -1);
    } else {
        SampleIndex = sound->LoadSample(SoundFile, SOUND_NONE);
        sound->SetSampleDefaults(SampleIndex, -1, VolumePercent(Volume), -1);
    }
    // The run switched start-up activity on before this sample existed: a node active from the
    // start begins playing now.
    if (Active) sound->PlaySample(SampleIndex, Looped);
}

void TNode_Sound::DropSample() {
    if (SampleOwner) {
        SampleOwner->StopSample(SampleIndex);
        SampleOwner->FreeSample(SampleIndex);
    }
    SampleIndex = -1;
    SampleOwner = nullptr;
}

void TNode_Sound::OnStart() { LoadSample(); }

void TNode_Sound::OnServicesChanged() {
    if (Sound() == SampleOwner) return;
    DropSample();
    if (Scene && Scene->IsSceneRunning()) LoadSample();
}

void TNode_Sound::SetActive(bool active) {
    Active = active;
    if (!SampleOwner) return;
    if (active) SampleOwner->PlaySample(SampleIndex, Looped);
    else SampleOwner->StopSample(SampleIndex);
}

float TNode_Sound::FallOff(float d, float distance, float distToFall) {
    if (d > distance) return 0.0f;
    if (d <= distToFall) return 1.0f;
    return (distance - d) / (distance - distToFall);  // distance > d > distToFall here
}

void TNode_Sound::Update(float dt) {
    if (Dirty > 0) RebuildMarker();
    TNode::Update(dt);
    if (!Scene || !Scene->IsSceneRunning() || !Is3D || !SampleOwner) return;
    const TTransformState* transforms = Scene->Services().Transforms;
    Vec3 p = transforms ? Vec3TransformCoord(Position, transforms->GetView()) : Position;
    float d = Vec3Length(p);
    // At the camera itself the direction is undefined: the last one stays, and the volume is
    // full there anyway.
    if (d > 0) SampleOwner->SetSample3DPosition(SampleIndex, p.x / d, p.y / d, p.z / d, 0, 0, 0);
    float v = FallOff(d, Distance, DistToFall);
    SampleOwner->SetSample3DAttributes(SampleIndex, kNoAttenuation, kNoAttenuation, -1, -1, 0);
    SampleOwner->SetSampleChannel(SampleIndex, -1, VolumePercent(v * Volume), -1);
}

void TNode_Sound::OnStop() { DropSample(); }
