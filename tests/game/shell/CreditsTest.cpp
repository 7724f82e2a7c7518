/*
 * Checks that credits pages fill six text labels from configured names and that closing the
 * credits hands over to the menu. The fixture wires one Credits component to its labels and to a
 * hidden menu object. Each test then calls an operation, directly or by its bound name, and reads
 * the label texts or the active flags it left behind.
 */
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/shell/Credits.h"
#include "tests/support/TestWorld.h"

namespace {

struct CreditsPanel : ::testing::Test {
    CreditsPanel() {
        menuContent.setActive(false);
        credits.main = &menuContent;
        engine::Ref<engine::Text>* fields[] = {&credits.txtT1, &credits.txtT2, &credits.txtT3,
                                               &credits.txtT4, &credits.txtT5, &credits.txtT6};
        for (std::size_t i = 0; i < labels.size(); ++i) {
            labels[i] = &w.object("label " + std::to_string(i)).addComponent<engine::Text>();
            // A label that a page failed to write would still read "stale", so even the expected
            // empty strings prove a write.
            labels[i]->text = "stale";
            *fields[i] = labels[i];
        }
        credits.seniorProgrammerName = "Sam";
        credits.programmerName = "Pat";
        credits.uiArtistName = "Uma";
        credits.creativeDirectorName = "Cora";
        credits.gameDesignerName = "Gil";
    }

    std::array<std::string, 6> shown() const {
        std::array<std::string, 6> texts;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            texts[i] = labels[i]->text;
        }
        return texts;
    }

    // The world comes first because the members below are built from it in declaration order,
    // before the constructor body wires them together.
    test::TestWorld w;
    engine::GameObject& panel = w.object("credits panel");
    engine::GameObject& menuContent = w.object("menu content");
    Credits& credits = panel.addComponent<Credits>();
    std::array<engine::Text*, 6> labels{};
};

TEST_F(CreditsPanel, EachPageWritesAllSixLabels) {
    using Page = std::array<std::string, 6>;
    const struct {
        void (Credits::*page)();
        Page texts;
    } cases[] = {
        {&Credits::changeText1, {"Senior Programmer", "Sam", "Programmer", "Pat", "", ""}},
        {&Credits::changeText2, {"", "", "", "", "UI Artist", "Uma"}},
        {&Credits::changeText4, {"Creative Director", "Cora", "Game Designer", "Gil", "", ""}},
        {&Credits::changeText2, {"", "", "", "", "UI Artist", "Uma"}},
    };
    // Through a local: gcc 12 UBSan misreads a member-pointer call on a fixture member.
    Credits& panelCredits = credits;
    // The cases share one panel. Page 2 follows page 1 and later page 4, so names left in the
    // first four labels would be caught.
    for (const auto& k : cases) {
        (panelCredits.*k.page)();
        EXPECT_EQ(shown(), k.texts);
    }
}

/// Records whether the credits panel was still shown when its object became active.
struct ShownWhilePanelUp : engine::Component {
    engine::GameObject* panel = nullptr;
    int enables = 0;
    bool panelWasUp = false;
    void onEnable() override {
        ++enables;
        panelWasUp = panel->activeSelf();
    }
};
const engine::Registration<ShownWhilePanelUp> shownProbe("test.CreditsShownProbe", nullptr);

TEST_F(CreditsPanel, EndItShowsTheMenuBeforeHidingThePanel) {
    // The menu object is inactive here, so the probe's onEnable runs inside endIt. Its panel
    // pointer must be set before that call.
    auto& probe = menuContent.addComponent<ShownWhilePanelUp>();
    probe.panel = &panel;
    credits.endIt();
    EXPECT_TRUE(menuContent.activeSelf());
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_EQ(probe.enables, 1);
    EXPECT_TRUE(probe.panelWasUp);
}

TEST_F(CreditsPanel, PagesAreBoundByName) {
    EXPECT_TRUE(w.world.callOperation(credits, "changeText4", {}));
    EXPECT_EQ(labels[0]->text, "Creative Director");
    EXPECT_FALSE(w.world.callOperation(credits, "changeText3", {})) << "there is no page 3";
}

}  // namespace
