/*
 * Flies rockets through simulated physics steps and checks where, when and how often they explode.
 * A probe derived from the real explosive writes its blasts into a journal owned by the fixture,
 * which it finds through a static pointer set for the length of one test. Expected positions come
 * from speed times step length, so frame counts are chosen to land just before or after an event.
 * The last test goes through a real weapon and a rocket template, to cover the path from firing to
 * damage.
 */
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "plugins/shooter/Explosive.h"
#include "plugins/shooter/HitReceiver.h"
#include "plugins/shooter/PlayerController.h"
#include "plugins/shooter/Rocket.h"
#include "plugins/shooter/Weapon.h"
#include "tests/plugins/shooter/ShooterProbes.h"

namespace {

using engine::Vec3;

/// What the explosives of one test did; kept outside the rockets, which are gone by the time a
/// test looks.
struct BlastJournal {
    std::vector<Vec3> blastPositions;
    /// explosions() of each explosive as it was destroyed.
    std::vector<int> explosionsAtDestroy;
};

/// A real Explosive that notes where it went off and how often, into the test's journal.
class ExplosiveProbe : public shooter::Explosive {
  public:
    // Static because the engine creates the probes, also when it copies a rocket template, so no
    // test can hand each one its journal. Null means that nothing is recorded.
    static inline BlastJournal* journal = nullptr;

    void onDestroy() override {
        // The base class runs first, so the count read below includes whatever its own handling
        // may add.
        shooter::Explosive::onDestroy();
        if (journal) {
            journal->explosionsAtDestroy.push_back(explosions());
        }
    }

  protected:
    void onBlast(std::span<engine::Collider* const> /*hits*/) override {
        if (journal) {
            journal->blastPositions.push_back(transform().position());
        }
    }
};

const engine::Registration<ExplosiveProbe> registration("ShooterExplosiveProbe", nullptr);

// At 20 m/s a rocket covers 0.4 m in one such step.
constexpr float kStep = 0.02f;
constexpr Vec3 kStart{0.0f, 1.0f, 0.0f};

struct Rockets : ::testing::Test, test::ShotRange {
    Rockets() { ExplosiveProbe::journal = &journal; }
    // The pointer is cleared before the journal member and then the world in the base class are
    // destroyed. A rocket still alive at that point would otherwise write into a journal that is
    // gone.
    ~Rockets() override { ExplosiveProbe::journal = nullptr; }

    /// A rocket at kStart heading along `heading`, at 20 m/s.
    engine::GameObject& launch(Vec3 heading = Vec3(0.0f, 0.0f, 1.0f), bool explosive = true) {
        auto& o = at("rocket", kStart);
        o.transform().setRotation(engine::lookRotation(heading));
        o.addComponent<shooter::Rocket>().speed = 20.0f;
        if (explosive) {
            o.addComponent<ExplosiveProbe>();
        }
        return o;
    }
    // The wall is 1 m thick and centred on z, so its near face lies half a metre closer: wall(10)
    // is hit at 9.5.
    engine::BoxCollider& wall(float z) {
        return box(at("wall", Vec3(0.0f, 1.0f, z)), Vec3(4.0f, 4.0f, 1.0f));
    }
    /// Frames of one physics step each.
    void steps(int count) { w.frames(count, kStep); }

    BlastJournal journal;
};

TEST_F(Rockets, FliesAlongItsForwardAtItsSpeedEachPhysicsStep) {
    auto& rocket = launch(Vec3(1.0f, 0.0f, 0.0f));
    // Physics steps run before start steps, so a new rocket first moves in its second frame.
    steps(1);
    const Vec3 from = rocket.transform().position();
    steps(10);
    // Ten steps of 0.4 m make the 4 m expected along x.
    EXPECT_NEAR(glm::distance(rocket.transform().position(), from + Vec3(4.0f, 0.0f, 0.0f)), 0.0f,
                1e-4f);
    EXPECT_TRUE(journal.blastPositions.empty());
}

TEST_F(Rockets, ExplodesOnImpactWithASolidColliderAndIsDestroyed) {
    wall(10.0f);
    engine::ObjectRef rocket = &launch();
    // The first frame does not move the rocket, so 22 frames give 21 moves, or 8.4 m. Three more
    // bring it to 9.6 m, just past the face at 9.5 m.
    steps(22);
    ASSERT_TRUE(rocket) << "short of the wall's face at 9.5 m";
    steps(3);
    EXPECT_FALSE(rocket);
    ASSERT_EQ(journal.blastPositions.size(), 1u);
    EXPECT_NEAR(journal.blastPositions[0].z, 9.5f, 1e-3f) << "at the point of impact";
    EXPECT_EQ(journal.explosionsAtDestroy, std::vector<int>{1});
}

TEST_F(Rockets, ExplodesOnceEvenWhenAFrameHoldsSeveralPhysicsSteps) {
    wall(1.0f);
    launch();
    // Each 0.1 s frame holds five steps. The rocket starts moving in the second frame and meets
    // the face at 0.5 m on its second move, so steps are left over in which a second explosion
    // could happen.
    w.frame(0.1f);
    w.frame(0.1f);
    EXPECT_EQ(journal.blastPositions.size(), 1u);
    EXPECT_EQ(journal.explosionsAtDestroy, std::vector<int>{1});
}

TEST_F(Rockets, PassesThroughItsLauncherAndTriggerVolumes) {
    auto& launcher = at("launcher", Vec3(0.0f));
    // The arm spans z 1.5 to 2.5 and the zone 3.5 to 6.5, both across the flight line, so a blast
    // at 9.5 proves that the rocket passed both.
    box(at("launcher arm", Vec3(0.0f, 1.0f, 2.0f), &launcher), Vec3(1.0f));
    box(at("zone", Vec3(0.0f, 1.0f, 5.0f)), Vec3(3.0f), true);
    wall(10.0f);
    auto& rocket = launch();
    rocket.getComponent<shooter::Rocket>()->launcher = &launcher;
    steps(40);
    ASSERT_EQ(journal.blastPositions.size(), 1u);
    EXPECT_NEAR(journal.blastPositions[0].z, 9.5f, 1e-3f);
}

TEST_F(Rockets, AnyOtherBodyStopsIt) {
    auto& stranger = at("stranger", Vec3(0.0f));
    // Same box as the launcher's arm in the test above, but the rocket has no launcher set, so it
    // stops at the near face, z 1.5.
    box(at("stranger arm", Vec3(0.0f, 1.0f, 2.0f), &stranger), Vec3(1.0f));
    wall(10.0f);
    launch();
    steps(40);
    ASSERT_EQ(journal.blastPositions.size(), 1u);
    EXPECT_NEAR(journal.blastPositions[0].z, 1.5f, 1e-3f);
}

TEST_F(Rockets, ExplodesInTheAirAtTheEndOfItsLifetime) {
    engine::ObjectRef rocket = &launch();
    rocket->getComponent<shooter::Rocket>()->maxLifetimeSeconds = 0.5f;
    // After 24 frames the rocket has made 23 moves, 0.46 s of flight. The 25th move, in frame 26,
    // completes the 0.5 s.
    steps(24);
    EXPECT_TRUE(rocket);
    EXPECT_TRUE(journal.blastPositions.empty());
    steps(2);
    EXPECT_FALSE(rocket);
    ASSERT_EQ(journal.blastPositions.size(), 1u);
    EXPECT_NEAR(journal.blastPositions[0].z, 10.0f, 1e-3f) << "0.5 s at 20 m/s";
}

TEST_F(Rockets, WithoutAnExplosiveItIsOnlyDestroyed) {
    wall(3.0f);
    engine::ObjectRef rocket = &launch(Vec3(0.0f, 0.0f, 1.0f), false);
    // Nine moves of 0.4 m reach 3.6 m, beyond the face at 2.5 m.
    steps(10);
    EXPECT_FALSE(rocket);
    EXPECT_EQ(w.log().errorCount(), 0u);
}

TEST_F(Rockets, ARocketFiredByTheLauncherExplodesAtTheWall) {
    auto& shooter = at("shooter", Vec3(0.0f));
    // The shot starts inside this box, so it only gets away if the shooter's own parts are
    // ignored.
    box(at("body", Vec3(0.0f, 1.0f, 0.0f), &shooter), Vec3(0.8f, 2.0f, 0.8f));
    auto& weapon = at("launcher", Vec3(0.0f), &shooter).addComponent<shooter::Weapon>();
    auto& rocket = at("rocket template", Vec3(0.0f));
    rocket.addComponent<shooter::Rocket>().speed = 30.0f;
    rocket.addComponent<ExplosiveProbe>();
    // The components are set up before this call, and each shot then flies a copy. The template is
    // given no damage of its own.
    w.world.markTemplate(rocket);
    weapon.isRocketLauncher = true;
    weapon.damage = {100, "rocket", {}};
    weapon.rocketTemplate = &rocket;
    wall(10.0f);
    // A character beside the point of impact, within the blast's inner radius.
    auto& bystander = at("bystander", Vec3(1.2f, 0.0f, 9.0f));
    auto& health = bystander.addComponent<shooter::PlayerController>();
    health.maxHealth = health.currentHealth = 300.0f;
    // The torso spans x 0.7 to 1.7, clear of the rocket's line at x 0, so only the blast can hurt
    // it.
    auto& torso = at("torso", Vec3(1.2f, 1.0f, 9.0f), &bystander);
    box(torso, Vec3(1.0f));
    torso.addComponent<shooter::HitReceiver>();

    ASSERT_TRUE(weapon.fire(Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f), &shooter));
    // At 30 m/s a move is 0.6 m, so the wall is reached on the 16th move, within the 20 frames.
    steps(20);
    ASSERT_EQ(journal.blastPositions.size(), 1u);
    EXPECT_NEAR(journal.blastPositions[0].z, 9.5f, 1e-3f);
    EXPECT_FLOAT_EQ(health.currentHealth, 200.0f) << "the blast carries the launcher's damage";
    EXPECT_TRUE(rocket.isTemplate()) << "the template stays for the next shot";
}

}  // namespace
