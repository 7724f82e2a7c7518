/*
 * Registers the player-entry component as "test" and exposes its event.
 */
#include "game/scripting/test.h"

namespace scripting {

namespace {
const engine::Registration<test> registration("test", [](auto& t) {
    t.field("OnPlayerEnter", &test::OnPlayerEnter);
});
}  // namespace

}  // namespace scripting
