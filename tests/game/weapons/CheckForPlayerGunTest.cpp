/*
 * Walks a player in and out of a character's trigger sphere and watches what the check does on
 * each entry. An unarmed entry raises a counter; the first three run one event each, and from the
 * fourth on the entry narrows the detection distances and the sphere instead. An armed entry
 * narrows at once and leaves the counter alone. Tests choose the state of the hand with `armed`
 * before they call `visit`, and use `widen` to make a repeated narrowing visible.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/weapons/CheckForPlayerGun.h"
#include "plugins/shooter/AIController.h"
#include "plugins/shooter/Weapon.h"
#include "plugins/shooter/WeaponManager.h"
#include "tests/support/TestWorld.h"

namespace {

// The origin lies inside the sphere of radius 10, and 100 units away is well outside it.
constexpr engine::Vec3 kInside{0.0f, 0.0f, 0.0f};
constexpr engine::Vec3 kFarAway{100.0f, 0.0f, 0.0f};

// A character at the origin as a level places one: the AI controller, the check and a kinematic
// body on its object, the trigger sphere (radius 10) on its first child and a second child with
// a sphere of its own. The player starts far away, unarmed, with a pistol it can draw.
struct Npc : ::testing::Test {
    Npc() {
        npc.addComponent<engine::RigidBody>().isKinematic = true;
        range.isTrigger = true;
        range.radius = 10.0f;
        otherSphere.radius = 3.0f;
        check.trigger1.addListener([this] { events.push_back("1"); });
        check.trigger2.addListener([this] { events.push_back("2"); });
        check.trigger3.addListener([this] { events.push_back("3"); });
        player.setTag("Player");
        player.transform().setPosition(kFarAway);
        player.addComponent<engine::BoxCollider>();
        pistol = &w.object("pistol", &player).addComponent<shooter::Weapon>();
        // The player is still far away during these frames, so the scene is running before the
        // first visit and no event has been used up.
        w.frames(2);
    }

    // One call is one entry and one exit. The body has to leave again, because staying inside does
    // not count as another visit.
    void visit(engine::GameObject& body) {
        body.transform().setPosition(kInside);
        w.frames(3);
        body.transform().setPosition(kFarAway);
        w.frames(3);
    }
    // `pistol` is a plain pointer, so this must not be called with true once the pistol has been
    // destroyed.
    void armed(bool holding) { manager.rightWeapon = holding ? pistol : nullptr; }
    // All three values must have changed: the distances from 15 and 5 to 5 and 2, the radius from
    // 10 to 5.
    bool narrowed() const {
        return ai.maxDetectionDistance == 5.0f && ai.minDetectionDistance == 2.0f &&
               range.radius == 5.0f;
    }
    // Puts the wide values back, so that a later narrowed() can only be the work of a new visit.
    void widen() {
        ai.maxDetectionDistance = 15.0f;
        ai.minDetectionDistance = 5.0f;
        range.radius = 10.0f;
    }

    test::TestWorld w;
    std::vector<std::string> events;
    engine::GameObject& npc = w.object("npc");
    shooter::AIController& ai = npc.addComponent<shooter::AIController>();
    CheckForPlayerGun& check = npc.addComponent<CheckForPlayerGun>();
    engine::SphereCollider& range = w.object("range", &npc).addComponent<engine::SphereCollider>();
    engine::SphereCollider& otherSphere =
        w.object("model", &npc).addComponent<engine::SphereCollider>();
    engine::GameObject& player = w.object("player");
    shooter::WeaponManager& manager = player.addComponent<shooter::WeaponManager>();
    shooter::Weapon* pistol = nullptr;
};

using Events = std::vector<std::string>;

// The counter reads 1, 2 and 3 after the event visits. The fourth visit finds no event left and
// narrows, and the counter still goes on to 4 and 5.
TEST_F(Npc, FourUnarmedVisitsRunTheThreeEventsThenNarrowTheRanges) {
    const Events expected[] = {{"1"}, {"1", "2"}, {"1", "2", "3"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        visit(player);
        EXPECT_EQ(events, expected[i]) << "one event per visit";
        EXPECT_EQ(check.count, i + 1);
        EXPECT_FALSE(narrowed());
        EXPECT_EQ(ai.maxDetectionDistance, 15.0f);
    }
    visit(player);
    EXPECT_EQ(events, (Events{"1", "2", "3"}));
    EXPECT_TRUE(narrowed());
    EXPECT_EQ(check.count, 4);
    EXPECT_EQ(otherSphere.radius, 3.0f) << "only the first child's sphere";

    widen();
    visit(player);
    EXPECT_TRUE(narrowed()) << "every later visit narrows again";
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(check.count, 5);
}

// Armed and unarmed visits alternate here. Of the four, only the two unarmed ones count, so the
// counter ends at 2 and the second event comes up where the first left off.
TEST_F(Npc, AnArmedVisitNarrowsWithoutCountingSoTheEventsStayPending) {
    armed(true);
    visit(player);
    EXPECT_TRUE(narrowed());
    EXPECT_EQ(check.count, 0);
    EXPECT_EQ(events, Events{});

    widen();
    armed(false);
    visit(player);
    EXPECT_EQ(events, Events{"1"});
    EXPECT_FALSE(narrowed()) << "an event visit does not narrow";

    armed(true);
    visit(player);
    EXPECT_TRUE(narrowed());
    widen();
    armed(false);
    visit(player);
    EXPECT_EQ(events, (Events{"1", "2"}));
    EXPECT_EQ(check.count, 2);
}

// The manager was given the pistol before it was destroyed. The visit must be treated as unarmed,
// so it runs the first event and does not narrow.
TEST_F(Npc, AWeaponThatIsGoneIsAnEmptyHand) {
    armed(true);
    w.world.destroy(pistol->gameObject());
    w.frame();
    visit(player);
    EXPECT_EQ(events, Events{"1"});
    EXPECT_FALSE(narrowed());
}

// Counting follows the entry, not the frames spent inside: 30 frames in the sphere give a single
// event.
TEST_F(Npc, StayingInsideIsOneVisit) {
    player.transform().setPosition(kInside);
    w.frames(30);
    EXPECT_EQ(events, Events{"1"});
    EXPECT_EQ(check.count, 1);
}

// The tag must be exactly "Player"; another case or a trailing space is enough to be ignored.
TEST_F(Npc, BodiesNotTaggedPlayerNeverCount) {
    for (const char* tag : {"Untagged", "Zombie", "player", "PLAYER", "Player "}) {
        SCOPED_TRACE(tag);
        auto& body = w.object(std::string(tag) + " body");
        body.setTag(tag);
        body.transform().setPosition(kFarAway);
        body.addComponent<engine::BoxCollider>();
        // Carries a weapon manager like the player, to show the tag alone decides.
        body.addComponent<shooter::WeaponManager>();
        visit(body);
    }
    EXPECT_EQ(events, Events{});
    EXPECT_EQ(check.count, 0);
    EXPECT_FALSE(narrowed());
}

// Once the component has removed itself, neither an unarmed nor an armed visit has an effect,
// while the controller, the body and the sphere stay in place.
TEST_F(Npc, OffthisRemovesOnlyTheCheck) {
    check.offthis();
    w.frame();
    EXPECT_EQ(npc.getComponent<CheckForPlayerGun>(), nullptr);
    EXPECT_EQ(npc.getComponent<shooter::AIController>(), &ai);
    EXPECT_NE(npc.getComponent<engine::RigidBody>(), nullptr);
    EXPECT_TRUE(npc.activeSelf());
    ASSERT_EQ(npc.children().size(), 2u);
    EXPECT_TRUE(range.isActiveAndEnabled());

    visit(player);
    armed(true);
    visit(player);
    EXPECT_EQ(events, Events{});
    EXPECT_FALSE(narrowed());
}

TEST_F(Npc, APlayerWithoutAWeaponManagerIsAnErrorInTheLog) {
    // `manager` refers to a destroyed component from here on, so this test must not call armed().
    // The failed lookup is logged and uses up no event.
    w.world.destroy(manager);
    w.frame();
    visit(player);
    EXPECT_EQ(check.count, 0);
    EXPECT_EQ(events, Events{});
    EXPECT_TRUE(w.log().contains("no WeaponManager"));
}

}  // namespace
