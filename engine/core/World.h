#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scheduler.h"
#include "engine/core/SequenceRunner.h"
#include "engine/core/Service.h"
#include "engine/core/Time.h"
#include "engine/prefs/PreferenceStore.h"

namespace engine {

/// One running game: its objects, clocks, log, random generator, preference store and services,
/// and the frame loop that drives them. Worlds share nothing, so several may run on separate
/// threads (one thread per world).
///
/// One frame (`step`), given the real elapsed time dt:
/// 1. time: scaled frame time := dt × time scale; time since start += scaled frame time;
/// 2. the physics steps due (each: components' onPhysicsStep, then the services' physics step,
///    which delivers the trigger steps);
/// 3. onStart of components that became active and enabled since the last frame;
/// 4. onUpdate, then the services' afterUpdate;
/// 5. timed sequences waiting one frame, then those whose scaled wait has passed, then the
///    scheduled operations and delayed destroys that are due;
/// 6. onLateUpdate;
/// 7. timed sequences waiting for the end of the frame;
/// 8. deferred destroys, the services' endOfFrame (scene changes), a flush of the preference
///    store.
/// Within a step components run in the order they were created; the game must not rely on it,
/// but runs repeat exactly. A component may leave the batch of a step it has nothing to do in
/// and rejoin it later in its place (Component::setStepWanted).
class World {
  public:
    /// `prefs` may be null for a world without persistent storage (an in-memory store is made).
    explicit World(std::uint64_t seed = 1, std::unique_ptr<PreferenceStore> prefs = nullptr);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// Runs one frame of `realDeltaSeconds` real time.
    void step(float realDeltaSeconds);
    /// Runs frames of 1/60 s until `seconds` of real time have passed.
    void run(double seconds, float frameSeconds = 1.0f / 60.0f);

    // --- objects -------------------------------------------------------------------------

    /// Makes an object at the root, or under `parent`, in the scene that new objects go to.
    /// Throws std::length_error when the world holds GameObject::kMaxObjects already.
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    /// Destroys `object` and its children at the end of this frame, or after `delaySeconds` of
    /// scaled time (that destroy happens even if the object is inactive by then).
    void destroy(GameObject& object, double delaySeconds = 0.0);
    void destroy(Component& component);

    /// The first active object with exactly this tag, or nullptr.
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    /// The first active object with this name, or nullptr.
    GameObject* find(std::string_view name) const;
    /// The first component of class T on an active object, in creation order.
    template <class T>
    T* findFirst() const {
        for (const auto& object : objects_) {
            if (object && object->activeInHierarchy()) {
                if (T* c = object->getComponent<T>()) {
                    return c;
                }
            }
        }
        return nullptr;
    }
    /// Every component of class T on active objects.
    template <class T>
    std::vector<T*> findAll() const {
        std::vector<T*> found;
        for (const auto& object : objects_) {
            if (object && object->activeInHierarchy()) {
                for (T* c : object->getComponents<T>()) {
                    found.push_back(c);
                }
            }
        }
        return found;
    }
    /// Every live object, templates and inactive ones included, in creation order. Entries of
    /// objects destroyed this frame are null until the end of the frame.
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    /// Goes up by one each time an object changes parents: lets a service that keeps what an
    /// object's ancestors hold tell when to look again.
    std::uint64_t hierarchyVersion() const { return hierarchyVersion_; }
    /// Goes up each time an object or component is destroyed (its handles read none from then
    /// on): what a handle resolved to stays true until this changes, so code that resolves the
    /// same handle for a crowd may do it once.
    std::uint64_t destroyedCount() const { return destroyedCount_; }
    /// The transforms that changed (local values or parent), or whose object's layer did, since
    /// the last call, for the one reader that keeps what it saw of many objects (the physics
    /// sync) and would rather look again at those alone. Swapped into `changed` (a transform
    /// may be there more than once). False when the list is not whole: it keeps at most `room`
    /// transforms until the next call, and past that, or once anything has been destroyed
    /// (an entry may be gone), or at the first call, the reader must look at everything.
    bool takeTransformChanges(std::vector<const Transform*>& changed, std::size_t room);

    /// While a build scope is open, new objects and components get no steps; when it closes,
    /// the objects made in it become active as their flags say and their creation steps run,
    /// parents before children, otherwise in creation order; then those of components the scope
    /// added to older objects. Scene loading and template copies use this so that all fields and
    /// references are in place before any onCreate runs.
    class BuildScope {
      public:
        explicit BuildScope(World& world);
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;
        /// Closes the scope without running any step and destroys what it made (a failed load).
        void abandon();
        const std::vector<ObjectRef>& created() const { return created_; }

      private:
        friend class World;
        World& world_;
        BuildScope* outer_;
        std::vector<ObjectRef> created_;
        // Components added in the scope to objects made before it.
        std::vector<Ref<Component>> added_;
        bool abandoned_ = false;
    };

    /// Marks `object` (and its descendants) as a template: never active, only copied.
    void markTemplate(GameObject& object);

    // --- scenes (used by the scene manager) ------------------------------------------------

    /// The scene that new objects go to.
    SceneId currentScene() const { return currentScene_; }
    void setCurrentScene(SceneId scene) { currentScene_ = scene; }
    /// Destroys every object of `scene` now, skipping those kept across scene changes.
    void destroyScene(SceneId scene);
    /// Tells every service that `scene` has been built (the scene manager calls this).
    void notifySceneLoaded(SceneId scene);
    /// Tells every service that the open scenes have been destroyed for one that replaces them,
    /// before its creation steps (the scene manager calls this).
    void notifyScenesReplaced();

    // --- clocks, log, random, store -----------------------------------------------------------

    const Time& time() const { return time_; }
    float timeScale() const { return time_.timeScale; }
    /// Sets the global time scale (0 freezes every scaled wait; negative values count as 0). A
    /// scale that is not finite would stop every clock: it is refused with an error in the log.
    void setTimeScale(float scale);
    Log& log() { return log_; }
    const Log& log() const { return log_; }
    Random& random() { return random_; }
    PreferenceStore& prefs() { return *prefs_; }
    /// Switches to the store in the SQLite file at `path` (a damaged file is reported in this
    /// world's log and moved aside). Call before the first frame.
    void usePreferenceFile(const std::filesystem::path& path);

    /// The service of class T, made on first use.
    template <class T>
    T& service() {
        if (T* found = findService<T>()) {
            return *found;
        }
        services_.push_back(std::make_unique<T>(*this));
        const std::size_t key = serviceKey<T>();
        if (key >= serviceByKey_.size()) {
            serviceByKey_.resize(key + 1, 0);
        }
        serviceByKey_[key] = services_.size();
        return static_cast<T&>(*services_.back());
    }
    /// The service of class T when it exists, else nullptr (never makes one).
    template <class T>
    T* findService() const {
        const std::size_t key = serviceKey<T>();
        const std::size_t place = key < serviceByKey_.size() ? serviceByKey_[key] : 0;
        return place == 0 ? nullptr : static_cast<T*>(services_[place - 1].get());
    }

    Scheduler& scheduler() { return scheduler_; }
    SequenceRunner& sequences() { return sequences_; }

    /// Runs `call` as one step of `component`: an exception is written to the log with the
    /// component's type and the object's name, and does not propagate.
    template <class Call>
    void guarded(Component& component, const char* step, Call&& call);
    void reportException(Component& component, const char* step, std::exception_ptr error);

    /// Calls operation `operation` of `component` by name with `argument`, guarded. Returns false
    /// (and logs an error) when the type has no such operation or the argument kind is wrong.
    bool callOperation(Component& component, std::string_view operation, const Value& argument);

  private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    void noteHierarchyChanged() { ++hierarchyVersion_; }
    void noteTransformChanged(const Transform& transform) {
        if (transformChanges_.size() < transformChangeRoom_) {
            transformChanges_.push_back(&transform);
        } else {
            transformChangesWhole_ = false;
        }
    }

    // Each service class gets a small number on first use, so that finding a world's service
    // (which a crowd's steps do by the thousand) is an index, not a hash of the class's name.
    static std::size_t nextServiceKey();
    template <class T>
    static std::size_t serviceKey() {
        static const std::size_t key = nextServiceKey();
        return key;
    }

    void registerComponent(Component& component);
    void componentAdded(Component& component);
    void syncComponent(Component& component);
    void runDestroys();
    void destroyNow(GameObject& object);
    void destroyComponentNow(Component& component);
    void retireComponent(Component& component);
    void collectGarbage();
    void runStarts();
    void runStep(BatchedStep step, ComponentType::BatchStep ComponentType::*batch,
                 const char* name);
    /// Component::setStepWanted: one of the list of `step` asked to leave, or one out of it
    /// asked to come back.
    void noteStepLeft(BatchedStep step);
    /// The order of every step list.
    static bool createdBefore(const Component* a, const Component* b);
    void rejoinStep(Component& component, BatchedStep step);

    /// The components of one batched step, in creation order.
    struct StepList {
        std::vector<Component*> items;
        // Those that asked to come back while no pass ran: put in their places as the next
        // pass begins.
        std::vector<Component*> rejoining;
        // One of `items` asked to leave: dropped from the list as the pass ends.
        bool leaving = false;
        // The pass running over `items`, if any.
        detail::StepPass* pass = nullptr;
    };
    StepList& stepList(BatchedStep step) { return steps_[static_cast<std::size_t>(step)]; }

    Time time_;
    double physicsAccumulator_ = 0.0;
    Log log_;
    Random random_;
    std::unique_ptr<PreferenceStore> prefs_;
    SlotTable slots_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    // By BatchedStep.
    StepList steps_[3];
    std::uint64_t componentsMade_ = 0;
    std::vector<Component*> startQueue_;
    std::vector<ObjectRef> pendingDestroy_;
    std::vector<Ref<Component>> pendingComponentDestroy_;
    struct DelayedDestroy {
        double due;
        ObjectRef object;
    };
    std::vector<DelayedDestroy> delayedDestroy_;
    // Destroyed objects and components wait here until no step is walking the lists.
    std::vector<std::unique_ptr<Component>> graveyardComponents_;
    std::vector<std::unique_ptr<GameObject>> graveyardObjects_;
    Scheduler scheduler_;
    SequenceRunner sequences_;
    std::vector<std::unique_ptr<Service>> services_;
    // By service key: 1 + the service's place in services_, or 0.
    std::vector<std::size_t> serviceByKey_;
    SceneId currentScene_ = 1;
    BuildScope* buildScope_ = nullptr;
    std::uint64_t hierarchyVersion_ = 0;
    std::uint64_t destroyedCount_ = 0;
    // See takeTransformChanges. No room until a reader asks for some.
    std::vector<const Transform*> transformChanges_;
    std::size_t transformChangeRoom_ = 0;
    bool transformChangesWhole_ = false;
    std::uint64_t destroyedAtChangesStart_ = 0;
};

template <class Call>
void World::guarded(Component& component, const char* step, Call&& call) {
    try {
        call();
    } catch (...) {
        reportException(component, step, std::current_exception());
    }
}

}  // namespace engine
