/*
 * Keeps a scene object's activity, parentage and components in step with its transform tree and
 * its World. The place in the tree lives in the Transform base, so parent, children and name
 * search walk transforms and convert back to objects. Changing the own flag or the parent ends in
 * refreshActivity(), which recomputes the cached activeInHierarchy_ and carries a change to the
 * components and then down the children.
 */
#include "engine/core/GameObject.h"

#include "engine/core/World.h"

namespace engine {

namespace {
// Shared once, so that each new object only counts itself as one more holder.
const SharedText& untagged() {
    // Never deleted, so objects destroyed during program exit can still read the tag.
    static const SharedText* const tag = new SharedText("Untagged");
    return *tag;
}
}  // namespace

GameObject::GameObject(World& world, std::string_view name)
    : world_(world), label_(SharedText(name), untagged()) {}

// A byte more takes the next block size (see the fields' comment).
static_assert(sizeof(GameObject) == 112);

GameObject::~GameObject() = default;

const SlotTable* GameObject::slotTable() const {
    return &world_.slots_;
}

void GameObject::setLayer(int layer) {
    if (layer != layer_) {
        // What a collider meets depends on its object's layer: the physics sync looks again.
        world_.noteTransformChanged(transform());
    }
    layer_ = layer;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) {
        return;
    }
    activeSelf_ = active;
    refreshActivity();
}

void GameObject::refreshActivity() {
    const GameObject* p = parent();
    const bool now = activeSelf_ && !inBuild_ && !template_ && !dying_ &&
                     (p == nullptr || p->activeInHierarchy_);
    // Children depend on this object only through activeInHierarchy_, so an unchanged value ends
    // the walk. Activating a child under an inactive parent sets just its own flag; activating the
    // parent later reaches the child through the recursion.
    if (now == activeInHierarchy_) {
        return;
    }
    // Stored before the steps below, because the children's refresh reads it through parent().
    activeInHierarchy_ = now;
    // Index loops and a copy of the children: steps run here may add components or re-parent.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        world_.syncComponent(*components_[i]);
    }
    const std::vector<Transform*> children(transform().children().begin(),
                                           transform().children().end());
    for (Transform* child : children) {
        // A child that a step has moved elsewhere is skipped: its own setParent() has already
        // refreshed it.
        if (child->parent_ == &transform()) {
            child->gameObject().refreshActivity();
        }
    }
}

GameObject* GameObject::parent() const {
    return transform().parent() ? &transform().parent()->gameObject() : nullptr;
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
    transform().setParent(parent ? &parent->transform() : nullptr, keepWorld);
    if (parent) {
        scene_ = parent->scene_;
        kept_ = parent->kept_;
    }
    // Must follow the transform's move, since the new activity is read from the new parent.
    refreshActivity();
}

std::vector<GameObject*> GameObject::children() const {
    std::vector<GameObject*> result;
    result.reserve(transform().children().size());
    for (const Transform* child : transform().children()) {
        result.push_back(&child->gameObject());
    }
    return result;
}

// Marks the whole tree from its root, so calling this on a child also keeps its parents and
// siblings.
void GameObject::keepAcrossSceneChanges() {
    GameObject& root = transform().root().gameObject();
    auto mark = [](auto& self, GameObject& object) -> void {
        object.kept_ = true;
        object.scene_ = kNoScene;
        for (GameObject* child : object.children()) {
            self(self, *child);
        }
    };
    mark(mark, root);
}

Component& GameObject::addComponent(const ComponentType& type) {
    std::unique_ptr<Component> component = type.create();
    // Owner and type are set before the world is told of the component.
    component->owner_ = this;
    component->type_ = &type;
    Component& added = *component;
    components_.push_back(std::move(component));
    world_.registerComponent(added);
    world_.componentAdded(added);
    return added;
}

void GameObject::reserve(std::size_t components, std::size_t children) {
    components_.reserve(components);
    transform().reserveChildren(children);
}

Component* GameObject::getComponent(const ComponentType& type) const {
    for (const auto& c : components_) {
        if (type.isInstance(*c)) {
            return c.get();
        }
    }
    return nullptr;
}

// Searches a child's whole subtree before its next sibling: with children A and X, an X below A is
// found first. The object itself is not tested.
GameObject* GameObject::findChild(std::string_view name) const {
    for (const Transform* child : transform().children()) {
        GameObject& object = child->gameObject();
        if (object.name() == name) {
            return &object;
        }
        if (GameObject* found = object.findChild(name)) {
            return found;
        }
    }
    return nullptr;
}

void setActive(const Ref<GameObject>& object, bool active) {
    if (GameObject* target = object.get()) {
        target->setActive(active);
    }
}

}  // namespace engine
