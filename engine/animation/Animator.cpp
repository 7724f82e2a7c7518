/*
 * Plays a graph of timed states, in which parameters decide the transitions and passing time fires
 * events that call operations on the object's components. Setup is deferred until first use, so
 * entry points that need the graph call ensureBuilt before touching it. Each advance tests the
 * transitions first, then moves the cursor of the current state and, during a fade, that of the
 * state being faded into. An operation called by an event may switch the state or rebuild the
 * animator, and generation_ tells the code that is stepping a cursor to stop when that has
 * happened.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/animation/AnimationSystem.h"
#include "engine/core/Prefetch.h"
#include "engine/core/World.h"

namespace engine {

namespace {

const engine::Registration<Animator> registration("Animator", [](auto& t) {
    t.field("parameters", &Animator::parameters);
    t.field("states", &Animator::states);
    t.field("transitions", &Animator::transitions);
    t.field("defaultState", &Animator::defaultState);
    t.field("bones", &Animator::bones);
    t.field("speed", &Animator::speed);
});

// More wraps of a looping state than this in one advance skip their events: one huge frame must
// not call an event thousands of times.
constexpr int kMaxWrapsPerAdvance = 64;

const std::string& emptyName() {
    static const std::string empty;
    return empty;
}

bool isInt(AnimatorParameterKind kind) {
    return kind == AnimatorParameterKind::Int;
}
bool isFloat(AnimatorParameterKind kind) {
    return kind == AnimatorParameterKind::Float;
}

}  // namespace

// --- lifecycle ----------------------------------------------------------------------------------

void Animator::onCreate() {
    ensureBuilt();
}

void Animator::onEnable() {
    world().service<AnimationSystem>().add(*this);
}

void Animator::onDisable() {
    // There is no list to leave when the world has no animation system, so this looks the service
    // up without requiring it.
    if (auto* system = world().findService<AnimationSystem>()) {
        system->remove(*this);
    }
}

void Animator::ensureBuilt() const {
    if (!built_) {
        // Reading the description is the one deferred piece of setup; no caller observes an
        // animator in its unbuilt state.
        const_cast<Animator*>(this)->build();
    }
}

void Animator::rebuild() {
    build();
}

void Animator::report(std::string text) const {
    world().log().error(fmt::format("Animator on '{}': {}", gameObject().name(), text));
}

// Starts the animator over: parameters return to their defaults, a running fade is dropped and the
// initial state begins at time zero. params_ and states_ point into the graph, so they must be set
// again whenever graph_ is replaced.
void Animator::build() {
    built_ = true;
    graph_ = AnimatorGraph::of(parameters, states, transitions, defaultState);
    const Graph& graph = *graph_;
    for (const std::string& problem : graph.problems) {
        report(problem);
    }
    boolMask_ = graph.boolMask;
    triggerMask_ = graph.triggerMask;
    params_ = graph.params.data();
    paramCount_ = static_cast<std::uint32_t>(graph.params.size());
    states_ = graph.states.data();
    const std::size_t wordCount = graph.defaultWords.size();
    // Small parameter sets live inside the animator and larger ones in a heap block. Readers go
    // through words_ and need not know which is in use.
    if (wordCount <= kInlineWords) {
        moreWords_.reset();
        words_ = inlineWords_;
    } else {
        moreWords_ = std::make_unique<std::uint32_t[]>(wordCount);
        words_ = moreWords_.get();
    }
    std::copy(graph.defaultWords.begin(), graph.defaultWords.end(), words_);
    flags_ = graph.defaultFlags;
    current_ = Cursor{};
    next_ = Cursor{};
    transitioning_ = false;
    anyTimed_ = graph.anyTimed;
    // Done here as well as in enter, because a graph without an initial state never reaches enter,
    // and an event loop that is still running must notice the rebuild.
    switched();
    if (graph.initialState != Graph::kNone) {
        enter(graph.initialState, 0.0f);
    }
}

// --- parameters ---------------------------------------------------------------------------------

ParamId Animator::paramId(std::string_view name) {
    ensureBuilt();
    return ParamId{graph_->findParam(name)};
}

ParamId Animator::namedParam(std::string_view name) const {
    ensureBuilt();
    const ParamId id{graph_->findParam(name)};
    if (!id.valid()) {
        world().log().warning(
            fmt::format("Animator on '{}' has no parameter \"{}\"", gameObject().name(), name));
    }
    return id;
}

// Gives the parameter only if its kind is exactly the one being written. An index out of range
// gives null silently, while a wrong kind is also logged.
const Animator::Param* Animator::writableSlow(ParamId id, AnimatorParameterKind kind) {
    ensureBuilt();
    if (id.index >= paramCount_) {
        return nullptr;
    }
    const Param& p = params_[id.index];
    if (p.kind == kind) {
        return &p;
    }
    world().log().warning(fmt::format("Animator on '{}': parameter \"{}\" is of kind {}, not {}",
                                      gameObject().name(), graph_->paramNames[id.index],
                                      parameterKindName(p.kind), parameterKindName(kind)));
    return nullptr;
}

// Takes a test instead of a single kind, so that one getter can accept several kinds. The getters
// turn a null result into false or zero.
const Animator::Param* Animator::readable(ParamId id,
                                          bool (*accepts)(AnimatorParameterKind)) const {
    ensureBuilt();
    if (id.index >= paramCount_) {
        return nullptr;
    }
    const Param& p = params_[id.index];
    if (!accepts(p.kind)) {
        world().log().warning(fmt::format("Animator on '{}': parameter \"{}\" is of kind {}",
                                          gameObject().name(), graph_->paramNames[id.index],
                                          parameterKindName(p.kind)));
        return nullptr;
    }
    return &p;
}

void Animator::prefetchParameters() const {
    // The range runs from boolMask_ to just past anyTimed_, so it depends on the order in which
    // the members are declared. A member moved out of that span is no longer prefetched.
    prefetchRange(&boolMask_, &anyTimed_ + 1);
}

bool Animator::getBool(ParamId id) const {
    const Param* p = readable(id, isFlagKind);
    return p && flag(p->slot);
}

int Animator::getInt(ParamId id) const {
    const Param* p = readable(id, isInt);
    // Integers and floats share the same unsigned words. The parameter's kind alone tells how to
    // read the bits, which is why readable checks it first.
    return p ? static_cast<int>(words_[p->slot]) : 0;
}

float Animator::getFloat(ParamId id) const {
    const Param* p = readable(id, isFloat);
    return p ? std::bit_cast<float>(words_[p->slot]) : 0.0f;
}

bool Animator::getBool(std::string_view name) const {
    return getBool(namedParam(name));
}

int Animator::getInt(std::string_view name) const {
    return getInt(namedParam(name));
}

float Animator::getFloat(std::string_view name) const {
    return getFloat(namedParam(name));
}

// --- states -------------------------------------------------------------------------------------

StateId Animator::stateId(std::string_view name) {
    ensureBuilt();
    return StateId{graph_->findState(name)};
}

StateId Animator::namedState(std::string_view name) const {
    ensureBuilt();
    const StateId id{graph_->findState(name)};
    if (!id.valid()) {
        world().log().warning(
            fmt::format("Animator on '{}' has no state \"{}\"", gameObject().name(), name));
    }
    return id;
}

void Animator::play(std::string_view state) {
    play(namedState(state));
}

// Never restarts a state that is already playing. When fading from A at 1.2 s to B at 0.3 s,
// playing B ends the fade and goes on at 0.3 s, playing A drops the fade and goes on at 1.2 s, and
// playing C starts at zero.
void Animator::play(StateId state) {
    ensureBuilt();
    if (state.index >= graph_->states.size()) {
        return;
    }
    if (transitioning_) {
        if (next_.state == state.index) {
            current_ = next_;
        } else if (current_.state != state.index) {
            current_ = cursorAt(state.index, 0.0f);
        }
        transitioning_ = false;
        switched();
    } else if (current_.state != state.index) {
        enter(state.index, 0.0f);
    }
}

void Animator::playFrom(std::string_view state, float timeSeconds) {
    playFrom(namedState(state), timeSeconds);
}

// Unlike play, this moves to the given time even if the state is already current, and it ends any
// fade.
void Animator::playFrom(StateId state, float timeSeconds) {
    ensureBuilt();
    if (state.index < graph_->states.size()) {
        enter(state.index, timeSeconds);
    }
}

void Animator::crossFade(std::string_view state, float durationSeconds) {
    crossFade(namedState(state), durationSeconds);
}

void Animator::crossFade(StateId state, float durationSeconds) {
    ensureBuilt();
    if (state.index >= graph_->states.size()) {
        return;
    }
    // During a fade the state being faded into counts as the present one, so asking for it again
    // does not restart the fade.
    const std::uint32_t target = transitioning_ ? next_.state : current_.state;
    if (state.index != target) {
        startFade(state.index, durationSeconds);
    }
}

void Animator::crossFadeNormalized(std::string_view state, float normalizedDuration) {
    ensureBuilt();
    const StateId id = namedState(state);
    // The duration is a fraction of the current state's length, not the target's: 0.25 of a 2 s
    // state fades for 0.5 s. Without a current state the length is zero, and startFade then
    // switches at once.
    const float length =
        current_.state < graph_->states.size() ? states_[current_.state].lengthSeconds : 0.0f;
    crossFade(id, normalizedDuration * length);
}

const std::string& Animator::currentStateName() const {
    ensureBuilt();
    return current_.state < graph_->states.size() ? states_[current_.state].name : emptyName();
}

StateId Animator::currentState() const {
    ensureBuilt();
    return StateId{current_.state};
}

float Animator::currentStateTime() const {
    ensureBuilt();
    return current_.timeSeconds;
}

float Animator::currentStateNormalizedTime() const {
    ensureBuilt();
    return normalizedTime(current_);
}

bool Animator::isInTransition() const {
    ensureBuilt();
    return transitioning_;
}

const std::string& Animator::nextStateName() const {
    ensureBuilt();
    return transitioning_ ? states_[next_.state].name : emptyName();
}

float Animator::transitionProgress() const {
    ensureBuilt();
    if (!transitioning_) {
        return 0.0f;
    }
    // The divisor is above zero here, because startFade enters the state directly for a duration
    // of zero or less and starts no fade.
    return std::clamp(fadeElapsedSeconds_ / fadeDurationSeconds_, 0.0f, 1.0f);
}

Transform* Animator::boneTransform(HumanBone bone) const {
    // An entry whose target is gone is passed over, so a later entry for the same bone can still
    // answer.
    for (const AnimatorBone& entry : bones) {
        if (entry.bone == bone) {
            if (GameObject* target = entry.target.get()) {
                return &target->transform();
            }
        }
    }
    return nullptr;
}

// --- advancing ----------------------------------------------------------------------------------

Animator::Cursor Animator::cursorAt(std::uint32_t state, float timeSeconds) const {
    const Graph::State& s = states_[state];
    Cursor cursor;
    cursor.state = state;
    cursor.lengthSeconds = s.lengthSeconds;
    cursor.loop = s.loop;
    cursor.timed = s.timed;
    float t = std::max(timeSeconds, 0.0f);
    if (s.loop) {
        // This division and the wrapping in advanceCursor both rely on a looping state having a
        // length above zero.
        const float passes = std::floor(t / s.lengthSeconds);
        cursor.passes = static_cast<std::uint32_t>(passes);
        t -= passes * s.lengthSeconds;
    } else {
        t = std::min(t, s.lengthSeconds);
    }
    cursor.timeSeconds = t;
    // Events before the starting time count as passed; one exactly at it is still to come.
    const auto first = graph_->events.begin() + s.firstEvent;
    const auto last = first + s.eventCount;
    // The search needs the events of a state to be sorted by time.
    const auto next = std::lower_bound(
        first, last, t, [](const AnimatorEvent& e, float v) { return e.timeSeconds < v; });
    seekEvent(cursor, static_cast<std::uint32_t>(next - first));
    return cursor;
}

// Keeps the time of the next event in the cursor, so that most advances need one comparison and no
// read of the graph. After the last event the time is infinity, which no step reaches.
void Animator::seekEvent(Cursor& cursor, std::uint32_t nextEvent) const {
    const Graph::State& s = states_[cursor.state];
    cursor.nextEvent = nextEvent;
    cursor.nextEventSeconds = nextEvent < s.eventCount
                                  ? graph_->events[s.firstEvent + nextEvent].timeSeconds
                                  : std::numeric_limits<float>::infinity();
}

// Must follow each replacement of a cursor that an event's operation can cause. The new generation
// stops the event loop in fireUpTo, and the new state has transitions that have not been tested
// yet.
void Animator::switched() {
    ++generation_;
    needsEvaluation_ = true;
}

void Animator::enter(std::uint32_t state, float timeSeconds) {
    current_ = cursorAt(state, timeSeconds);
    transitioning_ = false;
    switched();
}

void Animator::startFade(std::uint32_t state, float durationSeconds) {
    if (durationSeconds <= 0.0f) {
        enter(state, 0.0f);
        return;
    }
    if (transitioning_) {
        // The state being faded into is what the player sees most of; it becomes the source.
        current_ = next_;
    }
    next_ = cursorAt(state, 0.0f);
    transitioning_ = true;
    fadeElapsedSeconds_ = 0.0f;
    fadeDurationSeconds_ = durationSeconds;
    switched();
}

// Counts whole passes as well as the part of the present one: 3 passes and 0.5 s of a 2 s state
// give 3.25. A state without length counts as played to its end.
float Animator::normalizedTime(const Cursor& cursor) const {
    if (cursor.state == StateId::kNone) {
        return 0.0f;
    }
    if (cursor.lengthSeconds <= 0.0f) {
        return 1.0f;
    }
    return static_cast<float>(cursor.passes) + cursor.timeSeconds / cursor.lengthSeconds;
}

// Brings each kind to a float so that all modes share one comparison. Flags become 1 or 0, and
// integers beyond 16,777,216 may be rounded before they are compared.
bool Animator::holds(const Graph::Condition& c) const {
    const Param& p = params_[c.param];
    float value = 0.0f;
    switch (p.kind) {
        case AnimatorParameterKind::Bool:
        case AnimatorParameterKind::Trigger:
            value = flag(p.slot) ? 1.0f : 0.0f;
            break;
        case AnimatorParameterKind::Int:
            value = static_cast<float>(static_cast<int>(words_[p.slot]));
            break;
        case AnimatorParameterKind::Float:
            value = std::bit_cast<float>(words_[p.slot]);
            break;
    }
    switch (c.mode) {
        case AnimatorConditionMode::If:
            return value != 0.0f;
        case AnimatorConditionMode::IfNot:
            return value == 0.0f;
        case AnimatorConditionMode::Greater:
            return value > c.threshold;
        case AnimatorConditionMode::Less:
            return value < c.threshold;
        case AnimatorConditionMode::Equals:
            return value == c.threshold;
        case AnimatorConditionMode::NotEqual:
            return value != c.threshold;
    }
    return false;
}

bool Animator::ready(const Graph::Transition& t, const Cursor& at) const {
    // Passes are included in the time, so an exit time of 0.75 is reached in the first pass of a
    // looping state and stays reached in later ones.
    if (t.hasExitTime && normalizedTime(at) < t.exitTime) {
        return false;
    }
    const Graph::Condition* c = graph_->conditions.data() + t.firstCondition;
    for (std::uint32_t i = 0; i < t.conditionCount; ++i) {
        if (!holds(c[i])) {
            return false;
        }
    }
    return true;
}

// Clears the triggers this transition tested, so that one trigger causes one transition. Triggers
// that only other transitions test stay set. Slot 37, for example, is bit 5 of its word.
void Animator::take(const Graph::Transition& t) {
    for (std::uint32_t i = 0; i < t.conditionCount; ++i) {
        const Param& p = params_[graph_->conditions[t.firstCondition + i].param];
        if (p.kind == AnimatorParameterKind::Trigger) {
            flagWord(p.slot) &= ~(1u << (p.slot % 32));
        }
    }
    startFade(t.to, t.durationSeconds);
}

// Takes at most one transition per call, the first that is ready, so the order in the graph is the
// priority. Those from any state come before the state's own, and during a fade they are the only
// ones tried.
void Animator::evaluateTransitions() {
    // Cleared before the tests, because taking a transition sets it again for the new state.
    // Clearing it afterwards would lose that request.
    needsEvaluation_ = false;
    const Graph& graph = *graph_;
    const Cursor& at = transitioning_ ? next_ : current_;
    for (const Graph::Transition& t : graph.anyTransitions) {
        // Without the first test, a condition that stays true would keep restarting the state it
        // leads to.
        if (t.to != at.state && ready(t, at)) {
            take(t);
            return;
        }
    }
    if (transitioning_) {
        return;
    }
    // The transitions of all states lie in one array, and transitionStart has an extra entry at
    // its end. With starts 0, 2, 5, state 1 owns transitions 2 to 4.
    const std::uint32_t end = graph.transitionStart[current_.state + 1];
    for (std::uint32_t i = graph.transitionStart[current_.state]; i < end; ++i) {
        if (ready(graph.stateTransitions[i], current_)) {
            take(graph.stateTransitions[i]);
            return;
        }
    }
}

void Animator::advance(float deltaSeconds) {
    ensureBuilt();
    if (current_.state == StateId::kNone) {
        return;
    }
    // A negative speed stops the animator instead of playing backwards.
    const float step = deltaSeconds * std::max(speed, 0.0f);
    // Conditions are pure functions of the parameters, so with nothing changed since the last
    // test and no exit time to wait for, the answer is still "no transition".
    if (needsEvaluation_ || anyTimed_ || (current_.timed && !transitioning_)) {
        // Runs before time moves, so a state entered now already receives this frame's step.
        // transitioning_ may change here and is read again below.
        evaluateTransitions();
    }
    if (!transitioning_) {
        advanceCursor(current_, step, true);
        return;
    }
    // The state fading out moves on without firing events; only the one fading in fires them.
    advanceCursor(current_, step, false);
    fadeElapsedSeconds_ += step;
    // After a false result next_ may belong to another fade or to none, so the fade must not be
    // completed with it.
    if (!advanceCursor(next_, step, true)) {
        return;
    }
    if (fadeElapsedSeconds_ >= fadeDurationSeconds_) {
        current_ = next_;
        transitioning_ = false;
        // The state's own transitions were not tried during the fade and are due now. The
        // generation can stay as it is, since no event loop is running at this point.
        needsEvaluation_ = true;
    }
}

// Returns false when an event's operation switched the state or disabled the animator, and the
// caller must then leave the cursors alone. From 0.9 s in a 1 s loop, a step of 2.3 s gives 3.2 s:
// it wraps three times, firing the rest of each pass, and then fires up to 0.2 s.
bool Animator::advanceCursor(Cursor& cursor, float stepSeconds, bool fire) {
    // A paused animator fires nothing, not even an event exactly at its present time.
    if (stepSeconds <= 0.0f) {
        return true;
    }
    float t = cursor.timeSeconds + stepSeconds;
    if (cursor.loop) {
        const float length = cursor.lengthSeconds;
        int wraps = 0;
        while (t >= length) {
            // Events up to and including the end of the pass must fire before the cursor returns
            // to the first event, or they would be lost.
            if (fire && wraps < kMaxWrapsPerAdvance && cursor.nextEventSeconds <= length &&
                !fireUpTo(cursor, length)) {
                return false;
            }
            t -= length;
            ++cursor.passes;
            seekEvent(cursor, 0);
            if (++wraps >= kMaxWrapsPerAdvance) {
                // Takes the remaining passes in one go. A 0.5 s loop stepped by 50 s from zero has
                // 18 s left after 64 wraps, so 36 more passes are added, 100 in all.
                const float skipped = std::floor(t / length);
                cursor.passes += static_cast<std::uint32_t>(skipped);
                t -= skipped * length;
            }
        }
    } else {
        t = std::min(t, cursor.lengthSeconds);
    }
    // Stored before the last events fire, because an operation may put another state in this
    // cursor, and storing afterwards would overwrite that state's time.
    cursor.timeSeconds = t;
    return !fire || cursor.nextEventSeconds > t || fireUpTo(cursor, t);
}

bool Animator::fireUpTo(Cursor& cursor, float timeSeconds) {
    const std::uint32_t generation = generation_;
    while (cursor.nextEventSeconds <= timeSeconds) {
        // A copy: the operation may rebuild this animator and free the graph.
        const std::string operation =
            graph_->events[states_[cursor.state].firstEvent + cursor.nextEvent].operation;
        // Moves past the event before calling its operation. Afterwards the cursor may already
        // hold another state, whose first event would then be skipped.
        seekEvent(cursor, cursor.nextEvent + 1);
        fireEvent(operation, cursor.state);
        // The generation shows a switch or a rebuild, but disabling leaves it unchanged and needs
        // its own test.
        if (generation_ != generation || !isActiveAndEnabled()) {
            return false;
        }
    }
    return true;
}

void Animator::fireEvent(const std::string& operation, std::uint32_t state) {
    // The first component with a matching operation gets the call, and one whose operation takes
    // an argument is passed over. Returning right after the call also keeps the loop off a
    // component list that the operation may have changed.
    for (const auto& component : gameObject().components()) {
        const Operation* op = component->type().operation(operation);
        if (op && op->argument == ArgKind::None) {
            world().callOperation(*component, operation, Value{});
            return;
        }
    }
    report(
        fmt::format("no component of the object has an operation \"{}\" without argument for "
                    "the event of state \"{}\"",
                    operation, states_[state].name));
}

}  // namespace engine
