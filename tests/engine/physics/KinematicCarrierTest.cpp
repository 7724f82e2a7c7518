/*
 * Runs each scene in two worlds, one that gathers kinematic sibling bodies into a shared carrier
 * and one that gives each its own body, and requires the same answers from both. A scene is built
 * through the same calls in both rigs, changed alike and stepped together; then velocities,
 * positions, trigger journals and the results of rays and sphere overlaps are compared exactly.
 * Since agreement alone would also hold if no carrier formed, the tests check the carrier and
 * carried body counts as well. One test needs no twin and checks when a carrier forms at all.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace {

using engine::Quat;
using engine::Vec3;

const Quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

Quat turnY(float degrees) {
    return glm::angleAxis(glm::radians(degrees), Vec3(0.0f, 1.0f, 0.0f));
}

/// Destroys a chosen object from its update, in the middle of a frame.
class Destroyer : public engine::Component {
  public:
    // Null means there is nothing to do. It is cleared right after the destroy call, so an order
    // is carried out once and the pointer is not used again.
    engine::GameObject* target = nullptr;
    void onUpdate() override {
        if (target) {
            world().destroy(*target);
            target = nullptr;
        }
    }
};
const engine::Registration<Destroyer> destroyerRegistration("test.CarrierDestroyer", nullptr);

/// A character as the crowd's are built: a root, its body object, and under that kinematic
/// parts (two capsules, one with an offset center, a sphere, a turned box) with their own
/// bodies, plus a foot with no body.
struct Character {
    engine::GameObject* root = nullptr;
    engine::GameObject* body = nullptr;
    // The three lists run in step, in the order the parts are added: 0 hips, 1 spine, 2 head, 3
    // arm. Tests index them directly, so a new part belongs at the end.
    std::vector<engine::GameObject*> parts;
    std::vector<engine::RigidBody*> bodies;
    std::vector<engine::Collider*> colliders;

    engine::GameObject& part(const std::string& name) const {
        for (engine::GameObject* p : parts) {
            if (p->name() == name) {
                return *p;
            }
        }
        // Throwing makes a misspelt name fail the test at once, where a null result would be
        // dereferenced by the callers. The foot is not in the list, so asking for it ends here
        // too.
        throw std::runtime_error("no part " + name);
    }
    engine::RigidBody& bodyOf(const std::string& name) const {
        return *part(name).getComponent<engine::RigidBody>();
    }
};

Character character(test::PhysicsRig& r, Vec3 at, float turnDegrees = 0.0f) {
    Character c;
    c.root = &r.object("character", at);
    c.root->transform().setRotation(turnY(turnDegrees));
    c.body = &r.object("body", at, c.root);
    auto add = [&](const std::string& name, Vec3 local) -> engine::GameObject& {
        auto& o = r.object(name, Vec3(0.0f), c.body);
        // The place given to object() is only a placeholder; the part's pose is set relative to
        // the body object, whatever place and turn the root has.
        o.transform().setLocalPosition(local);
        c.parts.push_back(&o);
        return o;
    };
    c.colliders.push_back(&r.capsule(add("hips", Vec3(0.0f, 1.0f, 0.0f)), 0.2f, 0.5f));
    auto& spine = r.capsule(add("spine", Vec3(0.0f, 1.35f, 0.0f)), 0.2f, 0.5f);
    // The center lies off the object's origin, so the comparison also covers a shape whose offset
    // has to be combined with its part's pose.
    spine.center = Vec3(0.0f, 0.05f, 0.02f);
    c.colliders.push_back(&spine);
    c.colliders.push_back(&r.sphere(add("head", Vec3(0.0f, 1.7f, 0.0f)), 0.15f));
    auto& arm = add("arm", Vec3(0.9f, 1.3f, 0.0f));
    arm.transform().setLocalRotation(glm::angleAxis(glm::radians(30.0f), Vec3(0.0f, 0.0f, 1.0f)));
    c.colliders.push_back(&r.box(arm, Vec3(0.1f, 0.5f, 0.1f)));
    for (engine::GameObject* p : c.parts) {
        // Every part gets the same damping and friction. This matters for sharing:
        // PartsLeaveTheirCarrierAndJoinAgain expects a part to drop out once its rolling friction
        // differs from the others'.
        auto& b = r.body(*p, 1.0f, true);
        b.drag = 0.1f;
        b.angularDrag = 0.5f;
        b.rollingFriction = 0.05f;
        c.bodies.push_back(&b);
    }
    r.object("foot", Vec3(0.0f), c.body).transform().setLocalPosition(Vec3(-0.15f, 0.1f, 0.0f));
    return c;
}

/// The same scene twice, once with carriers (the default) and once without.
struct Twins {
    test::PhysicsRig carried;
    test::PhysicsRig alone;
    // The carried world comes first, so in lists filled by looping over the rigs, index 0 is the
    // carried twin and 1 the other. The pointers aim into this very object, so hand Twins on by
    // reference: a copied array would still point at the source's rigs.
    std::array<test::PhysicsRig*, 2> rigs{&carried, &alone};

    // Switched off before anything is built or stepped, so this world serves as the reference
    // throughout.
    Twins() { alone.physics().setKinematicCarriers(false); }

    // Both worlds must advance by the same number of steps before they are compared; stepping one
    // rig by itself would make exact equality meaningless.
    void step(int count = 1) {
        for (test::PhysicsRig* r : rigs) {
            r->step(count);
        }
    }
};

// Joins the collider's name and that of the transform the hit reports, so a hit that names the
// right part but the wrong transform still shows as a difference.
std::string describe(const engine::RaycastHit& hit) {
    return hit.collider->gameObject().name() + "@" + hit.transform->gameObject().name();
}

/// Every query a game asks, from a fan of origins around `center`, gives bit for bit the same
/// answers in both worlds (colliders found by name: the twins' objects are distinct).
void expectSameQueries(Twins& t, Vec3 center) {
    std::vector<Vec3> origins;
    // Twelve origins on a circle of radius 3, 30 degrees apart, climbing from 0.6 to 0.6 + 0.12 *
    // 11 = 1.92, so the rays come in from all sides at differing slopes.
    for (int i = 0; i < 12; ++i) {
        const float angle = glm::radians(30.0f * static_cast<float>(i));
        const float height = 0.6f + 0.12f * static_cast<float>(i);
        origins.push_back(center + Vec3(3.0f * std::cos(angle), height, 3.0f * std::sin(angle)));
    }
    for (const Vec3& origin : origins) {
        for (const Vec3& aim : {Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 1.7f, 0.0f),
                                Vec3(0.8f, 1.4f, 0.0f), Vec3(0.05f, 1.2f, -0.1f)}) {
            // The aims are not turned or scaled with the character, so in some poses a ray may
            // miss. A miss counts as an answer too: both worlds have to miss.
            const Vec3 direction = center + aim - origin;
            const auto a = t.carried.physics().raycast(origin, direction);
            const auto b = t.alone.physics().raycast(origin, direction);
            // Has to stop here on a mismatch, as b is dereferenced below whenever a holds a hit.
            // ASSERT leaves only this function; the calling test goes on.
            ASSERT_EQ(a.has_value(), b.has_value());
            if (a) {
                EXPECT_EQ(describe(*a), describe(*b));
                EXPECT_EQ(a->point, b->point);
                EXPECT_EQ(a->normal, b->normal);
                EXPECT_EQ(a->distance, b->distance);
            }
        }
    }
    // Straight down through every part, and along the arm's height.
    for (const Vec3& from : {center + Vec3(0.0f, 3.0f, 0.0f), center + Vec3(0.9f, 3.0f, 0.0f),
                             center + Vec3(-3.0f, 1.3f, 0.0f)}) {
        const Vec3 direction = from.y > 2.0f ? Vec3(0.0f, -1.0f, 0.0f) : Vec3(1.0f, 0.0f, 0.0f);
        const auto a = t.carried.physics().raycastAll(from, direction);
        const auto b = t.alone.physics().raycastAll(from, direction);
        ASSERT_EQ(a.size(), b.size());
        // Compared index by index, so the twins must agree on the order of the hits as well as on
        // the hits.
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(describe(a[i]), describe(b[i]));
            EXPECT_EQ(a[i].distance, b[i].distance);
        }
    }
    // The radii run from a sphere smaller than any part to one that takes in the whole character.
    for (const float radius : {0.05f, 0.3f, 1.0f, 4.0f}) {
        for (const Vec3& at : {center + Vec3(0.0f, 1.7f, 0.0f), center + Vec3(0.7f, 1.2f, 0.2f),
                               center + Vec3(0.0f, 1.0f, 0.4f)}) {
            // The fullest scene queried here has two characters of four colliders each, so 32
            // slots leave ample room.
            std::array<engine::Collider*, 32> foundA{};
            std::array<engine::Collider*, 32> foundB{};
            const int countA = t.carried.physics().overlapSphere(at, radius, foundA);
            const int countB = t.alone.physics().overlapSphere(at, radius, foundB);
            ASSERT_EQ(countA, countB);
            std::vector<std::string> namesA;
            std::vector<std::string> namesB;
            for (int i = 0; i < countA; ++i) {
                namesA.push_back(foundA[i]->gameObject().name());
                namesB.push_back(foundB[i]->gameObject().name());
            }
            // Overlaps, unlike the ray hits above, may come in a different order in each world, so
            // only the sorted names are compared. A part reported twice would still show.
            std::sort(namesA.begin(), namesA.end());
            std::sort(namesB.begin(), namesB.end());
            EXPECT_EQ(namesA, namesB) << "radius " << radius;
        }
    }
}

TEST(KinematicCarrier, ACharactersPartsShareOneBodyAndAnswerQueriesAsTheirOwn) {
    struct Case {
        const char* what;
        Vec3 at;
        float turn;
        Vec3 scale;
    };
    const Case cases[] = {
        {"at the origin", Vec3(0.0f), 0.0f, Vec3(1.0f)},
        {"far off and turned", Vec3(310.5f, 2.0f, -47.25f), 73.0f, Vec3(1.0f)},
        {"scaled", Vec3(-3.0f, 0.0f, 5.0f), -20.0f, Vec3(1.5f, 0.8f, 1.2f)},
        {"mirrored", Vec3(2.0f, 0.0f, 2.0f), 10.0f, Vec3(-1.0f, 1.0f, 1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Twins t;
        std::vector<Character> characters;
        for (test::PhysicsRig* r : t.rigs) {
            characters.push_back(character(*r, c.at, c.turn));
            // Scaled after the parts are built but before the first step, so the bodies first meet
            // the physics step in their final pose. In the scaled case the head's height becomes
            // 1.7 * 0.8 = 1.36; in the mirrored one the arm changes sides.
            characters.back().root->transform().setLocalScale(c.scale);
        }
        t.step();
        EXPECT_EQ(t.carried.physics().carrierCount(), 1u);
        EXPECT_EQ(t.carried.physics().carriedBodyCount(), 4u);
        // The count is of parts, not of what carries them: four carried parts on one carrier give
        // 4, neither 1 nor 5.
        EXPECT_EQ(t.carried.physics().bodyCount(), 4u) << "each part still counts";
        EXPECT_EQ(t.alone.physics().carrierCount(), 0u);
        expectSameQueries(t, c.at);
    }
}

TEST(KinematicCarrier, WalkingPartsKeepTheirOwnVelocitiesAndPoses) {
    Twins t;
    std::vector<Character> characters;
    for (test::PhysicsRig* r : t.rigs) {
        characters.push_back(character(*r, Vec3(0.0f)));
    }
    // Settles the starting pose first, so the first move in the loop is made by parts that are
    // already carried.
    t.step();
    Vec3 at(0.0f);
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        // Walks, turns, stops for two frames, walks on.
        if (frame < 5 || frame > 6) {
            // Skipped in frames 5 and 6, which hold the position while the turn below still grows
            // by 9 degrees a frame. The ten other frames bring the character to (0.3, 0, 0.11).
            at += Vec3(0.03f, 0.0f, 0.011f);
        }
        for (const Character& c : characters) {
            c.root->transform().setPositionAndRotation(at, turnY(9.0f * static_cast<float>(frame)));
        }
        t.step();
        for (std::size_t i = 0; i < characters[0].bodies.size(); ++i) {
            EXPECT_EQ(characters[0].bodies[i]->velocity(), characters[1].bodies[i]->velocity());
            EXPECT_EQ(characters[0].bodies[i]->angularVelocity(),
                      characters[1].bodies[i]->angularVelocity());
        }
        // Moving the root leaves each part's pose on its parent unchanged, so walking must not
        // make any part leave the carrier.
        EXPECT_EQ(t.carried.physics().carriedBodyCount(), 4u);
        expectSameQueries(t, at);
    }
    // Guards against an empty pass: the twins would also agree if every velocity were zero.
    EXPECT_GT(glm::length(characters[0].bodies[0]->velocity()), 0.5f) << "the parts do walk";
}

TEST(KinematicCarrier, PartsLeaveTheirCarrierAndJoinAgain) {
    Twins t;
    std::vector<Character> characters;
    std::vector<engine::GameObject*> destroyers;
    for (test::PhysicsRig* r : t.rigs) {
        characters.push_back(character(*r, Vec3(1.0f, 0.0f, -2.0f)));
        destroyers.push_back(&r->object("destroyer", Vec3(0.0f)));
        destroyers.back()->addComponent<Destroyer>();
    }
    t.step();

    struct Change {
        const char* what;
        // Called once for each twin with that twin's own character and destroyer, so a change must
        // act only on its arguments.
        std::function<void(Character&, engine::GameObject& destroyer)> apply;
        // The counts expected in the carried world after the one step that follows the change.
        std::size_t carried;
        std::size_t carriers;
    };
    // The rows build on one another: each starts from the state the last one left, so they can't
    // be reordered or dropped alone. A part moved on its parent is expected out for that step and
    // back after a step in which it held still. A part whose friction is restored, or whose body
    // is switched on again, having held still meanwhile, is expected back in the same step.
    const std::vector<Change> changes{
        {"nothing", [](Character&, engine::GameObject&) {}, 4, 1},
        {"the arm turns dynamic",
         [](Character& c, engine::GameObject&) { c.bodyOf("arm").isKinematic = false; }, 3, 1},
        {"the arm falls: the others break up beside a dynamic body",
         [](Character&, engine::GameObject&) {}, 0, 0},
        {"the arm turns kinematic again",
         [](Character& c, engine::GameObject&) { c.bodyOf("arm").isKinematic = true; }, 0, 0},
        {"the arm held still for a step: it joins", [](Character&, engine::GameObject&) {}, 4, 1},
        {"the head moves on its parent",
         [](Character& c, engine::GameObject&) {
             c.part("head").transform().setLocalPosition(Vec3(0.0f, 1.75f, 0.05f));
         },
         3, 1},
        {"the head moves again",
         [](Character& c, engine::GameObject&) {
             // A second move in a row keeps the head out, since it has not yet held still for a
             // step.
             c.part("head").transform().setLocalRotation(turnY(15.0f));
         },
         3, 1},
        {"the head held still: it joins", [](Character&, engine::GameObject&) {}, 4, 1},
        {"the spine's rolling friction changes",
         [](Character& c, engine::GameObject&) { c.bodyOf("spine").rollingFriction = 0.2f; }, 3, 1},
        {"and back: it joins as it held still",
         [](Character& c, engine::GameObject&) { c.bodyOf("spine").rollingFriction = 0.05f; }, 4,
         1},
        {"the hips' body is switched off",
         [](Character& c, engine::GameObject&) { c.bodyOf("hips").setEnabled(false); }, 3, 1},
        {"and on", [](Character& c, engine::GameObject&) { c.bodyOf("hips").setEnabled(true); }, 4,
         1},
        {"the head moves under the spine",
         [](Character& c, engine::GameObject&) {
             // From here on the head stays out even when it holds still, because a carrier gathers
             // children of one parent and the head is now alone under the spine. That leaves hips,
             // spine and arm, 3, and 2 in the next row without the arm.
             c.part("head").transform().setParent(&c.part("spine").transform());
         },
         3, 1},
        {"the arm is destroyed in the middle of a frame",
         [](Character& c, engine::GameObject& destroyer) {
             // Only gives the order; the arm is destroyed when the destroyer's onUpdate runs,
             // during the step below.
             destroyer.getComponent<Destroyer>()->target = &c.part("arm");
         },
         2, 1},
        {"the whole character walks",
         [](Character& c, engine::GameObject&) {
             c.root->transform().setPositionAndRotation(Vec3(1.5f, 0.0f, -2.0f), turnY(40.0f));
         },
         2, 1},
        {"the body object is mirrored",
         [](Character& c, engine::GameObject&) {
             // The mirroring sits on the parent the remaining parts share, so it changes them
             // together and hips and spine stay carried.
             c.body->transform().setLocalScale(Vec3(-1.0f, 1.0f, 1.0f));
         },
         2, 1},
        {"the last two parts leave the world",
         [](Character& c, engine::GameObject&) {
             // Takes the two parts out in different ways, one by its body and one by its whole
             // object. The carrier has to go with them, hence 0 carriers.
             c.bodyOf("hips").setEnabled(false);
             c.bodyOf("spine").gameObject().setActive(false);
         },
         0, 0},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        for (std::size_t i = 0; i < 2; ++i) {
            change.apply(characters[i], *destroyers[i]);
        }
        t.step();
        EXPECT_EQ(t.carried.physics().carriedBodyCount(), change.carried);
        EXPECT_EQ(t.carried.physics().carrierCount(), change.carriers);
        EXPECT_EQ(t.carried.physics().bodyCount(), t.alone.physics().bodyCount());
        EXPECT_EQ(t.alone.physics().carrierCount(), 0u);
        for (std::size_t i = 0; i < characters[0].bodies.size(); ++i) {
            // Index 3 is the arm, whose pointers dangle once it is destroyed, so this check must
            // come before anything reads them. The arm is last in the lists, so the break passes
            // over no other part.
            if (change.carried < 3 && i == 3) {
                break;  // the arm is gone
            }
            SCOPED_TRACE(characters[0].parts[i]->name());
            EXPECT_EQ(characters[0].parts[i]->transform().position(),
                      characters[1].parts[i]->transform().position());
            EXPECT_EQ(characters[0].bodies[i]->velocity(), characters[1].bodies[i]->velocity());
        }
        expectSameQueries(t, characters[0].root->transform().position());
    }
}

TEST(KinematicCarrier, SwitchingCarriersOffAndOnKeepsEveryAnswer) {
    Twins t;
    std::vector<Character> characters;
    for (test::PhysicsRig* r : t.rigs) {
        characters.push_back(character(*r, Vec3(0.0f, 0.0f, 4.0f), 30.0f));
        // The two characters stand close enough to overlap, yet each has its own body object as
        // parent, so two carriers are expected, not one.
        characters.push_back(character(*r, Vec3(0.5f, 0.0f, 4.2f), -60.0f));
    }
    t.step();
    EXPECT_EQ(t.carried.physics().carrierCount(), 2u);
    t.carried.physics().setKinematicCarriers(false);
    // Switching off acts within the call, with no step in between. Switching on, further down, is
    // given a step before the carriers are counted.
    EXPECT_EQ(t.carried.physics().carrierCount(), 0u) << "every part has its own body at once";
    EXPECT_FALSE(t.carried.physics().kinematicCarriers());
    expectSameQueries(t, Vec3(0.0f, 0.0f, 4.0f));
    t.step();
    EXPECT_EQ(t.carried.physics().carrierCount(), 0u) << "and none joins while it is off";
    t.carried.physics().setKinematicCarriers(true);
    t.step();
    EXPECT_EQ(t.carried.physics().carrierCount(), 2u);
    EXPECT_EQ(t.carried.physics().carriedBodyCount(), 8u);
    expectSameQueries(t, Vec3(0.0f, 0.0f, 4.0f));
    expectSameQueries(t, Vec3(0.5f, 0.0f, 4.2f));
}

TEST(KinematicCarrier, ALoneKinematicBodyOrOneWithoutAParentKeepsItsOwnBody) {
    test::PhysicsRig r;
    auto& parent = r.object("parent", Vec3(0.0f));
    auto& lone = r.object("lone", Vec3(0.0f, 1.0f, 0.0f), &parent);
    r.sphere(lone, 0.3f);
    r.body(lone, 1.0f, true);
    auto& dynamicSibling = r.object("dynamic", Vec3(2.0f, 1.0f, 0.0f), &parent);
    r.sphere(dynamicSibling, 0.3f);
    // Shares the parent but is dynamic, so it must not count as a partner for the lone body.
    r.body(dynamicSibling, 1.0f, false, false);
    auto& rootA = r.object("rootA", Vec3(5.0f, 0.0f, 0.0f));
    r.sphere(rootA, 0.3f);
    r.body(rootA, 1.0f, true);
    // Several steps, so that a count of 0 means no carrier is due and not that one had yet to
    // form.
    r.step(3);
    EXPECT_EQ(r.physics().carrierCount(), 0u);
    // A second kinematic child makes a pair to carry.
    auto& second = r.object("second", Vec3(-2.0f, 1.0f, 0.0f), &parent);
    r.sphere(second, 0.3f);
    r.body(second, 1.0f, true);
    r.step();
    // The dynamic sibling does not prevent this: its surface is 2 - 0.3 - 0.3 = 1.4 from the lone
    // sphere's.
    EXPECT_EQ(r.physics().carrierCount(), 1u);
    EXPECT_EQ(r.physics().carriedBodyCount(), 2u);
    const auto hit = r.physics().raycast(Vec3(0.0f, 5.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f));
    ASSERT_TRUE(hit);
    // Here the objects themselves are compared: the hit must name the part, not its parent or its
    // carrier.
    EXPECT_EQ(&hit->collider->gameObject(), &lone);
    EXPECT_EQ(hit->transform, &lone.transform());
}

/// Trigger volumes see each carried part as the collider it is, and a trigger riding one part
/// meets the others but not the part it rides with, whether the volume moves through the
/// character or the character (its carrier brought up to its pose as the volume's pair needs
/// it) through the volume. Each jumps between places clear of the other: where two shapes just
/// come apart, the step a trigger's exit comes at may differ by one (Bullet drops pairs whose
/// bounds parted a few at a time, at a pace set by how many bounds its tree walks met, and a
/// carrier is one set of bounds where its parts were several).
TEST(KinematicCarrier, TriggersMeetCarriedPartsAsTheirOwnColliders) {
    for (const bool characterMoves : {false, true}) {
        SCOPED_TRACE(characterMoves ? "the character walks through the volume"
                                    : "the volume sweeps through the character");
        Twins t;
        std::vector<Character> characters;
        std::vector<engine::GameObject*> sweepers;
        for (test::PhysicsRig* r : t.rigs) {
            characters.push_back(character(*r, Vec3(0.0f)));
            // A sensor on the head reaching down to the spine.
            auto& sensor = r->object("sensor", Vec3(0.0f), &characters.back().part("head"));
            sensor.transform().setLocalPosition(Vec3(0.0f, -0.2f, 0.0f));
            // The sensor gets no body of its own and so belongs to the head's, which is why it
            // must never report the head. Its center, at height 1.5, lies about 0.1 from the spine
            // capsule's center, well inside it.
            r->sphere(sensor, 0.25f, true);
            r->probe(sensor, "sensor");
            // A volume swept through the character.
            auto& sweeper = r->object("sweeper", Vec3(-3.0f, 1.3f, 0.0f));
            r->box(sweeper, Vec3(0.3f, 2.0f, 0.3f), true);
            r->probe(sweeper, "sweeper");
            sweepers.push_back(&sweeper);
        }
        float turn = 0.0f;
        // Stops at the trunk (0), at the arm (0.9) and clear of both (3 either way). At 0 the
        // volume reaches 0.15 to each side, while the tilted arm begins near 0.73, so the stops
        // touch separate parts.
        for (const float x : {-3.0f, 0.0f, 0.0f, 0.9f, 0.9f, 3.0f, 3.0f, 0.9f, 0.0f, -3.0f}) {
            for (std::size_t i = 0; i < 2; ++i) {
                if (characterMoves) {
                    // Where the volume would be, seen from the character.
                    characters[i].root->transform().setPositionAndRotation(Vec3(-x, 0.0f, 0.0f),
                                                                           turnY(turn));
                    sweepers[i]->transform().setPosition(Vec3(0.0f, 1.3f, 0.0f));
                } else {
                    sweepers[i]->transform().setPosition(Vec3(x, 1.3f, 0.0f));
                }
            }
            turn += 4.0f;
            t.step(2);
        }
        // Equal journals mean the same events in the same order, so the checks below need to read
        // only one of them.
        EXPECT_EQ(t.carried.journal, t.alone.journal);
        const auto has = [&](const std::string& line) {
            return std::find(t.carried.journal.begin(), t.carried.journal.end(), line) !=
                   t.carried.journal.end();
        };
        EXPECT_TRUE(has("sensor:enter:spine"));
        EXPECT_FALSE(has("sensor:enter:head")) << "its own body's collider";
        for (const char* part : {"hips", "spine", "head", "arm"}) {
            EXPECT_TRUE(has(std::string("sweeper:enter:") + part)) << part;
            EXPECT_TRUE(has(std::string("sweeper:exit:") + part)) << part;
        }
        EXPECT_EQ(t.carried.physics().carrierCount(), 1u);
        EXPECT_EQ(t.carried.physics().carriedBodyCount(), 4u);
    }
}

/// A dynamic body never meets a carrier: the carrier breaks up before the body comes near, and
/// the parts meet it with bodies of their own, with the bounds and the order they would have had
/// all along; they join again once it is gone.
TEST(KinematicCarrier, ACarrierBreaksUpBeforeADynamicBodyComesNearAndFormsAgainAfter) {
    Twins t;
    std::vector<engine::GameObject*> crates;
    std::vector<Character> characters;
    for (test::PhysicsRig* r : t.rigs) {
        Character c = character(*r, Vec3(0.0f));
        // A tray on the character's shoulders, as a fifth kinematic part.
        auto& tray = r->object("tray", Vec3(0.0f), c.body);
        tray.transform().setLocalPosition(Vec3(0.0f, 2.0f, 0.0f));
        r->box(tray, Vec3(1.5f, 0.1f, 1.5f));
        // Rolling friction is set to the other parts' 0.05 so that the tray can share their
        // carrier; the count of 5 below depends on it.
        r->body(tray, 1.0f, true).rollingFriction = 0.05f;
        characters.push_back(c);
        // A crate held far off, without gravity.
        auto& crate = r->object("crate", Vec3(30.0f, 2.4f, 0.0f));
        r->box(crate, Vec3(0.3f));
        r->body(crate, 1.0f, false, false);
        crates.push_back(&crate);
    }
    t.step(3);
    EXPECT_EQ(t.carried.physics().carriedBodyCount(), 5u) << "nothing dynamic near";
    for (engine::GameObject* crate : crates) {
        // The crate's underside starts at 2.4 - 0.15 = 2.25 and the tray's top is at 2.05, so it
        // drops 0.2 once gravity is on.
        crate->transform().setPosition(Vec3(0.1f, 2.4f, 0.0f));
        crate->getComponent<engine::RigidBody>()->useGravity = true;
    }
    t.step(40);  // the crate lands on the tray
    EXPECT_EQ(t.carried.physics().carriedBodyCount(), 0u) << "broken up beside the crate";
    // The character sets off, then turns; the crate rides on the tray.
    Vec3 at(0.0f);
    float speed = 0.0f;
    for (int frame = 0; frame < 90; ++frame) {
        // Speeds up by 0.0004 a frame to 0.008 at the twentieth, gently enough for friction to
        // take the crate along. Over 90 frames the character covers 0.084 + 70 * 0.008 = 0.644.
        speed = std::min(speed + 0.0004f, 0.008f);
        at.x += speed;
        for (const Character& c : characters) {
            c.root->transform().setPositionAndRotation(
                at, turnY(frame < 60 ? 0.0f : 0.5f * static_cast<float>(frame - 60)));
        }
        t.step();
        // Compared exactly in every frame: a contact solved differently in one world would show at
        // once and not just in the final resting place.
        EXPECT_EQ(crates[0]->transform().position(), crates[1]->transform().position())
            << "frame " << frame;
    }
    const Vec3 a = crates[0]->transform().position();
    // Tray center 2.0, plus half its thickness 0.05, plus half the crate 0.15, gives 2.2.
    EXPECT_NEAR(a.y, 2.2f, 0.02f) << "rests on the tray";
    // The crate was set down at x = 0.1, so passing 0.3 takes more than a little sliding or
    // settling.
    EXPECT_GT(a.x, 0.3f) << "carried along";
    EXPECT_EQ(t.carried.physics().carriedBodyCount(), 0u);
    for (engine::GameObject* crate : crates) {
        // The character stands still from here on, so its parts can join again as soon as the
        // crate is out of the way.
        crate->transform().setPosition(Vec3(40.0f, 2.4f, 0.0f));
    }
    t.step(2);
    EXPECT_EQ(t.carried.physics().carriedBodyCount(), 5u) << "formed again once it is gone";
    expectSameQueries(t, at);
}

}  // namespace
