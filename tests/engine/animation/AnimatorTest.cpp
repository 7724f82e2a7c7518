/*
 * Drives the animator through small state machines and checks what it does after frames of known
 * length. A probe component on the same object records the operations that animation events call,
 * and the tests compare those calls, the current state and its time with values worked out by
 * hand. Definitions are filled in inside a build scope, before the animator's creation step reads
 * them; a later edit counts after rebuild. The sections go from events through transitions,
 * playing and fading, parameters and bones to scene files, copies that share a set-up, and the
 * system that advances them all.
 */
#include "engine/animation/Animator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/AnimationSystem.h"
#include "engine/core/World.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneFile.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::AnimatorConditionMode;
using engine::AnimatorParameterKind;

/// Records the animation events it receives, with the state time at the call.
class AnimatorEventProbe : public engine::Component {
  public:
    // Holds the names in the order of the calls, so a test can compare the order as well as the
    // number.
    std::vector<std::string> calls;
    engine::Animator* animator = nullptr;
    // The state that Hit switches to from inside the event call; left empty, Hit just records
    // itself.
    std::string playOnHit;

    void note(const std::string& what) { calls.push_back(what); }
    void Hit() {
        note("Hit");
        if (!playOnHit.empty()) {
            animator->play(playOnHit);
        }
    }
    void Land() { note("Land"); }
    void Disable() {
        note("Disable");
        // Switches the animator off while it is still in the middle of the advance that fired this
        // event.
        animator->setEnabled(false);
    }
    void Amount(int) { note("Amount"); }
};
// The names given here are what an event's operation string is matched with.
const engine::Registration<AnimatorEventProbe> probeRegistration("AnimatorEventProbe", [](auto& t) {
    t.op("Hit", &AnimatorEventProbe::Hit);
    t.op("Land", &AnimatorEventProbe::Land);
    t.op("Disable", &AnimatorEventProbe::Disable);
    t.op("Amount", &AnimatorEventProbe::Amount);
});

/// Has an operation called "Land" that wants an argument: events must pass it over.
class AnimatorArgumentProbe : public engine::Component {
  public:
    // Has to stay at zero: an event has no argument to pass.
    int lands = 0;
    void Land(int) { ++lands; }
};
const engine::Registration<AnimatorArgumentProbe> argumentRegistration(
    "AnimatorArgumentProbe", [](auto& t) { t.op("Land", &AnimatorArgumentProbe::Land); });

/// Sets a parameter in its per-frame step, to show that the animator sees it in the same frame.
class AnimatorDriverProbe : public engine::Component {
  public:
    engine::Animator* animator = nullptr;
    bool walk = false;
    // The test must set the pointer before the first frame, as it is used without a check.
    void onUpdate() override { animator->setBool("isWalk", walk); }
};
// There are no fields or operations to describe, so no describing function is given; the tests set
// the members directly.
const engine::Registration<AnimatorDriverProbe> driverRegistration("AnimatorDriverProbe", nullptr);

// The value is the parameter's default. For a Bool or Trigger, 0 is off and 1 is on.
engine::AnimatorParameter param(std::string name, AnimatorParameterKind kind, float value = 0) {
    return {std::move(name), kind, value};
}
engine::AnimatorState state(std::string name, float length, bool loop,
                            std::vector<engine::AnimatorEvent> events = {}) {
    return {std::move(name), length, loop, std::move(events)};
}
// With a duration of 0 the states switch at once; a longer one fades. Fields not set here, the
// exit time among them, keep their defaults and are changed by the tests that need them.
engine::AnimatorTransition transition(std::string from, std::string to,
                                      std::vector<engine::AnimatorCondition> conditions,
                                      float durationSeconds = 0.0f) {
    engine::AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.conditions = std::move(conditions);
    t.durationSeconds = durationSeconds;
    return t;
}

/// An object with an event probe and an animator whose fields `setup` fills before creation.
struct Rig {
    // Declared before the object, whose initialiser already uses it.
    test::TestWorld w;
    engine::GameObject& object = w.object("zombie");
    AnimatorEventProbe* probe = nullptr;
    engine::Animator* animator = nullptr;

    explicit Rig(const std::function<void(engine::Animator&)>& setup) {
        // The scope lasts until the constructor returns. The creation steps wait for that, so the
        // animator is built from the lists that setup has filled in.
        engine::World::BuildScope scope(w.world);
        probe = &object.addComponent<AnimatorEventProbe>();
        animator = &object.addComponent<engine::Animator>();
        probe->animator = animator;
        setup(*animator);
    }
    int count(const std::string& call) const {
        return static_cast<int>(std::count(probe->calls.begin(), probe->calls.end(), call));
    }
};

// A frame length that float adds up exactly, so event times can be hit on the dot.
constexpr float kEighth = 0.125f;

// --- events ------------------------------------------------------------------------------------

TEST(AnimatorEvents, FireWhenTheStateTimePassesThemOncePerPass) {
    struct Case {
        bool loop;
        int frames;
        int hits;   // event at 0
        int lands;  // event at 0.5
    };
    // Eight frames make one second. Twenty-four looping frames reach 3.0 s: the event at 0 fires
    // at 0, 1, 2 and 3 s, the one at 0.5 fires at 0.5, 1.5 and 2.5 s, hence 4 and 3. Forty frames
    // without looping cover 5 s, but the time stops at the end and both have fired once.
    const Case cases[] = {
        {true, 1, 1, 0},  {true, 3, 1, 0},   {true, 4, 1, 1},  // 0.5 reached exactly
        {true, 7, 1, 1},  {true, 8, 2, 1},                     // the wrap passes 0 again
        {true, 12, 2, 2}, {true, 24, 4, 3},  {false, 4, 1, 1},
        {false, 8, 1, 1}, {false, 40, 1, 1},  // a state that does not loop holds its last frame
    };
    for (const Case& c : cases) {
        Rig rig([&](engine::Animator& a) {
            a.states = {state("Attack", 1.0f, c.loop, {{0.0f, "Hit"}, {0.5f, "Land"}})};
        });
        rig.w.frames(c.frames, kEighth);
        EXPECT_EQ(rig.count("Hit"), c.hits) << "loop " << c.loop << ", frames " << c.frames;
        EXPECT_EQ(rig.count("Land"), c.lands) << "loop " << c.loop << ", frames " << c.frames;
    }
}

TEST(AnimatorEvents, AFrameLongerThanTheStatePassesEveryEventOfEachWrap) {
    // The event at 0.1 fires in the three full passes. The fourth has come to 0.05 and has not
    // reached it.
    Rig rig([](engine::Animator& a) { a.states = {state("Run", 0.25f, true, {{0.1f, "Hit"}})}; });
    rig.w.frame(0.8f);  // three wraps and 0.05 s into the fourth pass
    EXPECT_EQ(rig.count("Hit"), 3);
    EXPECT_NEAR(rig.animator->currentStateTime(), 0.05f, 1e-5f);
    // The normalized time also counts the finished passes, 0.8 / 0.25 = 3.2, while the plain state
    // time starts again with every wrap.
    EXPECT_NEAR(rig.animator->currentStateNormalizedTime(), 3.2f, 1e-4f);
}

TEST(AnimatorEvents, AtTheLoopPointTheEndOfOnePassFiresBeforeTheStartOfTheNext) {
    struct Case {
        bool loop;
        float step;
        int frames;
        std::vector<std::string> calls;
        float normalized;
    };
    using Calls = std::vector<std::string>;
    // Eight looping frames end exactly on 1.0, which is both the end of the first pass and the
    // start of the second, so Land and then Hit fire there in one advance. Two frames of 0.75
    // cross the same point without stopping on it and must give the same calls. Without looping no
    // second pass begins, and the normalized time stays at 1.
    const Case cases[] = {
        {true, kEighth, 7, Calls{"Hit"}, 0.875f},
        {true, kEighth, 8, Calls{"Hit", "Land", "Hit"}, 1.0f},  // lands on the loop point
        {true, kEighth, 16, Calls{"Hit", "Land", "Hit", "Land", "Hit"}, 2.0f},
        {true, 0.75f, 2, Calls{"Hit", "Land", "Hit"}, 1.5f},  // a frame across it
        {false, kEighth, 8, Calls{"Hit", "Land"}, 1.0f},
        {false, kEighth, 24, Calls{"Hit", "Land"}, 1.0f},
    };
    for (const Case& c : cases) {
        Rig rig([&](engine::Animator& a) {
            // The later event is listed first, so the expected order can only come from the times
            // and not from the list.
            a.states = {state("Attack", 1.0f, c.loop, {{1.0f, "Land"}, {0.0f, "Hit"}})};
        });
        rig.w.frames(c.frames, c.step);
        EXPECT_EQ(rig.probe->calls, c.calls) << "loop " << c.loop << ", frames " << c.frames;
        EXPECT_FLOAT_EQ(rig.animator->currentStateNormalizedTime(), c.normalized)
            << "loop " << c.loop << ", frames " << c.frames;
    }
}

TEST(AnimatorEvents, NothingAdvancesOrFiresWhileDisabledOrOnAnInactiveObject) {
    Rig rig([](engine::Animator& a) {
        a.states = {state("Attack", 1.0f, true, {{0.5f, "Land"}})};
    });
    // Two frames bring the state to 0.25, halfway to the event.
    rig.w.frames(2, kEighth);
    rig.animator->setEnabled(false);
    // Sixteen frames are two seconds; if time ran on while disabled, the event would be passed
    // twice.
    rig.w.frames(16, kEighth);
    EXPECT_EQ(rig.count("Land"), 0);
    EXPECT_FLOAT_EQ(rig.animator->currentStateTime(), 0.25f);

    rig.animator->setEnabled(true);
    // From 0.25, two more frames reach 0.5 exactly and the event fires.
    rig.w.frames(2, kEighth);
    EXPECT_EQ(rig.count("Land"), 1) << "resumes where it stopped";

    rig.object.setActive(false);
    // The same two seconds again, now with the object inactive and the component still enabled:
    // time must stay at 0.5.
    rig.w.frames(16, kEighth);
    EXPECT_EQ(rig.count("Land"), 1);
    EXPECT_FLOAT_EQ(rig.animator->currentStateTime(), 0.5f);
}

TEST(AnimatorEvents, AnEventThatDisablesTheAnimatorStopsTheRestOfThatAdvance) {
    Rig rig([](engine::Animator& a) {
        a.states = {state("Attack", 1.0f, true, {{0.25f, "Disable"}, {0.5f, "Land"}})};
    });
    // One frame passes both events. The first disables the animator, so the second, due in the
    // same advance, must not be called.
    rig.w.frame(0.75f);
    EXPECT_EQ(rig.probe->calls, (std::vector<std::string>{"Disable"}));
}

TEST(AnimatorEvents, CallTheFirstComponentWhoseOperationTakesNoArgument) {
    test::TestWorld w;
    auto& object = w.object("zombie");
    engine::Animator* animator = nullptr;
    AnimatorArgumentProbe* withArgument = nullptr;
    AnimatorEventProbe* probe = nullptr;
    {
        engine::World::BuildScope scope(w.world);
        // Added first, so a lookup by name alone would choose this component's Land, which wants
        // an argument.
        withArgument = &object.addComponent<AnimatorArgumentProbe>();
        animator = &object.addComponent<engine::Animator>();
        probe = &object.addComponent<AnimatorEventProbe>();
        animator->states = {state("Attack", 1.0f, false, {{0.0f, "Land"}, {0.1f, "Missing"}})};
    }
    // Passes both events, at 0 and at 0.1, in a single advance.
    w.frame(0.5f);
    EXPECT_EQ(withArgument->lands, 0);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Land"}));
    EXPECT_TRUE(w.log().contains("\"Missing\"")) << "an event no component takes is an error";
    EXPECT_EQ(w.log().errorCount(), 1u);
}

TEST(AnimatorEvents, AnEventThatSwitchesTheStateDropsTheEventsLeftInThatAdvance) {
    Rig rig([](engine::Animator& a) {
        a.states = {state("Attack", 1.0f, false, {{0.1f, "Hit"}, {0.2f, "Land"}}),
                    state("Idle", 1.0f, true)};
    });
    rig.probe->playOnHit = "Idle";
    // The frame covers both events of Attack, but Hit at 0.1 calls play("Idle"). Land at 0.2
    // belongs to the state just left and is dropped, and the remaining 0.4 s are not spent on
    // Idle.
    rig.w.frame(0.5f);
    EXPECT_EQ(rig.probe->calls, (std::vector<std::string>{"Hit"}));
    EXPECT_EQ(rig.animator->currentStateName(), "Idle");
    EXPECT_FLOAT_EQ(rig.animator->currentStateTime(), 0.0f)
        << "the state entered by the event starts with the next advance";
}

TEST(AnimatorEvents, AStateBeingFadedOutLandsNoMoreBlows) {
    Rig rig([](engine::Animator& a) {
        a.states = {state("Attack", 1.0f, false, {{0.5f, "Hit"}}),
                    state("Hurt", 1.0f, false, {{0.25f, "Land"}})};
    });
    // Leaves Attack at 0.125, before its event, so that the event falls inside the fade.
    rig.w.frame(kEighth);
    rig.animator->crossFade("Hurt", 0.5f);
    // The four frames are the whole half second of the fade. Attack would come to 0.625 and Hurt
    // comes to 0.5, so both event times are passed and just the one of the state being entered may
    // fire.
    rig.w.frames(4, kEighth);  // Attack passes 0.5 while it fades out; Hurt passes 0.25
    EXPECT_EQ(rig.count("Hit"), 0);
    EXPECT_EQ(rig.count("Land"), 1);
}

// --- transitions -------------------------------------------------------------------------------

std::function<void(engine::Animator&)> locomotion() {
    // Gives a function that fills an animator, so Rig and tests that build their own world can use
    // the same definition.
    return [](engine::Animator& a) {
        a.parameters = {param("isWalk", AnimatorParameterKind::Bool),
                        param("isDead", AnimatorParameterKind::Bool),
                        param("attack", AnimatorParameterKind::Trigger)};
        // No default state is named, and the first in the list is the one the animator starts in.
        a.states = {state("Idle", 1.0f, true), state("Walk", 1.0f, true),
                    state("Attack", 0.5f, false), state("Death", 2.0f, false)};
        // The Any transition stands behind Idle -> Walk on purpose: when both hold, the list order
        // would choose Walk.
        a.transitions = {
            transition("Idle", "Walk", {{"isWalk", AnimatorConditionMode::If, 0}}),
            transition("Walk", "Idle", {{"isWalk", AnimatorConditionMode::IfNot, 0}}),
            transition("Any", "Death", {{"isDead", AnimatorConditionMode::If, 0}}),
            transition("Idle", "Attack", {{"attack", AnimatorConditionMode::If, 0}}),
        };
        // Has no conditions, so the exit time alone holds it back. The default exit time stands
        // for one full play of Attack.
        engine::AnimatorTransition back = transition("Attack", "Idle", {});
        back.hasExitTime = true;
        a.transitions.push_back(back);
    };
}

TEST(AnimatorTransitions, ABoolMovesBetweenStatesBothWays) {
    Rig rig(locomotion());
    EXPECT_EQ(rig.animator->currentStateName(), "Idle");
    rig.w.frame(kEighth);
    EXPECT_EQ(rig.animator->currentStateName(), "Idle");

    rig.animator->setBool("isWalk", true);
    // Transitions are tested before time is advanced, so Walk is entered and then gets this
    // frame's eighth of a second.
    rig.w.frame(kEighth);
    EXPECT_EQ(rig.animator->currentStateName(), "Walk");
    EXPECT_FLOAT_EQ(rig.animator->currentStateTime(), kEighth)
        << "the state entered by a transition advances in the same frame";

    rig.w.frames(3, kEighth);
    EXPECT_EQ(rig.animator->currentStateName(), "Walk") << "a bool holds until changed";
    rig.animator->setBool("isWalk", false);
    rig.w.frame(kEighth);
    EXPECT_EQ(rig.animator->currentStateName(), "Idle");
}

TEST(AnimatorTransitions, ParametersSetInThisFramesUpdateCountInThisFrame) {
    test::TestWorld w;
    auto& object = w.object("zombie");
    engine::Animator* animator = nullptr;
    AnimatorDriverProbe* driver = nullptr;
    {
        // The animator is made first, so an onUpdate-driven animator would run before the
        // driver and lag a frame.
        engine::World::BuildScope scope(w.world);
        // The pointer is handed to the driver below because its onUpdate runs from the first frame
        // on.
        animator = &object.addComponent<engine::Animator>();
        driver = &object.addComponent<AnimatorDriverProbe>();
        driver->animator = animator;
        locomotion()(*animator);
    }
    // The driver writes false in this frame, so reaching Walk after the next one can only come
    // from a value set during that same frame.
    w.frame();
    driver->walk = true;
    w.frame();
    EXPECT_EQ(animator->currentStateName(), "Walk");
}

TEST(AnimatorTransitions, ATriggerIsConsumedByTheTransitionThatUsesIt) {
    Rig rig(locomotion());
    // The id is looked up once and then used for both setting and reading; getBool reads a Trigger
    // as well.
    const engine::ParamId attack = rig.animator->paramId("attack");
    rig.animator->setBool("isWalk", true);
    rig.w.frame(kEighth);
    // Set while in Walk, from which no transition asks for it, so it has to stay set until Idle is
    // reached.
    rig.animator->setTrigger(attack);
    rig.w.frames(2, kEighth);
    EXPECT_EQ(rig.animator->currentStateName(), "Walk");
    EXPECT_TRUE(rig.animator->getBool(attack)) << "no transition from Walk uses it: it waits";

    rig.animator->setBool("isWalk", false);
    rig.w.frame(kEighth);  // Walk -> Idle
    // The trigger was already waiting when Idle was entered, yet it is taken a frame later: a
    // frame makes one of these two moves, not both.
    rig.w.frame(kEighth);  // Idle -> Attack takes the trigger
    EXPECT_EQ(rig.animator->currentStateName(), "Attack");
    EXPECT_FALSE(rig.animator->getBool(attack));

    // Attack got its first eighth in the frame that entered it, so three more bring it to 0.5
    // exactly. The exit is tested at the start of a frame, which is why it is still in Attack here
    // and leaves in the next one.
    rig.w.frames(3, kEighth);  // Attack plays its 0.5 s through...
    EXPECT_EQ(rig.animator->currentStateName(), "Attack");
    rig.w.frame(kEighth);  // ...and leaves on its exit time
    EXPECT_EQ(rig.animator->currentStateName(), "Idle");
    // A full second in Idle gives a trigger that was not used up the time to start a second
    // attack.
    rig.w.frames(8, kEighth);
    EXPECT_EQ(rig.animator->currentStateName(), "Idle") << "the trigger fired one attack only";
}

TEST(AnimatorTransitions, AResetTriggerFiresNothing) {
    Rig rig(locomotion());
    rig.animator->setTrigger("attack");
    // Both calls come before a frame is run, so the transition test never sees the trigger set.
    rig.animator->resetTrigger("attack");
    rig.w.frame(kEighth);
    EXPECT_EQ(rig.animator->currentStateName(), "Idle");
}

TEST(AnimatorTransitions, AnyTransitionsComeFirstAndDoNotRestartTheirTarget) {
    Rig rig(locomotion());
    // Now Idle -> Walk and Any -> Death both hold in the first frame.
    rig.animator->setBool("isWalk", true);
    rig.animator->setBool("isDead", true);
    rig.w.frame(kEighth);
    EXPECT_EQ(rig.animator->currentStateName(), "Death") << "Any is tested before Idle -> Walk";
    rig.w.frames(3, kEighth);
    EXPECT_EQ(rig.animator->currentStateName(), "Death");
    // One frame and three more give 0.5. If the transition, which still holds, entered Death again
    // each frame, the time would stay at one eighth.
    EXPECT_FLOAT_EQ(rig.animator->currentStateTime(), 0.5f)
        << "the condition still holds, but Death is not entered again";
}

TEST(AnimatorTransitions, NumberConditionsCompareWithTheirThreshold) {
    struct Case {
        AnimatorParameterKind kind;
        AnimatorConditionMode mode;
        float threshold;
        float value;
        bool moves;
    };
    using K = AnimatorParameterKind;
    using M = AnimatorConditionMode;
    // Each mode has a value that passes or one that just fails. Greater and Less are strict: 0.5
    // against a threshold of 0.5 does not move.
    const Case cases[] = {
        {K::Float, M::Greater, 0.5f, 0.6f, true}, {K::Float, M::Greater, 0.5f, 0.5f, false},
        {K::Float, M::Less, 0.5f, 0.4f, true},    {K::Float, M::Less, 0.5f, 0.5f, false},
        {K::Int, M::Equals, 2.0f, 2.0f, true},    {K::Int, M::Equals, 2.0f, 3.0f, false},
        {K::Int, M::NotEqual, 2.0f, 3.0f, true},  {K::Int, M::NotEqual, 2.0f, 2.0f, false},
        {K::Int, M::Greater, 2.0f, 3.0f, true},   {K::Int, M::Less, 2.0f, 2.0f, false},
    };
    for (const Case& c : cases) {
        Rig rig([&](engine::Animator& a) {
            a.parameters = {param("p", c.kind)};
            a.states = {state("A", 1.0f, true), state("B", 1.0f, true)};
            a.transitions = {transition("A", "B", {{"p", c.mode, c.threshold}})};
        });
        // The setter has to fit the parameter's kind; with the wrong one the value would not
        // change and the case would test the default.
        if (c.kind == K::Int) {
            rig.animator->setInt("p", static_cast<int>(c.value));
        } else {
            rig.animator->setFloat("p", c.value);
        }
        rig.w.frame(kEighth);
        EXPECT_EQ(rig.animator->currentStateName(), c.moves ? "B" : "A")
            << "mode " << static_cast<int>(c.mode) << " threshold " << c.threshold << " value "
            << c.value;
    }
}

TEST(AnimatorTransitions, AllConditionsOfATransitionMustHold) {
    Rig rig([](engine::Animator& a) {
        a.parameters = {param("armed", AnimatorParameterKind::Bool),
                        param("near", AnimatorParameterKind::Bool),
                        param("go", AnimatorParameterKind::Trigger)};
        a.states = {state("Idle", 1.0f, true), state("Shoot", 1.0f, true)};
        a.transitions = {transition("Idle", "Shoot",
                                    {{"armed", AnimatorConditionMode::If, 0},
                                     {"near", AnimatorConditionMode::If, 0},
                                     {"go", AnimatorConditionMode::If, 0}})};
    });
    rig.animator->setBool("armed", true);
    rig.animator->setTrigger("go");
    // Two of the three conditions hold. The trigger is one of them and must not be used up by the
    // failed attempt.
    rig.w.frame(kEighth);
    EXPECT_EQ(rig.animator->currentStateName(), "Idle");
    EXPECT_TRUE(rig.animator->getBool("go")) << "a transition not taken consumes nothing";
    rig.animator->setBool("near", true);
    // With the last condition true, the trigger set earlier still counts and is used up now.
    rig.w.frame(kEighth);
    EXPECT_EQ(rig.animator->currentStateName(), "Shoot");
    EXPECT_FALSE(rig.animator->getBool("go"));
}

TEST(AnimatorTransitions, AnExitTimeWaitsForThatMuchOfTheSourceState) {
    Rig rig([](engine::Animator& a) {
        a.states = {state("Loop", 0.5f, true), state("Next", 1.0f, true)};
        engine::AnimatorTransition t = transition("Loop", "Next", {});
        t.hasExitTime = true;
        // The exit time is counted in lengths of the source state, and a looping state goes on
        // counting past 1: 1.5 x 0.5 s = 0.75 s.
        t.exitTime = 1.5f;  // three quarters of a second: once through and half again
        a.transitions = {t};
    });
    // Six frames are exactly 0.75 s. The transition is tested before the advance, so it sees that
    // time only in the seventh frame.
    rig.w.frames(6, kEighth);
    EXPECT_EQ(rig.animator->currentStateName(), "Loop");
    rig.w.frame(kEighth);
    EXPECT_EQ(rig.animator->currentStateName(), "Next");
}

TEST(AnimatorTransitions, AFadingTransitionTakesItsDuration) {
    Rig rig([](engine::Animator& a) {
        a.parameters = {param("run", AnimatorParameterKind::Bool)};
        a.states = {state("Idle", 1.0f, true), state("Run", 1.0f, true)};
        a.transitions = {transition("Idle", "Run", {{"run", AnimatorConditionMode::If, 0}}, 0.5f)};
    });
    rig.animator->setBool("run", true);
    // Three of the four frames that make up the 0.5 s fade. Until the fade is over, the source
    // counts as the current state and the target as the next one.
    rig.w.frames(3, kEighth);
    EXPECT_TRUE(rig.animator->isInTransition());
    EXPECT_EQ(rig.animator->currentStateName(), "Idle");
    EXPECT_EQ(rig.animator->nextStateName(), "Run");
    rig.w.frame(kEighth);
    EXPECT_FALSE(rig.animator->isInTransition());
    EXPECT_EQ(rig.animator->currentStateName(), "Run");
    // The target has been playing since the fade began, so it arrives with the four frames of the
    // fade behind it.
    EXPECT_FLOAT_EQ(rig.animator->currentStateTime(), 0.5f);
}

TEST(AnimatorTransitions, ConditionsAlreadyHoldingCountOnceTheirStateIsReached) {
    auto setup = [](engine::Animator& a) {
        // The parameter is on by default and does not change afterwards. A test of conditions made
        // just when a parameter is written would miss this transition.
        a.parameters = {param("go", AnimatorParameterKind::Bool, 1)};
        a.states = {state("A", 1.0f, true), state("B", 1.0f, true), state("C", 1.0f, true)};
        a.transitions = {transition("B", "C", {{"go", AnimatorConditionMode::If, 0}})};
    };
    {
        Rig rig(setup);
        // In A the parameter leads nowhere, so these frames pass with the condition of B already
        // true.
        rig.w.frames(2, kEighth);
        rig.animator->play("B");
        rig.w.frame(kEighth);
        EXPECT_EQ(rig.animator->currentStateName(), "C") << "after play";
    }
    {
        Rig rig(setup);
        rig.w.frames(2, kEighth);
        // A fade of two frames: B -> C has to wait for its end and is taken in the frame after it.
        rig.animator->crossFade("B", 0.25f);
        rig.w.frames(2, kEighth);
        EXPECT_EQ(rig.animator->currentStateName(), "B") << "only Any transitions during a fade";
        rig.w.frame(kEighth);
        EXPECT_EQ(rig.animator->currentStateName(), "C") << "after the fade";
    }
}

TEST(AnimatorTransitions, BadDefinitionsAreReportedAndLeftOut) {
    Rig rig([](engine::Animator& a) {
        a.parameters = {param("speed", AnimatorParameterKind::Float),
                        param("ok", AnimatorParameterKind::Bool)};
        a.states = {state("Idle", 1.0f, true), state("Walk", 1.0f, true)};
        // Four broken ones, each for a different reason: unknown target, unknown source, unknown
        // parameter, and a mode that does not fit a Float. The sound one comes last, so a bad
        // entry must not stop the reading of the list.
        a.transitions = {
            transition("Idle", "Nowhere", {}),
            transition("Somewhere", "Walk", {}),
            transition("Idle", "Walk", {{"missing", AnimatorConditionMode::If, 0}}),
            transition("Idle", "Walk", {{"speed", AnimatorConditionMode::If, 0}}),
            transition("Idle", "Walk", {{"ok", AnimatorConditionMode::If, 0}}),
        };
    });
    // No frame has run yet, so the four errors, one for each broken transition, come from the
    // build.
    EXPECT_EQ(rig.w.log().errorCount(), 4u);
    EXPECT_TRUE(rig.w.log().contains("\"Nowhere\""));
    EXPECT_TRUE(rig.w.log().contains("\"Somewhere\""));
    EXPECT_TRUE(rig.w.log().contains("\"missing\""));
    EXPECT_TRUE(rig.w.log().contains("Float parameter (\"speed\") cannot be tested with If"));
    rig.w.frame(kEighth);
    EXPECT_EQ(rig.animator->currentStateName(), "Idle") << "the broken ones never fire";
    rig.animator->setBool("ok", true);
    rig.w.frame(kEighth);
    EXPECT_EQ(rig.animator->currentStateName(), "Walk") << "the sound one still works";
}

// --- play and cross-fade -------------------------------------------------------------------------

TEST(AnimatorPlay, PlayingThePlayingStateGoesOnPlayFromRestarts) {
    Rig rig([](engine::Animator& a) {
        a.states = {state("Idle", 1.0f, true), state("Shoot", 1.0f, true, {{0.5f, "Hit"}})};
    });
    // Six frames add up to 0.75. If play restarted the state, its time would stay at one eighth
    // and the event at 0.5 would not be reached.
    for (int i = 0; i < 6; ++i) {
        rig.animator->play("Shoot");  // a brain asks for its state every frame
        rig.w.frame(kEighth);
    }
    EXPECT_FLOAT_EQ(rig.animator->currentStateTime(), 0.75f);
    EXPECT_EQ(rig.count("Hit"), 1);

    // Goes back to before the event at once, without waiting for a frame, so the event can fire a
    // second time.
    rig.animator->playFrom("Shoot", 0.25f);
    EXPECT_FLOAT_EQ(rig.animator->currentStateTime(), 0.25f);
    // From 0.25 to exactly 0.5, where Hit is due again.
    rig.w.frames(2, kEighth);
    EXPECT_EQ(rig.count("Hit"), 2);

    // An unknown name is logged and the playing state goes on as it was.
    rig.animator->play("Nothing");
    EXPECT_EQ(rig.animator->currentStateName(), "Shoot");
    EXPECT_TRUE(rig.w.log().contains("no state \"Nothing\""));
}

TEST(AnimatorPlay, CrossFadeTimingAndProgress) {
    Rig rig([](engine::Animator& a) {
        a.states = {state("Idle", 1.0f, true), state("Walk", 1.0f, true), state("Run", 1.0f, true)};
    });
    // Lets Idle reach 0.125, so that its own time and the fade's can be told apart below.
    rig.w.frame(kEighth);
    rig.animator->crossFade("Walk", 0.25f);
    EXPECT_TRUE(rig.animator->isInTransition());
    EXPECT_FLOAT_EQ(rig.animator->transitionProgress(), 0.0f);
    // One of the two frames of the fade: 0.125 / 0.25 = 0.5.
    rig.w.frame(kEighth);
    EXPECT_FLOAT_EQ(rig.animator->transitionProgress(), 0.5f);
    EXPECT_EQ(rig.animator->currentStateName(), "Idle");
    EXPECT_FLOAT_EQ(rig.animator->currentStateTime(), 0.25f) << "the source keeps playing";

    rig.animator->crossFade("Walk", 0.25f);  // asked again every frame: no restart
    // Ends the fade. Had the repeated call started it anew, it would be at half again and not
    // finished.
    rig.w.frame(kEighth);
    EXPECT_FALSE(rig.animator->isInTransition());
    EXPECT_EQ(rig.animator->currentStateName(), "Walk");
    // Walk has played the two frames of the fade, counted from the first crossFade call.
    EXPECT_FLOAT_EQ(rig.animator->currentStateTime(), 0.25f);
    EXPECT_TRUE(rig.animator->nextStateName().empty());

    rig.animator->crossFade("Walk", 0.25f);
    EXPECT_FALSE(rig.animator->isInTransition()) << "fading into the playing state is nothing";

    rig.animator->crossFade("Run", 0.0f);
    EXPECT_EQ(rig.animator->currentStateName(), "Run") << "no duration switches at once";
}

TEST(AnimatorPlay, ANormalizedCrossFadeIsAFractionOfTheCurrentStatesLength) {
    Rig rig([](engine::Animator& a) {
        a.states = {state("Idle", 2.0f, true), state("Walk", 1.0f, true)};
    });
    // 0.25 x 2 s = 0.5 s, or four frames. Measured by Walk's length of 1 s, the fade would be over
    // after two.
    rig.animator->crossFadeNormalized("Walk", 0.25f);  // a quarter of Idle's 2 s
    rig.w.frames(3, kEighth);
    EXPECT_TRUE(rig.animator->isInTransition());
    rig.w.frame(kEighth);
    EXPECT_FALSE(rig.animator->isInTransition());
}

TEST(AnimatorPlay, PlayDuringAFadeJumpsToTheAskedEnd) {
    Rig rig([](engine::Animator& a) {
        a.states = {state("Idle", 1.0f, true), state("Walk", 1.0f, true)};
    });
    rig.animator->crossFade("Walk", 1.0f);
    // A quarter of the way into the fade, with Walk at 0.25.
    rig.w.frames(2, kEighth);
    // The state asked for is already coming in, so play ends the fade in its favour and does not
    // start it from zero.
    rig.animator->play("Walk");
    EXPECT_FALSE(rig.animator->isInTransition());
    EXPECT_EQ(rig.animator->currentStateName(), "Walk");
    EXPECT_FLOAT_EQ(rig.animator->currentStateTime(), 0.25f) << "it keeps the time it had";
}

TEST(AnimatorPlay, SpeedScalesTheAdvance) {
    struct Case {
        float speed;
        float expected;
    };
    // Two frames are 0.25 s, scaled by the speed. A negative speed counts as standing still, not
    // as playing backwards.
    for (const Case c :
         {Case{1.0f, 0.25f}, Case{2.0f, 0.5f}, Case{0.0f, 0.0f}, Case{-1.0f, 0.0f}}) {
        Rig rig([&](engine::Animator& a) {
            a.states = {state("Idle", 10.0f, true)};
            a.speed = c.speed;
        });
        rig.w.frames(2, kEighth);
        EXPECT_FLOAT_EQ(rig.animator->currentStateTime(), c.expected) << "speed " << c.speed;
    }
}

TEST(AnimatorPlay, TheGlobalTimeScaleFreezesTheAnimator) {
    Rig rig([](engine::Animator& a) { a.states = {state("Idle", 1.0f, true, {{0.0f, "Hit"}})}; });
    // With the scale at 0, the ten frames pass no game time on to the animator.
    rig.w.world.setTimeScale(0.0f);
    rig.w.frames(10, kEighth);
    EXPECT_FLOAT_EQ(rig.animator->currentStateTime(), 0.0f);
    EXPECT_EQ(rig.count("Hit"), 0) << "no time has passed, so not even the event at 0";
}

// --- parameters --------------------------------------------------------------------------------

TEST(AnimatorParameters, IdsResolveOnceAndMatchTheNames) {
    Rig rig([](engine::Animator& a) {
        a.parameters = {param("isIdle", AnimatorParameterKind::Bool, 1),
                        param("weapon", AnimatorParameterKind::Int, 3),
                        param("aim", AnimatorParameterKind::Float, 0.5f),
                        param("equip", AnimatorParameterKind::Trigger)};
        a.states = {state("Idle", 1.0f, true)};
    });
    engine::Animator& a = *rig.animator;
    const engine::ParamId idle = a.paramId("isIdle");
    const engine::ParamId weapon = a.paramId("weapon");
    const engine::ParamId aim = a.paramId("aim");
    // Checked first, since the setters ignore an id that is not valid and the comparisons below
    // would then mislead.
    ASSERT_TRUE(idle.valid() && weapon.valid() && aim.valid());
    EXPECT_NE(idle, weapon);
    EXPECT_TRUE(a.getBool(idle)) << "defaults come from the definition";
    EXPECT_EQ(a.getInt(weapon), 3);
    EXPECT_FLOAT_EQ(a.getFloat(aim), 0.5f);

    // Written by id and read back by name below, so both ways must lead to the same value.
    a.setBool(idle, false);
    a.setInt(weapon, 7);
    a.setFloat(aim, 0.25f);
    EXPECT_FALSE(a.getBool("isIdle"));
    EXPECT_EQ(a.getInt("weapon"), 7);
    EXPECT_FLOAT_EQ(a.getFloat("aim"), 0.25f);
    // Valid ids and fitting kinds must leave the log empty.
    EXPECT_EQ(rig.w.log().lines().size(), 0u);
}

TEST(AnimatorParameters, UnknownNamesAndWrongKindsChangeNothing) {
    Rig rig([](engine::Animator& a) {
        a.parameters = {param("isIdle", AnimatorParameterKind::Bool),
                        param("weapon", AnimatorParameterKind::Int, 3)};
    });
    engine::Animator& a = *rig.animator;
    EXPECT_FALSE(a.paramId("nope").valid());
    EXPECT_EQ(rig.w.log().lines().size(), 0u) << "probing an id is quiet";

    // The id that names nothing. If it were taken for index 0, it would set "isIdle", the first
    // parameter, which the last line of the test checks.
    a.setBool(engine::ParamId{}, true);
    // A real parameter of another kind: its value stays 3 and the log names both kinds.
    a.setBool(a.paramId("weapon"), true);
    EXPECT_EQ(a.getInt("weapon"), 3);
    EXPECT_TRUE(rig.w.log().contains("\"weapon\" is of kind Int, not Bool"));

    a.setBool("nope", true);
    EXPECT_TRUE(rig.w.log().contains("has no parameter \"nope\""));
    EXPECT_FALSE(a.getBool("isIdle"));
}

TEST(AnimatorParameters, IdsAreReadyBeforeTheAnimatorsOwnCreationStep) {
    test::TestWorld w;
    auto& object = w.object();
    engine::Animator* a = nullptr;
    engine::ParamId walk;
    {
        engine::World::BuildScope scope(w.world);
        a = &object.addComponent<engine::Animator>();
        a->parameters = {param("isWalk", AnimatorParameterKind::Bool)};
        // A component created earlier in the same scope may ask in its own onCreate.
        walk = a->paramId("isWalk");
        // Still inside the scope, so the animator's creation step comes after this and could put
        // the default, false, back.
        a->setBool(walk, true);
    }
    EXPECT_TRUE(a->getBool(walk)) << "the animator's own creation step keeps what was set";
}

TEST(AnimatorParameters, RebuildReadsTheDefinitionAgain) {
    Rig rig([](engine::Animator& a) {
        a.parameters = {param("isWalk", AnimatorParameterKind::Bool)};
        a.states = {state("Idle", 1.0f, true)};
    });
    rig.animator->setBool("isWalk", true);
    // Editing the lists changes nothing yet; rebuild below reads them.
    rig.animator->states.push_back(state("Walk", 1.0f, true));
    rig.animator->defaultState = "Walk";
    // Starts over from the definition: parameters go back to their defaults and the new default
    // state is entered, whatever was playing.
    rig.animator->rebuild();
    EXPECT_FALSE(rig.animator->getBool("isWalk"));
    EXPECT_EQ(rig.animator->currentStateName(), "Walk");
}

TEST(AnimatorParameters, EachKeepsItsOwnValueHoweverManyAndOfWhateverKinds) {
    using K = AnimatorParameterKind;
    struct Case {
        const char* name;
        std::vector<K> kinds;
    };
    const auto many = [](std::size_t n, K kind) { return std::vector<K>(n, kind); };
    // Numbers go in among the flags and behind them: an Int, a Float and a Trigger from index 5
    // on, and four more at the end, 40 parameters in all. A parameter's place in the list is thus
    // not its place among those of its kind.
    std::vector<K> mixed = many(33, K::Bool);
    mixed.insert(mixed.begin() + 5, {K::Int, K::Float, K::Trigger});
    mixed.insert(mixed.end(), {K::Int, K::Trigger, K::Float, K::Int});
    const Case cases[] = {
        {"a few bools", many(6, K::Bool)},
        {"numbers only", {K::Int, K::Float, K::Int, K::Float}},
        {"more flags than one word", many(70, K::Trigger)},
        {"flags and numbers past one word", mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig([&](engine::Animator& a) {
            for (std::size_t i = 0; i < c.kinds.size(); ++i) {
                a.parameters.push_back(param("p" + std::to_string(i), c.kinds[i], 0.0f));
            }
            a.states = {state("Idle", 1.0f, true)};
        });
        engine::Animator& a = *rig.animator;
        std::vector<engine::ParamId> ids;
        for (std::size_t i = 0; i < c.kinds.size(); ++i) {
            ids.push_back(a.paramId("p" + std::to_string(i)));
        }
        // Each one in turn set away from its default; every other must keep its own value.
        const auto expectValues = [&](std::size_t setUpTo) {
            // The parameters below setUpTo have been set, and the others must still read as their
            // default.
            for (std::size_t i = 0; i < c.kinds.size(); ++i) {
                const bool set = i < setUpTo;
                switch (c.kinds[i]) {
                    case K::Bool:
                    case K::Trigger:
                        EXPECT_EQ(a.getBool(ids[i]), set) << "parameter " << i;
                        break;
                    case K::Int:
                        // The value depends on the index, so two numbers sharing a slot would
                        // show. Parameter 5, for one, is set to -12.
                        EXPECT_EQ(a.getInt(ids[i]), set ? -7 - static_cast<int>(i) : 0)
                            << "parameter " << i;
                        break;
                    case K::Float:
                        // Halves are exact in float; parameter 6, for one, becomes 6.5.
                        EXPECT_FLOAT_EQ(a.getFloat(ids[i]), set ? 0.5f + i : 0.0f)
                            << "parameter " << i;
                        break;
                }
            }
        };
        // All values are checked after every single write, so one that spills into a neighbour is
        // caught at the write that did it.
        for (std::size_t i = 0; i < c.kinds.size(); ++i) {
            switch (c.kinds[i]) {
                case K::Bool:
                    a.setBool(ids[i], true);
                    break;
                case K::Trigger:
                    a.setTrigger(ids[i]);
                    break;
                case K::Int:
                    a.setInt(ids[i], -7 - static_cast<int>(i));
                    break;
                case K::Float:
                    a.setFloat(ids[i], 0.5f + i);
                    break;
            }
            expectValues(i + 1);
        }
        EXPECT_EQ(rig.w.log().lines().size(), 0u);
    }
}

TEST(AnimatorParameters, SetBoolsIsSetBoolOnEachInTurn) {
    // p0-p3 and p6-p39 are Bools (p35 past the first word of flags), p4 a Trigger, p5 an Int;
    // Idle goes to Walk on p1 and to Run on p35, so a frame shows whether the sets were seen.
    using K = AnimatorParameterKind;
    // p2 is the one parameter that starts as true, which gives the cases something to turn off and
    // something that is already as asked.
    const auto setup = [](engine::Animator& a) {
        for (int i = 0; i < 40; ++i) {
            const K kind = i == 4 ? K::Trigger : i == 5 ? K::Int : K::Bool;
            a.parameters.push_back(param("p" + std::to_string(i), kind, i == 2 ? 1.0f : 0.0f));
        }
        a.states = {state("Idle", 1.0f, true), state("Walk", 1.0f, true), state("Run", 1.0f, true)};
        a.transitions = {transition("Idle", "Walk", {{"p1", AnimatorConditionMode::If, 0}}),
                         transition("Idle", "Run", {{"p35", AnimatorConditionMode::If, 0}})};
    };
    struct Case {
        const char* name;
        int params[4];  // -1: the none id
        bool values[4];
    };
    // In the last case p1 is set to true and later to false, so Idle must stay. A batch that
    // merely gathered the true values would go to Walk. Setting p35 leads to Run, so the frame
    // after shows whether a flag beyond the first word was noticed.
    const Case cases[] = {
        {"distinct Bools, some already so", {0, 1, 2, 3}, {false, true, true, false}},
        {"nothing changes", {0, 1, 2, 3}, {false, false, true, false}},
        {"one turned off", {0, 1, 2, 3}, {false, false, false, false}},
        {"a Trigger among them", {1, 4, 0, 3}, {true, true, false, true}},
        {"an Int among them", {5, 1, 0, 3}, {true, true, false, false}},
        {"the none id among them", {0, -1, 1, 3}, {true, true, true, false}},
        {"a Bool past the first word", {0, 35, 2, 3}, {true, true, false, true}},
        {"one set twice, the last wins", {1, 0, 1, 3}, {true, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig batched(setup);
        Rig oneByOne(setup);
        // One frame first, so the sets meet an animator that has already tested its transitions
        // with the old values.
        for (Rig* rig : {&batched, &oneByOne}) {
            rig->w.frame(kEighth);
        }
        // Looked up from the animator they are used on. A negative number gives the default id,
        // which names nothing.
        const auto ids = [&c](engine::Animator& a) {
            std::array<engine::ParamId, 4> found;
            for (std::size_t i = 0; i < 4; ++i) {
                found[i] = c.params[i] < 0 ? engine::ParamId{}
                                           : a.paramId("p" + std::to_string(c.params[i]));
            }
            return found;
        };
        const std::array<engine::ParamId, 4> b = ids(*batched.animator);
        batched.animator->setBools({b[0], b[1], b[2], b[3]},
                                   {c.values[0], c.values[1], c.values[2], c.values[3]});
        const std::array<engine::ParamId, 4> o = ids(*oneByOne.animator);
        for (std::size_t i = 0; i < 4; ++i) {
            oneByOne.animator->setBool(o[i], c.values[i]);
        }
        // Runs the transitions on the new values; a value stored without being noticed would leave
        // the two rigs in different states.
        for (Rig* rig : {&batched, &oneByOne}) {
            rig->w.frame(kEighth);
        }
        // Compares all 40 and not just the four that were set, so a batch that changes a parameter
        // it was not given is found.
        for (int i = 0; i < 40; ++i) {
            const std::string name = "p" + std::to_string(i);
            if (i == 5) {
                EXPECT_EQ(batched.animator->getInt(name), oneByOne.animator->getInt(name));
            } else {
                EXPECT_EQ(batched.animator->getBool(name), oneByOne.animator->getBool(name))
                    << name;
            }
        }
        EXPECT_EQ(batched.animator->currentStateName(), oneByOne.animator->currentStateName());
        // The logs must match too: a parameter of the wrong kind gives the same warnings, in the
        // same order, both ways.
        std::vector<std::string> batchedLog, oneByOneLog;
        for (const engine::LogLine& line : batched.w.log().lines()) {
            batchedLog.push_back(line.text.str());
        }
        for (const engine::LogLine& line : oneByOne.w.log().lines()) {
            oneByOneLog.push_back(line.text.str());
        }
        EXPECT_EQ(batchedLog, oneByOneLog);
    }
}

TEST(AnimatorParameters, ASetUpEditedAfterTheBuildCountsFromTheRebuild) {
    Rig rig([](engine::Animator& a) {
        a.parameters = {param("isWalk", AnimatorParameterKind::Bool),
                        param("weapon", AnimatorParameterKind::Int, 2)};
        a.states = {state("Idle", 1.0f, true)};
    });
    engine::Animator& a = *rig.animator;
    const engine::ParamId weapon = a.paramId("weapon");
    // Written in place, so the list keeps its size. Until the rebuild the animator must go by the
    // names it has read.
    a.parameters[0].name = "isRun";
    EXPECT_TRUE(a.paramId("isWalk").valid()) << "the names read at the build still count";
    EXPECT_FALSE(a.paramId("isRun").valid());
    a.rebuild();
    EXPECT_TRUE(a.paramId("isRun").valid()) << "the list, written in place, is read again";
    EXPECT_FALSE(a.paramId("isWalk").valid());

    // The ids and values belong to what was built, so the emptied list has no effect before the
    // next rebuild.
    a.parameters.clear();
    EXPECT_EQ(a.getInt(weapon), 2);
    a.setBool(weapon, true);
    EXPECT_TRUE(rig.w.log().contains("parameter \"weapon\" is of kind Int, not Bool"))
        << "the warning names the parameter as built, though the list is gone";

    a.rebuild();
    EXPECT_FALSE(a.paramId("isWalk").valid());
    // The old id now points past the end of an empty list, and reading it gives 0.
    EXPECT_EQ(a.getInt(weapon), 0) << "an id into a list that is gone names nothing";
}

// --- rig ---------------------------------------------------------------------------------------

TEST(AnimatorBones, LookUpTheObjectsSetForThem) {
    test::TestWorld w;
    auto& body = w.object("body");
    auto& hips = w.object("hips", &body);
    auto& head = w.object("head", &hips);
    auto& animator = body.addComponent<engine::Animator>();
    // Set directly on a component that already exists; the bone look-up finds the entries without
    // a rebuild.
    animator.bones = {{engine::HumanBone::Hips, engine::ObjectRef(&hips)},
                      {engine::HumanBone::Head, engine::ObjectRef(&head)}};
    EXPECT_EQ(animator.boneTransform(engine::HumanBone::Hips), &hips.transform());
    EXPECT_EQ(animator.boneTransform(engine::HumanBone::Head), &head.transform());
    // A bone without an entry gives null, not an error.
    EXPECT_EQ(animator.boneTransform(engine::HumanBone::LeftToes), nullptr);
    w.world.destroy(head);
    // The frame lets the destruction take effect. After it the entry for the head is still in the
    // list, but its reference must give null.
    w.frame();
    EXPECT_EQ(animator.boneTransform(engine::HumanBone::Head), nullptr);
}

// --- scene files and copies ----------------------------------------------------------------------

TEST(AnimatorScene, TheWholeDefinitionLoadsFromASceneFileAndCopiesWithItsTemplate) {
    test::TestWorld w;
    // The bone refers to "toes" before that object appears in the file, so references have to be
    // resolved once all the objects are known.
    const engine::SceneFile file = engine::SceneFile::parse(R"json({"objects": [
        {"id": "zombie", "template": true, "components": [
          {"type": "AnimatorEventProbe"},
          {"type": "Animator", "fields": {
            "parameters": [{"name": "isAttack", "kind": "Bool"},
                           {"name": "hp", "kind": "Int", "default": 3}],
            "states": [{"name": "Idle", "length": 1, "loop": true},
                       {"name": "Attack", "length": 0.5,
                        "events": [{"time": 0.25, "operation": "Hit"}]}],
            "transitions": [{"from": "Any", "to": "Attack", "duration": 0,
                             "conditions": [{"parameter": "isAttack", "mode": "If"}]}],
            "defaultState": "Idle",
            "speed": 2,
            "bones": [{"bone": "LeftToes", "target": {"ref": "toes"}}]}}]},
        {"id": "toes", "parent": "zombie"}
      ]})json",
                                                            "zombie.json");
    const auto objects = engine::SceneBuilder::build(w.world, file, w.world.currentScene());
    engine::GameObject& original = *objects[0].get();
    // The original is marked as a template; the copy is the one that the frames and checks below
    // use.
    engine::GameObject& copy = engine::instantiate(original);
    auto& animator = *copy.getComponent<engine::Animator>();
    auto& probe = *copy.getComponent<AnimatorEventProbe>();

    EXPECT_EQ(animator.getInt("hp"), 3);
    // A reference inside the copied tree must be led over to the copy. If it still pointed at the
    // original's toes, the copy would move the wrong object.
    EXPECT_EQ(animator.boneTransform(engine::HumanBone::LeftToes),
              &copy.findChild("toes")->transform())
        << "the copy's bone is the copy's own child";
    animator.setBool("isAttack", true);
    // 0.125 s at speed 2 is 0.25 s, exactly the time of the Hit event. Attack is entered and
    // advanced in this one frame.
    w.frame(kEighth);  // speed 2: a quarter of a second of Attack
    EXPECT_EQ(animator.currentStateName(), "Attack");
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"Hit"}));
    EXPECT_EQ(w.log().errorCount(), 0u);
}

/// A template whose animator walks while "isWalk" is set, and the animator of each copy.
struct Crowd {
    test::TestWorld w;
    // The members depend on each other in this order: the world makes the object, and the object
    // gets the animator.
    engine::GameObject& original = w.object("zombie");
    engine::Animator& animator = original.addComponent<engine::Animator>();

    Crowd() {
        animator.parameters = {param("isWalk", AnimatorParameterKind::Bool)};
        animator.states = {state("Idle", 1.0f, true), state("Walk", 1.0f, true)};
        animator.transitions = {
            transition("Idle", "Walk", {{"isWalk", AnimatorConditionMode::If, 0}}),
            transition("Walk", "Idle", {{"isWalk", AnimatorConditionMode::IfNot, 0}})};
        // The animator was added without a build scope and its lists were filled afterwards, so it
        // needs this to read them.
        animator.rebuild();
    }
    // Makes a new object on each call and gives its animator; the world owns it.
    engine::Animator& copy() {
        return *engine::instantiate(original).getComponent<engine::Animator>();
    }
};

TEST(AnimatorCopies, ShareTheirSetUpAndDivergeOnlyWhereWritten) {
    Crowd crowd;
    engine::Animator& first = crowd.copy();
    engine::Animator& second = crowd.copy();
    // Equal identities mean that the lists are the same storage and not merely equal in content.
    EXPECT_EQ(first.states.identity(), crowd.animator.states.identity()) << "one set-up, shared";
    EXPECT_EQ(second.transitions.identity(), crowd.animator.transitions.identity());

    first.setBool("isWalk", true);
    crowd.w.frames(3, kEighth);
    EXPECT_EQ(first.currentStateName(), "Walk");
    EXPECT_EQ(second.currentStateName(), "Idle") << "a parameter is each animator's own";
    EXPECT_FALSE(second.getBool("isWalk"));

    // One copy's set-up edited and rebuilt: the others keep theirs.
    second.states[0].lengthSeconds = 0.25f;
    // Writing through the copy's list gives that copy a list of its own first, so the template and
    // the other copy do not see the new event.
    second.states[0].events.push_back({0.0f, "Missing"});
    second.rebuild();
    EXPECT_NE(second.states.identity(), crowd.animator.states.identity());
    EXPECT_EQ(first.states.identity(), crowd.animator.states.identity());
    EXPECT_FLOAT_EQ(crowd.animator.states[0].lengthSeconds, 1.0f);
    crowd.w.frames(3, kEighth);
    // The rebuild started it afresh: three frames are 0.375 s, and 0.375 / 0.25 = 1.5 passes. The
    // template has run six frames at its old length of 1 s and stands at 0.75.
    EXPECT_FLOAT_EQ(second.currentStateNormalizedTime(), 1.5f) << "its own length, 0.25 s";
    EXPECT_FLOAT_EQ(crowd.animator.currentStateNormalizedTime(), 0.75f);
    // The event at 0 is due at the start and again at the wrap at 0.25 s, which makes two errors.
    EXPECT_EQ(crowd.w.log().errorCount(), 2u) << "only the edited copy's event misses, per pass";

    // The template edited after the copies were made: copies made before keep the old set-up,
    // a copy made after takes the new one.
    crowd.animator.states.push_back(state("Run", 1.0f, true));
    crowd.animator.defaultState = "Run";
    // Copies the lists as they are now and builds from them, though the template itself has not
    // been rebuilt.
    engine::Animator& third = crowd.copy();
    EXPECT_EQ(third.currentStateName(), "Run");
    EXPECT_EQ(first.states.size(), 2u);
    EXPECT_EQ(first.currentStateName(), "Walk");
    EXPECT_EQ(crowd.animator.currentStateName(), "Idle") << "the template itself until rebuilt";
}

TEST(AnimatorCopies, OutliveTheirTemplateAndLeaveNothingStaleBehind) {
    {
        Crowd crowd;
        engine::Animator& survivor = crowd.copy();
        // The survivor shares its set-up with the template, so the set-up has to live on when the
        // template goes.
        crowd.w.world.destroy(crowd.original);
        crowd.w.frame();
        survivor.setBool("isWalk", true);
        crowd.w.frame();
        EXPECT_EQ(survivor.currentStateName(), "Walk");
    }
    // Set-ups made and dropped one after another, each in storage the last one freed: each
    // animator must run its own.
    test::TestWorld w;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "S" + std::to_string(i);
        auto& object = w.object();
        engine::Animator* a = nullptr;
        {
            engine::World::BuildScope scope(w.world);
            a = &object.addComponent<engine::Animator>();
            // Names differ from round to round, so an animator that was given an earlier round's
            // set-up would show the wrong state or miss its parameter.
            a->parameters = {param("p" + std::to_string(i), AnimatorParameterKind::Bool)};
            a->states = {state(name, 1.0f, true)};
        }
        w.frame();
        ASSERT_EQ(a->currentStateName(), name);
        ASSERT_TRUE(a->paramId("p" + std::to_string(i)).valid());
        w.world.destroy(object);
        // Lets the destruction finish, so the set-up is dropped before the next round makes its
        // own.
        w.frame();
    }
}

TEST(AnimationSystem, AdvancesOnlyActiveAndEnabledAnimators) {
    test::TestWorld w;
    auto& a = w.object("a").addComponent<engine::Animator>();
    auto& bObject = w.object("b");
    bObject.addComponent<engine::Animator>();
    auto& system = w.world.service<engine::AnimationSystem>();
    EXPECT_EQ(system.count(), 2u);
    // Disabling a component and deactivating an object both take it out at once; no frame runs
    // before the count is read.
    a.setEnabled(false);
    bObject.setActive(false);
    EXPECT_EQ(system.count(), 0u);
    // Made active again first, so that it is the destruction, and not the inactive object, that
    // keeps it out of the count.
    bObject.setActive(true);
    w.world.destroy(bObject);
    w.frame();
    EXPECT_EQ(system.count(), 0u);
    // The one that was merely disabled comes back when it is enabled; the destroyed one does not.
    a.setEnabled(true);
    EXPECT_EQ(system.count(), 1u);
}

}  // namespace
