#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"

namespace engine {

namespace detail {
// Every write that changed a physics field, in any world: the physics sync reads it to tell
// whether any body or collider may have changed without its transform moving.
inline std::atomic<std::uint64_t> physicsFieldWrites{0};
}  // namespace detail

/// How many times a physics field (a rigid body's or a collider's scene field, or a velocity or
/// force set on a body) has changed, in any world, since the program started. The physics sync
/// compares it between steps: while it stays, only bodies and colliders whose transforms moved
/// need a look.
inline std::uint64_t physicsFieldWriteCount() {
    return detail::physicsFieldWrites.load(std::memory_order_relaxed);
}
inline void notePhysicsFieldWrite() {
    detail::physicsFieldWrites.fetch_add(1, std::memory_order_relaxed);
}

/// A scene field of a rigid body or a collider: reads as a T, and a write that changes the
/// value counts in physicsFieldWriteCount(). Scenes and the field registry see a plain T (a
/// write through the registry lands in a component that is not in the physics world yet: scene
/// loading and template copies set fields before the component is enabled).
template <class T>
class PhysicsField {
  public:
    PhysicsField(T value = T{}) : value_(value) {}  // NOLINT: reads and writes as a T
    PhysicsField(const PhysicsField&) = default;
    PhysicsField& operator=(const PhysicsField& other) { return *this = other.value_; }
    PhysicsField& operator=(T value) {
        // Equal values (0 and -0) leave everything the sync compares as it was.
        if (!(value_ == value)) {
            notePhysicsFieldWrite();
        }
        value_ = value;
        return *this;
    }
    operator const T&() const { return value_; }  // NOLINT: reads as a T
    const T& get() const { return value_; }

  private:
    // The only member, so that the field registry's address of the field is the value's.
    T value_;
};

template <class T>
struct FieldTraits<PhysicsField<T>> {
    static FieldType describe() {
        static_assert(sizeof(PhysicsField<T>) == sizeof(T));
        FieldType type = FieldTraits<T>::describe();
        // Copies between fields (template copies) go through the wrapper and count.
        type.assign = [](void* dst, const void* src) {
            *static_cast<PhysicsField<T>*>(dst) = *static_cast<const PhysicsField<T>*>(src);
        };
        return type;
    }
};

}  // namespace engine
