#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/HumanBone.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Value.h"

namespace engine {

// The records a scene fills in to describe an Animator's state machine. They are plain data; an
// animator resolves them once into an AnimatorGraph, which every animator with the same records
// (the copies of one template) shares.

/// What a parameter holds. A trigger is a bool that the transition using it sets back to false.
enum class AnimatorParameterKind : std::uint8_t { Bool, Int, Float, Trigger };

template <>
struct EnumNames<AnimatorParameterKind> {
    static constexpr std::pair<const char*, AnimatorParameterKind> values[] = {
        {"Bool", AnimatorParameterKind::Bool},
        {"Int", AnimatorParameterKind::Int},
        {"Float", AnimatorParameterKind::Float},
        {"Trigger", AnimatorParameterKind::Trigger}};
};

/// A named parameter. Scene members: "name", "kind", "default" (a number: for Bool and Trigger
/// parameters non-zero means true; Int parameters round it to the nearest integer).
struct AnimatorParameter {
    std::string name;
    AnimatorParameterKind kind = AnimatorParameterKind::Bool;
    float defaultValue = 0.0f;
};

/// An operation called by name at a moment of a state. Scene members: "time" (seconds into the
/// state; one after the end of a state that does not loop never fires), "operation" (an
/// operation without argument of a component on the animator's object).
struct AnimatorEvent {
    float timeSeconds = 0.0f;
    std::string operation;
};

/// A state: a clip of `lengthSeconds` that plays once and holds its last frame, or loops.
/// Scene members: "name", "length", "loop", "events".
struct AnimatorState {
    std::string name;
    float lengthSeconds = 1.0f;
    bool loop = false;
    std::vector<AnimatorEvent> events;
};

/// How a condition tests its parameter. If / IfNot: a Bool is true / false, or a Trigger is set
/// (If only). Greater / Less: an Int or Float against the threshold. Equals / NotEqual: an Int
/// against the threshold.
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

template <>
struct EnumNames<AnimatorConditionMode> {
    static constexpr std::pair<const char*, AnimatorConditionMode> values[] = {
        {"If", AnimatorConditionMode::If},           {"IfNot", AnimatorConditionMode::IfNot},
        {"Greater", AnimatorConditionMode::Greater}, {"Less", AnimatorConditionMode::Less},
        {"Equals", AnimatorConditionMode::Equals},   {"NotEqual", AnimatorConditionMode::NotEqual}};
};

/// One test of a transition. Scene members: "parameter", "mode", "threshold".
struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
};

/// A move from one state (or from any, with `from` = "Any") to another when every condition
/// holds, cross-fading over `durationSeconds`. With `hasExitTime` it also waits until the source
/// state has played `exitTime` of its length (1 = once through; loops count on). Scene members:
/// "from", "to", "conditions", "duration", "hasExitTime", "exitTime".
struct AnimatorTransition {
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
    float durationSeconds = 0.0f;
    bool hasExitTime = false;
    float exitTime = 1.0f;
};

/// Which object of the rig is a humanoid bone. Scene members: "bone", "target".
struct AnimatorBone {
    HumanBone bone = HumanBone::Hips;
    ObjectRef target;
};

template <>
struct FieldTraits<AnimatorParameter> {
    static FieldType describe() {
        return structType<AnimatorParameter>({{"name", &AnimatorParameter::name},
                                              {"kind", &AnimatorParameter::kind},
                                              {"default", &AnimatorParameter::defaultValue}});
    }
};

template <>
struct FieldTraits<AnimatorEvent> {
    static FieldType describe() {
        return structType<AnimatorEvent>(
            {{"time", &AnimatorEvent::timeSeconds}, {"operation", &AnimatorEvent::operation}});
    }
};

template <>
struct FieldTraits<AnimatorState> {
    static FieldType describe() {
        return structType<AnimatorState>({{"name", &AnimatorState::name},
                                          {"length", &AnimatorState::lengthSeconds},
                                          {"loop", &AnimatorState::loop},
                                          {"events", &AnimatorState::events}});
    }
};

template <>
struct FieldTraits<AnimatorCondition> {
    static FieldType describe() {
        return structType<AnimatorCondition>({{"parameter", &AnimatorCondition::parameter},
                                              {"mode", &AnimatorCondition::mode},
                                              {"threshold", &AnimatorCondition::threshold}});
    }
};

template <>
struct FieldTraits<AnimatorTransition> {
    static FieldType describe() {
        return structType<AnimatorTransition>({{"from", &AnimatorTransition::from},
                                               {"to", &AnimatorTransition::to},
                                               {"conditions", &AnimatorTransition::conditions},
                                               {"duration", &AnimatorTransition::durationSeconds},
                                               {"hasExitTime", &AnimatorTransition::hasExitTime},
                                               {"exitTime", &AnimatorTransition::exitTime}});
    }
};

template <>
struct FieldTraits<AnimatorBone> {
    static FieldType describe() {
        return structType<AnimatorBone>(
            {{"bone", &AnimatorBone::bone}, {"target", &AnimatorBone::target}});
    }
};

}  // namespace engine
