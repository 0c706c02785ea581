#pragma once
// The process-wide engine objects, constructed in one fixed order by one definition and
// destroyed in reverse order at exit. Lower layers never reach this object: each part gets what
// it needs handed down (the scene holds the type registry, nodes reach the managers through
// their scene), so tests can build any part on its own.
#include "scene/TTypeRegistry.h"

struct TEngine {
    TEngine();

    // 1. Node and modifier type descriptors with their property tables.
    TTypeRegistry Types;
    // Later members, in this order: GUI manager, application command, scene, mesh manager and
    // clip loader, effect manager, sound manager, texture manager, buffer manager,
    // post-processing chain, render device.

    // The editor's two mouse-cursor image paths.
    char CursorImages[2][260] = {"none", "none"};
};

// The one engine of the process, built on first use.
TEngine& Engine();
