/*
 * Builds the process's single engine on first use, type registry filled.
 */
#include "app/Engine.h"

#include "app/TypeTable.h"

TEngine::TEngine() { RegisterAllTypes(Types); }

TEngine& Engine() {
    static TEngine engine;
    return engine;
}
