#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {

class Component;
struct Operation;

/// Operations of components run by name after a delay, once or repeating, in scaled time.
/// Runs whose component has been destroyed are dropped; a run still fires when its component is
/// disabled or its object inactive (a hidden zombie still revives on time).
class Scheduler {
  public:
    using Runner = std::function<void(Component&, const Operation&)>;

    /// Schedules `operation` (no argument) of `component` at `dueTime` (scaled seconds since
    /// start), repeating every `periodSeconds` when that is above 0. Throws std::invalid_argument
    /// when either is not finite.
    void add(Component& component, const Operation& operation, double dueTime,
             double periodSeconds);
    /// Drops every pending run of `operationName` on `component`, including runs due in the
    /// batch being run right now.
    void cancel(const Component& component, std::string_view operationName);
    /// Runs every operation due at `now`, in due order (ties in scheduling order). Runs added
    /// while this runs wait for the next call, even if already due.
    void runDue(double now, const Runner& run);
    /// Runs not yet fired and not cancelled.
    std::size_t pending() const;

  private:
    struct Job {
        Ref<Component> component;
        const Operation* operation;
        double due;
        double period;
        std::uint64_t order;
        bool cancelled = false;
    };
    struct Later {
        bool operator()(const std::unique_ptr<Job>& a, const std::unique_ptr<Job>& b) const {
            return a->due != b->due ? a->due > b->due : a->order > b->order;
        }
    };
    void push(std::unique_ptr<Job> job);

    std::vector<std::unique_ptr<Job>> heap_;
    std::vector<std::unique_ptr<Job>> batch_;
    std::uint64_t nextOrder_ = 0;
};

}  // namespace engine
