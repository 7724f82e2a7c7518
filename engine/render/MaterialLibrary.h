#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Service.h"
#include "engine/render/Material.h"

namespace engine {

class World;

/// The world's shared materials, one per name: every renderer that names a material draws with
/// the same instance, so a change to a shared material shows on all of them. Filled from the
/// materials that scenes give their renderers (the first definition of a name makes the shared
/// material; later ones with that name get it as it is) or by code with define(). Materials are
/// kept across scene changes, like the assets of a build.
class MaterialLibrary final : public Service {
  public:
    explicit MaterialLibrary(World& world);

    /// The shared material called `definition.name`, made from `definition` if there is none
    /// yet. A definition without a name is never shared: each call makes a new material.
    std::shared_ptr<Material> acquire(const Material& definition);
    /// Makes `definition` the shared material of its name, replacing the properties of an
    /// existing one in place (renderers that share it see the change).
    std::shared_ptr<Material> define(const Material& definition);
    /// The shared material called `name`, or null.
    std::shared_ptr<Material> find(std::string_view name) const;
    std::size_t size() const { return materials_.size(); }

  private:
    std::map<std::string, std::shared_ptr<Material>, std::less<>> materials_;
};

}  // namespace engine
