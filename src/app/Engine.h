#pragma once
// The process-wide engine objects, constructed in one fixed order by one definition and
// destroyed in reverse order at exit. Lower layers never reach this object: each part gets what
// it needs handed down (the scene holds the type registry, nodes reach the managers through
// their scene), so tests can build any part on its own.
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

struct TEngine {
    TEngine();

    // 1. Node and modifier type descriptors with their property tables.
    TTypeRegistry Types;
    // 2., 3. The GUI manager and the application command come here when they land.
    // 4. The scene, creating its nodes from the types above.
    TScene Scene{Types};
    // The device and the resource managers are not process-wide: they take the render device
    // by reference, so an application builds them for its run, device first (see RunSaver in
    // RunApplication.cpp), and hands them to the scene's nodes.

    // The editor's two mouse-cursor image paths.
    char CursorImages[2][260] = {"none", "none"};
};

// The one engine of the process, built on first use.
TEngine& Engine();
