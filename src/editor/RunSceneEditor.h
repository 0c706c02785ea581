#pragma once
// The scene editor's program: command line, data folder, window or off-screen frames, the run.
class TScene;

// Returns the exit code: 0, 2 for a refused command line, 1 for a failure.
int RunSceneEditor(TScene& scene, int argc, char** argv);
