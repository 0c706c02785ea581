#include "mesh/TModelServices.h"

#include <utility>
#include <vector>

namespace {

// A handful of scenes at most (the engine's one, and those tests make).
std::vector<std::pair<const TScene*, TModelServices*>>& Table() {
    static std::vector<std::pair<const TScene*, TModelServices*>> table;
    return table;
}

}  // namespace

void SetModelServices(const TScene* scene, TModelServices* services) {
    auto& table = Table();
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->first != scene) continue;
        if (services) it->second = services;
        else table.erase(it);
        return;
    }
    if (scene && services) table.emplace_back(scene, services);
}

TModelServices* GetModelServices(const TScene* scene) {
    if (!scene) return nullptr;
    for (const auto& entry : Table())
        if (entry.first == scene) return entry.second;
    return nullptr;
}
