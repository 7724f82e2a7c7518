/*
 * Registers a button component whose one operation hands the given address on to the OutsideLinks
 * service.
 */
#include "game/shell/morvane2.h"

#include "engine/core/World.h"
#include "engine/platform/OutsideLinks.h"

namespace {
const engine::Registration<morvane2> registration("morvane2",
                                                  [](auto& t) { t.op("game2", &morvane2::game2); });
}  // namespace

void morvane2::game2(std::string url) {
    world().service<engine::OutsideLinks>().open(std::move(url));
}
