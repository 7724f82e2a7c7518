/*
 * Checks a digest that sums up a world's state in 64 bits: worlds built alike must agree, and a
 * change to any one of the listed parts must show. DigestWorld builds the same small scene each
 * time, so two instances differ only by what a test does to them. The last test keeps its digest
 * objects between calls, because a log line counts only in the first digest taken after it.
 */
#include <functional>

#include <gtest/gtest.h>

#include "engine/core/WorldDigest.h"
#include "engine/ui/Text.h"
#include "tests/support/TestWorld.h"

namespace {

// A small world: a labelled object under a parent, one frame run.
struct DigestWorld {
    // Declared first because the members below are built from it, in this order.
    test::TestWorld w{5};
    engine::GameObject& parent = w.object("parent");
    engine::GameObject& child = w.object("child", &parent);
    engine::Text& label = child.addComponent<engine::Text>();

    DigestWorld() {
        label.text = "00:30";
        child.transform().setLocalPosition({1.0f, 0.0f, 2.0f});
        w.frame();
    }
    // Uses a new WorldDigest for each call, so the result does not depend on an earlier one.
    std::uint64_t digest() { return engine::WorldDigest().take(w.world); }
};

TEST(WorldDigest, EqualWorldsGiveEqualDigests) {
    DigestWorld a, b;
    EXPECT_EQ(a.digest(), b.digest());
}

TEST(WorldDigest, EveryPartThatDecidesTheRunChangesTheDigest) {
    const std::pair<const char*, std::function<void(DigestWorld&)>> changes[] = {
        {"position",
         [](DigestWorld& d) {
             // Off by only 0.001 from the starting z of 2, so even small moves must count.
             d.child.transform().setLocalPosition({1.0f, 0.0f, 2.001f});
         }},
        {"rotation",
         [](DigestWorld& d) {
             d.child.transform().setLocalRotation(engine::fromEulerDegrees({0, 1, 0}));
         }},
        {"scale",
         [](DigestWorld& d) {
             d.child.transform().setLocalScale({2.0f, 1.0f, 1.0f});
         }},
        {"active flag", [](DigestWorld& d) { d.parent.setActive(false); }},
        {"enabled flag", [](DigestWorld& d) { d.label.setEnabled(false); }},
        {"component field", [](DigestWorld& d) { d.label.text = "00:29"; }},
        {"name", [](DigestWorld& d) { d.child.setName("other"); }},
        {"tag", [](DigestWorld& d) { d.child.setTag("Zombie"); }},
        {"random generator", [](DigestWorld& d) { d.w.world.random().value(); }},
        {"log line", [](DigestWorld& d) { d.w.log().info("a line"); }},
        {"time", [](DigestWorld& d) { d.w.frame(); }},
        {"a new object", [](DigestWorld& d) { d.w.object("late"); }},
    };
    // Taken from an untouched world; each change then gets a world of its own, so the changes do
    // not add up.
    const std::uint64_t baseline = DigestWorld().digest();
    for (const auto& [what, change] : changes) {
        DigestWorld changed;
        change(changed);
        EXPECT_NE(changed.digest(), baseline) << what;
    }
}

TEST(WorldDigest, ALogLineCountsInTheFirstDigestAfterIt) {
    DigestWorld a, b;
    engine::WorldDigest da, db;
    a.w.log().info("seen");
    b.w.log().info("seen");
    EXPECT_EQ(da.take(a.w.world), db.take(b.w.world));
    // Only b writes more before the next digest.
    b.w.log().info("only in b");
    a.w.frame();
    b.w.frame();
    EXPECT_NE(da.take(a.w.world), db.take(b.w.world));
    a.w.frame();
    b.w.frame();
    EXPECT_EQ(da.take(a.w.world), db.take(b.w.world)) << "the extra line was in the digest before";
}

}  // namespace
