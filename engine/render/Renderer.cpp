/*
 * Resolves a renderer's scene materials to shared ones and switches to private copies on demand.
 * Shared and own materials occupy the same list, drawn_, and two flags tell which state it is in.
 * Each accessor resolves first, so the order of calls does not matter.
 */
#include "engine/render/Renderer.h"

#include "engine/core/World.h"
#include "engine/render/MaterialLibrary.h"

namespace engine {

namespace {
const engine::Registration<Renderer> registration("Renderer", [](auto& t) {
    t.field("materials", &Renderer::sceneMaterials);
});
}  // namespace

void Renderer::onCreate() {
    resolve();
}

void Renderer::resolve() {
    if (resolved_) {
        return;
    }
    resolved_ = true;
    auto& library = world().service<MaterialLibrary>();
    drawn_.clear();
    for (const Material& definition : sceneMaterials) {
        drawn_.push_back(library.acquire(definition));
    }
}

const std::vector<std::shared_ptr<Material>>& Renderer::sharedMaterials() {
    resolve();
    return drawn_;
}

Material* Renderer::sharedMaterial() {
    const auto& drawn = sharedMaterials();
    return drawn.empty() ? nullptr : drawn.front().get();
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    resolve();
    // Copies once only; a second round would discard changes already made to the copies.
    if (!ownCopies_) {
        ownCopies_ = true;
        for (auto& material : drawn_) {
            material = std::make_shared<Material>(*material);
        }
    }
    return drawn_;
}

Material* Renderer::material() {
    const auto& own = materials();
    return own.empty() ? nullptr : own.front().get();
}

void Renderer::setSharedMaterials(std::vector<std::shared_ptr<Material>> shared) {
    // Marking the list as resolved stops a later resolve() from overwriting it with the scene's
    // materials.
    resolved_ = true;
    ownCopies_ = false;
    drawn_ = std::move(shared);
}

}  // namespace engine
