/*
 * Finds component types, and their fields, operations and struct members, by exact name, giving
 * nullptr when there is none. One map owns the types through unique_ptr, so a reference from add
 * stays good as more are registered.
 */
#include "engine/core/ComponentRegistry.h"

#include <cassert>

namespace engine {

const FieldMember* FieldType::member(std::string_view memberName) const {
    for (const FieldMember& m : members) {
        if (m.name == memberName) {
            return &m;
        }
    }
    return nullptr;
}

const FieldInfo* ComponentType::field(std::string_view fieldName) const {
    for (const FieldInfo& f : fields) {
        if (f.name == fieldName) {
            return &f;
        }
    }
    return nullptr;
}

const Operation* ComponentType::operation(std::string_view operationName) const {
    for (const Operation& op : operations) {
        if (op.name == operationName) {
            return &op;
        }
    }
    return nullptr;
}

ComponentRegistry& ComponentRegistry::instance() {
    // Built on the first call, so static registrations in other source files can use it whatever
    // order they run in.
    static ComponentRegistry registry;
    return registry;
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second.get();
}

ComponentType& ComponentRegistry::add(std::unique_ptr<ComponentType> type) {
    assert(!types_.contains(type->name) && "two component classes registered under one name");
    auto& slot = types_[type->name];
    slot = std::move(type);
    return *slot;
}

// The map is sorted, so the types come out in name order, not registration order.
std::vector<const ComponentType*> ComponentRegistry::all() const {
    std::vector<const ComponentType*> types;
    for (const auto& [name, type] : types_) {
        types.push_back(type.get());
    }
    return types;
}

}  // namespace engine
