#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Value.h"

namespace engine {

struct ComponentType;
struct Operation;

/// An ordered list of calls configured in a scene, run in order when fired (a button press, a
/// zombie's death, a player walking into a trigger). Code may add listeners, which run after the
/// calls.
class SceneEvent {
  public:
    /// One call: an operation of the first component of `componentType` on `target`, or, with no
    /// component type, an operation of the object itself ("SetActive").
    struct Call {
        ObjectRef target;
        const ComponentType* componentType = nullptr;
        std::string operation;
        Value argument;
    };

    void addCall(Call call) { calls_.push_back(std::move(call)); }
    void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call>& calls() { return calls_; }
    bool empty() const { return calls_.empty() && listeners_.empty(); }

    /// Runs every call whose target still exists, then every listener. A call whose target or
    /// component is gone is skipped.
    void fire() const;

  private:
    std::vector<Call> calls_;
    std::vector<std::function<void()>> listeners_;
};

}  // namespace engine
