#pragma once
// Which application an executable starts, fixed at build time per target:
// 0 scene editor, 1 animation-graph editor, 2 screensaver, 3 second screensaver shell.
#ifndef TAVIK_APP_MODE
#define TAVIK_APP_MODE -1
#endif
constexpr int AppMode = TAVIK_APP_MODE;

// Seeds the engine's random generator with the calendar time and runs the application chosen by
// appMode; a value outside 0..3 starts nothing. Returns 0, or 1 when a requested recording of
// frames could not be made.
int RunApplication(int appMode, int argc, char** argv);
