/*
 * Counts calls down and, once the count is used up, fires an event after a delay.
 */
#include "game/scripting/Counter.h"

namespace {
const engine::Registration<Counter> registration("Counter", [](auto& t) {
    t.field("OnCounterReachesZero", &Counter::OnCounterReachesZero);
    t.op("decrement", &Counter::decrement);
    t.op("Delay", &Counter::Delay);
});

constexpr double kDelaySeconds = 3.0;
}  // namespace

void Counter::decrement() {
    // The counter goes 3, 2, 1 and then stays at 1, because 1 - 1 > 0 fails.
    if (counter - 1 > 0) {
        --counter;
        return;
    }
    invoke("Delay", kDelaySeconds);
}

void Counter::Delay() {
    OnCounterReachesZero.fire();
}
