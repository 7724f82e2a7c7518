#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorDefinition.h"
#include "engine/animation/AnimatorGraph.h"
#include "engine/animation/HumanBone.h"
#include "engine/core/Component.h"
#include "engine/core/Prefetch.h"
#include "engine/core/SharedList.h"

namespace engine {

/// A parameter of one animator, resolved once by name with Animator::paramId so that setting it
/// every frame costs an index and a compare. The default id names nothing: setting it does
/// nothing, reading it gives false or 0. An id is meaningful for the animator that gave it (and
/// for animators with the same parameter list, such as copies of one template).
struct ParamId {
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::uint32_t index = kNone;
    bool valid() const { return index != kNone; }
    friend bool operator==(ParamId, ParamId) = default;
};

/// A state of one animator, resolved once by name with Animator::stateId.
struct StateId {
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::uint32_t index = kNone;
    bool valid() const { return index != kNone; }
    friend bool operator==(StateId, StateId) = default;
};

/// An animation state machine: named states (clips with a length, looping or not, carrying timed
/// events), parameters, and transitions between states whose conditions test the parameters.
///
/// Scene fields: "parameters", "states", "transitions" (see AnimatorDefinition.h),
/// "defaultState" (empty: the first state), "bones" (the humanoid bone lookup), "speed" (a
/// multiplier of the frame time; negative counts as 0).
///
/// The description is read once, at creation or at the first call that needs it, whichever comes
/// first; rebuild() reads it again (changes to the fields in between count from then on). The
/// lists are shared by the copies of a template until one of them is written, and animators whose
/// lists are the same share one resolved state machine (AnimatorGraph); each keeps only its
/// parameter values (bools as bits), its place in its states and its cross-fade. Names that do not
/// resolve (a transition to an unknown state, a condition on an unknown parameter or of a mode its
/// parameter kind has no use for) are written to the engine log as errors and that transition is
/// left out.
///
/// Advancing happens once per frame, after every component's onUpdate (AnimationSystem), so that
/// parameters set in this frame's per-frame steps count in this frame:
/// 1. Transitions are tested: the "Any" transitions first, then those leaving the current state,
///    each group in scene order; the first whose conditions all hold (and whose exit time, if it
///    has one, has come) is taken, and the triggers its conditions test are reset. An "Any"
///    transition never leads into the state already playing (or being faded into). During a
///    cross-fade only "Any" transitions are tested.
/// 2. Time advances by the scaled frame time × speed. A looping state wraps; a state that does
///    not loop stops at its length and holds there. During a cross-fade both states advance.
/// 3. Each event fires when the state's time passes its time: once per pass through the state,
///    again after each wrap of a looping state; an event at 0 fires in the first advance after
///    the state is entered. Only the state being entered (or the current one, without a fade)
///    fires events: a state being faded out lands no more blows. An event calls its operation,
///    with no argument, on the first component of the animator's object whose type registers
///    that operation without argument; when an event's operation switches the state, the events
///    left in that advance are dropped.
///
/// A disabled animator (or one on an inactive object) advances nothing and fires no events; it
/// keeps its state and parameters, and resumes where it was when enabled again.
class Animator : public Component {
  public:
    SharedList<AnimatorParameter> parameters;
    SharedList<AnimatorState> states;
    SharedList<AnimatorTransition> transitions;
    std::string defaultState;
    std::vector<AnimatorBone> bones;

  private:
    // Declared here, before `speed`, so that the three share 16 bytes with it (the per-instance
    // block below): blocks start on 16-byte steps, so a brain's bool set reads one cache line.
    /// The graph's masks of Bools and Triggers among the first 32 parameters (0 before the
    /// build, so that the first set builds).
    std::uint32_t boolMask_ = 0;
    std::uint32_t triggerMask_ = 0;
    /// The first 32 parameters' flags.
    std::uint32_t flags_ = 0;

  public:
    float speed = 1.0f;

    // --- parameters ------------------------------------------------------------------------

    /// The parameter called `name`, or the none id (no log line: callers may probe).
    ParamId paramId(std::string_view name);

    /// Setting through the id of a parameter of another kind is written to the log as a warning
    /// and changes nothing; the none id changes nothing.
    void setBool(ParamId id, bool value) {
        if (id.index < 32) [[likely]] {
            // One test for the common case, a Bool that already has the value: its bit in
            // `same` is set.
            const std::uint32_t same = ~(flags_ ^ (0u - static_cast<std::uint32_t>(value)));
            if (((same & boolMask_) >> id.index) & 1u) [[likely]] {
                return;
            }
            if ((boolMask_ >> id.index) & 1u) {
                flags_ ^= 1u << id.index;
                needsEvaluation_ = true;
                return;
            }
        }
        if (const Param* p = writableSlow(id, AnimatorParameterKind::Bool)) {
            setFlag(p->slot, value);
        }
    }
    /// Sets each of `ids` to its value in `values`: the same as setBool on each in turn, in one
    /// test of the flags for the common case (distinct Bools among the first 32 parameters).
    template <std::size_t N>
    void setBools(const ParamId (&ids)[N], const bool (&values)[N]) {
        std::uint32_t mask = 0;
        std::uint32_t wanted = 0;
        // Every id among the first 32 parameters, none of them twice.
        bool distinctFlags = true;
        for (std::size_t i = 0; i < N; ++i) {
            const std::uint32_t bit = 1u << (ids[i].index % 32);
            distinctFlags = distinctFlags && ids[i].index < 32 && (mask & bit) == 0;
            mask |= bit;
            wanted |= values[i] ? bit : 0u;
        }
        if (distinctFlags && (mask & ~boolMask_) == 0) [[likely]] {
            if ((flags_ ^ wanted) & mask) {
                flags_ = (flags_ & ~mask) | wanted;
                needsEvaluation_ = true;
            }
            return;
        }
        for (std::size_t i = 0; i < N; ++i) {
            setBool(ids[i], values[i]);
        }
    }
    void setInt(ParamId id, int value) {
        if (const Param* p = writable(id, AnimatorParameterKind::Int)) {
            setWord(p->slot, static_cast<std::uint32_t>(value));
        }
    }
    void setFloat(ParamId id, float value) {
        if (const Param* p = writable(id, AnimatorParameterKind::Float)) {
            // Compared as floats, not bits: 0 and -0 are one value, and a NaN is never the same.
            if (std::bit_cast<float>(words_[p->slot]) != value) {
                words_[p->slot] = std::bit_cast<std::uint32_t>(value);
                needsEvaluation_ = true;
            }
        }
    }
    /// Sets a trigger; it stays set until a transition testing it is taken, or resetTrigger.
    void setTrigger(ParamId id) {
        if (id.index < 32 && ((triggerMask_ >> id.index) & 1u)) [[likely]] {
            setFlag(id.index, true);
        } else if (const Param* p = writableSlow(id, AnimatorParameterKind::Trigger)) {
            setFlag(p->slot, true);
        }
    }
    void resetTrigger(ParamId id) {
        if (const Param* p = writable(id, AnimatorParameterKind::Trigger)) {
            flagWord(p->slot) &= ~(1u << (p->slot % 32));
        }
    }
    /// Asks for the memory that parameter sets and reads touch (see
    /// Component::prefetchStepData).
    void prefetchParameters() const;
    /// A Bool's value, or whether a Trigger is set.
    bool getBool(ParamId id) const;
    int getInt(ParamId id) const;
    float getFloat(ParamId id) const;

    /// By name, for convenience: one lookup per call. An unknown name is written to the log as
    /// a warning and changes nothing.
    void setBool(std::string_view name, bool value) { setBool(namedParam(name), value); }
    void setInt(std::string_view name, int value) { setInt(namedParam(name), value); }
    void setFloat(std::string_view name, float value) { setFloat(namedParam(name), value); }
    void setTrigger(std::string_view name) { setTrigger(namedParam(name)); }
    void resetTrigger(std::string_view name) { resetTrigger(namedParam(name)); }
    bool getBool(std::string_view name) const;
    int getInt(std::string_view name) const;
    float getFloat(std::string_view name) const;

    // --- states ------------------------------------------------------------------------------

    /// The state called `name`, or the none id.
    StateId stateId(std::string_view name);

    /// Makes `state` the current state at once, ending any cross-fade. A state that is already
    /// playing (current, or either end of a cross-fade) goes on from where it is, so calling this
    /// every frame is harmless; any other state starts at 0. An unknown name is a warning.
    void play(std::string_view state);
    void play(StateId state);
    /// Makes `state` current at `timeSeconds` into it, restarting it even if it is playing.
    /// Events before that time count as passed.
    void playFrom(std::string_view state, float timeSeconds);
    void playFrom(StateId state, float timeSeconds);
    /// Fades from what is playing into `state` over `durationSeconds` of animator time; `state`
    /// starts at 0. Fading into the state that is already the current one (with no fade) or the
    /// one being faded into does nothing. A duration of 0 or less switches at once.
    void crossFade(std::string_view state, float durationSeconds);
    void crossFade(StateId state, float durationSeconds);
    /// crossFade with the duration given as a fraction of the current state's length.
    void crossFadeNormalized(std::string_view state, float normalizedDuration);

    /// The state playing; during a cross-fade, the state being faded out. Empty without states.
    const std::string& currentStateName() const;
    StateId currentState() const;
    /// Seconds into the current pass of the current state.
    float currentStateTime() const;
    /// Passes through the current state so far plus the fraction of this one (a state of length
    /// 0 reads 1).
    float currentStateNormalizedTime() const;
    bool isInTransition() const;
    /// During a cross-fade, the state being faded into; otherwise empty.
    const std::string& nextStateName() const;
    /// How far a cross-fade has gone, from 0 to 1; 0 when there is none.
    float transitionProgress() const;

    // --- rig -----------------------------------------------------------------------------------

    /// The transform of the object set for `bone` in "bones", or nullptr when the bone is unset
    /// or its object is gone.
    Transform* boneTransform(HumanBone bone) const;

    /// Reads the description fields again: parameters back to their defaults, the default state
    /// entered at 0.
    void rebuild();

    /// Runs one frame of the state machine over `deltaSeconds` of scaled time (before the speed
    /// multiplier). AnimationSystem calls this for every active and enabled animator.
    void advance(float deltaSeconds);

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

  private:
    friend class AnimationSystem;
    using Param = AnimatorGraph::Param;
    using Graph = AnimatorGraph;

    /// A place in a state, carrying what the per-frame advance needs of the state so that it
    /// touches nothing but the animator itself.
    struct Cursor {
        std::uint32_t state = StateId::kNone;
        float timeSeconds = 0.0f;
        std::uint32_t passes = 0;
        float lengthSeconds = 0.0f;
        std::uint32_t nextEvent = 0;
        /// Time of the state's event number nextEvent; infinity when none is left in this pass.
        float nextEventSeconds = 0.0f;
        bool loop = false;
        bool timed = false;
    };

    /// Asks for the memory a quiet advance touches.
    void prefetchAdvance() const { prefetchRange(&speed, &current_ + 1); }
    const Param* writable(ParamId id, AnimatorParameterKind kind) {
        if (id.index < paramCount_ && params_[id.index].kind == kind) [[likely]] {
            return &params_[id.index];
        }
        return writableSlow(id, kind);
    }
    void setFlag(std::uint32_t bit, bool value) {
        std::uint32_t& word = flagWord(bit);
        if (((word >> (bit % 32)) & 1u) != static_cast<std::uint32_t>(value)) [[unlikely]] {
            word ^= 1u << (bit % 32);
            needsEvaluation_ = true;
        }
    }
    void setWord(std::uint32_t slot, std::uint32_t value) {
        if (words_[slot] != value) {
            words_[slot] = value;
            needsEvaluation_ = true;
        }
    }
    std::uint32_t& flagWord(std::uint32_t bit) { return bit < 32 ? flags_ : words_[bit / 32 - 1]; }
    bool flag(std::uint32_t bit) const {
        return ((bit < 32 ? flags_ : words_[bit / 32 - 1]) >> (bit % 32)) & 1u;
    }
    const Param* writableSlow(ParamId id, AnimatorParameterKind kind);
    const Param* readable(ParamId id, bool (*accepts)(AnimatorParameterKind)) const;
    /// Lookups for the by-name calls: they build first and warn about unknown names.
    ParamId namedParam(std::string_view name) const;
    StateId namedState(std::string_view name) const;
    void ensureBuilt() const;
    void build();
    void report(std::string text) const;

    void evaluateTransitions();
    bool ready(const Graph::Transition& transition, const Cursor& at) const;
    bool holds(const Graph::Condition& condition) const;
    void take(const Graph::Transition& transition);
    void enter(std::uint32_t state, float timeSeconds);
    void startFade(std::uint32_t state, float durationSeconds);
    void switched();
    Cursor cursorAt(std::uint32_t state, float timeSeconds) const;
    void seekEvent(Cursor& cursor, std::uint32_t nextEvent) const;
    float normalizedTime(const Cursor& cursor) const;
    /// Advances `cursor` by `stepSeconds`, firing its events when `fire`; false when an event
    /// switched the state or disabled the animator (the rest of the advance is dropped).
    bool advanceCursor(Cursor& cursor, float stepSeconds, bool fire);
    bool fireUpTo(Cursor& cursor, float timeSeconds);
    void fireEvent(const std::string& operation, std::uint32_t state);

    // The per-instance block. What a brain and the per-frame advance touch comes first: the
    // flags and masks a bool set needs (just before `speed`), then the switches and the current
    // state's cursor. The words of Int and Float parameters (and flags past the first 32) live in
    // the animator up to kInlineWords, in moreWords_ past that. params_ and states_ point into the
    // shared graph, which the whole crowd reads.
    static constexpr std::size_t kInlineWords = 2;
    bool built_ = false;
    /// Parameters or the state changed since transitions were last tested.
    bool needsEvaluation_ = true;
    bool transitioning_ = false;
    /// An "Any" transition waits for an exit time.
    bool anyTimed_ = false;
    Cursor current_;
    std::uint32_t* words_ = inlineWords_;
    const Param* params_ = nullptr;
    const Graph::State* states_ = nullptr;
    std::uint32_t paramCount_ = 0;
    std::uint32_t inlineWords_[kInlineWords] = {};
    Cursor next_;
    float fadeElapsedSeconds_ = 0.0f;
    float fadeDurationSeconds_ = 0.0f;
    /// Bumped whenever the state is switched, so an advance can tell that an event switched it.
    std::uint32_t generation_ = 0;
    std::uint32_t systemIndex_ = 0;

    std::unique_ptr<std::uint32_t[]> moreWords_;
    std::shared_ptr<const Graph> graph_;
};

}  // namespace engine
