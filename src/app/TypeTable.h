#pragma once
class TTypeRegistry;

// Registers every node type and modifier type of the engine, in their fixed order (the order
// of the editor's type buttons and of the registries).
void RegisterAllTypes(TTypeRegistry& registry);
