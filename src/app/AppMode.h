#pragma once
// Which application an executable starts, fixed at build time per target (TAVIK_APP_MODE).
enum : int {
    kAppSceneEditor = 0,
    kAppAnimGraphEditor = 1,
    kAppSaver = 2,
    kAppSaverKolm = 3,
};

#ifndef TAVIK_APP_MODE
#define TAVIK_APP_MODE -1
#endif
constexpr int AppMode = TAVIK_APP_MODE;

// Seeds the engine's random generator with the calendar time and runs the application chosen by
// appMode; a value outside 0..3 starts nothing. Returns 0, or 1 when a requested recording of
// frames could not be made.
int RunApplication(int appMode, int argc, char** argv);
