/*
 * Drives nodes through two owning lists: Controllers go before Objects when updating, starting and
 * stopping, while name lookup and commands try Objects first. Layers and TypeIndex hold raw
 * pointers and own nothing, so a node's entries have to go before the node is freed. Each of their
 * records pairs a vector that gives the order with a set that answers membership, and the two must
 * change together. DeleteNode removes one node's entries, whereas Clear raises Clearing, which
 * turns the single removals into no-ops, and empties the tables itself at the end.
 */
#include "scene/TScene.h"

#include <algorithm>
#include <cstring>

#include "platform/Text.h"
#include "scene/TNode_Desc.h"
#include "scene/TTypeRegistry.h"

namespace {

void TellServicesChanged(TNode& node) {
    node.OnServicesChanged();
    for (auto& m : node.Modifiers) m->OnServicesChanged();
}

const void* ObjectOf(const TRenderEntry& e) {
    return e.Node ? static_cast<const void*>(e.Node) : static_cast<const void*>(e.Modifier);
}

// Layers stay sorted by ascending priority with one layer per value. With layers 0, 10 and 20,
// priority 10 reuses the second, 15 is inserted before 20, and 30 goes at the end. Within a layer,
// registration order is drawing order. The duplicate test covers one layer only, so an object may
// also be registered under another priority.
void Register(std::vector<TRenderLayer>& layers, const TRenderEntry& entry, int priority) {
    auto it = std::find_if(layers.begin(), layers.end(), [priority](const TRenderLayer& l) { return l.Priority >= priority; });
    if (it == layers.end() || it->Priority != priority) {
        TRenderLayer layer;
        layer.Priority = priority;
        it = layers.insert(it, std::move(layer));
    }
    if (!it->Members.insert(ObjectOf(entry)).second) return;
    it->Entries.push_back(entry);
}

// Takes out one registration per call, starting from the lowest priority, so an object present in
// two layers needs two calls. The Members test spares a scan of the entries in layers that don't
// hold the object.
void Unregister(std::vector<TRenderLayer>& layers, const TRenderEntry& entry) {
    const void* object = ObjectOf(entry);
    for (auto& layer : layers) {
        if (!layer.Members.count(object)) continue;
        auto it = std::find_if(layer.Entries.begin(), layer.Entries.end(), [&entry](const TRenderEntry& e) {
            return e.Node == entry.Node && e.Modifier == entry.Modifier;
        });
        if (it != layer.Entries.end()) {
            layer.Entries.erase(it);
            layer.Members.erase(object);
            return;
        }
    }
}

}  // namespace

// The registry is kept by reference and must outlive the scene.
TScene::TScene(const TTypeRegistry& types) : Registry(types) {}

// Clears while the members still exist, because releasing nodes can call back into the layers and
// the type index.
TScene::~TScene() { Clear(); }

void TScene::Init() {
    Clear();
    ShowEditorIcons = true;
}

// ---- nodes -----------------------------------------------------------------------------------

TNode* TScene::CreateNode(const char* typeName) {
    TNode* node = Registry.CreateNode(typeName, this);
    return node ? AddNode(std::unique_ptr<TNode>(node)) : nullptr;
}

// The descriptor's kind is read before the node is moved into the other overload, which leaves
// this pointer empty.
TNode* TScene::AddNode(std::unique_ptr<TNode> node) {
    if (!node) return nullptr;
    TNode_Desc* desc = node->GetDesc();
    bool controller = desc && strcmp(desc->GetKind(), "SceneController") == 0;
    return AddNode(std::move(node), controller ? TNodeList::Controllers : TNodeList::Objects);
}

TNode* TScene::AddNode(std::unique_ptr<TNode> node, TNodeList list) {
    if (!node) return nullptr;
    auto& target = (list == TNodeList::Controllers) ? Controllers : Objects;
    target.push_back(std::move(node));
    TNode* added = target.back().get();
    // A node built by its descriptor for this scene already has Scene set from before its Init, so
    // it skips this step.
    if (added->Scene != this) {
        // Made elsewhere: it meets this scene's services only now.
        added->SetScene(this);
        TellServicesChanged(*added);
    }
    return added;
}

// The shared empty set lets callers hold a reference without testing for a null scene.
const TSceneServices& ServicesOf(const TScene* scene) {
    static const TSceneServices none;
    return scene ? scene->Services() : none;
}

void TScene::SetServices(const TSceneServices& services) {
    // Stored before anyone is told, so a node that asks ServicesOf during the notification gets
    // the new set.
    EngineServices = services;
    for (auto* list : {&Controllers, &Objects})
        for (auto& node : *list) TellServicesChanged(*node);
}

TNode* TScene::FindNode(const char* name) const {
    if (!name) return nullptr;
    for (const auto& n : Objects)
        if (EqualNoCase(n->Name, name)) return n.get();
    for (const auto& n : Controllers)
        if (EqualNoCase(n->Name, name)) return n.get();
    return nullptr;
}

void TScene::ClearSelection() {
    Selected = nullptr;
    SelectedModifier = nullptr;
}

// Modifiers detach while their owner is still whole, and they are destroyed before it.
void TScene::DestroyNode(std::unique_ptr<TNode>& node) {
    for (auto& m : node->Modifiers) m->Detach();
    node->Release();
    node->Modifiers.clear();
    node.reset();
}

void TScene::DeleteNode(TNode* node) {
    if (!node) return;
    // The node is normally in the list of its kind, but a file may have put it in the other.
    for (auto* list : {&Objects, &Controllers}) {
        auto it = std::find_if(list->begin(), list->end(), [node](const auto& p) { return p.get() == node; });
        if (it == list->end()) continue;
        // Same teardown order as DestroyNode, but the node must stay alive through the sweeps
        // below, which compare against its address and read its modifiers' Owner; erasing it from
        // the list is what finally frees it.
        for (auto& m : node->Modifiers) m->Detach();
        node->Release();
        ClearSelection();
        // A type that forgot part of its Release must not leave a dangling entry behind.
        for (auto& layer : Layers)
            std::erase_if(layer.Entries, [node, &layer](const TRenderEntry& e) {
                bool gone = e.Node == node || (e.Modifier && e.Modifier->Owner == node);
                // Dropped from Members along with the entry; a leftover key would make a later
                // registration at the same address look like a duplicate.
                if (gone) layer.Members.erase(ObjectOf(e));
                return gone;
            });
        for (auto& entry : TypeIndex) {
            std::erase(entry.Nodes, node);
            entry.Members.erase(node);
        }
        node->Modifiers.clear();
        // What was kept after it moves up to its place; its own kept modifiers go with it.
        const void* before = it == list->begin() ? nullptr : static_cast<const void*>((it - 1)->get());
        std::erase_if(Kept, [node](const TKeptElement& k) { return k.Owner == node; });
        // With nodes A, B and a kept element after B, deleting B anchors the element to A;
        // deleting A as well leaves null, the start of the list. Kept modifiers are skipped, as
        // their anchors are modifiers.
        for (TKeptElement& k : Kept)
            if (!k.Owner && k.After == node) k.After = before;
        list->erase(it);
        return;
    }
}

void TScene::Clear() {
    ClearSelection();
    // Must be set before the first release and reset after the last, since UnregisterRender and
    // RemoveFromTypeIndex test it.
    Clearing = true;
    for (auto* list : {&Controllers, &Objects}) {
        for (auto& node : *list) DestroyNode(node);
        list->clear();
    }
    Clearing = false;
    Kept.clear();
    // Every node is gone, so whatever the releases left in the layers and the index goes too.
    for (auto& layer : Layers) {
        // Only the contents go; the layers and the type entries stay and are reused by nodes added
        // later.
        layer.Entries.clear();
        layer.Members.clear();
    }
    for (auto& entry : TypeIndex) {
        entry.Nodes.clear();
        entry.Members.clear();
    }
    ClearSelection();
}

// ---- running ---------------------------------------------------------------------------------

void TScene::Update(float dt) {
    // Indexed loops: a node may append another while it updates.
    for (auto* list : {&Controllers, &Objects}) {
        for (size_t i = 0; i < list->size(); ++i) {
            // The raw pointer survives growth of the list, which moves the owning pointers but not
            // the nodes.
            TNode* node = (*list)[i].get();
            if (node->IsUpdating()) node->Update(dt);
            // Modifiers are updated even when their node is not updating.
            for (size_t m = 0; m < node->Modifiers.size(); ++m) node->Modifiers[m]->Update(dt);
        }
    }
}

void TScene::StartRunning() {
    // Taken before any OnStart can move the camera.
    SavedCamera = SceneCamera;
    IsRunning = true;
    for (auto* list : {&Controllers, &Objects}) {
        for (size_t i = 0; i < list->size(); ++i) {
            TNode* node = (*list)[i].get();
            // Show and active states are set just before the node's own OnStart, which may
            // therefore change them. Nodes later in the walk have not received their start state
            // yet, so what an earlier OnStart sets on them is overwritten when their turn comes.
            node->SetShow(node->ShowOnStartUp);
            node->SetActive(node->ActiveOnStartUp);
            node->OnStart();
            for (size_t m = 0; m < node->Modifiers.size(); ++m) node->Modifiers[m]->OnStart();
        }
    }
}

void TScene::StopRunning() {
    IsRunning = false;
    for (auto* list : {&Controllers, &Objects}) {
        for (size_t i = 0; i < list->size(); ++i) {
            TNode* node = (*list)[i].get();
            node->SetShow(true);
            node->SetActive(false);
            node->OnStop();
            for (size_t m = 0; m < node->Modifiers.size(); ++m) node->Modifiers[m]->OnStop();
        }
    }
    // Restored last, so camera changes made in OnStop are discarded too.
    SceneCamera = SavedCamera;
}

// ---- commands --------------------------------------------------------------------------------

void TScene::Deliver(TNode* node, const char* name, int count, const TCommandParam* params) {
    if (CommandObserver) CommandObserver(node, name, count, params);
    node->Command(name, count, params);
}

void TScene::SendCommand(const char* target, const char* name, int count, const TCommandParam* params) {
    // An unset target (an empty trigger record) would otherwise match every top-level node.
    if (!target || !*target || !name) return;
    // A name match wins over a folder path and reaches a single node, even if others share the
    // name or a folder is called the same.
    if (TNode* node = FindNode(target)) {
        Deliver(node, name, count, params);
        return;
    }
    for (auto* list : {&Objects, &Controllers})
        for (size_t i = 0; i < list->size(); ++i) {
            // The size is read again on each pass, so a node that a command appends to this list
            // is also tested against the path.
            TNode* node = (*list)[i].get();
            if (EqualNoCase(node->TreePath, target)) Deliver(node, name, count, params);
        }
}

// ---- render layers ---------------------------------------------------------------------------


void TScene::RegisterRender(TNode* node, int priority) {
    if (node) Register(Layers, TRenderEntry{node, nullptr}, priority);
}

void TScene::RegisterRender(TNode_GFX* modifier, int priority) {
    if (modifier) Register(Layers, TRenderEntry{nullptr, modifier}, priority);
}

void TScene::UnregisterRender(TNode* node) {
    if (node && !Clearing) Unregister(Layers, TRenderEntry{node, nullptr});
}

void TScene::UnregisterRender(TNode_GFX* modifier) {
    if (modifier && !Clearing) Unregister(Layers, TRenderEntry{nullptr, modifier});
}

// A null filter draws everything; the flag matters only when a node is given.
void TScene::Render() { RenderObject(nullptr, true); }

void TScene::RenderObject(TNode* only, bool withModifiers) {
    for (size_t l = 0; l < Layers.size(); ++l) {
        for (size_t i = 0; i < Layers[l].Entries.size(); ++i) {
            // Copied rather than referenced, because a Render call that registers something can
            // reallocate the entries or the layers.
            TRenderEntry e = Layers[l].Entries[i];
            if (e.Modifier) {
                TNode* owner = e.Modifier->Owner;
                // A modifier depends on its owner being shown, not on RenderSuppressed or
                // ShownWhileRunning, so it still draws when the owner's own drawing is held back.
                if (!owner || !owner->IsShown()) continue;
                if (only && (!withModifiers || owner != only)) continue;
                e.Modifier->Render();
            } else if (e.Node) {
                if (only && e.Node != only) continue;
                if (!e.Node->IsShown() || e.Node->RenderSuppressed) continue;
                TNode_Desc* desc = e.Node->GetDesc();
                // A node without a descriptor is drawn while running as well.
                if (IsRunning && desc && !desc->ShownWhileRunning()) continue;
                e.Node->Render();
            }
        }
    }
}

// ---- type index ------------------------------------------------------------------------------

void TScene::AddToTypeIndex(TNode* node, const char* typeName) {
    if (!node || !typeName) return;
    auto it = std::find_if(TypeIndex.begin(), TypeIndex.end(),
                           [typeName](const TTypeEntry& e) { return strcmp(e.TypeName, typeName) == 0; });
    if (it == TypeIndex.end()) {
        TTypeEntry& entry = TypeIndex.emplace_back();
        CopyText(entry.TypeName, typeName);
        // emplace_back may reallocate the vector, so the old iterator can't be used.
        it = TypeIndex.end() - 1;
    }
    if (!it->Members.insert(node).second) return;
    auto& nodes = it->Nodes;
    // upper_bound places the node after its equals: with orders 1, 3, 3, 7 a new 3 goes in just
    // before the 7. The search relies on the list being sorted, so a listed node whose RenderOrder
    // changes has to be removed and added again.
    auto pos = std::upper_bound(nodes.begin(), nodes.end(), node->RenderOrder,
                                [](int order, const TNode* n) { return order < n->RenderOrder; });
    nodes.insert(pos, node);
}

void TScene::RemoveFromTypeIndex(TNode* node, const char* typeName) {
    if (!node || !typeName || Clearing) return;
    for (auto& entry : TypeIndex)
        if (strcmp(entry.TypeName, typeName) == 0) {
            // The set answers first, so a node that isn't listed costs no scan of the vector.
            if (entry.Members.erase(node)) std::erase(entry.Nodes, node);
            return;
        }
}

// The pointer leads into the TypeIndex vector, so it is good only until a new type is added. An
// entry whose nodes are all gone is still returned, with an empty list.
const TTypeEntry* TScene::FindTypeList(const char* typeName) const {
    if (!typeName) return nullptr;
    for (const auto& entry : TypeIndex)
        if (strcmp(entry.TypeName, typeName) == 0) return &entry;
    return nullptr;
}

// False for a null node and for a type that was never indexed.
bool TScene::IsInTypeIndex(const TNode* node, const char* typeName) const {
    const TTypeEntry* entry = FindTypeList(typeName);
    return node && entry && entry->Members.count(node) != 0;
}
