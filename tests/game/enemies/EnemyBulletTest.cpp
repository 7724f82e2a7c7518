/*
 * Fires the content's enemy bullet at players and walls and checks damage, hit reaction and
 * removal. Most tests create a bullet directly from its template; the last lets a guard's
 * animation fire so that the aim is covered too. Damage is read as a drop from 100 health, 5 for a
 * hit, and a bullet's end as the count of EnemyBullet components.
 */
#include <gtest/gtest.h>

#include "engine/scene/ResourceStore.h"
#include "game/enemies/EnemyBullet.h"
#include "game/enemies/ShootingAI.h"
#include "tests/game/enemies/ArmedEnemyFixture.h"

namespace {

using engine::Vec3;

struct Bullets : ::testing::Test {
    /// The content's bullet fired from `at` along +X.
    engine::GameObject& fire(Vec3 at) {
        engine::GameObject* shot = w.world.service<engine::ResourceStore>().load("EnemyBullet");
        return engine::instantiate(*shot, at, engine::lookRotation({1.0f, 0.0f, 0.0f}));
    }
    int alive() const { return static_cast<int>(w.world.findAll<EnemyBullet>().size()); }

    test::TestWorld w;
    test::ArmedEnemyFixture f{w};
};

TEST_F(Bullets, ABulletHurtsThePlayerItMeetsOnceWithTheHitReactionAndIsGone) {
    f.playerObject->transform().setPosition({10.0f, 0.0f, 0.0f});
    // The height of 1.2 lies within the player's capsule, which reaches from -0.05 to 1.85. Its
    // near side is 9.6 away, so a hit within 0.5 s needs a speed above 19 units a second.
    fire({0.0f, 1.2f, 0.0f});
    w.run(0.5);
    EXPECT_EQ(f.player->currentHealth, 95.0f);
    EXPECT_EQ(f.player->hitReactions(), 1);
    EXPECT_EQ(alive(), 0);
}

TEST_F(Bullets, ABulletMadeInsideThePlayerOrAWallMeetsItAtOnce) {
    f.playerObject->transform().setPosition({0.0f, 0.0f, 0.0f});
    w.frames(2);
    // The capsule's radius is 0.4, so a start 0.1 from its axis lies inside it.
    fire({0.1f, 1.2f, 0.0f});
    w.frame();
    EXPECT_EQ(f.player->currentHealth, 95.0f) << "point-blank: the muzzle inside the player";
    EXPECT_EQ(alive(), 0);

    engine::GameObject& wall = w.object("wall");
    wall.transform().setPosition({5.0f, 1.0f, 0.0f});
    wall.addComponent<engine::BoxCollider>().size = {1.0f, 3.0f, 3.0f};
    f.playerObject->transform().setPosition({10.0f, 0.0f, 0.0f});
    w.frames(2);
    fire({5.0f, 1.2f, 0.0f});
    w.run(0.5);
    // Health was not restored after the first shot, so 95 means no further damage; a second hit
    // would give 90.
    EXPECT_EQ(f.player->currentHealth, 95.0f) << "a muzzle inside a wall fires into it";
    EXPECT_EQ(alive(), 0);
}

TEST_F(Bullets, AWallStopsABulletAndOneThatMeetsNothingIsGoneAfterItsLifetime) {
    f.playerObject->transform().setPosition({10.0f, 0.0f, 0.0f});
    engine::GameObject& wall = w.object("wall");
    wall.transform().setPosition({5.0f, 1.0f, 0.0f});
    wall.addComponent<engine::BoxCollider>().size = {0.2f, 3.0f, 3.0f};
    fire({0.0f, 1.2f, 0.0f});
    w.run(0.5);
    EXPECT_EQ(f.player->currentHealth, 100.0f);
    EXPECT_EQ(alive(), 0);

    // Fast frames cannot carry a bullet through a thin wall: each frame's flight is swept.
    fire({0.0f, 1.2f, 0.0f});
    // At more than 19 units a second a frame of 0.25 s covers over 4.8 units, far more than the
    // wall's 0.2.
    w.frames(3, 0.25f);
    EXPECT_EQ(f.player->currentHealth, 100.0f);

    fire({0.0f, 1.2f, 10.0f});
    // At z = 10 the bullet passes both wall and player. Alive at 1.9 s and gone at 2.1 s, it lives
    // about two seconds.
    w.run(1.9);
    EXPECT_EQ(alive(), 1);
    w.run(0.2);
    EXPECT_EQ(alive(), 0);
}

TEST_F(Bullets, TheGuardsPistolClipFiresAtTheAimedMuzzleAndHitsThePlayer) {
    ShootingAI& guard = f.enemy<ShootingAI>("ShootingAI", {0.0f, 0.0f, 0.0f});
    // Setting both flags by hand puts the guard straight into its attack, without waiting for it
    // to notice the player.
    guard.threat = true;
    guard.detected = true;
    guard.Health = 100;
    f.placePlayer(guard, {0.0f, 0.0f, 6.0f});
    w.run(1.5);
    EXPECT_EQ(f.state(guard), "Pistol_Shoot");
    const engine::Transform& muzzle = guard.bulletSpawnPoint.get()->transform();
    // The chest has to stay the player's first child, as the fixture creates it, for front() to
    // find it.
    const Vec3 toChest = glm::normalize(f.playerObject->transform().children().front()->position() -
                                        muzzle.position());
    EXPECT_GT(glm::dot(muzzle.forward(), toChest), 0.999f) << "the late step aims the muzzle";
    EXPECT_LT(f.player->currentHealth, 100.0f);
    // The number of shots within 1.5 s is left open, so the loss need only be a multiple of 5.
    EXPECT_EQ(static_cast<int>(100.0f - f.player->currentHealth) % 5, 0);
}

}  // namespace
