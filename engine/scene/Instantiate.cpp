/*
 * Clones an object tree in two passes. The first walks the source depth first, creates the objects
 * and components, and records which copy stands for which source; the second copies registered
 * fields and consults that record, so handles within the tree lead to the copies. The order
 * matters: a field may refer to an object that the first pass reaches later. World placement comes
 * last, and all of it happens inside one build scope.
 */
#include "engine/scene/Instantiate.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/World.h"

namespace engine {

namespace {

class TreeCopy {
  public:
    explicit TreeCopy(World& world) : world_(world) {}

    // Recurses parent first, so a child's copy has its new parent to go under when it is created.
    // Component fields keep their initial values here; the components are only queued in pairs_
    // for copyFields.
    GameObject& copyObject(const GameObject& source, GameObject* parent) {
        // Taken first: copying an object under itself must not copy the copy.
        const std::vector<GameObject*> children = source.children();
        GameObject& copy = world_.createObject(source.name(), parent);
        copy.reserve(source.components().size(), children.size());
        copy.setTag(source.tag());
        copy.setLayer(source.layer());
        Transform& t = copy.transform();
        t.setLocalPosition(source.transform().localPosition());
        t.setLocalRotation(source.transform().localRotation());
        t.setLocalScale(source.transform().localScale());
        copy.setActive(source.activeSelf());
        remap_.emplace(&source, &copy);
        for (const auto& component : source.components()) {
            Component& added = copy.addComponent(component->type());
            added.setEnabled(component->enabled());
            remap_.emplace(component.get(), &added);
            pairs_.emplace_back(component.get(), &added);
        }
        for (const GameObject* child : children) {
            copyObject(*child, &copy);
        }
        return copy;
    }

    void copyFields() const {
        for (const auto& [source, copy] : pairs_) {
            for (const FieldInfo& field : source->type().fields) {
                copyValue(*field.type, field.in(*copy), field.in(*source));
            }
        }
    }

  private:
    // A target missing from the map lies outside the tree and is returned as it is; so is null,
    // which is never a key.
    Entity* mapped(Entity* target) const {
        auto it = remap_.find(target);
        return it == remap_.end() ? target : it->second;
    }

    void copyValue(const FieldType& type, void* dst, const void* src) const {
        switch (type.kind) {
            case FieldKind::Object:
            case FieldKind::Component:
                *static_cast<RefBase*>(dst) =
                    RefBase(mapped(static_cast<const RefBase*>(src)->entity()));
                return;
            case FieldKind::List: {
                if (type.assign) {
                    // A list that is copied whole (shared until written) holds no handles.
                    type.assign(dst, src);
                    return;
                }
                // listAt wants a mutable list; the source is only read.
                void* from = const_cast<void*>(src);
                const std::size_t size = type.listSize(src);
                type.listResize(dst, size);
                for (std::size_t i = 0; i < size; ++i) {
                    copyValue(*type.element, type.listAt(dst, i), type.listAt(from, i));
                }
                return;
            }
            case FieldKind::Event: {
                const auto& from = *static_cast<const SceneEvent*>(src);
                auto& to = *static_cast<SceneEvent*>(dst);
                // Cleared first so that calls the new component already holds do not stay beside
                // the source's.
                to.calls().clear();
                for (SceneEvent::Call call : from.calls()) {
                    // The downcast holds because copyObject pairs objects with objects, and an
                    // unmapped target comes back as itself.
                    call.target = ObjectRef(static_cast<GameObject*>(mapped(call.target.get())));
                    if (auto* object = std::get_if<ObjectRef>(&call.argument)) {
                        *object = ObjectRef(static_cast<GameObject*>(mapped(object->get())));
                    }
                    to.addCall(std::move(call));
                }
                return;
            }
            case FieldKind::Struct:
                // The whole struct goes first, which also covers members that are not registered;
                // the loop then remaps the registered ones. In reverse, the assignment would put
                // the source's handles back.
                type.assign(dst, src);
                for (const FieldMember& member : type.members) {
                    copyValue(*member.type, member.in(dst), member.in(src));
                }
                return;
            default:
                type.assign(dst, src);
                return;
        }
    }

    World& world_;
    std::unordered_map<const Entity*, Entity*> remap_;
    std::vector<std::pair<const Component*, Component*>> pairs_;
};

}  // namespace

GameObject& instantiate(const GameObject& source, std::optional<Vec3> position,
                        std::optional<Quat> rotation, GameObject* parent) {
    World& world = source.world();
    GameObject* root = nullptr;
    World::BuildScope scope(world);
    try {
        TreeCopy copy(world);
        root = &copy.copyObject(source, parent);
        copy.copyFields();
        // Applied once copyObject has set the local transform, which would otherwise overwrite the
        // placement.
        if (position) {
            root->transform().setPosition(*position);
        }
        if (rotation) {
            root->transform().setRotation(*rotation);
        }
    } catch (...) {
        // The scope outlives the try block, so it is told of the failure before the rethrown
        // exception destroys it.
        scope.abandon();
        throw;
    }
    return *root;
}

}  // namespace engine
