/*
 * Drives the frame loop and the lives of objects and components. New components enter the step
 * lists on registration, and syncComponent then runs their creation, enable and disable steps as
 * activity changes. Destruction has two stages: the steps run and the handles are cut first, while
 * the memory waits in a graveyard until collectGarbage has cleared the raw pointers from the
 * lists. Component steps run through guarded, so an exception ends in the log and the frame goes
 * on. Those steps may create, add or destroy things, which is why many loops go by index or work
 * on a list swapped out beforehand.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/prefs/PreferenceStore.h"

namespace engine {

namespace {
// More physics steps than this in one frame are dropped, so one long frame cannot make every
// later frame longer still.
constexpr int kMaxPhysicsStepsPerFrame = 10;
}  // namespace

World::World(std::uint64_t seed, std::unique_ptr<PreferenceStore> prefs)
    : random_(seed),
      prefs_(prefs ? std::move(prefs) : PreferenceStore::inMemory()),
      sequences_(time_.timeSinceStart) {
    // Both callbacks capture this, which holds because a World can be neither copied nor moved.
    log_.setClock([this] { return std::pair{time_.frameCount, time_.timeSinceStart}; });
    sequences_.setErrorHandler([this](Component& c, std::exception_ptr error) {
        reportException(c, "timed sequence", error);
    });
}

World::~World() {
    // Index loop: onDestroy steps may still make objects.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        // Only roots are picked, since destroyNow takes the children along.
        if (objects_[i] && !objects_[i]->parent()) {
            destroyNow(*objects_[i]);
        }
    }
    // Frees the retired objects and components here, while the log, the services and the other
    // members still exist.
    collectGarbage();
    prefs_->flush();
}

void World::setTimeScale(float scale) {
    if (!std::isfinite(scale)) {
        log_.error(fmt::format("the time scale must be a finite number, not {}; it stays {}", scale,
                               time_.timeScale));
        return;
    }
    time_.timeScale = std::max(scale, 0.0f);
}

void World::usePreferenceFile(const std::filesystem::path& path) {
    prefs_->flush();
    prefs_ = PreferenceStore::openFile(path, log_);
}

std::size_t World::nextServiceKey() {
    // One counter serves all worlds, which may run on separate threads, so it is atomic. Only the
    // uniqueness of the numbers matters, so relaxed order is enough.
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// --- the frame ---------------------------------------------------------------------------------

void World::step(float realDeltaSeconds) {
    ++time_.frameCount;
    time_.unscaledDeltaTime = realDeltaSeconds;
    time_.deltaTime = realDeltaSeconds * time_.timeScale;
    time_.timeSinceStart += time_.deltaTime;
    time_.realTimeSinceStart += realDeltaSeconds;

    // Kept aside because deltaTime holds the physics step length while the physics steps run; it
    // is put back after them.
    const float frameDelta = time_.deltaTime;
    // Time not used up carries over to the next frame. With 1/60 s frames and 0.02 s steps, the
    // first frame runs no step and the next five run one each, which brings the remainder back to
    // about 0.
    physicsAccumulator_ += frameDelta;
    const double stepSeconds = time_.physicsStepSeconds;
    int physicsSteps = 0;
    // The small tolerance keeps 1/60 s frames from drifting a step late through rounding.
    while (physicsAccumulator_ + 1e-9 >= stepSeconds && physicsSteps < kMaxPhysicsStepsPerFrame) {
        physicsAccumulator_ -= stepSeconds;
        ++physicsSteps;
        time_.deltaTime = time_.physicsStepSeconds;
        runStep(BatchedStep::PhysicsStep, &ComponentType::physicsStepBatch, "physics step");
        // By index, here and in the loops below: a step may call service<T>() for the first time
        // and grow services_.
        for (std::size_t i = 0; i < services_.size(); ++i) {
            services_[i]->physicsStep(time_.physicsStepSeconds);
        }
    }
    if (physicsSteps == kMaxPhysicsStepsPerFrame) {
        // Leaves at most one step of backlog. A 1 s frame with 0.02 s steps runs 10 of them, and
        // the 0.8 s left over is cut to 0.02 s.
        physicsAccumulator_ = std::min(physicsAccumulator_, stepSeconds);
    }
    time_.deltaTime = frameDelta;

    runStarts();
    runStep(BatchedStep::Update, &ComponentType::updateBatch, "per-frame step");
    for (std::size_t i = 0; i < services_.size(); ++i) {
        services_[i]->afterUpdate(frameDelta);
    }

    sequences_.resumeFrameAndTimed();
    scheduler_.runDue(time_.timeSinceStart, [this](Component& c, const Operation& op) {
        guarded(c, op.name.c_str(), [&] { op.call(c, Value{}); });
    });
    // Without a delay, destroy only appends to pendingDestroy_, so delayedDestroy_ does not change
    // under this loop. An entry whose object is already gone is dropped once it falls due.
    std::vector<DelayedDestroy> stillWaiting;
    for (DelayedDestroy& d : delayedDestroy_) {
        if (d.due <= time_.timeSinceStart) {
            if (GameObject* object = d.object.get()) {
                destroy(*object);
            }
        } else {
            stillWaiting.push_back(d);
        }
    }
    delayedDestroy_.swap(stillWaiting);

    runStep(BatchedStep::LateUpdate, &ComponentType::lateUpdateBatch, "late step");
    sequences_.resumeEndOfFrame();

    // Comes after the last batched step, so whatever was destroyed during the frame could still be
    // reached by the steps before this point.
    runDestroys();
    for (std::size_t i = 0; i < services_.size(); ++i) {
        services_[i]->endOfFrame();
    }
    collectGarbage();
    prefs_->flush();
    log_.flushRepeats();
}

void World::run(double seconds, float frameSeconds) {
    // The tolerance lets a sum that falls a hair short through rounding count as reached. Frames
    // are whole: 0.05 s in frames of 0.02 s takes three and ends at 0.06 s. frameSeconds must be
    // positive, as only step moves this clock.
    const double end = time_.realTimeSinceStart + seconds - 1e-9;
    while (time_.realTimeSinceStart < end) {
        step(frameSeconds);
    }
}

void World::runStep(BatchedStep step, ComponentType::BatchStep ComponentType::*batch,
                    const char* name) {
    StepList& steps = stepList(step);
    if (!steps.rejoining.empty()) {
        // Both runs are in creation order: one merge puts every one back in its place.
        std::vector<Component*> back;
        back.swap(steps.rejoining);
        std::erase_if(back, [](const Component* c) { return c->dead_; });
        // Rejoining components arrive in the order they asked, so they are sorted before the
        // merge. With 1, 4, 6 in the list and 5, 2 coming back, the result is 1, 2, 4, 5, 6.
        std::sort(back.begin(), back.end(), createdBefore);
        std::vector<Component*>& items = steps.items;
        const auto kept = static_cast<std::ptrdiff_t>(items.size());
        items.insert(items.end(), back.begin(), back.end());
        std::inplace_merge(items.begin(), items.begin() + kept, items.end(), createdBefore);
    }
    // Components added during the pass join from the next one (they have not started yet).
    // The list runs in creation order; each run of one type goes through that type's loop.
    detail::StepPass pass{&steps.items, 0, steps.items.size()};
    {
        // Whatever leaves the loop, no rejoin may write to this pass afterwards.
        struct Running {
            StepList& steps;
            ~Running() { steps.pass = nullptr; }
        } running{steps};
        steps.pass = &pass;
        // The type's batch has to move pass.next on for this loop to end. Both bounds are read
        // anew each time, because rejoinStep may insert into the list and shift them.
        while (pass.next < pass.end) {
            (steps.items[pass.next]->type_->*batch)(pass, name);
        }
    }
    if (steps.leaving) {
        steps.leaving = false;
        const std::uint8_t bit = Component::stepBit(step);
        // Removal waits until the pass is over, so no index moves while it runs. A component whose
        // bit is clear by now keeps its place.
        std::erase_if(steps.items, [bit](Component* c) {
            if ((c->leftSteps_ & bit) == 0) {
                return false;
            }
            c->outOfList_ |= bit;
            return true;
        });
    }
}

bool World::createdBefore(const Component* a, const Component* b) {
    // Orders come from a counter that only rises, so no two components compare equal.
    return a->order_ < b->order_;
}

void World::noteStepLeft(BatchedStep step) {
    // Only a flag: erasing here would shift the items under a running pass.
    stepList(step).leaving = true;
}

void World::rejoinStep(Component& c, BatchedStep step) {
    StepList& steps = stepList(step);
    if (!steps.pass) {
        steps.rejoining.push_back(&c);
        return;
    }
    // During the pass: in its place at once. It left in an earlier pass, so it is older than
    // anything added during this one and its place is within the pass; if that place comes
    // before the component stepping now, its turn in this pass is over.
    detail::StepPass& pass = *steps.pass;
    std::vector<Component*>& items = steps.items;
    const auto at = std::lower_bound(items.begin(), items.end(), &c, createdBefore);
    const auto place = static_cast<std::size_t>(at - items.begin());
    items.insert(at, &c);
    // An insertion at or before next pushes the entry at next up by one, so next follows it. With
    // next at 5, a component put at place 3 moves next to 6, while one put at place 7 leaves it
    // alone and still gets its turn.
    if (place <= pass.next) {
        ++pass.next;
    }
    ++pass.end;
}

void World::runStarts() {
    std::vector<Component*> queue;
    // Swapped out so that components activated by an onStart queue for the next frame instead of
    // growing this loop.
    queue.swap(startQueue_);
    for (Component* c : queue) {
        if (!c) {
            continue;
        }
        // Cleared even when the start is skipped, so a component disabled since it was queued can
        // be queued again when it is next enabled.
        c->startQueued_ = false;
        if (c->activeAndEnabled_ && !c->started_) {
            // Set before the call, so an onStart that throws is not run a second time.
            c->started_ = true;
            if (c->type_->steps.start) {
                guarded(*c, "first-activation step", [c] { c->onStart(); });
            }
        }
    }
}

// --- components --------------------------------------------------------------------------------

void World::registerComponent(Component& c) {
    c.slot_ = slots_.add(&c);
    // Orders start at 1 and rise with each registration, so appending to the step lists below
    // keeps them in creation order.
    c.order_ = ++componentsMade_;
    const StepFlags& steps = c.type_->steps;
    if (steps.update) {
        stepList(BatchedStep::Update).items.push_back(&c);
    }
    if (steps.lateUpdate) {
        stepList(BatchedStep::LateUpdate).items.push_back(&c);
    }
    if (steps.physicsStep) {
        stepList(BatchedStep::PhysicsStep).items.push_back(&c);
    }
}

void World::componentAdded(Component& c) {
    // Only a component added to an object older than the scope has to wait in added_. The others
    // go on to syncComponent, which runs no creation step while their object is inactive.
    if (buildScope_ && !c.owner_->inBuild_) {
        buildScope_->added_.emplace_back(&c);
    } else {
        syncComponent(c);
    }
}

// Brings a component in line with its object's activity and its own enabled flag. onCreate runs
// once, at the first activation, even for a disabled component; onEnable and the queued onStart
// also need the flag. Calling it again with nothing changed runs no step.
void World::syncComponent(Component& c) {
    if (c.dead_) {
        return;
    }
    const GameObject& object = *c.owner_;
    if (!object.activeInHierarchy_) {
        if (c.hasSequences_) {
            sequences_.stopAll(c);
        }
    } else if (!c.created_) {
        c.created_ = true;
        if (c.type_->steps.create) {
            guarded(c, "creation step", [&c] { c.onCreate(); });
        }
    }
    // Worked out after onCreate, which may itself have deactivated the object or disabled or
    // destroyed the component.
    const bool shouldRun = object.activeInHierarchy_ && c.enabled_ && c.created_ && !c.dead_;
    if (shouldRun && !c.activeAndEnabled_) {
        // Set before onEnable, so that a sync set off from inside that step does not run it again.
        c.activeAndEnabled_ = true;
        if (c.type_->steps.enable) {
            guarded(c, "enable step", [&c] { c.onEnable(); });
        }
        // onEnable may have switched the component off again, in which case no start is queued.
        if (!c.started_ && !c.startQueued_ && c.activeAndEnabled_) {
            c.startQueued_ = true;
            startQueue_.push_back(&c);
        }
    } else if (!shouldRun && c.activeAndEnabled_) {
        c.activeAndEnabled_ = false;
        if (c.type_->steps.disable) {
            guarded(c, "disable step", [&c] { c.onDisable(); });
        }
    }
}

void World::reportException(Component& c, const char* step, std::exception_ptr error) {
    std::string what = "unknown exception";
    try {
        // Rethrown only to read the message; anything not derived from std::exception keeps the
        // text "unknown exception".
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    // A step that throws every frame would write a line a frame: repeats are folded per
    // component.
    const SlotId id = c.slot_;
    // The key packs the slot index above the generation: index 3 with generation 2 gives
    // 0x300000002.
    log_.errorFrom((std::uint64_t{id.index} << 32) | id.generation,
                   fmt::format("exception in {} ({}) on '{}': {}", c.type_->name, step,
                               c.owner_->name(), what));
}

bool World::callOperation(Component& c, std::string_view operation, const Value& argument) {
    const Operation* op = c.type_->operation(operation);
    if (!op) {
        log_.error(fmt::format("{} on '{}' has no operation \"{}\"", c.type_->name,
                               c.owner_->name(), operation));
        return false;
    }
    Value arg = argument;
    // The one conversion made: an int 3 passed to an operation that takes a float becomes 3.0f.
    // Other mismatches are refused, a float for an int among them.
    if (op->argument == ArgKind::Float && std::holds_alternative<int>(arg)) {
        arg = static_cast<float>(std::get<int>(arg));
    }
    if (argKindOf(arg) != op->argument) {
        log_.error(fmt::format("{}.{} takes {}, called with {}", c.type_->name, operation,
                               argKindName(op->argument), argKindName(argKindOf(arg))));
        return false;
    }
    guarded(c, op->name.c_str(), [&] { op->call(c, arg); });
    // True means that the operation was called; one that threw has been logged and still counts.
    return true;
}

// --- objects -----------------------------------------------------------------------------------

GameObject& World::createObject(std::string name, GameObject* parent) {
    // The size includes the null entries of objects destroyed since the last collectGarbage, so
    // their places count against the limit until then.
    if (objects_.size() >= GameObject::kMaxObjects) {
        throw std::length_error(fmt::format("a world holds at most {} objects; '{}' was not made",
                                            GameObject::kMaxObjects, name));
    }
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& object = *owned;
    object.slot_ = slots_.add(&object);
    object.scene_ = currentScene_;
    // destroyNow uses this index to find the owning pointer, so it must match the place in
    // objects_.
    object.worldIndex_ = static_cast<std::uint32_t>(objects_.size());
    objects_.push_back(std::move(owned));
    if (buildScope_) {
        // Marked before the object is parented or refreshed below, so that neither sets off its
        // steps while the scope is open.
        object.inBuild_ = true;
        buildScope_->created_.emplace_back(&object);
    }
    if (parent) {
        object.setParent(parent, false);
    } else {
        object.refreshActivity();
    }
    return object;
}

void World::markTemplate(GameObject& object) {
    // A lambda cannot name itself, so it is passed to itself for the recursion. The whole subtree
    // is marked before the single refresh.
    auto mark = [](auto& self, GameObject& o) -> void {
        o.template_ = true;
        for (GameObject* child : o.children()) {
            self(self, *child);
        }
    };
    mark(mark, object);
    object.refreshActivity();
}

void World::destroy(GameObject& object, double delaySeconds) {
    if (delaySeconds > 0.0) {
        // The due time is in scaled seconds: a delay of 2 asked for at 12.5 falls due at 14.5, and
        // never while the time scale is 0. destroyRequested_ stays unset, so an immediate destroy
        // can still come first.
        delayedDestroy_.push_back({time_.timeSinceStart + delaySeconds, ObjectRef(&object)});
        return;
    }
    // The flag keeps a second request from queuing the object twice.
    if (!object.destroyRequested_) {
        object.destroyRequested_ = true;
        pendingDestroy_.emplace_back(&object);
    }
}

void World::destroy(Component& component) {
    if (!component.destroyRequested_) {
        component.destroyRequested_ = true;
        pendingComponentDestroy_.emplace_back(&component);
    }
}

void World::runDestroys() {
    // onDestroy steps may ask for more destroys; those happen in this same pass.
    while (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()) {
        std::vector<Ref<Component>> components;
        components.swap(pendingComponentDestroy_);
        for (auto& ref : components) {
            if (Component* c = ref.get()) {
                destroyComponentNow(*c);
            }
        }
        std::vector<ObjectRef> objects;
        objects.swap(pendingDestroy_);
        for (auto& ref : objects) {
            // The handle reads null when the object already went earlier in the pass, as a child
            // does when its parent was queued before it.
            if (GameObject* object = ref.get()) {
                destroyNow(*object);
            }
        }
    }
}

bool World::takeTransformChanges(std::vector<const Transform*>& changed, std::size_t room) {
    const bool whole = transformChangesWhole_ && destroyedCount_ == destroyedAtChangesStart_;
    changed.clear();
    // The caller's emptied vector becomes the next collecting list, so the two buffers trade
    // places and keep their capacity.
    changed.swap(transformChanges_);
    transformChangeRoom_ = room;
    // A fresh list counts as whole until it overflows: with room for 100, the 101st change clears
    // this flag.
    transformChangesWhole_ = true;
    destroyedAtChangesStart_ = destroyedCount_;
    return whole;
}

void World::destroyNow(GameObject& object) {
    object.dying_ = true;
    object.refreshActivity();
    // The steps run below may add components to this object or put children under it: those
    // die with it, here, so the passes go on until one finds nothing left. Index loops: the
    // lists may grow under them.
    for (bool retiredAny = true; retiredAny;) {
        retiredAny = false;
        // A destroyed child leaves this object's children.
        while (!object.transform().children().empty()) {
            destroyNow(object.transform().children().front()->gameObject());
        }
        // Newest first; components added meanwhile are taken by the next pass.
        for (std::size_t i = object.components_.size(); i-- > 0;) {
            Component& c = *object.components_[i];
            if (!c.dead_) {
                retireComponent(c);
                retiredAny = true;
            }
        }
    }
    // Moved, not freed: the step lists and the start queue still hold raw pointers to these
    // components until collectGarbage.
    graveyardComponents_.insert(graveyardComponents_.end(),
                                std::make_move_iterator(object.components_.begin()),
                                std::make_move_iterator(object.components_.end()));
    object.components_.clear();
    object.transform().setParent(nullptr, false);
    // Cut after the steps have run, so handles to the object still resolve inside its components'
    // onDestroy.
    slots_.remove(object.slot_);
    ++destroyedCount_;
    // Leaves a null at this index, so the worldIndex_ of the other objects stays right until the
    // list is compacted.
    graveyardObjects_.push_back(std::move(objects_[object.worldIndex_]));
}

void World::destroyComponentNow(Component& c) {
    if (c.dead_) {
        return;
    }
    retireComponent(c);
    auto& list = c.owner_->components_;
    // Searched only after the retirement, because the steps run there may have added components to
    // the owner and moved the list's storage.
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
    graveyardComponents_.push_back(std::move(*it));
    list.erase(it);
}

// Runs the closing steps in a fixed order: onDisable if the component was running, then its
// sequences stop, then onDestroy, but only if the creation step had its turn. The slot is removed
// last, so handles to the component resolve during those steps.
void World::retireComponent(Component& c) {
    if (c.activeAndEnabled_) {
        c.activeAndEnabled_ = false;
        if (c.type_->steps.disable) {
            guarded(c, "disable step", [&c] { c.onDisable(); });
        }
    }
    if (c.hasSequences_) {
        sequences_.stopAll(c);
    }
    if (c.created_ && c.type_->steps.destroy) {
        guarded(c, "destruction step", [&c] { c.onDestroy(); });
    }
    c.dead_ = true;
    slots_.remove(c.slot_);
    ++destroyedCount_;
}

void World::collectGarbage() {
    if (graveyardComponents_.empty() && graveyardObjects_.empty()) {
        return;
    }
    auto dead = [](Component* c) { return c->dead_; };
    // The test reads dead_ from the component itself, so the lists must be purged before the
    // graveyards are cleared. No pass may be running, since its indexes would no longer fit.
    for (StepList& steps : steps_) {
        std::erase_if(steps.items, dead);
        std::erase_if(steps.rejoining, dead);
    }
    // Dropped here rather than one by one when retired: destroying a scene whose components
    // have not started yet would otherwise search the queue once per component.
    std::erase_if(startQueue_, dead);
    graveyardComponents_.clear();
    graveyardObjects_.clear();
    std::erase(objects_, nullptr);
    // Closing the gaps moves later objects forward: in a list of A, null, C, the index of C drops
    // from 2 to 1.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        objects_[i]->worldIndex_ = static_cast<std::uint32_t>(i);
    }
}

void World::destroyScene(SceneId scene) {
    // Gathered first, because the steps run by destroyNow may add to objects_. Only roots are
    // tested, so children share the fate of their root, whatever their own scene or kept flag
    // says.
    std::vector<GameObject*> roots;
    for (const auto& object : objects_) {
        if (object && object->scene_ == scene && !object->kept_ && !object->parent()) {
            roots.push_back(object.get());
        }
    }
    for (GameObject* root : roots) {
        destroyNow(*root);
    }
    collectGarbage();
}

void World::notifySceneLoaded(SceneId scene) {
    for (std::size_t i = 0; i < services_.size(); ++i) {
        services_[i]->sceneLoaded(scene);
    }
}

void World::notifyScenesReplaced() {
    for (std::size_t i = 0; i < services_.size(); ++i) {
        services_[i]->scenesReplaced();
    }
}

// --- queries -----------------------------------------------------------------------------------

GameObject* World::findWithTag(std::string_view tag) const {
    // Walks the objects in creation order, so the oldest match wins and the cost grows with the
    // size of the world.
    for (const auto& object : objects_) {
        if (object && object->activeInHierarchy_ && object->label_.second() == tag) {
            return object.get();
        }
    }
    return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> found;
    for (const auto& object : objects_) {
        if (object && object->activeInHierarchy_ && object->label_.second() == tag) {
            found.push_back(object.get());
        }
    }
    return found;
}

GameObject* World::find(std::string_view name) const {
    for (const auto& object : objects_) {
        if (object && object->activeInHierarchy_ && object->label_.first() == name) {
            return object.get();
        }
    }
    return nullptr;
}

// --- build scopes ------------------------------------------------------------------------------

World::BuildScope::BuildScope(World& world) : world_(world), outer_(world.buildScope_) {
    world.buildScope_ = this;
}

World::BuildScope::~BuildScope() {
    // Closed before any step runs, so what an onCreate makes does not land in the lists walked
    // below.
    world_.buildScope_ = outer_;
    if (abandoned_) {
        return;
    }
    // A nested scope only hands its lists on: nothing starts until the outermost scope closes.
    if (outer_) {
        outer_->created_.insert(outer_->created_.end(), created_.begin(), created_.end());
        outer_->added_.insert(outer_->added_.end(), added_.begin(), added_.end());
        return;
    }
    // Cleared on all objects before the first refresh, so a creation step that reaches another
    // object of the scope does not find it still marked as in build.
    for (const ObjectRef& ref : created_) {
        if (GameObject* object = ref.get()) {
            object->inBuild_ = false;
        }
    }
    // Parents first: an object whose parent is still inactive waits for the parent's refresh.
    for (const ObjectRef& ref : created_) {
        if (GameObject* object = ref.get()) {
            object->refreshActivity();
        }
    }
    for (const Ref<Component>& ref : added_) {
        if (Component* c = ref.get()) {
            world_.syncComponent(*c);
        }
    }
}

void World::BuildScope::abandon() {
    abandoned_ = true;
    world_.buildScope_ = outer_;
    // Roots first, as they take their children along. The second loop catches objects still alive,
    // such as those put under a parent older than the scope.
    for (const ObjectRef& ref : created_) {
        if (GameObject* object = ref.get(); object && !object->parent()) {
            world_.destroyNow(*object);
        }
    }
    for (const ObjectRef& ref : created_) {
        if (GameObject* object = ref.get()) {
            world_.destroyNow(*object);
        }
    }
    // What remains are components the scope added to older objects; the objects themselves stay.
    for (const Ref<Component>& ref : added_) {
        if (Component* c = ref.get()) {
            world_.destroyComponentNow(*c);
        }
    }
    world_.collectGarbage();
}

}  // namespace engine
