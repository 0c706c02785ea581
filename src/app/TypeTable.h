#pragma once
class TTypeRegistry;

// Registers every node type and modifier type of the engine, in their fixed order (the order
// of the editor's type buttons and of the registries).
void RegisterAllTypes(TTypeRegistry& registry);

// One registry of all of them for the whole process, made on first use (tools, tests and fuzz
// targets that load scenes outside an application).
const TTypeRegistry& AllTypes();
