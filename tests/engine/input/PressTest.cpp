/*
 * Checks how a press sent to one object reaches the receivers on it. The probes append their marks
 * to a shared journal, so the string shows which of them ran and in what order.
 */
#include "engine/input/Press.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

namespace {

struct PressProbe : engine::Component, engine::PressReceiver {
    std::string* journal = nullptr;
    char mark = '?';
    bool fail = false;
    void onPressed() override {
        *journal += mark;
        // The mark is written before the throw, so the journal also shows a probe that failed.
        if (fail) {
            throw std::runtime_error("probe refused the press");
        }
    }
};

const engine::Registration<PressProbe> registration("PressProbe", nullptr);

TEST(Press, EveryEnabledReceiverOnTheObjectReactsInOrderEvenWhenOneThrows) {
    test::TestWorld w;
    auto& object = w.object("button");
    std::string journal;
    for (char mark : {'a', 'b', 'c'}) {
        auto& probe = object.addComponent<PressProbe>();
        probe.journal = &journal;
        probe.mark = mark;
        probe.fail = mark == 'a';
        // 'a' throws, 'b' is disabled and 'c' is plain, so "ac" means the throw stopped nobody and
        // the disabled probe was passed over.
        probe.setEnabled(mark != 'b');
    }
    auto& other = w.object("other").addComponent<PressProbe>();
    other.journal = &journal;
    other.mark = 'x';

    engine::sendPress(object);
    EXPECT_EQ(journal, "ac");
    EXPECT_EQ(w.log().errorCount(), 1u);
    EXPECT_TRUE(w.log().contains("probe refused the press"));

    engine::GameObject& plain = w.object("plain");
    engine::sendPress(plain);
    EXPECT_EQ(journal, "ac") << "an object without receivers ignores the press";
}

}  // namespace
