#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorDefinition.h"
#include "engine/core/SharedList.h"

namespace engine {

/// An animator's state machine resolved from its scene records: names looked up, events sorted,
/// transitions grouped by the state they leave. It is immutable once made, and every animator
/// whose records are the same shared lists (the copies of one template) uses the same one, so a
/// crowd stores its state machine once; an animator keeps only its own parameter values and place.
///
/// Parameters live in 32-bit words per animator: Bool and Trigger parameter number i as bit i of
/// the flag words (the first in the animator itself, any others at the start of its block of
/// words), Int and Float parameters one word each of the block after them.
struct AnimatorGraph {
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    struct Param {
        AnimatorParameterKind kind = AnimatorParameterKind::Bool;
        /// Bool and Trigger: the bit number (the parameter's number); Int and Float: the word's
        /// place in the block.
        std::uint32_t slot = 0;
    };
    struct State {
        std::string name;
        float lengthSeconds = 0.0f;
        /// Loops and has a length to loop over.
        bool loop = false;
        /// A transition that may leave it waits for an exit time.
        bool timed = false;
        std::uint32_t firstEvent = 0;
        std::uint32_t eventCount = 0;
    };
    struct Condition {
        std::uint32_t param = 0;
        AnimatorConditionMode mode = AnimatorConditionMode::If;
        float threshold = 0.0f;
    };
    struct Transition {
        std::uint32_t to = 0;
        float durationSeconds = 0.0f;
        bool hasExitTime = false;
        float exitTime = 1.0f;
        std::uint32_t firstCondition = 0;
        std::uint32_t conditionCount = 0;
    };

    std::vector<Param> params;
    /// Which of the first 32 parameters are Bools / Triggers.
    std::uint32_t boolMask = 0, triggerMask = 0;
    std::vector<std::string> paramNames;
    /// A new animator's first flag word and block of words: every parameter at its default.
    std::uint32_t defaultFlags = 0;
    std::vector<std::uint32_t> defaultWords;
    std::vector<State> states;
    /// Each state's events, sorted by time (stably: events at one time keep their scene order).
    std::vector<AnimatorEvent> events;
    std::vector<Condition> conditions;
    std::vector<Transition> anyTransitions;
    /// Transitions leaving state i are stateTransitions[transitionStart[i], [i + 1]).
    std::vector<Transition> stateTransitions;
    std::vector<std::uint32_t> transitionStart;
    /// An "Any" transition waits for an exit time.
    bool anyTimed = false;
    /// The state entered at the start; none without states.
    std::uint32_t initialState = kNone;
    /// What was wrong with the records, in the order found; each animator using the graph logs
    /// them as its own.
    std::vector<std::string> problems;

    /// The graph of these records: the one already made from the same shared lists while any
    /// animator still uses it, else a new one (see make).
    static std::shared_ptr<const AnimatorGraph> of(
        const SharedList<AnimatorParameter>& parameters, const SharedList<AnimatorState>& states,
        const SharedList<AnimatorTransition>& transitions, const std::string& defaultState);

    /// Resolves the records. Problems do not stop it: what cannot be resolved is left out.
    static std::shared_ptr<const AnimatorGraph> make(
        const SharedList<AnimatorParameter>& parameters, const SharedList<AnimatorState>& states,
        const SharedList<AnimatorTransition>& transitions, const std::string& defaultState);

    /// The first parameter / state called `name`, or the none index.
    std::uint32_t findParam(std::string_view name) const;
    std::uint32_t findState(std::string_view name) const;

  private:
    // The records it was made from, held so that their identities cannot be reused while the
    // graph lives (a shared list written by its one owner is written in place).
    std::shared_ptr<const void> parameters_, states_, transitions_;
};

/// "Bool", "Int", "Float" or "Trigger".
const char* parameterKindName(AnimatorParameterKind kind);

/// Bools and Triggers: the kinds stored as bits.
inline bool isFlagKind(AnimatorParameterKind kind) {
    return kind == AnimatorParameterKind::Bool || kind == AnimatorParameterKind::Trigger;
}

}  // namespace engine
