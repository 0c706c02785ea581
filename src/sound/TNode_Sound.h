#pragma once
// A sound effect ("Sound", caption "SFX"): one sample played at the node's place while the node
// is active. Positioned (the default), it is heard from its direction, at full volume up to
// DistToFall from the camera, falling off linearly to silence at Distance; flat, it plays at its
// own volume. The sample exists only while the scene runs.
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

class CSoundManager;

class TNode_Sound : public TNode {
public:
    void Init() override;
    void Release() override;
    static void DeclareProperties(TPropertyTable<TNode_Sound>& t);
    // After the keys, loads the sample once and frees it, so a missing or broken file is
    // reported when the scene loads rather than when it plays.
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
    void OnStart() override;
    // On plays the sample (when the run has loaded it), off stops it.
    void SetActive(bool active) override;
    void Update(float dt) override;
    // Editor only: the speaker marker, and while selected the two distance spheres as circles.
    void Render() override;
    void OnStop() override;
    // A sample of the old sound manager is given back; while running, the new one plays it.
    void OnServicesChanged() override;

    // The volume factor 0..1 at distance d from the camera: 1 up to distToFall, 0 beyond
    // distance, linear between.
    static float FallOff(float d, float distance, float distToFall);

    // The editor panel "IDD_Sound" (TNode_SoundPanel.cpp): the sample button opens the
    // data-file window over "Data/Sound/", the check boxes toggle Is3D and Looped, the slider
    // is Volume x 100, and the two distances are read back whenever their text is a number.
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void ApplyPanel() override;
    // Takes a new sample file and tries it once, as loading does.
    void SetSoundFile(const char* file);

    // The speaker marker's file; it is ScaleXYZ.x high, turned and placed as the node.
    static constexpr const char* kMarkerFile = "speaker.EMD";

    bool Is3D = true;
    float Distance = 30.0f;
    float DistToFall = 10.0f;
    bool Looped = false;
    char SoundFile[128] = {};
    int SampleIndex = -1;
    float Volume = 1.0f;

private:
    // The scene's sound manager; null plays nothing.
    CSoundManager* Sound() const;
    void LoadSample();
    void DropSample();
    // Loads the sample once and frees it again, so a missing file is reported now.
    void ProbeSample();
    // World and Box from the marker mesh as it is drawn (nothing without a mesh manager).
    void RebuildMarker();

    // The manager SampleIndex belongs to.
    CSoundManager* SampleOwner = nullptr;
};
