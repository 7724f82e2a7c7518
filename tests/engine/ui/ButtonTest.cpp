/*
 * Checks when a button press goes through and how buttons are looked up by name, using a small
 * hierarchy built in a test world. Activity, the enabled switch, the button's own `interactable`
 * and that of a canvas group above all decide whether a press fires the click event. Finding,
 * pressing and listing follow different rules, and the tests pin down where they part. The last
 * test covers how the alphas of nested groups combine.
 */
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "tests/support/TestWorld.h"

namespace {

/// A panel holding a button: `panel` (with a canvas group) > `row` > `button`.
struct Panel {
    // The world comes first because the references below are bound from it in declaration order,
    // and each parent must exist before its child.
    test::TestWorld w;
    engine::GameObject& panel = w.object("Panel");
    engine::GameObject& row = w.object("Row", &panel);
    engine::GameObject& buttonObject = w.object("PlayButton", &row);
    engine::CanvasGroup& group = panel.addComponent<engine::CanvasGroup>();
    engine::Button& button = buttonObject.addComponent<engine::Button>();
    int clicks = 0;

    Panel() {
        // The listener captures `this`, so a Panel has to stay where it was built and must not be
        // copied or moved.
        button.onClick.addListener([this] { ++clicks; });
    }
};

TEST(Button, APressFiresTheEventOnlyWhenThePlayerCouldPressIt) {
    // One change made to a fresh panel, and whether a press should still go through afterwards.
    struct Case {
        const char* what;
        std::function<void(Panel&)> change;
        bool fires;
    };
    const Case cases[] = {
        {"as placed", [](Panel&) {}, true},
        {"object inactive", [](Panel& p) { p.buttonObject.setActive(false); }, false},
        {"a parent inactive", [](Panel& p) { p.row.setActive(false); }, false},
        {"component disabled", [](Panel& p) { p.button.setEnabled(false); }, false},
        {"not interactable", [](Panel& p) { p.button.interactable = false; }, false},
        {"group above not interactable", [](Panel& p) { p.group.interactable = false; }, false},
        {"a disabled group does not block",
         [](Panel& p) {
             // Enabled, this setting would block the press, as the case before shows. Disabling
             // the component takes the group out of the decision.
             p.group.interactable = false;
             p.group.setEnabled(false);
         },
         true},
        {"a faded-out group does not block presses", [](Panel& p) { p.group.alpha = 0.0f; }, true},
    };
    for (const Case& c : cases) {
        Panel p;
        c.change(p);
        // The returned bool and the listener's count must agree: true with one click, or false
        // with none.
        EXPECT_EQ(p.button.press(), c.fires) << c.what;
        EXPECT_EQ(p.clicks, c.fires ? 1 : 0) << c.what;
    }
}

TEST(ButtonQueries, FindAndPressByObjectName) {
    Panel p;
    EXPECT_EQ(engine::ui::findButton(p.w.world, "PlayButton"), &p.button);
    EXPECT_EQ(engine::ui::findButton(p.w.world, "Nothing"), nullptr);
    EXPECT_TRUE(engine::ui::pressButton(p.w.world, "PlayButton"));
    EXPECT_FALSE(engine::ui::pressButton(p.w.world, "Nothing"));
    // Still one: pressing a name that does not exist reached no button.
    EXPECT_EQ(p.clicks, 1);

    p.group.interactable = false;
    EXPECT_EQ(engine::ui::findButton(p.w.world, "PlayButton"), &p.button)
        << "found, but a press does nothing";
    EXPECT_FALSE(engine::ui::pressButton(p.w.world, "PlayButton"));
    EXPECT_EQ(p.clicks, 1);

    // Activity is what hides a button from the search. It was found just above while its group was
    // already not interactable.
    p.buttonObject.setActive(false);
    EXPECT_EQ(engine::ui::findButton(p.w.world, "PlayButton"), nullptr);
}

TEST(ButtonQueries, FindTakesTheFirstActiveButtonOfThatName) {
    test::TestWorld w;
    // Made first, so a search that ignored activity would return this one.
    auto& hidden = w.object("Next").addComponent<engine::Button>();
    auto& shown = w.object("Next").addComponent<engine::Button>();
    hidden.gameObject().setActive(false);
    EXPECT_EQ(engine::ui::findButton(w.world, "Next"), &shown);
}

TEST(ButtonQueries, ActiveButtonsAreThoseAPlayerCanSeeAndPress) {
    Panel p;
    auto& other = p.w.object("Other").addComponent<engine::Button>();
    auto& locked = p.w.object("Locked").addComponent<engine::Button>();
    locked.interactable = false;
    // Pointers are compared in order, and the buttons come in the order they were made. `locked`
    // is left out because it is not interactable.
    EXPECT_EQ(engine::ui::activeButtons(p.w.world),
              (std::vector<engine::Button*>{&p.button, &other}));

    // Fading the group removes its button from the list, although a press on it would still fire.
    // `other` sits outside the panel and is unaffected.
    p.group.alpha = 0.0f;
    EXPECT_EQ(engine::ui::activeButtons(p.w.world), (std::vector<engine::Button*>{&other}));
}

TEST(CanvasGroup, AlphasMultiplyDownNestedGroups) {
    test::TestWorld w;
    auto& outer = w.object("outer");
    auto& inner = w.object("inner", &outer);
    auto& leaf = w.object("leaf", &inner);
    outer.addComponent<engine::CanvasGroup>().alpha = 0.5f;
    auto& innerGroup = inner.addComponent<engine::CanvasGroup>();
    innerGroup.alpha = 0.5f;
    // 0.5 × 0.5 = 0.25; the leaf has no group of its own and takes the product of those above it.
    EXPECT_FLOAT_EQ(engine::CanvasGroup::effectiveAlpha(leaf), 0.25f);
    innerGroup.alpha = 3.0f;
    EXPECT_FLOAT_EQ(engine::CanvasGroup::effectiveAlpha(leaf), 0.5f) << "clamped to 1";
    // A disabled group drops out of the product, leaving the outer 0.5. With no group at all the
    // result is 1.
    innerGroup.setEnabled(false);
    EXPECT_FLOAT_EQ(engine::CanvasGroup::effectiveAlpha(leaf), 0.5f);
    EXPECT_FLOAT_EQ(engine::CanvasGroup::effectiveAlpha(w.object("loose")), 1.0f);
}

}  // namespace
