/*
 * Turns an animator's parameter, state and transition records into one read-only graph in which
 * names have become indices, so that running the state machine needs no name lookups. A request
 * first goes to a process-wide table, which hands back the live graph made from the same records
 * or builds a new one. Building resolves parameters, then states, then transitions, because each
 * transition needs the indices and kinds found before it. Bad names do not stop the build: each
 * adds a line of text to the graph's problems, and a transition that cannot be resolved is left
 * out.
 */
#include "engine/animation/AnimatorGraph.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include <fmt/format.h>

namespace engine {

namespace {

constexpr std::string_view kAnyState = "Any";

const char* modeName(AnimatorConditionMode mode) {
    for (const auto& [name, value] : EnumNames<AnimatorConditionMode>::values) {
        if (value == mode) {
            return name;
        }
    }
    return "?";
}

// Whether a condition of this mode can test a parameter of this kind. A Trigger takes only If, and
// a Float takes no equality test; a kind outside the enum fits nothing. When this is false, make()
// leaves out the whole transition, not just the condition.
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

/// The graphs animators use, by the identities of the records they were made from. A graph keeps
/// its records alive, so an identity cannot come back with other contents while its entry holds a
/// live graph; entries whose graph is gone are swept as the table grows. Worlds on other threads
/// share the table, hence the lock.
class GraphTable {
  public:
    std::shared_ptr<const AnimatorGraph> find(const SharedList<AnimatorParameter>& parameters,
                                              const SharedList<AnimatorState>& states,
                                              const SharedList<AnimatorTransition>& transitions,
                                              const std::string& defaultState) {
        Key key{parameters.identity(), states.identity(), transitions.identity(), defaultState};
        // Held through the build as well, so two threads asking for the same new records end up
        // sharing one graph: the second waits, then finds the first one's entry.
        const std::lock_guard lock(mutex_);
        auto it = graphs_.find(key);
        if (it != graphs_.end()) {
            // The entry is weak, so the graph may already be gone. Locking tests it and takes a
            // share in one step; an expired entry falls through and is overwritten below.
            if (auto graph = it->second.lock()) {
                return graph;
            }
        }
        auto graph = AnimatorGraph::make(parameters, states, transitions, defaultState);
        graphs_.insert_or_assign(std::move(key), graph);
        // Sweeping only past a limit that grows with the live entries keeps its cost small per
        // insertion. The first sweep comes at 65 entries; if 10 are still live, the next comes
        // once the table passes 2 * 10 + 64 = 84. The graph just made survives, since the local
        // pointer still holds it.
        if (graphs_.size() > sweepAt_) {
            std::erase_if(graphs_, [](const auto& entry) { return entry.second.expired(); });
            sweepAt_ = 2 * graphs_.size() + 64;
        }
        return graph;
    }

  private:
    using Key = std::tuple<const void*, const void*, const void*, std::string>;
    std::mutex mutex_;
    std::map<Key, std::weak_ptr<const AnimatorGraph>> graphs_;
    // Entry count above which the next insertion sweeps out expired graphs.
    std::size_t sweepAt_ = 64;
};

}  // namespace

const char* parameterKindName(AnimatorParameterKind kind) {
    for (const auto& [name, value] : EnumNames<AnimatorParameterKind>::values) {
        if (value == kind) {
            return name;
        }
    }
    return "?";
}

// The table is created on the first call and shared by every caller. It holds graphs weakly, so a
// graph lives only as long as someone keeps the returned pointer.
std::shared_ptr<const AnimatorGraph> AnimatorGraph::of(
    const SharedList<AnimatorParameter>& parameters, const SharedList<AnimatorState>& states,
    const SharedList<AnimatorTransition>& transitions, const std::string& defaultState) {
    static GraphTable table;
    return table.find(parameters, states, transitions, defaultState);
}

// Scans from the front, so the first of several parameters with the same name wins. While make()
// is running, it sees only the parameters added so far.
std::uint32_t AnimatorGraph::findParam(std::string_view name) const {
    for (std::size_t i = 0; i < paramNames.size(); ++i) {
        if (paramNames[i] == name) {
            return static_cast<std::uint32_t>(i);
        }
    }
    return kNone;
}

std::uint32_t AnimatorGraph::findState(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == name) {
            return static_cast<std::uint32_t>(i);
        }
    }
    return kNone;
}

std::shared_ptr<const AnimatorGraph> AnimatorGraph::make(
    const SharedList<AnimatorParameter>& parameters, const SharedList<AnimatorState>& stateRecords,
    const SharedList<AnimatorTransition>& transitions, const std::string& defaultState) {
    auto graph = std::make_shared<AnimatorGraph>();
    AnimatorGraph& g = *graph;
    g.parameters_ = parameters.keepAlive();
    g.states_ = stateRecords.keepAlive();
    g.transitions_ = transitions.keepAlive();

    // A flag's bit is its parameter's number, so that a set needs no table to find it.
    const bool anyFlag = std::any_of(parameters.begin(), parameters.end(),
                                     [](const AnimatorParameter& p) { return isFlagKind(p.kind); });
    // Flags past the first 32 get whole words at the front of defaultWords, and Int and Float
    // values follow them. With 40 parameters, at least one of them a flag, this is 71 / 32 - 1 =
    // 1: parameter 35 is bit 3 of word 0, and the first Int or Float takes word 1. Without flags
    // no words are set aside.
    const std::size_t moreFlagWords = anyFlag ? (parameters.size() + 31) / 32 - 1 : 0;
    auto nextWord = static_cast<std::uint32_t>(moreFlagWords);
    g.defaultWords.assign(moreFlagWords, 0u);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const AnimatorParameter& p = parameters[i];
        Param param;
        param.kind = p.kind;
        if (isFlagKind(p.kind)) {
            param.slot = static_cast<std::uint32_t>(i);
            if (p.defaultValue != 0.0f) {
                (i < 32 ? g.defaultFlags : g.defaultWords[i / 32 - 1]) |= 1u << (i % 32);
            }
            if (i < 32) {
                (p.kind == AnimatorParameterKind::Bool ? g.boolMask : g.triggerMask) |= 1u << i;
            }
        } else {
            // Numbers take the next free word, so unlike a flag's slot theirs is not the
            // parameter's number. The slot must equal the index of the word pushed here.
            param.slot = nextWord++;
            g.defaultWords.push_back(
                p.kind == AnimatorParameterKind::Int
                    ? static_cast<std::uint32_t>(static_cast<int>(std::lround(p.defaultValue)))
                    : std::bit_cast<std::uint32_t>(p.defaultValue));
        }
        // Checked before this name is added, or every parameter would find itself. A duplicate
        // still gets its entry, which keeps indices equal to record positions.
        if (g.findParam(p.name) != kNone) {
            g.problems.push_back(
                fmt::format("two parameters are called \"{}\"; the first one is used", p.name));
        }
        g.params.push_back(param);
        g.paramNames.push_back(p.name);
    }

    for (const AnimatorState& s : stateRecords) {
        State state;
        state.name = s.name;
        state.lengthSeconds = std::max(s.lengthSeconds, 0.0f);
        // A loop needs a positive length to wrap around, so a state of length 0 or less plays as
        // one that does not loop.
        state.loop = s.loop && state.lengthSeconds > 0.0f;
        state.firstEvent = static_cast<std::uint32_t>(g.events.size());
        state.eventCount = static_cast<std::uint32_t>(s.events.size());
        g.events.insert(g.events.end(), s.events.begin(), s.events.end());
        // Sorts only the events just appended for this state. Being stable, it leaves events with
        // equal times in scene order.
        std::stable_sort(g.events.begin() + state.firstEvent, g.events.end(),
                         [](const AnimatorEvent& a, const AnimatorEvent& b) {
                             return a.timeSeconds < b.timeSeconds;
                         });
        if (s.name == kAnyState) {
            g.problems.emplace_back(
                "a state may not be called \"Any\" (transitions use it for every state)");
        }
        const bool duplicate = g.findState(s.name) != kNone;
        g.states.push_back(std::move(state));
        if (duplicate) {
            g.problems.push_back(
                fmt::format("two states are called \"{}\"; the first one is used", s.name));
        }
    }

    std::vector<std::pair<std::uint32_t, Transition>> leaving;
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const AnimatorTransition& t = transitions[i];
        const std::string where = fmt::format("transition {} ({} -> {})", i, t.from, t.to);
        const bool fromAny = t.from == kAnyState;
        const std::uint32_t from = fromAny ? kNone : g.findState(t.from);
        const std::uint32_t to = g.findState(t.to);
        if (!fromAny && from == kNone) {
            g.problems.push_back(fmt::format("{}: no state \"{}\"; left out", where, t.from));
            continue;
        }
        if (to == kNone) {
            g.problems.push_back(fmt::format("{}: no state \"{}\"; left out", where, t.to));
            continue;
        }
        Transition resolved;
        resolved.to = to;
        resolved.durationSeconds = t.durationSeconds;
        resolved.hasExitTime = t.hasExitTime;
        resolved.exitTime = t.exitTime;
        // A transition's conditions are one contiguous run in the shared list, given by its start
        // and count.
        resolved.firstCondition = static_cast<std::uint32_t>(g.conditions.size());
        bool usable = true;
        for (const AnimatorCondition& c : t.conditions) {
            const std::uint32_t param = g.findParam(c.parameter);
            if (param == kNone) {
                g.problems.push_back(
                    fmt::format("{}: no parameter \"{}\"; left out", where, c.parameter));
                usable = false;
                break;
            }
            const AnimatorParameterKind kind = g.params[param].kind;
            if (!modeFits(c.mode, kind)) {
                g.problems.push_back(
                    fmt::format("{}: a {} parameter (\"{}\") cannot be tested with {}; left out",
                                where, parameterKindName(kind), c.parameter, modeName(c.mode)));
                usable = false;
                break;
            }
            g.conditions.push_back({param, c.mode, c.threshold});
        }
        if (!usable) {
            // Drops the conditions already added for this transition, so that the next one's run
            // starts where this one would have.
            g.conditions.resize(resolved.firstCondition);
            continue;
        }
        resolved.conditionCount =
            static_cast<std::uint32_t>(g.conditions.size()) - resolved.firstCondition;
        // Marked only once the transition is known to be usable, so one that was left out never
        // makes its source count as timed.
        if (resolved.hasExitTime) {
            (fromAny ? g.anyTimed : g.states[from].timed) = true;
        }
        if (fromAny) {
            g.anyTransitions.push_back(resolved);
        } else {
            leaving.emplace_back(from, resolved);
        }
    }
    // Groups transitions by source state; stability keeps scene order within a group, which
    // decides which one is tested first.
    std::stable_sort(leaving.begin(), leaving.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Counts are stored one place further on, then summed, so state s owns the transitions from
    // transitionStart[s] up to transitionStart[s + 1]. With three states and sources 0, 0, 2 the
    // counts 0, 2, 0, 1 become 0, 2, 2, 3, and state 1 has an empty range.
    g.transitionStart.assign(g.states.size() + 1, 0);
    for (const auto& [from, resolved] : leaving) {
        ++g.transitionStart[from + 1];
        g.stateTransitions.push_back(resolved);
    }
    for (std::size_t i = 1; i < g.transitionStart.size(); ++i) {
        g.transitionStart[i] += g.transitionStart[i - 1];
    }

    // An empty default name means the first state, and an unknown one falls back to it with a
    // problem noted. Without states, initialState is left as constructed.
    if (!g.states.empty()) {
        g.initialState = 0;
        if (!defaultState.empty()) {
            g.initialState = g.findState(defaultState);
            if (g.initialState == kNone) {
                g.problems.push_back(fmt::format("no default state \"{}\"; starting in \"{}\"",
                                                 defaultState, g.states.front().name));
                g.initialState = 0;
            }
        }
    }
    return graph;
}

}  // namespace engine
