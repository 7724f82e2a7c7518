/*
 * Registers the label with its scene field and its scene event operation.
 */
#include "engine/ui/Text.h"

namespace engine {

namespace {
const engine::Registration<Text> registration("Text", [](auto& t) {
    t.field("text", &Text::text);
    t.op("SetText", &Text::setText);
});
}  // namespace

}  // namespace engine
