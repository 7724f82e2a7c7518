/*
 * Copies object trees with instantiate and checks what a copy takes from its source. Handles that
 * point into the copied tree must lead to the matching object or component of the copy, while
 * handles to anything outside stay as they are. ProbeCopyLink carries the kinds of handle to be
 * remapped and records what onCreate saw, and TemplateFixture links a parent and a child through
 * it. Further tests cover activation, placement under a parent and a copy placed inside its own
 * source.
 */
#include "engine/scene/Instantiate.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

namespace {

// The registered fields hold a plain value, object and component handles, a list of handles and an
// event, so a single copy goes through each of these kinds. The counters and snapshots are not
// registered, so they tell what happened to this instance and not to its template.
class ProbeCopyLink : public engine::Component {
  public:
    int value = 0;
    engine::ObjectRef self;
    engine::ObjectRef child;
    engine::ObjectRef outside;
    engine::Ref<ProbeCopyLink> partner;
    std::vector<engine::ObjectRef> list;
    engine::SceneEvent onHit;
    // Not registered: a copy starts with the default.
    int unregistered = 0;

    // The start value -1 differs from the default 0 and from the 5 and 6 the fixture sets, so it
    // shows whether onCreate ran and, if it did, whether the fields were already filled.
    int valueAtCreate = -1;
    engine::GameObject* childAtCreate = nullptr;
    int creations = 0;
    // Takes a snapshot, because a handle put right only after this call would look correct in a
    // later check.
    void onCreate() override {
        ++creations;
        valueAtCreate = value;
        childAtCreate = child.get();
    }
    // Takes an object so that an event call can carry a handle as its argument; the tests inspect
    // the call and do not fire the event.
    void Aim(engine::ObjectRef at) { aimedAt = at; }
    engine::ObjectRef aimedAt;
};
// A copy receives the fields named here and no others, so a new field has to be added to this list
// to be copied.
const engine::Registration<ProbeCopyLink> registration("ProbeCopyLink", [](auto& t) {
    t.field("value", &ProbeCopyLink::value);
    t.field("self", &ProbeCopyLink::self);
    t.field("child", &ProbeCopyLink::child);
    t.field("outside", &ProbeCopyLink::outside);
    t.field("partner", &ProbeCopyLink::partner);
    t.field("list", &ProbeCopyLink::list);
    t.field("onHit", &ProbeCopyLink::onHit);
    t.op("Aim", &ProbeCopyLink::Aim);
});

/// A template "enemy" with a child "gun", both linked to each other and to "player" outside.
struct TemplateFixture {
    test::TestWorld w;
    // Members are initialized in the order they are declared: the world has to come first, and
    // enemy before gun, which is created under it.
    engine::GameObject& player = w.object("player");
    engine::GameObject& enemy = w.object("enemy");
    engine::GameObject& gun = w.object("gun", &enemy);
    ProbeCopyLink* enemyLink = nullptr;
    ProbeCopyLink* gunLink = nullptr;

    TemplateFixture() {
        // Marked before the components are added, so that onCreate does not run for them; a test
        // below relies on creations still being 0 on the template.
        w.world.markTemplate(enemy);
        enemyLink = &enemy.addComponent<ProbeCopyLink>();
        gunLink = &gun.addComponent<ProbeCopyLink>();
        enemy.setTag("Enemy");
        enemy.setLayer(9);
        enemy.transform().setLocalScale(engine::Vec3(2.0f));
        gun.transform().setLocalPosition({0.0f, 1.0f, 0.5f});
        // Both flags differ from those of a new object, so a copy that shows them must have taken
        // them from the template.
        gun.setActive(false);
        gunLink->setEnabled(false);

        enemyLink->value = 5;
        enemyLink->unregistered = 9;
        enemyLink->self = &enemy;
        enemyLink->child = &gun;
        enemyLink->outside = &player;
        enemyLink->partner = gunLink;
        // Mixes handles inside the tree, outside it and null, to show that each entry is treated
        // by itself and that the order and the null are kept.
        enemyLink->list = {&gun, &player, &enemy, nullptr};
        // This call aims at a component on gun and passes enemy as its argument, so both have to
        // be remapped. The next one names no component type and aims outside the tree, so its
        // target must stay.
        enemyLink->onHit.addCall(
            {&gun, &engine::componentType<ProbeCopyLink>(), "Aim", engine::ObjectRef(&enemy)});
        enemyLink->onHit.addCall({&player, nullptr, "SetActive", false});
        gunLink->value = 6;
        gunLink->partner = enemyLink;
    }
};

TEST(Instantiate, HandlesIntoTheTreeFollowTheCopyAndOthersStay) {
    TemplateFixture f;
    engine::GameObject& copy = engine::instantiate(f.enemy);
    ASSERT_EQ(copy.children().size(), 1u);
    engine::GameObject& gunCopy = *copy.children()[0];
    auto* link = copy.getComponent<ProbeCopyLink>();
    auto* gunLink = gunCopy.getComponent<ProbeCopyLink>();
    ASSERT_NE(link, nullptr);
    ASSERT_NE(gunLink, nullptr);
    ASSERT_NE(link, f.enemyLink);

    EXPECT_EQ(link->value, 5);
    EXPECT_EQ(link->unregistered, 0) << "only registered fields are copied";
    EXPECT_EQ(link->self.get(), &copy);
    EXPECT_EQ(link->child.get(), &gunCopy);
    EXPECT_EQ(link->outside.get(), &f.player) << "a handle outside the tree is kept";
    EXPECT_EQ(link->partner.get(), gunLink) << "component handles are remapped too";
    EXPECT_EQ(gunLink->partner.get(), link);
    ASSERT_EQ(link->list.size(), 4u);
    EXPECT_EQ(link->list[0].get(), &gunCopy);
    EXPECT_EQ(link->list[1].get(), &f.player);
    EXPECT_EQ(link->list[2].get(), &copy);
    EXPECT_EQ(link->list[3].get(), nullptr);
    ASSERT_EQ(link->onHit.calls().size(), 2u);
    EXPECT_EQ(link->onHit.calls()[0].target.get(), &gunCopy);
    EXPECT_EQ(link->onHit.calls()[0].argument, engine::Value(engine::ObjectRef(&copy)))
        << "object arguments of calls are remapped";
    EXPECT_EQ(link->onHit.calls()[1].target.get(), &f.player);

    EXPECT_EQ(f.enemyLink->child.get(), &f.gun) << "the template keeps its own handles";
    EXPECT_EQ(f.enemyLink->onHit.calls()[0].target.get(), &f.gun);
}

TEST(Instantiate, CopiesRunTheirCreationStepsWithEveryFieldSet) {
    TemplateFixture f;
    // The fixture leaves the gun inactive, which would hold back onCreate for its copy. Its
    // component stays disabled and is created all the same: creation waits for the object to be
    // active, not for the component to be enabled.
    f.gun.setActive(true);
    EXPECT_EQ(f.enemyLink->creations, 0) << "templates are never created";
    engine::GameObject& copy = engine::instantiate(f.enemy);
    auto* link = copy.getComponent<ProbeCopyLink>();
    auto* gunLink = copy.children()[0]->getComponent<ProbeCopyLink>();
    EXPECT_EQ(link->creations, 1);
    EXPECT_EQ(link->valueAtCreate, 5);
    EXPECT_EQ(link->childAtCreate, copy.children()[0]) << "remapped before onCreate";
    EXPECT_EQ(gunLink->creations, 1);
    EXPECT_EQ(gunLink->valueAtCreate, 6);
    EXPECT_EQ(f.enemyLink->creations, 0);
}

TEST(Instantiate, TheCopyIsActiveAsTheTemplateSaysButNeverATemplate) {
    TemplateFixture f;
    engine::GameObject& copy = engine::instantiate(f.enemy);
    engine::GameObject& gunCopy = *copy.children()[0];
    EXPECT_FALSE(copy.isTemplate());
    EXPECT_FALSE(gunCopy.isTemplate());
    EXPECT_TRUE(copy.activeInHierarchy());
    EXPECT_FALSE(gunCopy.activeSelf()) << "the child's own flag is copied";
    EXPECT_FALSE(gunCopy.getComponent<ProbeCopyLink>()->enabled());
    EXPECT_EQ(gunCopy.getComponent<ProbeCopyLink>()->creations, 0)
        << "an inactive copy waits for activation";
    EXPECT_EQ(copy.name(), "enemy");
    EXPECT_EQ(copy.tag(), "Enemy");
    EXPECT_EQ(copy.layer(), 9);
    EXPECT_EQ(gunCopy.transform().localPosition(), engine::Vec3(0.0f, 1.0f, 0.5f));
    EXPECT_EQ(copy.scene(), f.w.world.currentScene());
    // The template carries the same tag, but the search passes over it.
    EXPECT_EQ(f.w.world.findWithTag("Enemy"), &copy);

    gunCopy.setActive(true);
    EXPECT_EQ(gunCopy.getComponent<ProbeCopyLink>()->creations, 1);
}

TEST(Instantiate, PlacesTheCopyAtAWorldPoseUnderAParent) {
    TemplateFixture f;
    auto& holder = f.w.object("holder");
    holder.transform().setLocalPosition({10.0f, 0.0f, 0.0f});
    // Set before copying, so that the copy made under the holder has a state to take over.
    holder.keepAcrossSceneChanges();
    const engine::Quat turn = engine::fromEulerDegrees({0.0f, 90.0f, 0.0f});

    engine::GameObject& placed =
        engine::instantiate(f.enemy, engine::Vec3(1.0f, 2.0f, 3.0f), turn, &holder);
    EXPECT_EQ(placed.parent(), &holder);
    EXPECT_NEAR(glm::length(placed.transform().position() - engine::Vec3(1, 2, 3)), 0.0f, 1e-5f);
    // The holder stands at x = 10, so world x = 1 becomes local 1 - 10 = -9; y and z are unchanged
    // because the holder is neither turned nor moved along them.
    EXPECT_NEAR(glm::length(placed.transform().localPosition() - engine::Vec3(-9, 2, 3)), 0.0f,
                1e-5f);
    EXPECT_NEAR(glm::length(placed.transform().forward() - engine::kRight), 0.0f, 1e-5f);
    EXPECT_EQ(placed.transform().localScale(), engine::Vec3(2.0f));
    EXPECT_TRUE(placed.keptAcrossSceneChanges()) << "it joins its parent's scene";

    engine::GameObject& local = engine::instantiate(f.enemy, std::nullopt, std::nullopt, &holder);
    EXPECT_EQ(local.transform().localPosition(), engine::Vec3(0.0f))
        << "without a pose the template's local transform is kept under the parent";
}

TEST(Instantiate, CopyingAnObjectUnderItselfCopiesItOnce) {
    test::TestWorld w;
    auto& root = w.object("root");
    w.object("leaf", &root);
    // The copy becomes a child of the very object being copied. If the children were listed after
    // it was attached, the copy would contain itself; instead root ends with the leaf and the copy
    // (2), and the copy with its leaf alone (1).
    engine::GameObject& copy = engine::instantiate(root, std::nullopt, std::nullopt, &root);
    EXPECT_EQ(copy.parent(), &root);
    EXPECT_EQ(root.children().size(), 2u);
    EXPECT_EQ(copy.children().size(), 1u);
}

}  // namespace
