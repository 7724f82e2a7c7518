/*
 * Checks how a lying character returns to its animation: the clip is chosen from the hips, the
 * root is set on the ground and turned, and the bones blend from the lying pose to the animated
 * one. `Level` builds a floor and a small skeleton; `PoseWriter` plays the animation in the update
 * step, and `RagdollHelper` works over its result in the late step. A test therefore poses the
 * bones first, then calls for the get-up, which records that pose, and only then enables the
 * writer and steps frames.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/SceneEvent.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/enemies/RagdollHelper.h"
#include "plugins/shooter/AIController.h"
#include "tests/support/TestWorld.h"
#include "tests/support/ZombieFixture.h"

namespace {

using engine::Quat;
using engine::Vec3;

constexpr Quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

/// Writes an animated pose every frame, as an animator drives the bones: the listed objects get
/// these local positions and an unrotated local rotation.
class PoseWriter : public engine::Component {
  public:
    std::vector<std::pair<engine::ObjectRef, Vec3>> pose;
    void onUpdate() override {
        // Writing the whole local pose each frame wipes out what the helper blended in the frame
        // before, so the blend always starts from a clean animated pose. Entries whose object is
        // gone are skipped.
        for (const auto& [object, at] : pose) {
            if (engine::GameObject* target = object.get()) {
                target->transform().setLocalPosition(at);
                target->transform().setLocalRotation(kIdentity);
            }
        }
    }
};
const engine::Registration<PoseWriter> poseWriterRegistration("test.PoseWriter", nullptr);

/// Records the two get-up bools in its late step, which runs before that of the RagdollHelper
/// added after it.
class GetUpBoolProbe : public engine::Component {
  public:
    engine::Ref<engine::Animator> animator;
    int framesWithBack = 0;
    int framesWithBelly = 0;
    void onLateUpdate() override {
        if (engine::Animator* a = animator.get()) {
            // Counts frames, so a bool raised for a single frame gives exactly 1. Reading ahead of
            // the helper's late step, the probe still sees a bool that the helper lowers in that
            // step.
            framesWithBack += a->getBool("GetUpFromBack") ? 1 : 0;
            framesWithBelly += a->getBool("GetUpFromBelly") ? 1 : 0;
        }
    }
};
const engine::Registration<GetUpBoolProbe> probeRegistration("test.GetUpBoolProbe", nullptr);

// Plain pointers to objects and components held by the world of a `Level`, so they must not be
// used after that level is gone.
struct Character {
    engine::GameObject* root = nullptr;
    engine::GameObject* hips = nullptr;
    engine::GameObject* head = nullptr;
    engine::Animator* animator = nullptr;
    GetUpBoolProbe* probe = nullptr;
    PoseWriter* writer = nullptr;
    RagdollHelper* helper = nullptr;
};

/// A world with a floor and lying characters.
struct Level {
    /// A solid floor whose top is at `top`.
    void floor(float top) {
        auto& object = w.object("floor");
        // The box is 1 high, so its centre lies half a unit under the top: for a top of 0.4 it is
        // at -0.1 and the box reaches from -0.6 to 0.4.
        object.transform().setPosition({0.0f, top - 0.5f, 0.0f});
        object.addComponent<engine::BoxCollider>().size = {40.0f, 1.0f, 40.0f};
    }

    /// A character lying at `at`: hips (a kinematic body) 0.2 above the root, the head 0.9 along
    /// +Z from it, the feet and toes 0.9 along -Z.
    Character character(Vec3 at) {
        Character c;
        engine::World::BuildScope scope(w.world);
        c.root = &w.object("enemy");
        c.root->transform().setPosition(at);
        c.hips = &w.object("hips", c.root);
        c.hips->transform().setLocalPosition({0.0f, 0.2f, 0.0f});
        c.hips->addComponent<engine::CapsuleCollider>().radius = 0.2f;
        // A kinematic body is not pulled down by gravity, so the hips stay where a test puts them.
        c.hips->addComponent<engine::RigidBody>().isKinematic = true;
        c.head = &w.object("head", c.root);
        c.head->transform().setLocalPosition({0.0f, 0.2f, 0.9f});
        auto& leftFoot = w.object("left foot", c.root);
        leftFoot.transform().setLocalPosition({-0.1f, 0.1f, -0.9f});
        auto& rightFoot = w.object("right foot", c.root);
        rightFoot.transform().setLocalPosition({0.1f, 0.1f, -0.9f});
        auto& leftToes = w.object("left toes", &leftFoot);
        leftToes.transform().setLocalPosition({0.0f, 0.0f, -0.1f});
        auto& rightToes = w.object("right toes", &rightFoot);
        rightToes.transform().setLocalPosition({0.0f, 0.0f, -0.1f});

        c.animator = &c.root->addComponent<engine::Animator>();
        test::useZombieAnimator(w.world, *c.animator);
        using engine::HumanBone;
        c.animator->bones = {{HumanBone::Hips, c.hips},        {HumanBone::Head, c.head},
                             {HumanBone::LeftFoot, &leftFoot}, {HumanBone::RightFoot, &rightFoot},
                             {HumanBone::LeftToes, &leftToes}, {HumanBone::RightToes, &rightToes}};
        c.writer = &c.root->addComponent<PoseWriter>();
        // Off at first, or it would overwrite the lying pose before the get-up has recorded it;
        // tests switch it on afterwards.
        c.writer->setEnabled(false);
        // Has to be added before the helper, because the probe relies on its late step coming
        // first.
        c.probe = &c.root->addComponent<GetUpBoolProbe>();
        c.probe->animator = c.animator;
        c.helper = &c.root->addComponent<RagdollHelper>();
        return c;
    }

    /// Turns the hips so that their forward direction points along `forward`.
    static void faceHips(const Character& c, Vec3 forward) {
        // The up hint is +Z because the tests mostly point the hips straight up or down, where the
        // usual +Y would be parallel to `forward` and leave the rotation undefined.
        c.hips->transform().setRotation(engine::lookRotation(forward, {0.0f, 0.0f, 1.0f}));
    }

    double now() const { return w.world.time().timeSinceStart; }

    test::TestWorld w;
};

struct GetUp : ::testing::Test, Level {};

TEST_F(GetUp, ChoosesTheClipFromTheHipsFacingAndInverse) {
    struct Case {
        const char* lying;
        Vec3 forward;
        bool inverse;
        const char* clip;
    };
    // The sign of the hips' forward y decides. Above zero means the back clip, or with `inverse`
    // set, below zero does; anything else gives the belly clip. That is why a level body, with y
    // at 0, gets the belly clip either way.
    const Case cases[] = {
        {"face up", {0.0f, 1.0f, 0.0f}, false, "GetUpFromBack"},
        {"face up, inverse", {0.0f, 1.0f, 0.0f}, true, "GetUpFromBelly"},
        {"face down", {0.0f, -1.0f, 0.0f}, false, "GetUpFromBelly"},
        {"face down, inverse", {0.0f, -1.0f, 0.0f}, true, "GetUpFromBack"},
        {"level", {1.0f, 0.0f, 0.0f}, false, "GetUpFromBelly"},
        {"level, inverse", {1.0f, 0.0f, 0.0f}, true, "GetUpFromBelly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lying);
        Level level;
        level.floor(0.0f);
        Character body = level.character({0.0f, 0.0f, 0.0f});
        body.helper->inverse = c.inverse;
        level.w.frame();
        Level::faceHips(body, c.forward);
        ASSERT_NEAR(body.hips->transform().forward().y, c.forward.y, 1e-5f);

        body.helper->getUp();
        const std::string other =
            std::string(c.clip) == "GetUpFromBack" ? "GetUpFromBelly" : "GetUpFromBack";
        EXPECT_TRUE(body.animator->getBool(c.clip));
        EXPECT_FALSE(body.animator->getBool(other));
        EXPECT_EQ(body.helper->state, RagdollState::blendToAnim);
        EXPECT_TRUE(body.helper->ragdolled());
    }
}

TEST_F(GetUp, GetUpBoolIsRaisedForOneFrameYetStartsTheClip) {
    floor(0.0f);
    Character c = character({0.0f, 0.0f, 0.0f});
    w.frame();
    faceHips(c, {0.0f, 1.0f, 0.0f});
    // Starts with the animator off, so that the check below shows the get-up switching it on.
    c.animator->setEnabled(false);

    c.helper->CallGetUp(0.0f);
    w.frames(10);
    EXPECT_EQ(c.probe->framesWithBack, 1);
    EXPECT_EQ(c.probe->framesWithBelly, 0);
    EXPECT_FALSE(c.animator->getBool("GetUpFromBack"));
    EXPECT_TRUE(c.animator->enabled());
    EXPECT_EQ(c.animator->currentStateName(), "GetUpFromBack")
        << "the animator saw the bool although it was raised after its step";
}

TEST_F(GetUp, CallGetUpWaitsTheGivenSeconds) {
    floor(0.0f);
    Character c = character({0.0f, 0.0f, 0.0f});
    w.frame();
    const double called = now();
    c.helper->CallGetUp(1.0f);
    // The two loops stop 0.05 s before and after the due time, because the call can only land on a
    // frame and not on the exact second.
    while (now() < called + 0.95) {
        w.frame();
    }
    EXPECT_EQ(c.helper->state, RagdollState::animated);
    while (now() < called + 1.05) {
        w.frame();
    }
    EXPECT_EQ(c.helper->state, RagdollState::blendToAnim);
    EXPECT_NEAR(c.helper->ragdollingEndTime, called + 1.0, 0.02);
}

TEST_F(GetUp, RootIsLiftedToTheGroundButNeverBelowZero) {
    // Expected heights are max(ground, 0): 0.4 stays 0.4, while 0 and -3 both give 0. The root
    // starts at 1.5, so it is brought down to the ground in the first two cases.
    for (float ground : {0.4f, 0.0f, -3.0f}) {
        SCOPED_TRACE(ground);
        Level level;
        level.floor(ground);
        Character c = level.character({2.0f, 1.5f, -1.0f});
        level.w.frame();
        c.helper->getUp();
        // The root is moved during the frame after `getUp`, so the position is read only after
        // this step.
        level.w.frame();
        const Vec3 root = c.root->transform().position();
        EXPECT_NEAR(root.y, std::max(ground, 0.0f), 1e-4f);
        EXPECT_NEAR(root.x, 2.0f, 1e-4f);
        EXPECT_NEAR(root.z, -1.0f, 1e-4f);
    }
}

TEST_F(GetUp, DownwardRayIgnoresTheCharactersOwnColliders) {
    floor(0.0f);
    Character c = character({0.0f, 2.0f, 0.0f});
    {
        // Own colliders right under the root: a plain one and one on a body of its own.
        engine::World::BuildScope scope(w.world);
        // With the root at y 2, the pad spans 0.75 to 1.25 and the shin 1.3 to 1.7. A ray stopped
        // by either would leave the root at 1.25 or 1.7 instead of on the floor at 0.
        auto& pad = w.object("pad", c.root);
        pad.transform().setLocalPosition({0.0f, -1.0f, 0.0f});
        pad.addComponent<engine::BoxCollider>().size = {1.0f, 0.5f, 1.0f};
        auto& shin = w.object("shin", c.root);
        shin.transform().setLocalPosition({0.0f, -0.5f, 0.0f});
        shin.addComponent<engine::SphereCollider>().radius = 0.2f;
        shin.addComponent<engine::RigidBody>().isKinematic = true;
    }
    w.frame();
    c.helper->getUp();
    w.frame();
    EXPECT_NEAR(c.root->transform().position().y, 0.0f, 1e-4f);
}

TEST_F(GetUp, RootIsTurnedSoTheAnimatedBodyLiesAlongTheRagdoll) {
    floor(0.0f);
    Character c = character({0.0f, 0.0f, 0.0f});
    w.frame();
    c.helper->getUp();
    // The get-up clip's first pose has the head along +X of the feet, the ragdoll along +Z.
    c.writer->pose = {{c.head, {0.9f, 0.2f, -0.9f}}};
    c.writer->setEnabled(true);
    w.frame();
    // The feet's middle is at (0, 0.1, -0.9), so the written head lies (0.9, 0) from it in x and
    // z, while the recorded one lay (0, 1.8). Turning +X onto +Z makes the root's right direction
    // (0, 0, 1).
    const Vec3 right = c.root->transform().right();
    EXPECT_NEAR(right.x, 0.0f, 1e-4f);
    EXPECT_NEAR(right.z, 1.0f, 1e-4f);
    const Quat turned = c.root->transform().rotation();

    w.frames(10);
    const Quat later = c.root->transform().rotation();
    EXPECT_NEAR(glm::dot(turned, later), 1.0f, 1e-5f) << "the root is aligned only at first";
}

TEST_F(GetUp, BodyHoldsTheLyingPoseThenMeltsIntoTheAnimationOverTheBlendTime) {
    floor(0.0f);
    Character c = character({0.0f, 0.0f, 0.0f});
    w.frame();
    // Lying: hips off to the side and turned face up.
    c.hips->transform().setLocalPosition({0.6f, 0.2f, 0.0f});
    faceHips(c, {0.0f, 1.0f, 0.0f});
    // Taken before `getUp`, since these are the values the later blend has to start from.
    const Vec3 lying = c.hips->transform().position();
    const Quat lyingRotation = c.hips->transform().rotation();
    c.helper->getUp();
    const double began = now();
    c.writer->pose = {{c.hips, {0.0f, 1.0f, 0.0f}}};
    c.writer->setEnabled(true);

    w.frame();
    EXPECT_LT(glm::distance(c.hips->transform().position(), lying), 1e-4f)
        << "during the first 0.05 s the lying pose is held";

    while (now() < began + 0.05 + 0.25) {
        w.frame();
    }
    // The weight of the lying pose: 1 during the first 0.05 s, then falling to 0 over 0.5 s. At
    // 0.3 s it is 1 - 0.25 / 0.5 = 0.5. The two asserts after it make sure that both poses really
    // take part in the mix.
    const float b =
        std::clamp(1.0f - (static_cast<float>(now()) - c.helper->ragdollingEndTime - 0.05f) / 0.5f,
                   0.0f, 1.0f);
    ASSERT_GT(b, 0.3f);
    ASSERT_LT(b, 0.7f);
    // Goes through the root's present transform, because the helper may have moved and turned the
    // root since the writer's local pose was chosen.
    const Vec3 animated = c.root->transform().transformPoint({0.0f, 1.0f, 0.0f});
    EXPECT_LT(glm::distance(c.hips->transform().position(), animated + (lying - animated) * b),
              1e-3f);
    const Quat expected = engine::slerpClamped(c.root->transform().rotation(), lyingRotation, b);
    // The absolute value is needed because a quaternion and its negative describe the same
    // rotation.
    EXPECT_NEAR(std::abs(glm::dot(c.hips->transform().rotation(), expected)), 1.0f, 1e-4f);
    EXPECT_EQ(c.helper->state, RagdollState::blendToAnim);

    // Hold and blend end at 0.05 + 0.5 = 0.55 s, so 0.65 s is safely past them and only the
    // animated pose should be left.
    while (now() < began + 0.65) {
        w.frame();
    }
    EXPECT_EQ(c.helper->state, RagdollState::animated);
    EXPECT_LT(glm::distance(c.hips->transform().position(),
                            c.root->transform().transformPoint({0.0f, 1.0f, 0.0f})),
              1e-4f);
    EXPECT_FALSE(c.helper->ragdolled());
}

TEST_F(GetUp, SecondGetUpRestartsTheBlendFromItsOwnPose) {
    floor(0.0f);
    Character c = character({0.0f, 0.0f, 0.0f});
    w.frame();
    c.hips->transform().setLocalPosition({0.6f, 0.2f, 0.0f});
    c.helper->getUp();
    w.frames(20);

    // Moves the hips in the middle of the first blend, so the second get-up has a pose of its own
    // to record. The hold below works only if the clock is restarted along with the pose.
    c.hips->transform().setLocalPosition({-0.5f, 0.2f, 0.3f});
    const Vec3 second = c.hips->transform().position();
    c.helper->getUp();
    EXPECT_EQ(c.helper->ragdolledHipPosition, second);
    c.writer->pose = {{c.hips, {0.0f, 1.0f, 0.0f}}};
    c.writer->setEnabled(true);
    w.frame();
    EXPECT_LT(glm::distance(c.hips->transform().position(), second), 1e-4f);
    EXPECT_EQ(c.helper->state, RagdollState::blendToAnim);
}

// Scenes and animation events set the property by its name, "ragdolled".
TEST_F(GetUp, RagdolledPropertyOnlyMovesBetweenItsStates) {
    floor(0.0f);
    Character c = character({0.0f, 0.0f, 0.0f});
    // With `inverse` set, `getUp` would choose the belly clip for a body facing up, so the back
    // clip further down tells the two paths apart.
    c.helper->inverse = true;
    w.frame();
    faceHips(c, {0.0f, 1.0f, 0.0f});
    const auto setRagdolled = [&](bool value) {
        engine::SceneEvent event;
        event.addCall({c.root, &engine::componentType<RagdollHelper>(), "ragdolled", value});
        event.fire();
    };

    setRagdolled(false);
    EXPECT_EQ(c.helper->state, RagdollState::animated) << "false from animated does nothing";

    setRagdolled(true);
    EXPECT_EQ(c.helper->state, RagdollState::ragdolled);
    EXPECT_FALSE(c.animator->enabled());
    EXPECT_TRUE(c.helper->ragdolled());

    setRagdolled(false);
    EXPECT_EQ(c.helper->state, RagdollState::blendToAnim);
    EXPECT_TRUE(c.animator->enabled());
    EXPECT_TRUE(c.animator->getBool("GetUpFromBack")) << "inverse is not consulted here";

    setRagdolled(true);
    EXPECT_EQ(c.helper->state, RagdollState::blendToAnim) << "true only from animated";
}

TEST_F(GetUp, BodyPartsAreTheObjectsWithRigidBodiesParentsFirst) {
    floor(0.0f);
    Character c = character({0.0f, 0.0f, 0.0f});
    {
        engine::World::BuildScope scope(w.world);
        // The root's body is added after that of the hips and still has to come first in the list,
        // so the order follows the hierarchy and not the time of adding.
        c.root->addComponent<engine::RigidBody>().isKinematic = true;
        auto& thigh = w.object("thigh", c.hips);
        thigh.addComponent<engine::RigidBody>().isKinematic = true;
    }
    w.frame();
    ASSERT_EQ(c.helper->bodyParts.size(), 3u);
    EXPECT_EQ(c.helper->bodyParts[0].transform.get(), c.root);
    EXPECT_EQ(c.helper->bodyParts[1].transform.get(), c.hips);
    EXPECT_EQ(c.helper->bodyParts[2].transform.get()->name(), "thigh");
    EXPECT_EQ(c.helper->anim.get(), c.animator);
}

TEST_F(GetUp, TurnOnSwitchesTheControllerAndAgentBackOn) {
    Character c = character({0.0f, 0.0f, 0.0f});
    auto& controller = c.root->addComponent<shooter::AIController>();
    auto& agent = c.root->addComponent<engine::NavMeshAgent>();
    controller.setEnabled(false);
    agent.setEnabled(false);
    // No frame is run afterwards: both components must be on as soon as the call returns.
    c.helper->turnOn();
    EXPECT_TRUE(controller.enabled());
    EXPECT_TRUE(agent.enabled());
}

}  // namespace
