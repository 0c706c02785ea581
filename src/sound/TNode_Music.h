#pragma once
// Background music ("Music"): an optional intro played once, then a loop played for as long as
// the scene runs. Without an intro the loop fades in over two seconds. Started by activation
// (usually a trigger's "Activate"); deactivation lets it play on, stopping the run stops it.
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

class CSoundManager;

class TNode_Music : public TNode {
public:
    // Loop volume gained per second of a fade-in.
    static constexpr float kFadeRate = 0.5f;

    void Init() override;
    void Release() override;
    static void DeclareProperties(TPropertyTable<TNode_Music>& t);
    // Then loads the files named by "Start" and "Loop" as streams.
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
    // On: the intro from its start with the loop to follow, or the loop at once.
    void SetActive(bool active) override;
    void OnStart() override;
    void Update(float dt) override;
    void OnStop() override;
    // Loads the streams again from the new sound manager.
    void OnServicesChanged() override;

    // Sets the files (folder included, "Data\Sound\Theme.ogg") and loads them as ReadProperties does.
    void SetFiles(const char* startFile, const char* loopFile);

    // The editor panel "IDD_Music" (TNode_MusicPanel.cpp): the two file buttons open the
    // data-file window over "Data/Sound/"; the slider is Volume x 100.
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;

    int StartStream = -1;
    int LoopStream = -1;
    float Fade = 0;
    float Volume = 1.0f;
    char StartFile[128] = {};
    char LoopFile[128] = {};

private:
    void LoadStreams();
    // Takes back the intro's end notification and stops both streams in the manager they came from.
    void LetGoOfStreams();
    static void IntroEnded(int stream, void* user);

    // The sound manager StartStream and LoopStream belong to; null plays nothing.
    CSoundManager* StreamOwner = nullptr;
};
