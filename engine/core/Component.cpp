#include "engine/core/Component.h"

#include <stdexcept>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const {
    return owner_->transform();
}

World& Component::world() const {
    return owner_->world();
}

void Component::prefetchOwner() const {
    prefetchRange(owner_, &owner_->transform() + 1);
}

void Component::reportStepFailure(const char* step, std::exception_ptr error) {
    world().reportException(*this, step, error);
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    world().syncComponent(*this);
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
}  // namespace

void Component::invoke(std::string_view operation, double delaySeconds) {
    World& w = world();
    w.scheduler().add(*this, schedulable(*this, operation), w.time().timeSinceStart + delaySeconds,
                      0.0);
}

void Component::invokeRepeating(std::string_view operation, double delaySeconds,
                                double periodSeconds) {
    World& w = world();
    w.scheduler().add(*this, schedulable(*this, operation), w.time().timeSinceStart + delaySeconds,
                      periodSeconds > 0.0 ? periodSeconds : w.time().physicsStepSeconds);
}

void Component::cancelInvoke(std::string_view operation) {
    world().scheduler().cancel(*this, schedulable(*this, operation).name);
}

void Component::startSequence(Sequence sequence) {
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
