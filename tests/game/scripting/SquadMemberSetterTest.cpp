/*
 * Builds a captain with an old squad member and a SquadMemberSetter holding two others, and checks
 * that the setter's list replaces the captain's, in the same order, rather than being added to it.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/scripting/SquadMemberSetter.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(SquadMemberSetter, HandsItsSquadToTheCaptainWhenCreated) {
    test::TestWorld w;
    auto& captain = w.object("captain").addComponent<tactical::SquadCaptain>();
    auto& old = w.object("old").addComponent<tactical::FormationFollower>();
    captain.squad = {&old};
    auto& a = w.object("a").addComponent<tactical::FormationFollower>();
    auto& b = w.object("b").addComponent<tactical::FormationFollower>();
    auto& holder = w.object("squad");
    // An inactive object delays the setter's creation step until its fields are filled in.
    holder.setActive(false);
    auto& setter = holder.addComponent<SquadMemberSetter>();
    setter.captain = &captain;
    setter.squadMembers = {&b, &a};
    holder.setActive(true);  // created now, with its fields set
    ASSERT_EQ(captain.squad.size(), 2u);
    EXPECT_EQ(captain.squad[0].get(), &b);
    EXPECT_EQ(captain.squad[1].get(), &a);
}

}  // namespace
