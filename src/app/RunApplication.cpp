#include <ctime>

#include "app/AppMode.h"
#include "app/Engine.h"
#include "platform/Random.h"

int RunApplication(int appMode, int argc, char** argv) {
    SeedRandom(static_cast<uint32_t>(time(nullptr)));
    switch (appMode) {
        // Each application takes its case here when it lands: 0 the scene editor,
        // 1 the animation-graph editor, 2 and 3 the two screensaver shells.
        default:
            break;
    }
    return 0;
}
