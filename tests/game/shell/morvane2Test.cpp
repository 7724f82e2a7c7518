/*
 * Passes one link to the component directly and a second through a call by operation name, then
 * checks that both were opened in that order and that the first was logged once.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/OutsideLinks.h"
#include "game/shell/morvane2.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(morvane2, OpensTheLinkItsButtonPassesWithoutAShell) {
    test::TestWorld w;
    auto& promo = w.object("promo button").addComponent<morvane2>();
    promo.game2("https://example.com/other-game");
    EXPECT_TRUE(w.world.callOperation(promo, "game2", std::string("https://example.com/second")));
    EXPECT_EQ(
        w.world.service<engine::OutsideLinks>().opened(),
        (std::vector<std::string>{"https://example.com/other-game", "https://example.com/second"}));
    EXPECT_EQ(w.log().count("open link: https://example.com/other-game"), 1u);
}

}  // namespace
