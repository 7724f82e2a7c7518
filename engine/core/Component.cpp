/*
 * Carries a component's requests to its world: each call finds the world through the owning object
 * and hands the work to the scheduler, the sequence runner or the step lists. The component's own
 * flag bits are changed before the world is told, so the world can read the new state. Apart from
 * slotTable, whatever goes through the owner needs it already set.
 */
#include "engine/core/Component.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() = default;

const SlotTable* Component::slotTable() const {
    return owner_ ? owner_->slotTable() : nullptr;
}

Transform& Component::transform() const {
    return owner_->transform();
}

World& Component::world() const {
    return owner_->world();
}

void Component::prefetchOwner() const {
    owner_->prefetchStepData();
}

void Component::reportStepFailure(const char* step, std::exception_ptr error) {
    world().reportException(*this, step, error);
}

// Setting the value it already has returns early, so the world syncs only on a real change.
void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    world().syncComponent(*this);
}

void Component::setStepWanted(BatchedStep step, bool wanted) {
    const StepFlags& steps = type_->steps;
    const bool defined = step == BatchedStep::Update       ? steps.update
                         : step == BatchedStep::LateUpdate ? steps.lateUpdate
                                                           : steps.physicsStep;
    const std::uint8_t bit = stepBit(step);
    // A set bit in leftSteps_ means the step was left, so `wanted` equal to "bit clear" changes
    // nothing. LateUpdate has bit 2: with leftSteps_ at 0, true returns here, while false goes on
    // and makes it 2.
    if (!defined || dead_ || wanted == ((leftSteps_ & bit) == 0)) {
        return;
    }
    if (!wanted) {
        // The list itself is not touched, as a pass may be walking it; runBatch skips the
        // component by this bit.
        leftSteps_ |= bit;
        world().noteStepLeft(step);
        return;
    }
    leftSteps_ &= static_cast<std::uint8_t>(~bit);
    // One that returns before it was taken out of the list still has its place, so clearing the
    // bit above is enough.
    if ((outOfList_ & bit) != 0) {
        outOfList_ &= static_cast<std::uint8_t>(~bit);
        world().rejoinStep(*this, step);
    }
}

namespace {
const Operation& schedulable(const Component& c, std::string_view name) {
    const Operation* op = c.type().operation(name);
    if (!op) {
        throw std::invalid_argument(
            fmt::format("{} has no operation \"{}\" to schedule", c.type().name, name));
    }
    if (op->argument != ArgKind::None) {
        throw std::invalid_argument(
            fmt::format("{}.{} takes an argument and cannot be scheduled", c.type().name, name));
    }
    return *op;
}

// A delay that is not a number would break the order of every scheduled run: refused. A
// negative one (a remaining time computed past zero) means now.
double checkedDelay(const Component& c, std::string_view operation, const char* what,
                    double seconds) {
    if (!std::isfinite(seconds)) {
        throw std::invalid_argument(
            fmt::format("{}.{}: the {} must be a finite number of seconds, not {}", c.type().name,
                        operation, what, seconds));
    }
    return std::max(seconds, 0.0);
}
}  // namespace

void Component::invoke(std::string_view operation, double delaySeconds) {
    World& w = world();
    const Operation& op = schedulable(*this, operation);
    const double delay = checkedDelay(*this, operation, "delay", delaySeconds);
    // The due time is absolute: at 12.0 s a delay of 0.5 gives 12.5. The last argument is the
    // period, 0 for a single run.
    w.scheduler().add(*this, op, w.time().timeSinceStart + delay, 0.0);
}

void Component::invokeRepeating(std::string_view operation, double delaySeconds,
                                double periodSeconds) {
    World& w = world();
    const Operation& op = schedulable(*this, operation);
    const double delay = checkedDelay(*this, operation, "delay", delaySeconds);
    const double period = checkedDelay(*this, operation, "period", periodSeconds);
    // A period of -1 was clamped to 0 and becomes one physics step here, since 0 is what invoke
    // passes for a run without repeats.
    w.scheduler().add(*this, op, w.time().timeSinceStart + delay,
                      period > 0.0 ? period : w.time().physicsStepSeconds);
}

void Component::cancelInvoke(std::string_view operation) {
    world().scheduler().cancel(*this, schedulable(*this, operation).name);
}

void Component::startSequence(Sequence sequence) {
    // Only the object's state counts: a disabled component on an active object may still start
    // one. On an inactive object the sequence is dropped with a log entry, not an exception.
    if (!owner_->activeInHierarchy()) {
        world().log().error(
            fmt::format("{} on '{}': a timed sequence cannot start on an inactive "
                        "object",
                        type_->name, owner_->name()));
        return;
    }
    world().sequences().start(*this, std::move(sequence));
}

void Component::stopAllSequences() {
    world().sequences().stopAll(*this);
}

}  // namespace engine
