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

constexpr std::string_view kAnyState = "Any";
// More wraps of a looping state than this in one advance skip their events: one huge frame must
// not call an event thousands of times.
constexpr int kMaxWrapsPerAdvance = 64;

const std::string& emptyName() {
    static const std::string empty;
    return empty;
}

const char* kindName(AnimatorParameterKind kind) {
    switch (kind) {
        case AnimatorParameterKind::Bool:
            return "Bool";
        case AnimatorParameterKind::Int:
            return "Int";
        case AnimatorParameterKind::Float:
            return "Float";
        case AnimatorParameterKind::Trigger:
            return "Trigger";
    }
    return "?";
}

const char* modeName(AnimatorConditionMode mode) {
    for (const auto& [name, value] : EnumNames<AnimatorConditionMode>::values) {
        if (value == mode) {
            return name;
        }
    }
    return "?";
}

bool modeFits(AnimatorConditionMode mode, AnimatorParameterKind kind) {
    using M = AnimatorConditionMode;
    switch (kind) {
        case AnimatorParameterKind::Bool:
            return mode == M::If || mode == M::IfNot;
        case AnimatorParameterKind::Trigger:
            return mode == M::If;
        case AnimatorParameterKind::Int:
            return mode == M::Greater || mode == M::Less || mode == M::Equals ||
                   mode == M::NotEqual;
        case AnimatorParameterKind::Float:
            return mode == M::Greater || mode == M::Less;
    }
    return false;
}

bool isFlag(AnimatorParameterKind kind) {
    return kind == AnimatorParameterKind::Bool || kind == AnimatorParameterKind::Trigger;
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

void Animator::build() {
    built_ = true;
    states_.clear();
    events_.clear();
    conditions_.clear();
    anyTransitions_.clear();
    stateTransitions_.clear();
    transitionStart_.clear();
    current_ = Cursor{};
    next_ = Cursor{};
    transitioning_ = false;
    anyTimed_ = false;
    switched();

    std::vector<ParamSlot> slots;
    slots.reserve(parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const AnimatorParameter& p = parameters[i];
        ParamSlot slot;
        slot.kind = p.kind;
        slot.flag = p.defaultValue != 0.0f;
        if (p.kind == AnimatorParameterKind::Int) {
            slot.integer = static_cast<int>(std::lround(p.defaultValue));
        } else {
            slot.number = p.defaultValue;
        }
        slots.push_back(slot);
        for (std::size_t j = 0; j < i; ++j) {
            if (parameters[j].name == p.name) {
                report(
                    fmt::format("two parameters are called \"{}\"; the first one is used", p.name));
                break;
            }
        }
    }
    paramCount_ = static_cast<std::uint32_t>(slots.size());
    if (slots.size() <= kInlineParams) {
        std::copy(slots.begin(), slots.end(), inlineParams_);
        moreParams_.clear();
        params_ = inlineParams_;
    } else {
        moreParams_ = std::move(slots);
        params_ = moreParams_.data();
    }

    for (const AnimatorState& s : states) {
        CompiledState state;
        state.name = s.name;
        state.lengthSeconds = std::max(s.lengthSeconds, 0.0f);
        state.loop = s.loop;
        state.firstEvent = static_cast<std::uint32_t>(events_.size());
        state.eventCount = static_cast<std::uint32_t>(s.events.size());
        events_.insert(events_.end(), s.events.begin(), s.events.end());
        std::stable_sort(events_.begin() + state.firstEvent, events_.end(),
                         [](const AnimatorEvent& a, const AnimatorEvent& b) {
                             return a.timeSeconds < b.timeSeconds;
                         });
        if (s.name == kAnyState) {
            report("a state may not be called \"Any\" (transitions use it for every state)");
        }
        states_.push_back(std::move(state));
        if (findState(s.name).index != states_.size() - 1) {
            report(fmt::format("two states are called \"{}\"; the first one is used", s.name));
        }
    }

    std::vector<std::pair<std::uint32_t, CompiledTransition>> leaving;
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const AnimatorTransition& t = transitions[i];
        const std::string where = fmt::format("transition {} ({} -> {})", i, t.from, t.to);
        const bool fromAny = t.from == kAnyState;
        const StateId from = fromAny ? StateId{} : findState(t.from);
        const StateId to = findState(t.to);
        if (!fromAny && !from.valid()) {
            report(fmt::format("{}: no state \"{}\"; left out", where, t.from));
            continue;
        }
        if (!to.valid()) {
            report(fmt::format("{}: no state \"{}\"; left out", where, t.to));
            continue;
        }
        CompiledTransition compiled;
        compiled.to = to.index;
        compiled.durationSeconds = t.durationSeconds;
        compiled.hasExitTime = t.hasExitTime;
        compiled.exitTime = t.exitTime;
        compiled.firstCondition = static_cast<std::uint32_t>(conditions_.size());
        bool usable = true;
        for (const AnimatorCondition& c : t.conditions) {
            const ParamId param = findParam(c.parameter);
            if (!param.valid()) {
                report(fmt::format("{}: no parameter \"{}\"; left out", where, c.parameter));
                usable = false;
                break;
            }
            const AnimatorParameterKind kind = params_[param.index].kind;
            if (!modeFits(c.mode, kind)) {
                report(fmt::format("{}: a {} parameter (\"{}\") cannot be tested with {}; left out",
                                   where, kindName(kind), c.parameter, modeName(c.mode)));
                usable = false;
                break;
            }
            conditions_.push_back({param.index, c.mode, c.threshold});
        }
        if (!usable) {
            conditions_.resize(compiled.firstCondition);
            continue;
        }
        compiled.conditionCount =
            static_cast<std::uint32_t>(conditions_.size()) - compiled.firstCondition;
        if (compiled.hasExitTime) {
            (fromAny ? anyTimed_ : states_[from.index].timed) = true;
        }
        if (fromAny) {
            anyTransitions_.push_back(compiled);
        } else {
            leaving.emplace_back(from.index, compiled);
        }
    }
    std::stable_sort(leaving.begin(), leaving.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    transitionStart_.assign(states_.size() + 1, 0);
    for (const auto& [from, compiled] : leaving) {
        ++transitionStart_[from + 1];
        stateTransitions_.push_back(compiled);
    }
    for (std::size_t i = 1; i < transitionStart_.size(); ++i) {
        transitionStart_[i] += transitionStart_[i - 1];
    }

    if (states_.empty()) {
        return;
    }
    StateId initial{0};
    if (!defaultState.empty()) {
        initial = findState(defaultState);
        if (!initial.valid()) {
            report(fmt::format("no default state \"{}\"; starting in \"{}\"", defaultState,
                               states_.front().name));
            initial = StateId{0};
        }
    }
    enter(initial.index, 0.0f);
}

// --- parameters ---------------------------------------------------------------------------------

ParamId Animator::paramId(std::string_view name) {
    ensureBuilt();
    return findParam(name);
}

ParamId Animator::findParam(std::string_view name) const {
    const std::size_t known = std::min<std::size_t>(parameters.size(), paramCount_);
    for (std::size_t i = 0; i < known; ++i) {
        if (parameters[i].name == name) {
            return ParamId{static_cast<std::uint32_t>(i)};
        }
    }
    return ParamId{};
}

ParamId Animator::namedParam(std::string_view name) const {
    ensureBuilt();
    const ParamId id = findParam(name);
    if (!id.valid()) {
        world().log().warning(
            fmt::format("Animator on '{}' has no parameter \"{}\"", gameObject().name(), name));
    }
    return id;
}

Animator::ParamSlot* Animator::writableSlow(ParamId id, AnimatorParameterKind kind) {
    ensureBuilt();
    if (id.index >= paramCount_) {
        return nullptr;
    }
    ParamSlot& slot = params_[id.index];
    if (slot.kind == kind) {
        return &slot;
    }
    world().log().warning(fmt::format("Animator on '{}': parameter \"{}\" is of kind {}, not {}",
                                      gameObject().name(), parameters[id.index].name,
                                      kindName(slot.kind), kindName(kind)));
    return nullptr;
}

const Animator::ParamSlot* Animator::readable(ParamId id,
                                              bool (*accepts)(AnimatorParameterKind)) const {
    ensureBuilt();
    if (id.index >= paramCount_) {
        return nullptr;
    }
    const ParamSlot& slot = params_[id.index];
    if (!accepts(slot.kind)) {
        world().log().warning(fmt::format("Animator on '{}': parameter \"{}\" is of kind {}",
                                          gameObject().name(), parameters[id.index].name,
                                          kindName(slot.kind)));
        return nullptr;
    }
    return &slot;
}

void Animator::prefetchParameters() const {
    prefetchRange(&params_, &inlineParams_[kInlineParams]);
}

bool Animator::getBool(ParamId id) const {
    const ParamSlot* slot = readable(id, isFlag);
    return slot && slot->flag;
}

int Animator::getInt(ParamId id) const {
    const ParamSlot* slot = readable(id, isInt);
    return slot ? slot->integer : 0;
}

float Animator::getFloat(ParamId id) const {
    const ParamSlot* slot = readable(id, isFloat);
    return slot ? slot->number : 0.0f;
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
    return findState(name);
}

StateId Animator::findState(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i) {
        if (states_[i].name == name) {
            return StateId{static_cast<std::uint32_t>(i)};
        }
    }
    return StateId{};
}

StateId Animator::namedState(std::string_view name) const {
    ensureBuilt();
    const StateId id = findState(name);
    if (!id.valid()) {
        world().log().warning(
            fmt::format("Animator on '{}' has no state \"{}\"", gameObject().name(), name));
    }
    return id;
}

void Animator::play(std::string_view state) {
    play(namedState(state));
}

void Animator::play(StateId state) {
    ensureBuilt();
    if (state.index >= states_.size()) {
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

void Animator::playFrom(StateId state, float timeSeconds) {
    ensureBuilt();
    if (state.index < states_.size()) {
        enter(state.index, timeSeconds);
    }
}

void Animator::crossFade(std::string_view state, float durationSeconds) {
    crossFade(namedState(state), durationSeconds);
}

void Animator::crossFade(StateId state, float durationSeconds) {
    ensureBuilt();
    if (state.index >= states_.size()) {
        return;
    }
    const std::uint32_t target = transitioning_ ? next_.state : current_.state;
    if (state.index != target) {
        startFade(state.index, durationSeconds);
    }
}

void Animator::crossFadeNormalized(std::string_view state, float normalizedDuration) {
    ensureBuilt();
    const StateId id = namedState(state);
    const float length =
        current_.state < states_.size() ? states_[current_.state].lengthSeconds : 0.0f;
    crossFade(id, normalizedDuration * length);
}

const std::string& Animator::currentStateName() const {
    ensureBuilt();
    return current_.state < states_.size() ? states_[current_.state].name : emptyName();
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
    return std::clamp(fadeElapsedSeconds_ / fadeDurationSeconds_, 0.0f, 1.0f);
}

Transform* Animator::boneTransform(HumanBone bone) const {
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
    const CompiledState& s = states_[state];
    Cursor cursor;
    cursor.state = state;
    cursor.lengthSeconds = s.lengthSeconds;
    cursor.loop = s.loop && s.lengthSeconds > 0.0f;
    cursor.timed = s.timed;
    cursor.firstEvent = s.firstEvent;
    cursor.eventCount = s.eventCount;
    float t = std::max(timeSeconds, 0.0f);
    if (cursor.loop) {
        const float passes = std::floor(t / s.lengthSeconds);
        cursor.passes = static_cast<std::uint32_t>(passes);
        t -= passes * s.lengthSeconds;
    } else {
        t = std::min(t, s.lengthSeconds);
    }
    cursor.timeSeconds = t;
    // Events before the starting time count as passed; one exactly at it is still to come.
    const auto first = events_.begin() + s.firstEvent;
    const auto last = first + s.eventCount;
    const auto next = std::lower_bound(
        first, last, t, [](const AnimatorEvent& e, float v) { return e.timeSeconds < v; });
    seekEvent(cursor, static_cast<std::uint32_t>(next - first));
    return cursor;
}

void Animator::seekEvent(Cursor& cursor, std::uint32_t nextEvent) const {
    cursor.nextEvent = nextEvent;
    cursor.nextEventSeconds = nextEvent < cursor.eventCount
                                  ? events_[cursor.firstEvent + nextEvent].timeSeconds
                                  : std::numeric_limits<float>::infinity();
}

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

float Animator::normalizedTime(const Cursor& cursor) const {
    if (cursor.state == StateId::kNone) {
        return 0.0f;
    }
    if (cursor.lengthSeconds <= 0.0f) {
        return 1.0f;
    }
    return static_cast<float>(cursor.passes) + cursor.timeSeconds / cursor.lengthSeconds;
}

bool Animator::holds(const CompiledCondition& c) const {
    const ParamSlot& p = params_[c.param];
    float value = 0.0f;
    switch (p.kind) {
        case AnimatorParameterKind::Bool:
        case AnimatorParameterKind::Trigger:
            value = p.flag ? 1.0f : 0.0f;
            break;
        case AnimatorParameterKind::Int:
            value = static_cast<float>(p.integer);
            break;
        case AnimatorParameterKind::Float:
            value = p.number;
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

bool Animator::ready(const CompiledTransition& t, const Cursor& at) const {
    if (t.hasExitTime && normalizedTime(at) < t.exitTime) {
        return false;
    }
    const CompiledCondition* c = conditions_.data() + t.firstCondition;
    for (std::uint32_t i = 0; i < t.conditionCount; ++i) {
        if (!holds(c[i])) {
            return false;
        }
    }
    return true;
}

void Animator::take(const CompiledTransition& t) {
    for (std::uint32_t i = 0; i < t.conditionCount; ++i) {
        ParamSlot& p = params_[conditions_[t.firstCondition + i].param];
        if (p.kind == AnimatorParameterKind::Trigger) {
            p.flag = false;
        }
    }
    startFade(t.to, t.durationSeconds);
}

void Animator::evaluateTransitions() {
    needsEvaluation_ = false;
    const Cursor& at = transitioning_ ? next_ : current_;
    for (const CompiledTransition& t : anyTransitions_) {
        if (t.to != at.state && ready(t, at)) {
            take(t);
            return;
        }
    }
    if (transitioning_) {
        return;
    }
    const std::uint32_t end = transitionStart_[current_.state + 1];
    for (std::uint32_t i = transitionStart_[current_.state]; i < end; ++i) {
        if (ready(stateTransitions_[i], current_)) {
            take(stateTransitions_[i]);
            return;
        }
    }
}

void Animator::advance(float deltaSeconds) {
    ensureBuilt();
    if (current_.state == StateId::kNone) {
        return;
    }
    const float step = deltaSeconds * std::max(speed, 0.0f);
    // Conditions are pure functions of the parameters, so with nothing changed since the last
    // test and no exit time to wait for, the answer is still "no transition".
    if (needsEvaluation_ || anyTimed_ || (current_.timed && !transitioning_)) {
        evaluateTransitions();
    }
    if (!transitioning_) {
        advanceCursor(current_, step, true);
        return;
    }
    advanceCursor(current_, step, false);
    fadeElapsedSeconds_ += step;
    if (!advanceCursor(next_, step, true)) {
        return;
    }
    if (fadeElapsedSeconds_ >= fadeDurationSeconds_) {
        current_ = next_;
        transitioning_ = false;
        needsEvaluation_ = true;
    }
}

bool Animator::advanceCursor(Cursor& cursor, float stepSeconds, bool fire) {
    if (stepSeconds <= 0.0f) {
        return true;
    }
    float t = cursor.timeSeconds + stepSeconds;
    if (cursor.loop) {
        const float length = cursor.lengthSeconds;
        int wraps = 0;
        while (t >= length) {
            if (fire && wraps < kMaxWrapsPerAdvance && cursor.nextEventSeconds <= length &&
                !fireUpTo(cursor, length)) {
                return false;
            }
            t -= length;
            ++cursor.passes;
            seekEvent(cursor, 0);
            if (++wraps >= kMaxWrapsPerAdvance) {
                const float skipped = std::floor(t / length);
                cursor.passes += static_cast<std::uint32_t>(skipped);
                t -= skipped * length;
            }
        }
    } else {
        t = std::min(t, cursor.lengthSeconds);
    }
    cursor.timeSeconds = t;
    return !fire || cursor.nextEventSeconds > t || fireUpTo(cursor, t);
}

bool Animator::fireUpTo(Cursor& cursor, float timeSeconds) {
    const std::uint32_t generation = generation_;
    while (cursor.nextEventSeconds <= timeSeconds) {
        // A copy: the operation may rebuild this animator and free the event table.
        const std::string operation = events_[cursor.firstEvent + cursor.nextEvent].operation;
        seekEvent(cursor, cursor.nextEvent + 1);
        fireEvent(operation, cursor.state);
        if (generation_ != generation || !isActiveAndEnabled()) {
            return false;
        }
    }
    return true;
}

void Animator::fireEvent(const std::string& operation, std::uint32_t state) {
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
