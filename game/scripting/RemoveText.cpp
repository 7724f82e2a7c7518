/*
 * Watches a text label and empties it some time after a message appears.
 */
#include "game/scripting/RemoveText.h"

#include "engine/core/GameObject.h"

namespace {
const engine::Registration<RemoveText> registration("RemoveText", [](auto& t) {
    t.op("RemoveTextFunc", &RemoveText::RemoveTextFunc);
});

constexpr double kClearAfterSeconds = 3.0;
}  // namespace

void RemoveText::onStart() {
    text = getComponent<engine::Text>();
}

void RemoveText::onUpdate() {
    const engine::Text* label = text.get();
    if (!label) {
        return;
    }
    if (!label->text.empty()) {
        // A message seen at 0 seconds is cleared at 3, even if it was replaced by another at 2.
        invoke("RemoveTextFunc", kClearAfterSeconds);
    } else {
        // Drops clearings left over from the last message, which would otherwise cut the next one
        // short.
        cancelInvoke("RemoveTextFunc");
    }
}

void RemoveText::RemoveTextFunc() {
    if (engine::Text* label = text.get()) {
        label->text.clear();
    }
}
