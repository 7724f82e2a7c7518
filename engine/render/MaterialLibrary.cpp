/*
 * Keeps one shared material per name in a map and hands out shared pointers to it. acquire leaves
 * an existing material as it is, whereas define overwrites it.
 */
#include "engine/render/MaterialLibrary.h"

namespace engine {

MaterialLibrary::MaterialLibrary(World& /*world*/) {}

std::shared_ptr<Material> MaterialLibrary::acquire(const Material& definition) {
    if (definition.name.empty()) {
        return std::make_shared<Material>(definition);
    }
    auto it = materials_.find(definition.name);
    if (it != materials_.end()) {
        return it->second;
    }
    auto made = std::make_shared<Material>(definition);
    materials_.emplace(definition.name, made);
    return made;
}

// Assigns into the existing object instead of swapping the pointer, so holders of that pointer see
// the new properties.
std::shared_ptr<Material> MaterialLibrary::define(const Material& definition) {
    if (definition.name.empty()) {
        return std::make_shared<Material>(definition);
    }
    auto it = materials_.find(definition.name);
    if (it == materials_.end()) {
        return acquire(definition);
    }
    *it->second = definition;
    return it->second;
}

std::shared_ptr<Material> MaterialLibrary::find(std::string_view name) const {
    auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : it->second;
}

}  // namespace engine
