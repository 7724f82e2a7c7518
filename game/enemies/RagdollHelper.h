#pragma once

#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Value.h"

/// Where the get-up blend stands.
enum class RagdollState { animated = 0, ragdolled = 1, blendToAnim = 2 };

namespace engine {
template <>
struct EnumNames<RagdollState> {
    static constexpr std::pair<const char*, RagdollState> values[] = {
        {"animated", RagdollState::animated},
        {"ragdolled", RagdollState::ragdolled},
        {"blendToAnim", RagdollState::blendToAnim}};
};
}  // namespace engine

/// Brings a body lying in a ragdoll pose back under animation, next to the enemy's animator:
/// `getUp` picks the get-up clip from the way the hips face ("GetUpFromBack" or
/// "GetUpFromBelly"), the late step moves and turns the root under the lying body for the first
/// `mecanimToGetUpTransitionTime` seconds, then blends every body part from its lying pose into
/// the animated one over `ragdollToMecanimBlendTime` seconds.
///
/// The get-up bools are raised only until the late step of the frame that raised them. Only this
/// helper raises them, so while it is neither blending nor has raised one it has nothing to do
/// in its late step and leaves that batch, until a get-up begins (a crowd of standing or walking
/// enemies pays nothing for its helpers). Because
/// scheduled operations (`CallGetUp`) run after the animators have advanced in this engine's
/// frame, raising a bool also has the animator test its transitions at once (an advance of no
/// time), so the get-up clip starts in that same frame.
///
/// Bones come from the animator's humanoid lookup; a bone that is not set counts as standing at
/// the root's position with the root's rotation. The root alignment keeps the root at height 0 or
/// above and ignores the character's own colliders.
class RagdollHelper : public engine::Component {
  public:
    /// One rigid body of the character and its pose when the get-up began.
    struct BodyPart {
        engine::ObjectRef transform;
        engine::Vec3 storedPosition{0.0f};
        engine::Quat storedRotation{1.0f, 0.0f, 0.0f, 0.0f};
    };

    bool inverse = false;
    RagdollState state = RagdollState::animated;
    /// Seconds of the pose blend.
    float ragdollToMecanimBlendTime = 0.5f;
    /// Seconds after a get-up began during which the root is re-aligned every frame.
    float mecanimToGetUpTransitionTime = 0.05f;
    /// Time since start (seconds) at which the current get-up began.
    float ragdollingEndTime = -100.0f;
    engine::Vec3 ragdolledHipPosition{0.0f};
    engine::Vec3 ragdolledHeadPosition{0.0f};
    engine::Vec3 ragdolledFeetPosition{0.0f};
    std::vector<BodyPart> bodyParts;
    engine::Ref<engine::Animator> anim;

    void onStart() override;
    void onLateUpdate() override;
    void prefetchStepData() const override;

    /// Begins a get-up after `callTime` seconds.
    void CallGetUp(float callTime);
    void getUp();
    /// The `ragdolled` property: whether the body is not plainly animated (lying, or blending
    /// back). Scenes and animation events set it by that name (registered as the operation
    /// "ragdolled" with a bool); they read the state through the field "state".
    bool ragdolled() const { return state != RagdollState::animated; }
    void setRagdolled(bool value);
    /// Switches the enemy's AI controller, ShootingAI, HUD marker and navigation agent back on.
    void turnOn();
    /// Kept for the scenes that call it; does nothing.
    void setKinematic(bool newValue);

  private:
    /// Steps 1 to 3 of a get-up: the time, the animator, the state and the stored pose.
    void beginBlend();
    void raiseGetUp(bool fromBack);
    engine::Vec3 bonePosition(engine::HumanBone bone) const;
    engine::Transform* bone(engine::HumanBone bone) const;
    float now() const;

    engine::ParamId getUpFromBack_, getUpFromBelly_;
};
