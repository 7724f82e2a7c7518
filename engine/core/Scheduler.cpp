/*
 * Keeps jobs in a heap with the earliest due in front and runs the due ones as a batch. Due jobs
 * leave the heap before the first of them runs, so whatever a run adds waits for the next call.
 * Cancelling only marks a job, which keeps the heap's order intact; runDue discards it when its
 * turn comes.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/core/Component.h"

namespace engine {

void Scheduler::add(Component& component, const Operation& operation, double dueTime,
                    double periodSeconds) {
    // The heap's order holds only for comparable times.
    if (!std::isfinite(dueTime) || !std::isfinite(periodSeconds)) {
        throw std::invalid_argument(fmt::format("{}: a run cannot be due at {} every {} s",
                                                operation.name, dueTime, periodSeconds));
    }
    push(std::make_unique<Job>(
        Job{Ref<Component>(&component), &operation, dueTime, periodSeconds, nextOrder_++}));
}

void Scheduler::push(std::unique_ptr<Job> job) {
    heap_.push_back(std::move(job));
    std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void Scheduler::cancel(const Component& component, std::string_view operationName) {
    const RefBase target(&component);
    auto mark = [&](const std::unique_ptr<Job>& job) {
        // An empty slot in batch_ is a repeating job already moved back to the heap, where the
        // first pass finds it.
        if (job && job->component == target && job->operation->name == operationName) {
            job->cancelled = true;
        }
    };
    std::for_each(heap_.begin(), heap_.end(), mark);
    std::for_each(batch_.begin(), batch_.end(), mark);
}

void Scheduler::runDue(double now, const Runner& run) {
    const std::uint64_t limit = nextOrder_;
    batch_.clear();
    std::vector<std::unique_ptr<Job>> notYet;
    while (!heap_.empty() && heap_.front()->due <= now) {
        std::pop_heap(heap_.begin(), heap_.end(), Later{});
        std::unique_ptr<Job> job = std::move(heap_.back());
        heap_.pop_back();
        if (job->cancelled) {
            continue;
        }
        (job->order < limit ? batch_ : notYet).push_back(std::move(job));
    }
    for (auto& job : notYet) {
        push(std::move(job));
    }
    // Index loop: a run may cancel later jobs of this batch, which marks them in place.
    for (std::size_t i = 0; i < batch_.size(); ++i) {
        Job* job = batch_[i].get();
        Component* component = job->component.get();
        if (job->cancelled || !component) {
            continue;
        }
        const Operation& operation = *job->operation;
        if (job->period > 0.0) {
            // Counted from the old due time, not from now, so the rhythm does not drift: due 1.0
            // with period 0.5, run at 1.8, becomes due at 1.5 and fires in the next call.
            job->due += job->period;
            job->order = nextOrder_++;
            // Back in the heap before the run, so that the run can cancel its own repeats.
            push(std::move(batch_[i]));
        }
        run(*component, operation);
    }
    batch_.clear();
}

std::size_t Scheduler::pending() const {
    // Jobs that are cancelled or whose component is destroyed stay in the heap until due, so they
    // are filtered out here.
    return static_cast<std::size_t>(std::count_if(heap_.begin(), heap_.end(), [](const auto& job) {
        return !job->cancelled && job->component;
    }));
}

}  // namespace engine
