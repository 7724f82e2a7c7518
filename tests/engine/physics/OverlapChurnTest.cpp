// Sphere overlaps in a world that keeps changing: colliders moved a little (within the bounds
// the broadphase gave them) and far, added, destroyed, disabled and enabled again, put on other
// layers and turned into triggers and back, carried by a kinematic body and by a falling one,
// next to a floor wider than the rest. After every round of changes, each query must give
// exactly the colliders a direct geometric test finds, whether the query runs just after the
// changes or after many queries since.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace {

using engine::Vec3;

class OverlapChurn : public test::PhysicsFixture {
  protected:
    static constexpr float kHalfArea = 30.0f;
    // The floor: its top at y = -0.5, far wider than any ball.
    static constexpr float kFloorHalf = 100.0f;

    struct Ball {
        engine::GameObject* object;
        engine::SphereCollider* collider;
        float radius;
    };

    void SetUp() override {
        floor_ = &box(object("floor", Vec3(0.0f, -1.0f, 0.0f)),
                      Vec3(2.0f * kFloorHalf, 1.0f, 2.0f * kFloorHalf));
        for (int i = 0; i < 300; ++i) {
            addBall();
        }
        // A ball carried by a kinematic body, and one that falls onto the floor.
        carrier_ = &object("carrier", Vec3(0.0f, 0.0f, 0.0f));
        body(*carrier_, 1.0f, true);
        carried_ = {&object("carried", Vec3(1.0f, 0.0f, 0.0f), carrier_), nullptr, 0.5f};
        carried_.collider = &sphere(*carried_.object, carried_.radius);
        auto& faller = object("faller", Vec3(2.0f, 6.0f, 2.0f));
        body(faller, 1.0f);
        falling_ = {&faller, &sphere(faller, 0.7f), 0.7f};
        step();
    }

    Vec3 somewhere() {
        return {random_.range(-kHalfArea, kHalfArea), random_.range(-1.0f, 3.0f),
                random_.range(-kHalfArea, kHalfArea)};
    }

    void addBall() {
        const float radius = random_.range(0.1f, 1.5f);
        auto& o = object("ball" + std::to_string(named_++), somewhere());
        o.setLayer(random_.range(4));
        balls_.push_back({&o, &sphere(o, radius, random_.range(5) == 0), radius});
    }

    // A round of changes to about a tenth of the balls, then a physics step.
    void churn() {
        for (std::size_t i = 0; i < balls_.size(); ++i) {
            if (random_.range(10) != 0) {
                continue;
            }
            Ball& ball = balls_[i];
            switch (random_.range(7)) {
                case 0:  // a nudge the broadphase's slack may absorb
                    ball.object->transform().setPosition(
                        ball.object->transform().position() +
                        Vec3(random_.range(-0.1f, 0.1f), 0.0f, random_.range(-0.1f, 0.1f)));
                    break;
                case 1:
                    ball.object->transform().setPosition(somewhere());
                    break;
                case 2:
                    ball.collider->setEnabled(!ball.collider->enabled());
                    break;
                case 3:
                    ball.object->setActive(!ball.object->activeInHierarchy());
                    break;
                case 4:
                    ball.object->setLayer(random_.range(4));
                    break;
                case 5:
                    ball.collider->isTrigger = !ball.collider->isTrigger;
                    break;
                case 6:
                    world().destroy(*ball.object);  // gone by the end of the step below
                    balls_[i] = balls_.back();
                    balls_.pop_back();
                    addBall();
                    break;
            }
        }
        carrier_->transform().setPosition(somewhere());
        step();
    }

    // Whether the ball is in the world and on the query's terms.
    static bool counts(const Ball& ball, engine::LayerMask mask, engine::QueryTriggers triggers) {
        return ball.collider->enabled() && ball.object->activeInHierarchy() &&
               (engine::layerMask(ball.object->layer()) & mask) != 0 &&
               (!ball.collider->isTrigger || triggers == engine::QueryTriggers::Collide);
    }

    // Checks one query against the geometry. Shapes within a hair of the sphere's surface may
    // go either way.
    void check(Vec3 center, float radius, engine::LayerMask mask, engine::QueryTriggers triggers) {
        std::array<engine::Collider*, 512> buffer{};
        const int count = physics().overlapSphere(center, radius, buffer, mask, triggers);
        ASSERT_LT(count, static_cast<int>(buffer.size()));
        std::vector<engine::Collider*> found(buffer.begin(), buffer.begin() + count);
        std::sort(found.begin(), found.end());
        ASSERT_EQ(std::adjacent_find(found.begin(), found.end()), found.end()) << "found twice";
        auto expect = [&](engine::Collider* collider, float gap, const std::string& name) {
            const bool reported = std::binary_search(found.begin(), found.end(), collider);
            if (std::abs(gap) > 1e-3f) {
                EXPECT_EQ(reported, gap < 0.0f) << name << " at " << gap << " from the surface";
            }
        };
        std::vector<engine::Collider*> eligible;
        std::vector<Ball> all = balls_;
        all.push_back(carried_);
        all.push_back(falling_);
        for (const Ball& ball : all) {
            if (!counts(ball, mask, triggers)) {
                continue;
            }
            eligible.push_back(ball.collider);
            const float gap =
                glm::length(ball.object->transform().position() - center) - radius - ball.radius;
            expect(ball.collider, gap, ball.object->name());
        }
        if ((mask & engine::layerMask(0)) != 0) {
            eligible.push_back(floor_);
            const Vec3 nearest = glm::clamp(center, Vec3(-kFloorHalf, -1.5f, -kFloorHalf),
                                            Vec3(kFloorHalf, -0.5f, kFloorHalf));
            expect(floor_, glm::length(center - nearest) - radius, "floor");
        }
        std::sort(eligible.begin(), eligible.end());
        for (engine::Collider* collider : found) {
            EXPECT_TRUE(std::binary_search(eligible.begin(), eligible.end(), collider))
                << collider->gameObject().name() << " is out of the world or off the query's terms";
        }
    }

    engine::Random random_{7};
    int named_ = 0;
    engine::BoxCollider* floor_ = nullptr;
    std::vector<Ball> balls_;
    engine::GameObject* carrier_ = nullptr;
    Ball carried_{};
    Ball falling_{};
};

TEST_F(OverlapChurn, EveryQueryFindsExactlyTheTouchingCollidersAsTheWorldChanges) {
    const engine::LayerMask masks[] = {engine::kAllLayers, engine::layerMask(0),
                                       engine::layerMask(1) | engine::layerMask(3)};
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        churn();
        for (int query = 0; query < 40; ++query) {
            const float radius = query % 10 == 0 ? 0.0f : random_.range(0.5f, 12.0f);
            const auto triggers = random_.range(2) == 0 ? engine::QueryTriggers::Ignore
                                                        : engine::QueryTriggers::Collide;
            check(somewhere(), radius, masks[random_.range(3)], triggers);
            if (HasFailure()) {
                return;
            }
        }
    }
}

}  // namespace
