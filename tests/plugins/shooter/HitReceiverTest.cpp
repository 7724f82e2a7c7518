/*
 * Checks where a HitReceiver sends an attack: to the nearest PlayerController at or above its
 * object, or to a named operation on a linked component. DamageProbe stands at the far end of such
 * a link and keeps the values by operation. Later tests build receivers from scene text, so that
 * the operation name is followed through loading, copying, changes in code and changes through the
 * type registry. The last test compares digests of two worlds that differ at most in that name.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/WorldDigest.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneFile.h"
#include "plugins/shooter/HitReceiver.h"
#include "plugins/shooter/PlayerController.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(HitReceiver, AppliesTheAttackToTheNearestPlayerControllerAtOrAboveIt) {
    test::TestWorld w;
    auto& outer = w.object("outer");
    auto& outerPlayer = outer.addComponent<shooter::PlayerController>();
    // Nests the objects as outer, character, arm, hand, with a controller on the first two. A hit
    // on the hand has to climb past the arm and stop at the character, where the second receiver
    // finds a controller on its own object.
    auto& character = w.object("character", &outer);
    auto& player = character.addComponent<shooter::PlayerController>();
    auto& arm = w.object("arm", &character);
    auto& hand = w.object("hand", &arm);
    auto& onHand = hand.addComponent<shooter::HitReceiver>();
    auto& onCharacter = character.addComponent<shooter::HitReceiver>();

    onHand.receiveAttack({30, "bullet", {}});
    EXPECT_EQ(player.currentHealth, 70.0f);
    EXPECT_EQ(outerPlayer.currentHealth, 100.0f) << "only the nearest controller is hit";
    // The health drops from 100 to 70, and the one attack causes one hit reaction.
    EXPECT_EQ(player.hitReactions(), 1);

    onCharacter.receiveAttack({20, "bullet", {}});
    EXPECT_EQ(player.currentHealth, 50.0f);
}

TEST(HitReceiver, WithoutAPlayerControllerTheAttackIsLost) {
    test::TestWorld w;
    auto& crate = w.object("crate");
    auto& receiver = crate.addComponent<shooter::HitReceiver>();
    receiver.receiveAttack({30, "bullet", {}});
    EXPECT_EQ(w.log().errorCount(), 0u);
    // The attack is dropped without a word: a receiver with no controller above it is allowed, so
    // not even a warning is logged.
    EXPECT_TRUE(w.log().lines().empty());
}

/// Keeps the damage values it is handed, by the operation that took them.
class DamageProbe : public engine::Component {
  public:
    std::vector<int> received;
    std::vector<int> healed;
    void Damage(int damage) { received.push_back(damage); }
    void Heal(int amount) { healed.push_back(amount); }
};
// Forwarding finds the method by the registered text, so these names have to match the
// forwardOperation values used below, including the default \"Damage\".
const engine::Registration<DamageProbe> probeRegistration("HitReceiverTestDamageProbe",
                                                          [](auto& t) {
                                                              t.op("Damage", &DamageProbe::Damage);
                                                              t.op("Heal", &DamageProbe::Heal);
                                                          });

TEST(HitReceiver, ForwardsEveryAttacksDamageToTheLinkedOperationInsteadOfAPlayer) {
    test::TestWorld w;
    auto& character = w.object("character");
    auto& player = character.addComponent<shooter::PlayerController>();
    auto& probe = w.object("brain").addComponent<DamageProbe>();
    auto& receiver = character.addComponent<shooter::HitReceiver>();
    // The receiver shares its object with a controller that would otherwise take the hit, so full
    // health afterwards shows that the link replaces the usual path.
    receiver.forwardTo = &probe;
    receiver.receiveAttack({30, "bullet", {}});
    receiver.receiveAttack({12, "pellet", {}});
    EXPECT_EQ(probe.received, (std::vector<int>{30, 12}));
    EXPECT_EQ(player.currentHealth, 100.0f) << "the framework's own handling is skipped";

    receiver.forwardOperation = "noSuchOperation";
    receiver.receiveAttack({30, "bullet", {}});
    // The earlier two attacks logged nothing, so this single error belongs to the unknown name.
    EXPECT_EQ(w.log().errorCount(), 1u) << "a wrong name is an error in the log, not a crash";
}

/// A probe and two receivers forwarding to it: "hips" with the default operation, "head" with
/// `headOperation` (left out when null).
std::vector<engine::GameObject*> buildForwarders(engine::World& world, const char* headOperation) {
    const std::string brain = R"({"ref": "brain", "component": "HitReceiverTestDamageProbe"})";
    // Left open on purpose: the operation may still be appended, and the closing brace comes with
    // the tail of the full text below. A null headOperation leaves the field out altogether, so
    // the receiver keeps its default.
    std::string head = R"({"forwardTo": )" + brain;
    if (headOperation) {
        head += std::string(R"(, "forwardOperation": ")") + headOperation + '"';
    }
    const std::string text = R"({"objects": [
        {"id": "brain", "components": [{"type": "HitReceiverTestDamageProbe"}]},
        {"id": "hips", "components": [{"type": "HitReceiver", "fields": {"forwardTo": )" +
                             brain + R"(}}]},
        {"id": "head", "components": [{"type": "HitReceiver", "fields": )" +
                             head + "}}]}]}";
    std::vector<engine::GameObject*> objects;
    // The result follows the order of the text: probe, hips, head. Callers pick the objects by
    // those indexes.
    for (const auto& ref : engine::SceneBuilder::build(
             world, engine::SceneFile::parse(text, "forwarders.json"), world.currentScene())) {
        objects.push_back(ref.get());
    }
    return objects;
}

// One description serves the whole receiver type; field.in(receiver) then picks the value in a
// particular instance.
const engine::FieldInfo& forwardOperationField() {
    const engine::FieldInfo* field =
        engine::componentType<shooter::HitReceiver>().field("forwardOperation");
    EXPECT_NE(field, nullptr);
    EXPECT_EQ(field->type->kind, engine::FieldKind::String) << "scenes give it as a string";
    return *field;
}

// Reads the name through the registry instead of the member, so the tests see the text that
// generic code would get.
std::string forwardOperationOf(const shooter::HitReceiver& receiver) {
    const engine::FieldInfo& field = forwardOperationField();
    return std::string(field.type->textGet(field.in(receiver)));
}

TEST(HitReceiver, EachReceiverKeepsItsOwnForwardedOperationThroughScenesCopiesAndChanges) {
    test::TestWorld w;
    const auto objects = buildForwarders(w.world, "Heal");
    ASSERT_EQ(objects.size(), 3u);
    auto& probe = *objects[0]->getComponent<DamageProbe>();
    auto& hips = *objects[1]->getComponent<shooter::HitReceiver>();
    auto& head = *objects[2]->getComponent<shooter::HitReceiver>();
    EXPECT_EQ(forwardOperationOf(hips), "Damage") << "the default, left out of the scene";
    EXPECT_EQ(forwardOperationOf(head), "Heal");

    hips.receiveAttack({10, "bullet", {}});
    head.receiveAttack({20, "bullet", {}});
    // Both receivers link to the same probe, so the separate lists show which operation each one
    // called.
    EXPECT_EQ(probe.received, (std::vector<int>{10}));
    EXPECT_EQ(probe.healed, (std::vector<int>{20}));

    // The link leads outside the copied object, so the copy's attacks reach the original probe:
    // its 5 joins the 20 that head sent.
    auto& copy = *engine::instantiate(*objects[2]).getComponent<shooter::HitReceiver>();
    EXPECT_EQ(forwardOperationOf(copy), "Heal") << "a copy takes the source's operation";
    copy.receiveAttack({5, "bullet", {}});
    EXPECT_EQ(probe.healed, (std::vector<int>{20, 5}));

    // Changed on the copy in code, and on "hips" through the registry: each change stays with
    // its own receiver.
    copy.forwardOperation = "Damage";
    const engine::FieldInfo& field = forwardOperationField();
    field.type->textSet(field.in(hips), "Heal");
    EXPECT_EQ(forwardOperationOf(copy), "Damage");
    EXPECT_EQ(forwardOperationOf(hips), "Heal");
    EXPECT_EQ(forwardOperationOf(head), "Heal") << "the copy's source is untouched";
    copy.receiveAttack({7, "bullet", {}});
    hips.receiveAttack({8, "bullet", {}});
    head.receiveAttack({9, "bullet", {}});
    // Of the last three attacks, the copy's 7 goes to Damage, while 8 from hips and 9 from head go
    // to Heal.
    EXPECT_EQ(probe.received, (std::vector<int>{10, 7}));
    EXPECT_EQ(probe.healed, (std::vector<int>{20, 5, 8, 9}));
    EXPECT_EQ(w.log().errorCount(), 0u);
}

TEST(HitReceiver, TheWorldDigestTellsForwardedOperationsApart) {
    struct Case {
        const char* first;
        const char* second;
        bool same;
    };
    // Leaving the operation out must equal spelling out the default, since the two behave alike.
    // \"Heal\" and \"Heals\" share their first four letters, so the digest has to cover the whole
    // text and not just its start.
    const Case cases[] = {
        {nullptr, "Damage", true},  // the default reads as the text it is
        {"Heal", "Heal", true},    {"Heal", "Damage", false},
        {"", "Damage", false},     {"Heal", "Heals", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first ? c.first : "(default)") + " / " + c.second);
        test::TestWorld first;
        test::TestWorld second;
        // Both worlds are built by the same steps, so the operation on head is the one thing that
        // can set their digests apart.
        buildForwarders(first.world, c.first);
        buildForwarders(second.world, c.second);
        EXPECT_EQ(
            engine::WorldDigest().take(first.world) == engine::WorldDigest().take(second.world),
            c.same);
    }
}

}  // namespace
