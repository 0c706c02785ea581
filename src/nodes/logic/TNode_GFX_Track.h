#pragma once
// The path modifier ("Track"): its owner travels along the named track at the track's speeds,
// turned to face the direction of travel, and activates the named node each time it completes
// the path. Each follower keeps its own cursor, so several can share one track.
#include "render/MathTypes.h"
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

class TNode_Track;

class TNode_GFX_Track : public TNode_GFX {
public:
    void AttachTo(TNode* owner) override;
    void Detach() override;
    void Update(float dt) override;
    void OnStart() override;
    void OnStop() override;
    static void DeclareProperties(TPropertyTable<TNode_GFX_Track>& t);

    // Finds the track and starts following it; false when there is no such track or it has
    // no segment. A test run (the editor's test button, scene not running) also remembers and
    // later restores the owner's rotation.
    bool Start(bool testRun = false);
    // Stops following and puts the owner back where it was before.
    void Stop();
    void CopyFieldsFrom(const TNode_GFX_Track& other);
    // While following, the file gets the owner where it stood before the run.
    void SetWritingAuthored(bool writing) override;

    // The editor panel "IDD_GFXTrack" (TNode_GFX_TrackPanel.cpp): the track chosen from the
    // scene's tracks, the node activated at each end, the heading offset and the test run.
    // Hiding the panel ends a test run.
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void RefreshPanel() override;
    // Starts or ends a test run in the editor.
    void ToggleTestRun();

    TNode_Track* Track = nullptr;
    char TrackName[128] = {};
    char TrigerName[128] = {};
    bool Following = false;
    // The follower's own cursor.
    float Distance = 0;
    int Segment = 0;
    float Heading = 0;
    float Pitch = 0;
    Vec3 CursorPosition;
    float Rotate = 0;  // degrees added to the heading for the owner's orientation
    Vec3 SavedPosition;
    Matrix SavedRotation;
    bool TestRun = false;

private:
    // The owner's authored place is in the owner and its run place in SavedPosition (and
    // SavedRotation) while the scene is written.
    bool Swapped = false;
};
