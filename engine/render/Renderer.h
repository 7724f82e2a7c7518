#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace engine {

/// Draws its object with a list of materials (nothing is drawn; the materials are what game
/// code changes). Scene field: "materials", a list of materials by name (see MaterialLibrary:
/// renderers naming the same material share it), with their properties given at least once.
///
/// The renderer draws with the library's shared materials until materials() is first called;
/// from then on it draws with copies of its own, so changing them never changes what other
/// renderers draw with, and changes to the shared materials no longer reach it.
class Renderer : public Component {
  public:
    /// The materials as the scene gives them; read when the renderer is created (or first used).
    std::vector<Material> sceneMaterials;

    /// What the renderer draws with: the shared materials, or its own copies once made.
    const std::vector<std::shared_ptr<Material>>& sharedMaterials();
    /// The first of sharedMaterials(), or nullptr.
    Material* sharedMaterial();
    /// This renderer's own copies of its materials, made on the first call.
    const std::vector<std::shared_ptr<Material>>& materials();
    /// The first of materials(), or nullptr.
    Material* material();
    /// Draws with `shared` from now on (own copies are dropped).
    void setSharedMaterials(std::vector<std::shared_ptr<Material>> shared);
    /// True once materials() has made this renderer's own copies.
    bool hasOwnMaterials() const { return ownCopies_; }

    void onCreate() override;

  private:
    void resolve();

    bool resolved_ = false;
    bool ownCopies_ = false;
    std::vector<std::shared_ptr<Material>> drawn_;
};

}  // namespace engine
