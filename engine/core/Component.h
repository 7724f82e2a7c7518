#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Handle.h"
#include "engine/core/Prefetch.h"
#include "engine/core/Sequence.h"

namespace engine {

class Collider;
class Component;
class GameObject;
class Transform;
class World;

namespace detail {
enum class BatchedStep : std::uint8_t { Update, LateUpdate, PhysicsStep };
template <class T, BatchedStep S>
std::size_t runBatch(std::vector<Component*>& list, std::size_t first, std::size_t count,
                     const char* stepName);
}  // namespace detail

/// Base of every component. A component type takes part only in the steps it overrides; the
/// engine calls them in this order (see World::step for the whole frame):
///
/// - onCreate: once, when the component is created (loaded with its scene, added, or copied from
///   a template) on an object active in the hierarchy; on an inactive object it waits until the
///   object first becomes active. Scene fields are already set.
/// - onEnable / onDisable: each time the component becomes enabled on an object active in the
///   hierarchy, or stops being so (disabled, object deactivated, destroyed).
/// - onStart: once, at the start of the first frame in which the component is active and enabled,
///   before its first onUpdate.
/// - onPhysicsStep: once per physics step of 0.02 s of scaled time, then the trigger steps
///   onTriggerEnter / onTriggerStay / onTriggerExit for trigger volumes.
/// - onUpdate: every frame; onLateUpdate: every frame after all onUpdate steps and due timed work.
/// - onDestroy: when the component or its object is destroyed (at the end of the frame), if its
///   onCreate ran.
///
/// What the disable or destroy steps of a dying object's components add to it dies with it, in
/// the same end of frame: a component added to the object, a child made under it or an object
/// moved under it. Each gets the steps its own state calls for: an object moved under it while
/// running is disabled and destroyed; what is added to a dying object never becomes active (a
/// dying object is inactive), so it gets neither onCreate nor onDestroy.
///
/// A disabled component gets no onUpdate, onLateUpdate, onPhysicsStep or trigger steps; its
/// scheduled operations still run. An exception thrown out of any step is caught, written to the
/// engine log with the type and the object's name, and the frame goes on.
class Component : public Entity {
  public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    World& world() const;
    const ComponentType& type() const { return *type_; }
    const SlotTable* slotTable() const override;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return activeAndEnabled_; }

    /// Runs the operation `operation` of this component after `delaySeconds` of scaled time, once.
    /// Throws std::invalid_argument when the type registers no such operation without argument,
    /// or when the delay is not finite (NaN, infinite); a negative delay counts as 0.
    void invoke(std::string_view operation, double delaySeconds);
    /// Runs it after `delaySeconds`, then every `periodSeconds` (a period of 0 or less is one
    /// physics step; a period that is not finite is refused as a delay is).
    void invokeRepeating(std::string_view operation, double delaySeconds, double periodSeconds);
    /// Drops every pending run of `operation` on this component (an unknown name throws, as for
    /// invoke).
    void cancelInvoke(std::string_view operation);
    /// Starts a timed sequence on this component; it runs at once up to its first wait.
    void startSequence(Sequence sequence);
    /// Ends every timed sequence running on this component.
    void stopAllSequences();

    template <class T>
    T* getComponent() const;

    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onLateUpdate() {}
    virtual void onPhysicsStep() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerStay(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    virtual void onDestroy() {}

    /// Asks (with engine::prefetch) for the memory of other objects that this component's next
    /// step will read; the engine calls it a few components before running the step, so that a
    /// crowd's steps do not wait on memory one after the other. Must not change anything.
    virtual void prefetchStepData() const {}

  private:
    friend class World;
    friend class GameObject;
    friend class SequenceRunner;
    template <class T, detail::BatchedStep S>
    friend std::size_t detail::runBatch(std::vector<Component*>&, std::size_t, std::size_t,
                                        const char*);

    /// Asks for the memory of this component's object and transform (see runBatch).
    void prefetchOwner() const;
    /// Writes an exception out of step `step` to the world's log (World::reportException).
    void reportStepFailure(const char* step, std::exception_ptr error);

    GameObject* owner_ = nullptr;
    const ComponentType* type_ = nullptr;
    bool enabled_ = true;
    bool activeAndEnabled_ = false;
    bool created_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyRequested_ = false;
    bool dead_ = false;
    // Whether the world's sequence runner holds running sequences of this component (it keeps
    // them, so that the many components that never run one pay only this flag).
    bool hasSequences_ = false;
};

// ---------------------------------------------------------------------------------------------

template <class C>
FieldType FieldTraits<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>>::describe() {
    FieldType t = detail::leaf<Ref<C>>(FieldKind::Component);
    t.accepts = [](const Component& candidate) {
        // A handle to any component accepts every component (and the identity cast would warn).
        if constexpr (std::is_same_v<C, Component>) {
            return true;
        } else {
            return dynamic_cast<const C*>(&candidate) != nullptr;
        }
    };
    t.componentClass = &ComponentTypeOf<C>::type;
    return t;
}

template <class T>
const ComponentType& componentType() {
    assert(ComponentTypeOf<T>::type && "component class was never registered");
    return *ComponentTypeOf<T>::type;
}

namespace detail {
// A step is defined by T when T (or a base between T and Component) overrides it: then the
// member pointer's class is no longer Component.
template <class P>
constexpr bool overrides(P) {
    return !std::is_same_v<P, void (Component::*)()> &&
           !std::is_same_v<P, void (Component::*)(Collider&)>;
}

/// One step over a run of components of type T (ComponentType::BatchStep). The rules are those
/// of one component at a time: a component steps only while active and enabled and once started
/// (both read as its turn comes, so an earlier one in the run may switch it on or off), an
/// exception is written to the log and the run goes on, and destroys wait for the end of the
/// frame. A crowd's components lie scattered over the heap: asking for each component's own
/// memory a few places ahead, then for its object and transform and what its step reads through
/// handles, lets the memory reads overlap.
template <class T, BatchedStep S>
std::size_t runBatch(std::vector<Component*>& list, std::size_t first, std::size_t count,
                     const char* stepName) {
    const ComponentType* type = ComponentTypeOf<T>::type;
    constexpr std::size_t kAhead = 4;
    std::size_t i = first;
    for (; i < count; ++i) {
        // Indexed each time: a step that adds a component may move the list.
        Component* c = list[i];
        if (!c || c->type_ != type) {
            break;
        }
        // Each stage reads only what an earlier one asked for.
        if (i + 3 * kAhead < count && list[i + 3 * kAhead]) {
            const char* ahead = reinterpret_cast<const char*>(list[i + 3 * kAhead]);
            prefetchRange(ahead, ahead + 192);
        }
        if (i + 2 * kAhead < count && list[i + 2 * kAhead]) {
            list[i + 2 * kAhead]->prefetchOwner();
        }
        if (i + kAhead < count && list[i + kAhead] && list[i + kAhead]->type_ == type) {
            static_cast<const T*>(list[i + kAhead])->T::prefetchStepData();
        }
        if (c->activeAndEnabled_ && c->started_) {
            try {
                T& component = *static_cast<T*>(c);
                if constexpr (S == BatchedStep::Update) {
                    component.T::onUpdate();
                } else if constexpr (S == BatchedStep::LateUpdate) {
                    component.T::onLateUpdate();
                } else {
                    component.T::onPhysicsStep();
                }
            } catch (...) {
                c->reportStepFailure(stepName, std::current_exception());
            }
        }
    }
    return i;
}
}  // namespace detail

template <class T>
Registration<T>::Registration(std::string name, void (*bind)(TypeBuilder<T>&)) {
    static_assert(std::is_base_of_v<Component, T>);
    auto type = std::make_unique<ComponentType>();
    type->name = std::move(name);
    type->create = [] { return std::unique_ptr<Component>(new T()); };
    type->isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    StepFlags& s = type->steps;
    s.create = detail::overrides(&T::onCreate);
    s.enable = detail::overrides(&T::onEnable);
    s.disable = detail::overrides(&T::onDisable);
    s.start = detail::overrides(&T::onStart);
    s.update = detail::overrides(&T::onUpdate);
    s.lateUpdate = detail::overrides(&T::onLateUpdate);
    s.physicsStep = detail::overrides(&T::onPhysicsStep);
    s.triggers = detail::overrides(&T::onTriggerEnter) || detail::overrides(&T::onTriggerStay) ||
                 detail::overrides(&T::onTriggerExit);
    s.destroy = detail::overrides(&T::onDestroy);
    type->updateBatch = &detail::runBatch<T, detail::BatchedStep::Update>;
    type->lateUpdateBatch = &detail::runBatch<T, detail::BatchedStep::LateUpdate>;
    type->physicsStepBatch = &detail::runBatch<T, detail::BatchedStep::PhysicsStep>;
    ComponentType& added = ComponentRegistry::instance().add(std::move(type));
    ComponentTypeOf<T>::type = &added;
    TypeBuilder<T> builder(added);
    if (bind) {
        bind(builder);
    }
}

}  // namespace engine
