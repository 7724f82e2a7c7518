/*
 * Checks that moving a zombie's kinematic parts on a shared carrier body changes nothing a player
 * could notice. One test plays the same crowd scenario with and without carriers, records the
 * outcome as text lines and compares them. The others follow the count of carried bodies as
 * zombies die and revive: three parts per standing zombie, none once it has fallen, three again
 * after it is back in its animation. Each count is backed by ray or overlap queries, so the parts
 * must also be found where they stand or lie.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/PhysicsWorld.h"
#include "game/enemies/RocketBlast.h"
#include "tests/support/ZombieFixture.h"

namespace {

using engine::Vec3;
using test::exact;
using test::physicsOf;
using test::ZombieFixture;
using Zombie = ZombieFixture::Zombie;

/// A small crowd of the content's zombies walking their points near each other, as a level has
/// them, in a world with or without carriers.
struct Crowd {
    // The mode is chosen before any zombie is made. Three zombies start within about 1.2 units of
    // each other so that they can block one another's rays, and the fourth stands apart.
    explicit Crowd(bool carriers) {
        physicsOf(w).setKinematicCarriers(carriers);
        const Vec3 starts[] = {
            {0.0f, 0.0f, 0.0f}, {0.9f, 0.0f, 0.3f}, {0.2f, 0.0f, 1.1f}, {6.0f, 0.0f, -2.0f}};
        for (const Vec3& at : starts) {
            zombies.push_back(f.zombie(
                {.position = at, .health = 250, .walkPoints = {at + Vec3(8.0f, 0.0f, 1.0f), at}}));
        }
    }

    /// Which part of which zombie a ray meets, and where, bit for bit.
    std::string hit(Vec3 origin, Vec3 direction) {
        const auto found = physicsOf(w).raycast(origin, direction);
        if (!found) {
            return "miss";
        }
        // Stays "?" when the ray meets something that belongs to no zombie, such as the floor.
        std::string owner = "?";
        for (std::size_t i = 0; i < zombies.size(); ++i) {
            if (found->transform->isSelfOrDescendantOf(zombies[i].root->transform())) {
                owner = std::to_string(i);
            }
        }
        // The name before the @ is the object holding the collider, the one after it the object
        // whose transform the hit reports. Both are recorded, so a hit credited to the carrier
        // instead of the part would show up as a difference.
        return owner + ":" + found->collider->gameObject().name() + "@" +
               found->transform->gameObject().name() + " " + exact(found->point) + " " +
               exact(found->normal) + " " + std::to_string(found->distance);
    }

    // The zombie fixture works on this world, so the world is declared first and outlives it.
    test::TestWorld w;
    ZombieFixture f{w};
    std::vector<Zombie> zombies;
};

/// What a player sees of the crowd: rays aimed at each part of each zombie, shots through the
/// relays the rays meet, then a rocket's blast among them.
std::vector<std::string> playThrough(bool carriers) {
    Crowd crowd(carriers);
    std::vector<std::string> seen;
    crowd.w.frames(20);   // the zombies find the player
    crowd.w.frames(400);  // and walk a while (their first pause is 5 s)
    // Hips, spine and head ride on one carrier per zombie, so four zombies give 12 carried bodies
    // and 4 carriers. Without carriers both counts are 0.
    const std::size_t carried = carriers ? 3 * crowd.zombies.size() : 0;
    EXPECT_EQ(physicsOf(crowd.w).carriedBodyCount(), carried);
    EXPECT_EQ(physicsOf(crowd.w).carrierCount(), carriers ? crowd.zombies.size() : 0);
    for (std::size_t i = 0; i < crowd.zombies.size(); ++i) {
        const Zombie& z = crowd.zombies[i];
        seen.push_back("zombie " + std::to_string(i) + " at " + exact(z.position()));
        for (engine::GameObject* part : {z.hips, z.spine, z.head}) {
            // Two fixed viewpoints look across the crowd, where another zombie may be in the way,
            // and the third looks down from above the zombie itself. With three parts this gives
            // nine rays per zombie.
            for (const Vec3& from : {Vec3(-15.0f, 1.4f, -15.0f), Vec3(12.0f, 2.5f, 6.0f),
                                     z.position() + Vec3(0.1f, 6.0f, -0.05f)}) {
                seen.push_back(crowd.hit(from, part->transform().position() - from));
            }
        }
    }
    // Shots: each ray's first collider takes the attack through its relay.
    const shooter::Damage shot{40, "bullet", {}};
    for (const Zombie& z : crowd.zombies) {
        for (engine::GameObject* part : {z.head, z.spine}) {
            const Vec3 from(-15.0f, 1.4f, -15.0f);
            const auto found =
                physicsOf(crowd.w).raycast(from, part->transform().position() - from);
            // A ray that misses or meets an object without a relay does no damage. The zombie hurt
            // is the one hit first, which need not be the one aimed at; the health lines below
            // record who took it.
            if (found) {
                if (auto* relay = found->collider->gameObject().getComponent<ZombieHitRelay>()) {
                    relay->receiveAttack(shot);
                }
            }
        }
    }
    auto& rocket = crowd.w.object("rocket");
    // The blast goes off beside zombie 0, which starts near two others, so its reach over several
    // zombies' parts is compared as well.
    rocket.transform().setPosition(crowd.zombies[0].position() + Vec3(0.4f, 1.2f, 0.5f));
    auto& blast = rocket.addComponent<RocketBlast>();
    blast.radius = 1.6f;
    blast.innerRadius = 0.5f;
    blast.damage = {30, "explosion", {}};
    blast.explode();
    for (std::size_t i = 0; i < crowd.zombies.size(); ++i) {
        seen.push_back("health " + std::to_string(i) + " " +
                       std::to_string(crowd.zombies[i].ai->CurrentHealth));
    }
    seen.push_back("kills " + std::to_string(GameController::zombieKill));
    seen.push_back("receive lines " + std::to_string(crowd.w.log().count("receive ")));
    return seen;
}

TEST(CarriedZombie, HitsShotsAndBlastsFindTheSamePartsAsWithoutCarriers) {
    const std::vector<std::string> carried = playThrough(true);
    const std::vector<std::string> alone = playThrough(false);
    // The sizes must match before the loop indexes both lists with one counter.
    ASSERT_EQ(carried.size(), alone.size());
    for (std::size_t i = 0; i < carried.size(); ++i) {
        EXPECT_EQ(carried[i], alone[i]) << "line " << i;
    }
    // Two runs that both missed everything would also agree, so this makes sure that the compared
    // lines contain real head hits.
    int hits = 0;
    for (const std::string& line : carried) {
        hits += line.find("@Head ") != std::string::npos ? 1 : 0;
    }
    EXPECT_GT(hits, 3) << "the rays do meet heads";
}

// Two dummies give six carried bodies. Damage equal to the full health of 10 kills one, which must
// release its three parts and leave its neighbour's three in place.
TEST(CarriedZombie, AKilledDummysPartsLeaveTheCarrierFallAndLie) {
    for (const bool carriers : {true, false}) {
        SCOPED_TRACE(carriers ? "carried" : "alone");
        test::TestWorld w;
        physicsOf(w).setKinematicCarriers(carriers);
        ZombieFixture f(w);
        Zombie z = f.zombie({.aiState = AiState::Dummy, .health = 10});
        Zombie other = f.zombie({.position = {5.0f, 0.0f, 0.0f}, .aiState = AiState::Dummy});
        w.frames(15);
        EXPECT_EQ(physicsOf(w).carriedBodyCount(), carriers ? 6u : 0u);
        z.ai->Damage(10);
        f.advance(5.0);
        EXPECT_EQ(physicsOf(w).carriedBodyCount(), carriers ? 3u : 0u) << "the other stands";
        for (engine::GameObject* part : {z.hips, z.spine, z.head}) {
            SCOPED_TRACE(part->name());
            EXPECT_FALSE(part->getComponent<engine::RigidBody>()->isKinematic);
            EXPECT_LT(part->transform().position().y, 0.5f) << "lying on the floor";
            // The ray drops from three units above the part, so it must meet the fallen body where
            // it now lies, not where the part stood before the death.
            const auto hit = physicsOf(w).raycast(part->transform().position() + Vec3(0, 3, 0),
                                                  Vec3(0.0f, -1.0f, 0.0f));
            ASSERT_TRUE(hit);
            EXPECT_TRUE(hit->transform->isSelfOrDescendantOf(z.body->transform()));
        }
        EXPECT_NEAR(other.head->transform().position().y - other.position().y, 1.7f, 1e-5f)
            << "its parts stay up";
    }
}

// Covers both ways back to life, on the spot and at a listed position. They take different times,
// so each case carries its own wait, with a quarter second added as margin.
TEST(CarriedZombie, ARevivedZombiesPartsJoinTheirCarrierOnceTheBlendEnds) {
    struct Case {
        const char* name;
        bool onTheSpot;
        double reviveSeconds;
    };
    for (const Case& c :
         {Case{"on the spot, with the blend", true, 7.5}, Case{"at a position", false, 100.0}}) {
        SCOPED_TRACE(c.name);
        test::TestWorld w;
        ZombieFixture f(w);
        Zombie z = f.zombie({.revivePositions = {{10.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}}});
        z.ai->reviveOnPosOnce = c.onTheSpot;
        // This value is static and shared by all zombies, so it is set afresh for each case
        // instead of keeping what an earlier one left.
        ZombieAI::TempCounter = 1.0f;
        w.frames(15);
        ASSERT_EQ(physicsOf(w).carriedBodyCount(), 3u);
        z.ai->Damage(100);
        w.frames(2);
        EXPECT_EQ(physicsOf(w).carriedBodyCount(), 0u) << "its parts fell or left the world";
        f.advance(c.reviveSeconds + 0.25, 0.25f);
        ASSERT_TRUE(z.ai->gotUp);
        // gotUp is already true before the parts have to be back on the carrier; the extra three
        // seconds let the blend finish and the state return to animated.
        f.advance(3.0);
        EXPECT_EQ(z.helper->state, RagdollState::animated);
        EXPECT_EQ(physicsOf(w).carriedBodyCount(), 3u);
        EXPECT_EQ(physicsOf(w).carrierCount(), 1u);
        for (engine::GameObject* part : {z.hips, z.spine, z.head}) {
            SCOPED_TRACE(part->name());
            EXPECT_TRUE(part->getComponent<engine::RigidBody>()->isKinematic);
            // A sphere of radius 0.01 set 0.02 above the part's position touches only what is
            // right there, so a collider left behind at the old place would not be found. The
            // count is asserted before found[0] is read, as unused slots stay null.
            const Vec3 top = part->transform().position() + Vec3(0.0f, 0.02f, 0.0f);
            std::array<engine::Collider*, 8> found{};
            const int count = physicsOf(w).overlapSphere(top, 0.01f, found);
            ASSERT_GE(count, 1);
            EXPECT_EQ(&found[0]->gameObject(), part) << "found where it stands";
        }
    }
}

}  // namespace
