#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Prefetch.h"
#include "engine/core/Service.h"
#include "engine/core/SharedText.h"
#include "engine/core/Transform.h"

namespace engine {

class World;

/// Identifies the loaded scene an object belongs to; objects kept across scene changes belong to
/// none.
inline constexpr SceneId kNoScene = 0;

/// A scene object: name, tag, layer, its own active flag, a transform and an ordered list of
/// components. It is active in the hierarchy when it and all its parents are active. Objects are
/// made and destroyed through their World; hold them across frames only as ObjectRef. The
/// transform is a private base (reach it through transform()), so that it costs no pointer back.
class GameObject final : public Entity, private Transform {
  public:
    /// The most objects one world holds at once (World::createObject throws past it).
    static constexpr std::size_t kMaxObjects = (std::size_t{1} << 25) - 1;

    GameObject(World& world, std::string_view name);
    ~GameObject() override;

    // Carved among the 144-byte blocks objects had until they shrank: see the fields' comment.
    static void* operator new(std::size_t size) {
        return block_pool::allocateAmong(size, kPlacedAmong);
    }
    static void operator delete(void* block, std::size_t size) noexcept {
        block_pool::releaseAmong(block, size, kPlacedAmong);
    }

    World& world() const { return world_; }
    const SlotTable* slotTable() const override;
    const std::string& name() const { return label_.first().str(); }
    void setName(std::string_view name) {
        label_ = SharedTextPair(SharedText(name), label_.second());
    }
    const std::string& tag() const { return label_.second().str(); }
    void setTag(std::string_view tag) { label_ = SharedTextPair(label_.first(), SharedText(tag)); }
    bool compareTag(std::string_view tag) const { return label_.second() == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer);

    Transform& transform() { return *this; }
    const Transform& transform() const { return *this; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Changes the object's own flag; components below get their enable, disable and deferred
    /// creation steps at once, and timed sequences of deactivated components end.
    void setActive(bool active);

    GameObject* parent() const;
    /// Moves the object under `parent` (nullptr: to the root of its scene); the world position
    /// stays unless `keepWorld` is false. Activity in the hierarchy follows the new parent.
    void setParent(GameObject* parent, bool keepWorld = true);
    std::vector<GameObject*> children() const;

    SceneId scene() const { return scene_; }
    /// Keeps the object (with its children) across scene replacements.
    void keepAcrossSceneChanges();
    bool keptAcrossSceneChanges() const { return kept_; }
    /// Templates are kept out of play: never active, never found, only copied.
    bool isTemplate() const { return template_; }

    /// Adds a component of class T; its creation steps run at once when the object is active.
    template <class T>
    T& addComponent() {
        return static_cast<T&>(addComponent(componentType<T>()));
    }
    Component& addComponent(const ComponentType& type);

    /// The first component that is a T (a subclass counts), or nullptr.
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_) {
            if (auto* typed = dynamic_cast<T*>(c.get())) {
                return typed;
            }
        }
        return nullptr;
    }
    /// The first component of the registered type `type` or a subclass of it.
    Component* getComponent(const ComponentType& type) const;
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> found;
        for (const auto& c : components_) {
            if (auto* typed = dynamic_cast<T*>(c.get())) {
                found.push_back(typed);
            }
        }
        return found;
    }
    /// Components of class T on this object and every descendant, depth first, parents first.
    /// Inactive descendants are included only with `includeInactive`.
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        collectInChildren(found, includeInactive);
        return found;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        auto all = getComponentsInChildren<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    const TightList<std::unique_ptr<Component>>& components() const { return components_; }
    /// Makes room for `components` components and `children` children at once, so that a copy
    /// of a template (which knows both) does not grow its lists one doubling at a time.
    void reserve(std::size_t components, std::size_t children);

    /// Asks (engine::prefetch) for what a step reads of this object: its transform, world, layer
    /// and flags.
    void prefetchStepData() const { prefetchRange(this, &scene_); }

    /// Finds a descendant by name, depth first.
    GameObject* findChild(std::string_view name) const;

  private:
    friend class World;
    friend class SceneBuilder;
    friend class Transform;
    template <class T>
    void collectInChildren(std::vector<T*>& found, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) {
            return;
        }
        for (auto* c : getComponents<T>()) {
            found.push_back(c);
        }
        for (const Transform* child : transform().children()) {
            child->gameObject().collectInChildren(found, includeInactive);
        }
    }
    /// Recomputes activity in the hierarchy here and below, running the steps that follow.
    void refreshActivity();

    // What per-frame and per-step code reads (a base, the transform with the layer, then the
    // world and the flags) comes first, so a crowd's objects cost it one or two cache lines
    // each. The whole object takes 112 bytes: name and tag are one shared pair (a crowd's copies
    // share their template's), the transform and the object keep their lists out of line behind
    // one pointer each (most objects have no child), and neither keeps a pointer it can compute.
    //
    // Objects are carved among the blocks of the 144-byte class (kPlacedAmong), the size they
    // had before: a crowd's objects keep the neighbours they had (each character's brain helper
    // after its root), which the physics sync's walk over a crowd is tuned to. Measured at
    // 10,000 zombies, in chunks of their own the standing crowd's frame was 15-30 % slower (its
    // walk waited on the transforms it had asked for ahead), and among the 112-byte components
    // they spread out the rigid bodies and the moving crowd's frame was 15-20 % slower.
    static constexpr std::size_t kPlacedAmong = 144;
    World& world_;
    // The place in World::objects(); a world holds at most kMaxObjects objects, so that the
    // place and the flags share one word.
    std::uint32_t worldIndex_ : 25 = 0;
    bool activeSelf_ : 1 = true;
    bool activeInHierarchy_ : 1 = false;
    bool kept_ : 1 = false;
    bool template_ : 1 = false;
    bool destroyRequested_ : 1 = false;
    bool dying_ : 1 = false;
    bool inBuild_ : 1 = false;
    SceneId scene_ = kNoScene;
    SharedTextPair label_;
    TightList<std::unique_ptr<Component>> components_;
};

inline GameObject& Transform::gameObject() const {
    return static_cast<GameObject&>(const_cast<Transform&>(*this));
}

template <class T>
T* Component::getComponent() const {
    return owner_->getComponent<T>();
}

/// Activates or deactivates the object `object` refers to. A reference that reads none (left unset
/// in the scene, or its object destroyed) changes nothing, as the game's optional scene
/// references expect.
void setActive(const Ref<GameObject>& object, bool active);

}  // namespace engine
