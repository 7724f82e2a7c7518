// The broadphase skips Bullet's tree walk for kinematic proxies that move clear of every trigger
// and dynamic body. Whatever it skips, the pairs, their order and the pace of the cleanup of
// stale pairs must stay those of Bullet's own broadphase: the same objects, moved the same way
// through both, must leave the same pair arrays and the same cleanup position after every step.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>

#include "engine/core/Random.h"
#include "engine/physics/IndexedBroadphase.h"
#include "engine/physics/PhysicsScene.h"

namespace {

// The scene's rule: pairs of objects that are both static or kinematic, and no trigger, are
// turned down.
class Filter final : public btOverlapFilterCallback {
  public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0,
                                 btBroadphaseProxy* proxy1) const override {
        const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
        return !a->hasContactResponse() || !b->hasContactResponse() ||
               !a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject();
    }
};

enum class Kind { Kinematic, Dynamic, Trigger };

constexpr int kKinematicFlags = btCollisionObject::CF_KINEMATIC_OBJECT;
constexpr int kTriggerFlags =
    btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;

struct Scene {
    const char* name;
    int kinematic;
    int dynamic;
    int triggers;
    // Half the side of the square the objects start in; a small one keeps the crowd touching.
    float spread;
    // How far along X the kinematic bodies' square lies from the others'.
    float apart;
};

class IndexedBroadphaseMatch : public testing::TestWithParam<Scene> {
  protected:
    struct Thing {
        std::unique_ptr<btCollisionObject> object;
        Kind kind;
        btVector3 at;
        btBroadphaseProxy* indexed = nullptr;
        btBroadphaseProxy* plain = nullptr;
    };

    void SetUp() override {
        for (auto* cache : {indexed_.getOverlappingPairCache(), plain_.getOverlappingPairCache()}) {
            cache->setOverlapFilterCallback(&filter_);
        }
        indexed_.m_fupdates = 0;
        plain_.m_fupdates = 0;
        const Scene& scene = GetParam();
        for (int i = 0; i < scene.triggers; ++i) {
            add(Kind::Trigger);
        }
        for (int i = 0; i < scene.dynamic; ++i) {
            add(Kind::Dynamic);
        }
        for (int i = 0; i < scene.kinematic; ++i) {
            add(Kind::Kinematic);
        }
    }

    void TearDown() override {
        for (Thing& thing : things_) {
            remove(thing);
        }
    }

    btVector3 somewhere(Kind kind) {
        const float spread = GetParam().spread;
        const float x = kind == Kind::Kinematic ? GetParam().apart : 0.0f;
        return {x + random_.range(-spread, spread), random_.range(0.0f, 2.0f),
                random_.range(-spread, spread)};
    }

    void add(Kind kind) {
        Thing thing{std::make_unique<btCollisionObject>(), kind, somewhere(kind)};
        thing.object->setUserIndex(engine::detail::kBodyObject);
        thing.object->setCollisionFlags(kind == Kind::Trigger     ? kTriggerFlags
                                        : kind == Kind::Kinematic ? kKinematicFlags
                                                                  : 0);
        const auto [lo, hi] = bounds(thing.at);
        thing.indexed = indexed_.createProxy(lo, hi, 0, thing.object.get(), 1, -1, &dispatcher_);
        thing.plain = plain_.createProxy(lo, hi, 0, thing.object.get(), 1, -1, &dispatcher_);
        things_.push_back(std::move(thing));
    }

    void remove(Thing& thing) {
        indexed_.destroyProxy(thing.indexed, &dispatcher_);
        plain_.destroyProxy(thing.plain, &dispatcher_);
    }

    static std::pair<btVector3, btVector3> bounds(const btVector3& at) {
        const btVector3 half(0.3f, 0.9f, 0.3f);
        return {at - half, at + half};
    }

    void move(Thing& thing, const btVector3& to) {
        thing.at = to;
        const auto [lo, hi] = bounds(to);
        indexed_.setAabb(thing.indexed, lo, hi, &dispatcher_);
        plain_.setAabb(thing.plain, lo, hi, &dispatcher_);
    }

    // One step of changes: most kinematic bodies walk, some jump or stand; dynamic bodies
    // drift; now and then a kinematic body turns dynamic or back, or one leaves and another
    // joins.
    void changeAndStep(int step) {
        for (std::size_t i = 0; i < things_.size(); ++i) {
            Thing& thing = things_[i];
            if (thing.kind == Kind::Trigger) {
                continue;
            }
            const int roll = random_.range(20);
            if (roll < 12) {
                const btVector3 stride(random_.range(-0.15f, 0.15f), 0.0f,
                                       random_.range(-0.15f, 0.15f));
                move(thing, thing.at + stride);
            } else if (roll == 12) {
                move(thing, somewhere(thing.kind));
            } else if (roll == 13 && thing.kind != Kind::Dynamic && step % 3 == 0) {
                const bool dynamic = thing.object->isStaticOrKinematicObject();
                thing.object->setCollisionFlags(dynamic ? 0 : kKinematicFlags);
                indexed_.pairingChanged(thing.indexed);
            } else if (roll == 14 && step % 5 == 0) {
                remove(thing);
                const Kind kind = thing.kind;
                things_[i] = std::move(things_.back());
                things_.pop_back();
                add(kind);
            }
        }
        indexed_.calculateOverlappingPairs(&dispatcher_);
        plain_.calculateOverlappingPairs(&dispatcher_);
    }

    static std::vector<std::pair<int, int>> pairsOf(btDbvtBroadphase& broadphase) {
        std::vector<std::pair<int, int>> pairs;
        const btBroadphasePairArray& array =
            broadphase.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < array.size(); ++i) {
            pairs.emplace_back(array[i].m_pProxy0->m_uniqueId, array[i].m_pProxy1->m_uniqueId);
        }
        return pairs;
    }

    engine::Random random_{11};
    Filter filter_;
    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_{&configuration_};
    engine::detail::IndexedBroadphase indexed_;
    btDbvtBroadphase plain_;
    std::vector<Thing> things_;
};

TEST_P(IndexedBroadphaseMatch, PairsAndTheirCleanupFollowBulletsOwnBroadphase) {
    std::size_t mostPairs = 0;
    for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        changeAndStep(step);
        const auto pairs = pairsOf(plain_);
        ASSERT_EQ(pairsOf(indexed_), pairs);
        ASSERT_EQ(indexed_.m_cid, plain_.m_cid) << "stale pairs cleaned up at another pace";
        mostPairs = std::max(mostPairs, pairs.size());
    }
    EXPECT_GT(mostPairs, 0u) << "the scene never paired anything";
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, IndexedBroadphaseMatch,
    testing::Values(
        // A packed crowd walking past a few zones and loose bodies: nearly every move is skipped.
        Scene{"crowd", 150, 3, 3, 6.0f, 0.0f},
        // Dynamic bodies pairing with each other next to a small crowd: the cleanup's pace
        // depends on the count of the crowd's skipped moves.
        Scene{"busy", 8, 12, 4, 2.5f, 8.0f},
        // Sparse: few overlaps, so pairs come apart and are cleaned up a few at a time.
        Scene{"sparse", 40, 10, 6, 20.0f, 0.0f}),
    [](const testing::TestParamInfo<Scene>& param) { return std::string(param.param.name); });

}  // namespace
