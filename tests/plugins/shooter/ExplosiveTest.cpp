/*
 * Checks whom an explosion reaches, how much damage each receiver takes, and when the explosive
 * goes off and removes its object. Probes placed around the blast replace the normal hit handling
 * and keep the damage values they get. A recording subclass of Explosive notes the colliders
 * handed to its hook and whether an attack came earlier. The tests call explode() directly, except
 * the one about explodeOnStart, which lets a world's frames drive a plain Explosive.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "plugins/shooter/Explosive.h"
#include "plugins/shooter/HitReceiver.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Vec3;

/// Records every attack it receives instead of handling it.
class AttackProbe : public shooter::HitReceiver {
  public:
    std::vector<int> attacks;
    void receiveAttack(const shooter::Damage& damage) override {
        attacks.push_back(damage.damageValue);
    }
};
const engine::Registration<AttackProbe> attackProbeRegistration("test.AttackProbe", nullptr);

/// An explosive extended the way games do it: it records the colliders its hook was given and
/// whether any attack had arrived by then.
class RecordingExplosive : public shooter::Explosive {
  public:
    std::vector<std::string> blasted;
    std::vector<AttackProbe*> probes;
    bool attacksBeforeHook = false;

  protected:
    // An object appears once per collider, so its name can be listed twice. The probes are looked
    // at from inside the hook because after explode() returns the order of hook and attacks can no
    // longer be told.
    void onBlast(std::span<engine::Collider* const> hits) override {
        for (engine::Collider* c : hits) {
            blasted.push_back(c->gameObject().name());
        }
        for (AttackProbe* p : probes) {
            // Once set, the flag stays set, so an early attack in one explosion is not covered up
            // by a later one.
            attacksBeforeHook = attacksBeforeHook || !p->attacks.empty();
        }
    }
};
// Binds the base class's fields for the subclass as well, as an extension registered under its own
// name does.
const engine::Registration<RecordingExplosive> recordingRegistration(
    "test.RecordingExplosive", [](auto& t) { shooter::Explosive::bindExplosiveFields(t); });

struct Blast : ::testing::Test {
    /// A body part: a sphere of `radius` at `at` with an AttackProbe.
    AttackProbe& part(const std::string& name, Vec3 at, float radius = 0.25f) {
        auto& object = w.object(name);
        object.transform().setPosition(at);
        object.addComponent<engine::SphereCollider>().radius = radius;
        return object.addComponent<AttackProbe>();
    }
    // With the default radii the falloff runs over 5 - 1 = 4 units, so the 100 damage drops by 25
    // per unit beyond the inner radius.
    RecordingExplosive& explosive(Vec3 at, float radius = 5.0f, float inner = 1.0f) {
        auto& object = w.object("explosive");
        object.transform().setPosition(at);
        auto& e = object.addComponent<RecordingExplosive>();
        e.radius = radius;
        e.innerRadius = inner;
        e.damage = {100, "explosion", {}};
        return e;
    }
    test::TestWorld w;
};

TEST_F(Blast, DamageIsFullWithinTheInnerRadiusAndFallsLinearlyToTheEdge) {
    RecordingExplosive& e = explosive({0.0f, 0.0f, 0.0f});
    // At 3 the share is (5 - 3) / 4, giving 50. At the edge it reaches 0, and at 7 it stays 0
    // instead of turning negative.
    const std::pair<float, int> cases[] = {{0.0f, 100}, {1.0f, 100}, {3.0f, 50},
                                           {4.0f, 25},  {5.0f, 0},   {7.0f, 0}};
    for (const auto& [distance, expected] : cases) {
        EXPECT_EQ(e.damageAt(distance), expected) << distance;
    }
    // Here the falloff length would be 5 - 6 = -1, so this case must not go through the division
    // by it.
    e.innerRadius = 6.0f;
    EXPECT_EQ(e.damageAt(4.5f), 100) << "no falloff when the inner radius reaches the edge";
}

TEST_F(Blast, EachReachedReceiverIsAttackedOnceByItsNearestPoint) {
    // The surface is 0.25 from the centre, inside the inner radius, so this probe takes full
    // damage.
    AttackProbe& near = part("near", {0.5f, 0.0f, 0.0f});
    // Its surface is 3 from the centre: half damage.
    AttackProbe& edge = part("edge", {0.0f, 0.0f, 3.5f}, 0.5f);
    // Two colliders on one object: one attack, by the nearer.
    AttackProbe& wide = part("wide", {-4.0f, 0.0f, 0.0f});
    // The box's centre is relative to the object: -4 + 2 puts it at x = -2, with its near face at
    // -1.5.
    wide.gameObject().addComponent<engine::BoxCollider>().center = {2.0f, 0.0f, 0.0f};
    // The surface is 5.75 away, just past the radius of 5.
    AttackProbe& outside = part("outside", {0.0f, 6.0f, 0.0f});
    auto& wall = w.object("wall");
    wall.transform().setPosition({0.0f, 0.0f, -2.0f});
    // A collider with no receiver: the hook is told of it, but there is nothing to attack.
    wall.addComponent<engine::BoxCollider>();
    RecordingExplosive& e = explosive({0.0f, 0.0f, 0.0f});
    e.probes = {&near, &edge, &wide, &outside};

    e.explode();
    EXPECT_EQ(near.attacks, std::vector<int>{100});
    EXPECT_EQ(edge.attacks, std::vector<int>{50});
    ASSERT_EQ(wide.attacks.size(), 1u);
    // The sphere's surface is 3.75 away, the box's 1.5: (5 - 1.5) / 4 of 100, rounded.
    EXPECT_EQ(wide.attacks[0], 88);
    EXPECT_TRUE(outside.attacks.empty());
    EXPECT_FALSE(e.attacksBeforeHook) << "the hook runs before the framework's attack";

    // Sorted because the order in which colliders are found is not part of what is checked.
    std::sort(e.blasted.begin(), e.blasted.end());
    EXPECT_EQ(e.blasted, (std::vector<std::string>{"edge", "near", "wall", "wide", "wide"}))
        << "the hook sees every collider, receiver or not";
    EXPECT_EQ(e.explosions(), 1);
}

TEST_F(Blast, FindsBodiesMovedSinceTheLastPhysicsStepAndIgnoresTriggers) {
    AttackProbe& mover = part("mover", {30.0f, 0.0f, 0.0f});
    // Well within reach at one unit from the centre, so being a trigger is the one thing that
    // keeps it from being attacked.
    AttackProbe& volume = part("volume", {0.0f, 0.0f, 1.0f});
    volume.gameObject().getComponent<engine::SphereCollider>()->isTrigger = true;
    w.frame();
    // Moved after the frame and followed by no other, so a search using the position from the last
    // step would still look for it at x = 30.
    mover.gameObject().transform().setPosition({1.0f, 0.0f, 0.0f});
    explosive({0.0f, 0.0f, 0.0f}).explode();
    EXPECT_EQ(mover.attacks.size(), 1u);
    EXPECT_TRUE(volume.attacks.empty());
}

TEST_F(Blast, ReachesEveryReceiverOfACrowd) {
    std::vector<AttackProbe*> crowd;
    // The spheres overlap and the last sits at x = 2.98, well inside the radius of 5. A cap on
    // found colliders below 150 would leave some members without an attack.
    for (int i = 0; i < 150; ++i) {
        crowd.push_back(&part("member", {0.02f * static_cast<float>(i), 0.0f, 0.0f}, 0.1f));
    }
    explosive({0.0f, 0.0f, 0.0f}).explode();
    for (AttackProbe* member : crowd) {
        EXPECT_EQ(member->attacks.size(), 1u);
    }
}

TEST_F(Blast, ExplodesOnStartAndDestroysItsObjectAfterTheDelay) {
    struct Case {
        bool onStart;
        float destroyAfter;
        int explosions;
        bool goneAfterOneFrame;
        bool goneAfterTwoSeconds;
    };
    // A delay of 0 removes the object within the first frame, and 1.5 s removes it between the two
    // checks. A negative delay keeps it. Without an explosion the delay never starts, so even 0
    // leaves the object in place.
    const Case cases[] = {{true, 0.0f, 1, true, true},
                          {true, 1.5f, 1, false, true},
                          {true, -1.0f, 1, false, false},
                          {false, 0.0f, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.onStart << " " << c.destroyAfter);
        test::TestWorld world;
        AttackProbe* probe = nullptr;
        {
            // Both objects are complete before the scope closes and the first frame runs, so the
            // bomb starts with its final settings.
            engine::World::BuildScope scope(world.world);
            auto& target = world.object("target");
            target.addComponent<engine::SphereCollider>();
            probe = &target.addComponent<AttackProbe>();
            auto& bomb = world.object("bomb");
            auto& e = bomb.addComponent<shooter::Explosive>();
            e.explodeOnStart = c.onStart;
            e.destroyAfterSeconds = c.destroyAfter;
        }
        // The reference turns empty once the object is destroyed, which is what the checks below
        // read; a raw pointer would be left dangling.
        engine::ObjectRef bomb = world.world.find("bomb");
        world.frame();
        EXPECT_EQ(probe->attacks.size(), static_cast<std::size_t>(c.explosions));
        EXPECT_EQ(!bomb, c.goneAfterOneFrame);
        world.run(2.0);
        EXPECT_EQ(!bomb, c.goneAfterTwoSeconds);
        // Counted again after the delay to show that removing the object does not set off a second
        // blast.
        EXPECT_EQ(probe->attacks.size(), static_cast<std::size_t>(c.explosions));
    }
}

TEST_F(Blast, EveryCallIsANewExplosion) {
    AttackProbe& target = part("target", {1.5f, 0.0f, 0.0f});
    RecordingExplosive& e = explosive({0.0f, 0.0f, 0.0f});
    // Nothing latches after the first blast: calling twice without a frame in between attacks the
    // target twice, so a caller wanting one explosion has to call once.
    e.explode();
    e.explode();
    EXPECT_EQ(e.explosions(), 2);
    EXPECT_EQ(target.attacks.size(), 2u);
}

}  // namespace
