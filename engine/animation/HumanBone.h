/*
 * Lists the bones of a humanoid rig and pairs each with its name as text. The enum gives code a
 * fixed set of values, and the table in the EnumNames specialization connects them to strings;
 * there is no state and no call order to keep.
 */
#pragma once

#include <utility>

#include "engine/core/ComponentRegistry.h"

namespace engine {

/// The bones of a humanoid rig that game code may ask an animator for (Animator::boneTransform).
/// Left and right are the character's own.
enum class HumanBone {
    // Values count up from 0 in this order, so Hips is 0 and RightToes is 24; a bone put in the
    // middle shifts the numbers of those after it.
    Hips,
    Spine,
    Chest,
    UpperChest,
    Neck,
    Head,
    Jaw,
    LeftEye,
    RightEye,
    LeftShoulder,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightShoulder,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    LeftToes,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    RightToes
};

// A bone added to the enum needs a row in this table too, as the compiler does not tie the two
// lists together.
template <>
struct EnumNames<HumanBone> {
    static constexpr std::pair<const char*, HumanBone> values[] = {
        {"Hips", HumanBone::Hips},
        {"Spine", HumanBone::Spine},
        {"Chest", HumanBone::Chest},
        {"UpperChest", HumanBone::UpperChest},
        {"Neck", HumanBone::Neck},
        {"Head", HumanBone::Head},
        {"Jaw", HumanBone::Jaw},
        {"LeftEye", HumanBone::LeftEye},
        {"RightEye", HumanBone::RightEye},
        {"LeftShoulder", HumanBone::LeftShoulder},
        {"LeftUpperArm", HumanBone::LeftUpperArm},
        {"LeftLowerArm", HumanBone::LeftLowerArm},
        {"LeftHand", HumanBone::LeftHand},
        {"RightShoulder", HumanBone::RightShoulder},
        {"RightUpperArm", HumanBone::RightUpperArm},
        {"RightLowerArm", HumanBone::RightLowerArm},
        {"RightHand", HumanBone::RightHand},
        {"LeftUpperLeg", HumanBone::LeftUpperLeg},
        {"LeftLowerLeg", HumanBone::LeftLowerLeg},
        {"LeftFoot", HumanBone::LeftFoot},
        {"LeftToes", HumanBone::LeftToes},
        {"RightUpperLeg", HumanBone::RightUpperLeg},
        {"RightLowerLeg", HumanBone::RightLowerLeg},
        {"RightFoot", HumanBone::RightFoot},
        {"RightToes", HumanBone::RightToes}};
};

}  // namespace engine
