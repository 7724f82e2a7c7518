/*
 * Puts two identical crowds through the same change, one with the sync's shortcuts on and one with
 * them off, and requires the same text from both after each frame. The text holds exact ray hits
 * and part positions, so a collider left at an old place, size, layer or trigger state makes the
 * twins differ. Both crowds must be stepped and changed in the same order, because the comparison
 * is bit for bit. A second test checks the saving itself by counting how many entries the sync
 * looked at in the last step.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/PhysicsWorld.h"
#include "tests/support/ZombieFixture.h"

// Between steps the physics sync looks again only at what may have changed: the bodies and
// colliders under transforms that moved, and bodies still moving, unless a physics field changed.
// These tests make each kind of change to a crowd of the content's zombies that has stood still,
// and compare every answer with a twin world whose sync looks at everything at every step.

namespace {

using engine::Vec3;
using test::exact;
using test::physicsOf;
using test::ZombieFixture;
using Zombie = ZombieFixture::Zombie;

// The layer one case moves the spine to. seen() casts each ray once with this layer masked out,
// which is how that move becomes visible in the answers.
constexpr int kOtherLayer = 9;

/// Four standing zombies (two close together, as a group stands) on the fixture's floor.
struct StandingCrowd {
    // Both physics settings are made before the first zombie is created, so no body is ever set up
    // under the other setting. Note the inversion: looksAtEverything true means shortcuts off.
    explicit StandingCrowd(bool looksAtEverything, bool carriers = true) {
        physicsOf(w).setSyncShortcuts(!looksAtEverything);
        physicsOf(w).setKinematicCarriers(carriers);
        for (const Vec3& at : {Vec3(0.0f, 0.0f, 0.0f), Vec3(0.8f, 0.0f, 0.3f),
                               Vec3(4.0f, 0.0f, -2.0f), Vec3(-3.0f, 0.0f, 2.0f)}) {
            zombies.push_back(f.zombie({.position = at, .aiState = AiState::Dummy, .health = 10}));
        }
    }

    void frame() { w.frames(1); }

    /// What rays see of every part of every zombie (from two sides, with and without the other
    /// layer, triggers included or not), and where each part is, bit for bit.
    std::vector<std::string> seen() {
        // The order of the lines is fixed by the loops, so two crowds with the same zombies can be
        // compared line by line. Each part gives one position and eight rays: two origins, two
        // masks and two trigger settings.
        std::vector<std::string> lines;
        for (const Zombie& z : zombies) {
            for (engine::GameObject* part : {z.hips, z.spine, z.head}) {
                const Vec3 at = part->transform().position();
                lines.push_back(part->name() + " at " + exact(at));
                // The direction is the part's position minus the origin, so both rays aim at where
                // the transform says the part is. If the collider lagged behind its transform, the
                // hit point or the object hit would change. One ray comes in from a far corner at
                // a low angle, the other almost straight down from 5 above.
                for (const Vec3& from :
                     {Vec3(-15.0f, 1.4f, -15.0f), at + Vec3(0.1f, 5.0f, 0.05f)}) {
                    for (const engine::LayerMask mask :
                         {engine::kAllLayers, ~engine::layerMask(kOtherLayer)}) {
                        for (const auto triggers :
                             {engine::QueryTriggers::Collide, engine::QueryTriggers::Ignore}) {
                            lines.push_back(hit(from, at - from, mask, triggers));
                        }
                    }
                }
            }
            // And the floor beside it.
            lines.push_back(hit(z.position() + Vec3(0.7f, 5.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f),
                                engine::kAllLayers, engine::QueryTriggers::Ignore));
        }
        return lines;
    }

    // Turns a ray's answer into text: the name of the object hit, then point and normal written by
    // exact(), so that even a difference in the last bit fails the comparison. A ray with no hit
    // within 100 units gives "miss", which compares like any other answer.
    std::string hit(Vec3 origin, Vec3 direction, engine::LayerMask mask,
                    engine::QueryTriggers triggers) {
        const auto found = physicsOf(w).raycast(origin, direction, 100.0f, mask, triggers);
        if (!found) {
            return "miss";
        }
        return found->collider->gameObject().name() + " " + exact(found->point) + " " +
               exact(found->normal);
    }

    // Members are built in this order: the fixture takes the world, and the constructor body needs
    // both before it can fill the list.
    test::TestWorld w;
    ZombieFixture f{w};
    std::vector<Zombie> zombies;
};

TEST(StandingCrowdSync, EveryChangeToAStandingCrowdIsSeenAsByASyncThatLooksAtEverything) {
    // A change is applied once to each twin, so it may act only through the crowd it is given. It
    // may also step that crowd, since the twin then steps just as often.
    struct Case {
        const char* name;
        std::function<void(StandingCrowd&)> change;
    };
    // The changed zombie is the one at (0.8, 0, 0.3), the near neighbour of the one at the origin,
    // so its moves also matter to a body close by. The reference keeps the lambda alive to the end
    // of the test, which the cases need because they capture it by reference.
    const auto& zombie = [](StandingCrowd& c) -> Zombie& { return c.zombies[1]; };
    const std::vector<Case> cases = {
        {"a zombie steps aside",
         [&](StandingCrowd& c) {
             zombie(c).root->transform().setPosition(zombie(c).position() + Vec3(0.3f, 0, 0));
         }},
        {"a zombie walks away",
         [&](StandingCrowd& c) {
             zombie(c).root->transform().setPosition(zombie(c).position() + Vec3(2.0f, 0, 1.0f));
         }},
        {"a zombie grows",
         [&](StandingCrowd& c) { zombie(c).root->transform().setLocalScale(Vec3(1.25f)); }},
        {"a zombie grows and shrinks back",
         [&](StandingCrowd& c) {
             // The frame between the two scales makes the sync take in the larger size before it
             // has to go back. The sideways move at the end is needed for the final check: with
             // the scale back at 1 and no move, the crowd could look just as it did before.
             zombie(c).root->transform().setLocalScale(Vec3(1.25f));
             c.frame();
             zombie(c).root->transform().setLocalScale(Vec3(1.0f));
             zombie(c).root->transform().setPosition(zombie(c).position() + Vec3(0.2f, 0, 0));
         }},
        {"its body object is mirrored, a collider off its axis",
         [&](StandingCrowd& c) {
             // With its center 0.3 off the axis in z, the collider lands on the other side when z
             // is mirrored. On the axis the flip would hardly show. The five frames let the new
             // center be taken in first, so the mirroring is then the only change left to notice.
             zombie(c).spine->getComponent<engine::Collider>()->center = Vec3(0.0f, 0.1f, 0.3f);
             for (int i = 0; i < 5; ++i) {
                 c.frame();
             }
             zombie(c).body->transform().setLocalScale(Vec3(1.0f, 1.0f, -1.0f));
         }},
        {"a zombie turns",
         [&](StandingCrowd& c) {
             zombie(c).root->transform().setRotation(
                 glm::angleAxis(glm::radians(70.0f), Vec3(0.0f, 1.0f, 0.0f)));
         }},
        {"its body object moves on the root",
         [&](StandingCrowd& c) {
             zombie(c).body->transform().setLocalPosition(Vec3(0.0f, 0.2f, 0.1f));
         }},
        {"a part moves on its body",
         [&](StandingCrowd& c) {
             zombie(c).head->transform().setLocalPosition(
                 zombie(c).head->transform().localPosition() + Vec3(0.2f, 0.0f, 0.0f));
         }},
        {"the head's sphere grows",
         [&](StandingCrowd& c) {
             zombie(c).head->getComponent<engine::SphereCollider>()->radius = 0.6f;
         }},
        {"the hips' capsule grows",
         [&](StandingCrowd& c) {
             auto& capsule = *zombie(c).hips->getComponent<engine::CapsuleCollider>();
             capsule.height = 3.0f;
             capsule.radius = 0.5f;
         }},
        {"a collider's center moves",
         [&](StandingCrowd& c) {
             zombie(c).spine->getComponent<engine::Collider>()->center = Vec3(0.0f, 0.3f, 0.4f);
         }},
        {"a part becomes a trigger",
         [&](StandingCrowd& c) {
             zombie(c).head->getComponent<engine::Collider>()->isTrigger = true;
         }},
        {"a part moves to another layer",
         [&](StandingCrowd& c) { zombie(c).spine->setLayer(kOtherLayer); }},
        {"a part turns dynamic and falls",
         [&](StandingCrowd& c) {
             zombie(c).spine->getComponent<engine::RigidBody>()->isKinematic = false;
         }},
        {"a pushed part",
         [&](StandingCrowd& c) {
             auto& body = *zombie(c).head->getComponent<engine::RigidBody>();
             body.isKinematic = false;
             body.useGravity = false;
             // The part is already dynamic for one step before the force is added. Gravity is off
             // so that the push, and not a fall, is what moves it.
             c.frame();
             body.addForce(Vec3(0.0f, 0.0f, 400.0f));
         }},
        {"a zombie is killed and falls as a ragdoll",
         [&](StandingCrowd& c) { zombie(c).ai->Damage(10); }},
        {"another zombie is destroyed",
         [&](StandingCrowd& c) {
             // The handle is dropped together with the object, because seen() reads the parts of
             // every zombie still in the list.
             c.w.world.destroy(*c.zombies[0].root);
             c.zombies.erase(c.zombies.begin());
         }},
        {"the floor sinks",
         [&](StandingCrowd& c) {
             for (const auto& object : c.w.world.objects()) {
                 // The object list can hold empty entries, so each pointer is tested before its
                 // name is read.
                 if (object && object->name() == "floor") {
                     object->transform().setPosition(Vec3(30.0f, -0.9f, 0.0f));
                 }
             }
         }},
    };
    for (const bool carriers : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(carriers ? "carried" : "every part a body of its own");
            StandingCrowd inPart(false, carriers);
            StandingCrowd whole(true, carriers);
            // The zombie walks a few steps first, as most of a crowd does, then stands.
            for (int i = 0; i < 25; ++i) {
                // Five steps of (0.02, 0, 0.01) carry the zombie 0.1 in x and 0.05 in z. The
                // remaining 20 frames leave it time to settle. Both twins take the same steps, so
                // they stay equal.
                for (StandingCrowd* crowd : {&inPart, &whole}) {
                    if (i < 5) {
                        Zombie& z = zombie(*crowd);
                        z.root->transform().setPosition(z.position() + Vec3(0.02f, 0, 0.01f));
                    }
                    crowd->frame();
                }
            }
            // These two checks make the comparison meaningful: one sync is really skipping
            // everything and the other really looks at every entry. Without them the test could
            // pass by comparing two syncs that work the same way.
            ASSERT_EQ(physicsOf(inPart.w).lastSyncLooks(), 0u) << "a crowd standing still";
            ASSERT_EQ(physicsOf(whole.w).lastSyncLooks(), physicsOf(whole.w).syncEntries());
            const std::vector<std::string> before = inPart.seen();
            ASSERT_EQ(before, whole.seen());

            c.change(inPart);
            c.change(whole);
            // Comparing after each frame, and not just at the end, also catches a change that is
            // noticed a step late and then catches up.
            for (int i = 0; i < 40; ++i) {
                inPart.frame();
                whole.frame();
                ASSERT_EQ(inPart.seen(), whole.seen()) << "frame " << i;
            }
            // If neither a ray nor a position showed the change, the twins would agree even if
            // both had missed it, and the case would prove nothing.
            EXPECT_NE(inPart.seen(), before) << "the change shows";
        }
    }
}

TEST(StandingCrowdSync, AStepLooksOnlyAtTheZombiesThatMoved) {
    StandingCrowd crowd(false);
    // This crowd is never stepped. It only supplies a body in another world whose field can be
    // written to further down.
    StandingCrowd other(false);
    for (int i = 0; i < 20; ++i) {
        crowd.frame();
    }
    engine::PhysicsWorld& physics = physicsOf(crowd.w);
    EXPECT_EQ(physics.lastSyncLooks(), 0u);
    Zombie& z = crowd.zombies[2];
    z.root->transform().setPosition(z.position() + Vec3(0.05f, 0.0f, 0.0f));
    crowd.frame();
    const std::size_t oneZombie = physics.lastSyncLooks();
    EXPECT_GT(oneZombie, 0u);
    // The moved zombie is one of four alike, so its entries should be about a quarter of the
    // total. Half leaves room without letting the whole crowd through.
    EXPECT_LT(oneZombie, physics.syncEntries() / 2) << "not the whole crowd";
    crowd.frame();
    EXPECT_GT(physics.lastSyncLooks(), 0u) << "its parts moved at the last step: they settle";
    for (int i = 0; i < 3; ++i) {
        crowd.frame();
    }
    EXPECT_EQ(physics.lastSyncLooks(), 0u) << "settled again";

    // A field written anywhere, even to its value's twin in another world, makes the next step
    // look at everything; an equal value does not.
    z.head->getComponent<engine::SphereCollider>()->radius =
        z.head->getComponent<engine::SphereCollider>()->radius;
    crowd.frame();
    EXPECT_EQ(physics.lastSyncLooks(), 0u) << "an equal value";
    other.zombies[0].head->getComponent<engine::RigidBody>()->mass = 3.0f;
    crowd.frame();
    EXPECT_EQ(physics.lastSyncLooks(), physics.syncEntries()) << "a field written elsewhere";
}

}  // namespace
