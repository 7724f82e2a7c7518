/*
 * Takes a character from a limp body back to its animation. A get-up first records the lying pose
 * and switches the animator on, then raises the bool for the matching clip. The late step does the
 * rest: it shifts and turns the root so that the clip starts where the body lies, then fades the
 * recorded pose out. `state` links the two halves, and the late step leaves its batch while there
 * is nothing to blend, so a get-up has to ask for it again.
 */
#include "game/enemies/RagdollHelper.h"

#include <algorithm>
#include <functional>

#include <glm/gtx/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "plugins/hud/HudMarker.h"
#include "plugins/shooter/AIController.h"

namespace {

const engine::Registration<RagdollHelper> registration("RagdollHelper", [](auto& t) {
    t.field("inverse", &RagdollHelper::inverse);
    t.field("state", &RagdollHelper::state);
    t.field("ragdollToMecanimBlendTime", &RagdollHelper::ragdollToMecanimBlendTime);
    t.field("mecanimToGetUpTransitionTime", &RagdollHelper::mecanimToGetUpTransitionTime);
    t.field("ragdollingEndTime", &RagdollHelper::ragdollingEndTime);
    t.field("ragdolledHipPosition", &RagdollHelper::ragdolledHipPosition);
    t.field("ragdolledHeadPosition", &RagdollHelper::ragdolledHeadPosition);
    t.field("ragdolledFeetPosition", &RagdollHelper::ragdolledFeetPosition);
    t.field("anim", &RagdollHelper::anim);

    t.op("CallGetUp", &RagdollHelper::CallGetUp);
    t.op("getUp", &RagdollHelper::getUp);
    t.op("ragdolled", &RagdollHelper::setRagdolled);
    t.op("turnOn", &RagdollHelper::turnOn);
    t.op("setKinematic", &RagdollHelper::setKinematic);
});

// The shooting brain lives beside this class, so it is reached through the registry by name.
constexpr const char* kShootingAIType = "ShootingAI";

engine::Component* componentNamed(const engine::GameObject& object, const char* typeName) {
    const engine::ComponentType* type = engine::ComponentRegistry::instance().find(typeName);
    return type ? object.getComponent(*type) : nullptr;
}

/// The shortest rotation turning the direction of `from` onto that of `to`; none for a zero
/// vector.
engine::Quat fromToRotation(engine::Vec3 from, engine::Vec3 to) {
    constexpr float kTiny = 1e-12f;
    // Normalising a vector of no length would divide by zero and carry NaN into the root's
    // rotation.
    if (glm::dot(from, from) < kTiny || glm::dot(to, to) < kTiny) {
        return engine::Quat{1.0f, 0.0f, 0.0f, 0.0f};
    }
    return glm::rotation(glm::normalize(from), glm::normalize(to));
}

engine::Vec3 flat(engine::Vec3 v) {
    return {v.x, 0.0f, v.z};
}

}  // namespace

void RagdollHelper::onStart() {
    // Emptied first so that a second start does not list a part twice. The walk covers the whole
    // hierarchy, and the root itself is listed too when it has a rigid body.
    bodyParts.clear();
    const std::function<void(engine::GameObject&)> collect = [&](engine::GameObject& object) {
        if (object.getComponent<engine::RigidBody>()) {
            bodyParts.push_back(BodyPart{&object});
        }
        for (engine::GameObject* child : object.children()) {
            collect(*child);
        }
    };
    collect(gameObject());
    anim = getComponent<engine::Animator>();
    if (engine::Animator* animator = anim.get()) {
        getUpFromBack_ = animator->paramId("GetUpFromBack");
        getUpFromBelly_ = animator->paramId("GetUpFromBelly");
    }
}

void RagdollHelper::CallGetUp(float callTime) {
    // Scheduled by name, so this text has to match the operation registered above.
    invoke("getUp", callTime);
}

void RagdollHelper::getUp() {
    // Has to come before the bool is raised: it stores the lying pose and enables the animator,
    // which `raiseGetUp` may then advance onto the get-up clip.
    beginBlend();
    const float y = bone(engine::HumanBone::Hips)->forward().y;
    // The sign of the hips' forward height tells back from belly. With a height of 0.8 the back
    // clip is chosen, or the belly clip when `inverse` is set; exactly 0 gives the belly clip
    // either way.
    raiseGetUp(inverse ? y < 0.0f : y > 0.0f);
}

// Acts only on the two changes animated to ragdolled and ragdolled to blending. Other requests are
// ignored, so setting true in the middle of a blend does not interrupt it.
void RagdollHelper::setRagdolled(bool value) {
    if (value && state == RagdollState::animated) {
        if (anim) {
            anim->setEnabled(false);
        }
        state = RagdollState::ragdolled;
    } else if (!value && state == RagdollState::ragdolled) {
        beginBlend();
        raiseGetUp(bone(engine::HumanBone::Hips)->forward().y > 0.0f);
    }
}

void RagdollHelper::beginBlend() {
    ragdollingEndTime = now();
    if (anim) {
        anim->setEnabled(true);
    }
    state = RagdollState::blendToAnim;
    // `onLateUpdate` gives up its step while idle; without this request the blend would never run
    // and the bool would stay raised.
    setStepWanted(engine::BatchedStep::LateUpdate, true);
    for (BodyPart& part : bodyParts) {
        if (engine::GameObject* object = part.transform.get()) {
            part.storedRotation = object->transform().rotation();
            part.storedPosition = object->transform().position();
        }
    }
    ragdolledFeetPosition = 0.5f * (bonePosition(engine::HumanBone::LeftToes) +
                                    bonePosition(engine::HumanBone::RightToes));
    ragdolledHeadPosition = bonePosition(engine::HumanBone::Head);
    ragdolledHipPosition = bonePosition(engine::HumanBone::Hips);
}

void RagdollHelper::raiseGetUp(bool fromBack) {
    engine::Animator* animator = anim.get();
    if (!animator) {
        return;
    }
    engine::ParamId& id = fromBack ? getUpFromBack_ : getUpFromBelly_;
    // An id that was not valid at start is looked up here, and the reference keeps it in the
    // member for the next get-up.
    if (!id.valid()) {
        id = animator->paramId(fromBack ? "GetUpFromBack" : "GetUpFromBelly");
    }
    animator->setBool(id, true);
    // Scheduled work runs after this frame's animation step, and the late step lowers the bool
    // again: without testing the transitions now the animator would never see it raised.
    if (animator->isActiveAndEnabled()) {
        animator->advance(0.0f);
    }
}

void RagdollHelper::prefetchStepData() const {
    if (const engine::Animator* animator = anim.get()) {
        animator->prefetchParameters();
    }
}

void RagdollHelper::onLateUpdate() {
    // Lowered before the state is tested, so that the bools also fall when no blend is running.
    if (engine::Animator* animator = anim.get()) {
        animator->setBool(getUpFromBelly_, false);
        animator->setBool(getUpFromBack_, false);
    }
    if (state != RagdollState::blendToAnim) {
        // Nothing to lower or blend until a get-up begins (beginBlend, raiseGetUp).
        setStepWanted(engine::BatchedStep::LateUpdate, false);
        return;
    }
    engine::Transform& own = transform();
    const float time = now();

    if (time <= ragdollingEndTime + mecanimToGetUpTransitionTime) {
        // Moves the root by the gap between the lying and the animated hips. With lying hips at x
        // = 2 and animated hips at x = 1.5, the root goes 0.5 along x.
        const engine::Vec3 p =
            own.position() + (ragdolledHipPosition - bonePosition(engine::HumanBone::Hips));
        float h = 0.0f;
        auto& physics = world().service<engine::PhysicsWorld>();
        for (const engine::RaycastHit& hit : physics.raycastAll(p, -engine::kUp)) {
            const engine::Transform& hitTransform =
                hit.transform ? *hit.transform : hit.collider->transform();
            if (!hitTransform.isSelfOrDescendantOf(own)) {
                // Keeps the highest hit: points at 0.2 and -1 give 0.2, while -1 alone leaves the
                // starting 0.
                h = std::max(h, hit.point.y);
            }
        }
        // The hips decide only x and z; the height comes from the ground found below them.
        own.setPosition({p.x, h, p.z});

        // Compares the feet-to-head direction of the animated pose with that of the lying one.
        // Both are flattened, so the turn is about the vertical axis and cannot tilt the root.
        const engine::Vec3 a = flat(bonePosition(engine::HumanBone::Head) -
                                    0.5f * (bonePosition(engine::HumanBone::LeftFoot) +
                                            bonePosition(engine::HumanBone::RightFoot)));
        const engine::Vec3 r = flat(ragdolledHeadPosition - ragdolledFeetPosition);
        own.setRotation(own.rotation() * fromToRotation(a, r));
    }

    const float elapsed = time - ragdollingEndTime - mecanimToGetUpTransitionTime;
    float b = elapsed >= 0.0f ? 0.0f : 1.0f;
    if (ragdollToMecanimBlendTime > 0.0f) {
        // `b` is the share of the lying pose. With a get-up begun at 10 s, a transition of 0.05 s
        // and a blend of 0.5 s, it stays 1 until 10.05, is 0.5 at 10.3 and reaches 0 at 10.55. A
        // blend time of 0 skips the division and drops from 1 to 0 at once.
        b = std::clamp(1.0f - elapsed / ragdollToMecanimBlendTime, 0.0f, 1.0f);
    }

    const engine::Transform* hips = anim ? anim->boneTransform(engine::HumanBone::Hips) : nullptr;
    for (const BodyPart& part : bodyParts) {
        engine::GameObject* object = part.transform.get();
        // The root was placed by the alignment above; blending it towards its stored pose would
        // undo that.
        if (!object || &object->transform() == &own) {
            continue;
        }
        engine::Transform& partTransform = object->transform();
        // Only the hips are moved as well as turned. The other parts keep their offsets from their
        // parents, so limbs do not stretch.
        if (&partTransform == hips) {
            const engine::Vec3 current = partTransform.position();
            partTransform.setPosition(current + (part.storedPosition - current) * b);
        }
        partTransform.setRotation(
            engine::slerpClamped(partTransform.rotation(), part.storedRotation, b));
    }
    // The clamp yields an exact 0, so this equality is reached; the next late step then leaves the
    // batch.
    if (b == 0.0f) {
        state = RagdollState::animated;
    }
}

// Parts that are missing are skipped, so the same operation serves enemies with either brain, with
// or without a marker or agent.
void RagdollHelper::turnOn() {
    engine::GameObject& self = gameObject();
    if (auto* controller = self.getComponent<shooter::AIController>()) {
        controller->setEnabled(true);
    }
    if (engine::Component* shooting = componentNamed(self, kShootingAIType)) {
        shooting->setEnabled(true);
    }
    if (auto* marker = self.getComponent<hud::HudMarker>()) {
        marker->show();
    }
    if (auto* agent = self.getComponent<engine::NavMeshAgent>()) {
        agent->setEnabled(true);
    }
}

void RagdollHelper::setKinematic(bool /*newValue*/) {}

engine::Transform* RagdollHelper::bone(engine::HumanBone which) const {
    engine::Transform* found = anim ? anim->boneTransform(which) : nullptr;
    return found ? found : &transform();
}

engine::Vec3 RagdollHelper::bonePosition(engine::HumanBone which) const {
    return bone(which)->position();
}

float RagdollHelper::now() const {
    return static_cast<float>(world().time().timeSinceStart);
}
