/*
 * Changes the player in the middle of a frame, between the steps of two zombies, and checks that
 * the second one reacts within that same frame. The order of creation sets the order of steps:
 * first zombie, meddler, second zombie. Each case may prepare the player outside any step, then
 * arms the meddler and runs two frames, counting the "AFTER DEATH" lines of each. A count of 1
 * followed by 2 means that only the second zombie noticed at first, and both did a frame later.
 */
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/support/ZombieFixture.h"

namespace {

using engine::Vec3;
using test::ZombieFixture;
using Zombie = ZombieFixture::Zombie;

/// Does `act` (once) in its per-frame step, between the steps of the zombies made before it and
/// those made after it.
class PlayerMeddler : public engine::Component {
  public:
    std::function<void()> act;
    void onUpdate() override {
        // The exchange empties `act` before the call, so the action runs in one frame only; an
        // empty function skips the body.
        if (auto once = std::exchange(act, nullptr)) {
            once();
        }
    }
};
const engine::Registration<PlayerMeddler> registration("PlayerMeddler", nullptr);

// The zombies of a crowd share what they resolve of the player; whatever an earlier step of
// the same frame does to the player, the zombie after it sees, as its own look-ups would.
TEST(PlayerFacts, AZombieSeesWhatAnEarlierStepOfTheFrameDidToThePlayer) {
    struct Case {
        const char* what;
        // Outside any step, before the frame watched.
        void (*before)(ZombieFixture& f);
        // In the step between the first zombie's and the second's.
        void (*act)(ZombieFixture& f, Zombie& second);
        std::size_t afterDeathThisFrame;
        std::size_t afterDeathNextFrame;
        bool secondChases;
    };
    // Destroying takes effect at the end of the frame. A dead player's controller destroyed in the
    // step therefore still counts for both zombies in that frame (2) and for neither in the next
    // (0).
    const Case cases[] = {
        {"moves the player next to the second", nullptr,
         [](ZombieFixture& f, Zombie& second) {
             f.placePlayer(second, {3.0f, 0.0f, 0.0f});
         },
         0, 0, true},
        {"kills the player", nullptr, [](ZombieFixture& f, Zombie&) { f.player->setHealth(0.0f); },
         1, 2, false},
        {"points the second at another, dead, player", nullptr,
         [](ZombieFixture& f, Zombie& second) {
             engine::GameObject& other = f.w.object("other player");
             other.addComponent<shooter::PlayerController>().currentHealth = 0.0f;
             // Both references are changed because a zombie takes the player's health from one and
             // his position from the other; the next case changes the position source alone.
             second.ai->player = &other;
             second.ai->playerTransform = &other;
         },
         1, 1, false},
        {"points the second's position source at a spot next to it, the player unchanged", nullptr,
         [](ZombieFixture& f, Zombie& second) {
             engine::GameObject& spot = f.w.object("spot");
             spot.transform().setPosition(second.position() + Vec3{3.0f, 0.0f, 0.0f});
             second.ai->playerTransform = &spot;
         },
         0, 0, true},
        {"gives a player without a controller a dead one",
         [](ZombieFixture& f) {
             // The extra frame lets the destruction finish, so that the watched frame starts with
             // a player that has no controller.
             f.w.world.destroy(*f.player);
             f.w.frame();
         },
         [](ZombieFixture& f, Zombie&) {
             f.playerObject->addComponent<shooter::PlayerController>().currentHealth = 0.0f;
         },
         1, 2, false},
        {"destroys the dead player's controller (gone at the end of the frame)",
         [](ZombieFixture& f) { f.player->setHealth(0.0f); },
         [](ZombieFixture& f, Zombie&) { f.w.world.destroy(*f.player); }, 2, 0, false},
        {"destroys the player (gone at the end of the frame)", nullptr,
         [](ZombieFixture& f, Zombie& second) {
             f.placePlayer(second, {3.0f, 0.0f, 0.0f});
             f.w.world.destroy(*f.playerObject);
         },
         0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestWorld w;
        ZombieFixture f(w);
        Zombie first = f.zombie({.position = {0.0f, 0.0f, 0.0f}});
        auto& meddler = w.object("meddler").addComponent<PlayerMeddler>();
        Zombie second = f.zombie({.position = {20.0f, 0.0f, 0.0f}});
        w.frames(15);
        ASSERT_EQ(second.ai->player.get(), f.playerObject);
        if (c.before) {
            c.before(f);
        }
        meddler.act = [&] { c.act(f, second); };
        const std::size_t before = w.log().count("AFTER DEATH");
        w.frame();
        const std::size_t thisFrame = w.log().count("AFTER DEATH") - before;
        EXPECT_EQ(thisFrame, c.afterDeathThisFrame);
        EXPECT_EQ(second.anim("isRun"), c.secondChases);
        // The first zombie stepped before the change and has the player out of its reach or dead,
        // so it must not run in any case.
        EXPECT_FALSE(first.anim("isRun"));
        w.frame();
        EXPECT_EQ(w.log().count("AFTER DEATH") - before - thisFrame, c.afterDeathNextFrame);
    }
}

}  // namespace
