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

/// The steps that run over a list of components each frame (or physics step).
enum class BatchedStep : std::uint8_t { Update, LateUpdate, PhysicsStep };

namespace detail {
/// One pass of a batched step over its list: `next` is the place of the component stepping (or
/// about to), `end` the end of what this pass runs. A component that rejoins the step during
/// the pass is put in its place at once, and these move with it (World::rejoinStep).
struct StepPass {
    std::vector<Component*>* list = nullptr;
    std::size_t next = 0;
    std::size_t end = 0;
};
template <class T, BatchedStep S>
void runBatch(StepPass& pass, const char* stepName);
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
/// scheduled operations still run.
///
/// A component with nothing to do in onUpdate, onLateUpdate or onPhysicsStep for a while can
/// leave that step's batch (setStepWanted) and cost nothing there until it rejoins; it comes
/// back in its creation-order place, so the order of the steps is as if it had never left. An
/// exception thrown out of any step is caught, written to the engine log with the type and the
/// object's name, and the frame goes on.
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

    /// Leaves (`wanted` false) or rejoins the batch of `step`, a step the type defines (for any
    /// other this does nothing). A component out of a batch is not stepped there from its next
    /// turn on, in the pass running too; one that rejoins is stepped from its next turn, in the
    /// pass running too if its place comes after the one stepping now. Being out changes
    /// nothing else: enable and disable, first activation, scheduled operations, sequences and
    /// destroys go on as usual, and a component that rejoins while disabled waits to be
    /// enabled. New components are in every batch of their type.
    void setStepWanted(BatchedStep step, bool wanted);
    bool stepWanted(BatchedStep step) const { return (leftSteps_ & stepBit(step)) == 0; }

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
    /// Asks for what resolving the handles that prefetchStepData reads takes (their slots,
    /// RefBase::prefetchSlot); the engine calls it a few components before prefetchStepData.
    /// Must not change anything. The optimiser may take a function that only asks for memory
    /// for one without effect and drop the call: define it out of line, marked
    /// ENGINE_PREFETCH_ONLY.
    virtual void prefetchStepHandles() const {}
    /// Whether a batch asks for each component's object and transform (prefetchOwner) with its
    /// handles. A type whose step reads them only now and then sets this false and asks for
    /// them in prefetchStepHandles when its next step is likely to read them.
    static constexpr bool kStepPrefetchesOwner = true;
    /// How much of each component, from its start, a batch asks for first. A type whose step
    /// reads less of itself (or more only now and then, asked for in prefetchStepHandles) says
    /// so: every line asked for costs a crowd's frame memory traffic.
    static constexpr std::size_t kStepPrefetchBytes = 192;

  protected:
    /// Asks for the memory of this component's object and transform (see runBatch).
    void prefetchOwner() const;

  private:
    friend class World;
    friend class GameObject;
    friend class SequenceRunner;
    template <class T, BatchedStep S>
    friend void detail::runBatch(detail::StepPass&, const char*);

    static constexpr std::uint8_t stepBit(BatchedStep step) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(step));
    }

    /// Writes an exception out of step `step` to the world's log (World::reportException).
    void reportStepFailure(const char* step, std::exception_ptr error);

    GameObject* owner_ = nullptr;
    const ComponentType* type_ = nullptr;
    // The flags and the creation order share one word: a crowd's step reads the flags of
    // every component, and its components stay small.
    bool enabled_ : 1 = true;
    bool activeAndEnabled_ : 1 = false;
    bool created_ : 1 = false;
    bool started_ : 1 = false;
    bool startQueued_ : 1 = false;
    bool destroyRequested_ : 1 = false;
    bool dead_ : 1 = false;
    // Whether the world's sequence runner holds running sequences of this component (it keeps
    // them, so that the many components that never run one pay only this bit).
    bool hasSequences_ : 1 = false;
    // Bits by BatchedStep: the batches it asked to leave, and those whose list it is not in
    // (it leaves a list only at the end of a pass; see World::runStep).
    std::uint8_t leftSteps_ : 3 = 0;
    std::uint8_t outOfList_ : 3 = 0;
    // Creation order in its world (2^48 components is more than a world ever makes): the
    // place it goes back to when it rejoins a batch.
    std::uint64_t order_ : 48 = 0;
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

/// One step over a run of components of type T (ComponentType::BatchStep), from `pass.next`
/// while the components are of this type. The rules are those of one component at a time: a
/// component steps only while active and enabled, once started and while in the batch (all
/// read as its turn comes, so an earlier one in the run may switch it on or off), an exception
/// is written to the log and the run goes on, and destroys wait for the end of the frame. A
/// crowd's components lie scattered over the heap: asking for each component's own memory a few
/// places ahead, then for its object and transform and the slots of its handles, then for what
/// its step reads through those handles, lets the memory reads overlap.
template <class T, BatchedStep S>
void runBatch(StepPass& pass, const char* stepName) {
    const ComponentType* type = ComponentTypeOf<T>::type;
    constexpr std::size_t kAhead = 8;
    constexpr std::uint8_t bit = Component::stepBit(S);
    for (; pass.next < pass.end; ++pass.next) {
        // Indexed each time: a step that adds a component may move the list, and one that
        // brings a component back into it moves the places.
        const std::size_t i = pass.next;
        const std::size_t count = pass.end;
        std::vector<Component*>& list = *pass.list;
        Component* c = list[i];
        if (c->type_ != type) {
            return;
        }
        // Each stage reads only what an earlier one asked for.
        if (i + 3 * kAhead < count) {
            const char* ahead = reinterpret_cast<const char*>(list[i + 3 * kAhead]);
            prefetchRange(ahead, ahead + T::kStepPrefetchBytes);
        }
        if (i + 2 * kAhead < count) {
            Component* ahead = list[i + 2 * kAhead];
            if (ahead->type_ != type) {
                ahead->prefetchOwner();
            } else {
                if constexpr (T::kStepPrefetchesOwner) {
                    ahead->prefetchOwner();
                }
                static_cast<const T*>(ahead)->T::prefetchStepHandles();
            }
        }
        // (Not even the look ahead for a type that asks for nothing there.)
        if constexpr (!std::is_same_v<decltype(&T::prefetchStepData),
                                      void (Component::*)() const>) {
            if (i + kAhead < count && list[i + kAhead]->type_ == type) {
                static_cast<const T*>(list[i + kAhead])->T::prefetchStepData();
            }
        }
        if (c->activeAndEnabled_ && c->started_ && (c->leftSteps_ & bit) == 0) {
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
    type->updateBatch = &detail::runBatch<T, BatchedStep::Update>;
    type->lateUpdateBatch = &detail::runBatch<T, BatchedStep::LateUpdate>;
    type->physicsStepBatch = &detail::runBatch<T, BatchedStep::PhysicsStep>;
    ComponentType& added = ComponentRegistry::instance().add(std::move(type));
    ComponentTypeOf<T>::type = &added;
    TypeBuilder<T> builder(added);
    if (bind) {
        bind(builder);
    }
}

}  // namespace engine
