/*
 * Equips weapons through the start setting, the inventory buttons and direct operations, and
 * follows each equip step by step. An equip hides all four weapon objects, empties the hand,
 * triggers the animator and puts the new weapon in the hand; after half a second of game time it
 * shows the weapon and recounts the ammunition. A button runs this only if its weapon is not
 * already held, and then closes the inventory. A newer equip ends one that is still waiting. Tests
 * call start() first, because the level controller activates the character in its first frames.
 */
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/level/GameController.h"
#include "game/weapons/WeaponInventory.h"
#include "plugins/shooter/AmmoManager.h"
#include "plugins/shooter/Weapon.h"
#include "plugins/shooter/WeaponManager.h"
#include "tests/support/LevelFixture.h"

namespace {

using engine::AnimatorParameterKind;

// The values index kNames, kMagazines, kCarried and the rig's `weapons`, so all of them must keep
// this order.
enum Slot { kHandGun, kRifle, kShotgun, kRPG };
const char* const kNames[] = {"HandGun", "Rifle", "ShotGun", "RPG"};
const int kMagazines[] = {12, 30, 6, 1};
const int kCarried[] = {120, 240, 48, 6};

// A level whose first character (the one the controller activates) carries the four weapons as
// children, each with its own magazine, a weapon manager showing its ammunition on a label, an
// ammunition manager and an animator with the equip parameters.
struct InventoryRig {
    // Runs after all members exist but before the first frame, so a test can still change the
    // start weapon or the hand before it calls start().
    InventoryRig() {
        animator.parameters = {{"EquipItemID", AnimatorParameterKind::Int, 0.0f},
                               {"EquipItem", AnimatorParameterKind::Trigger, 0.0f}};
        manager.ammoText = &display;
        for (int i = 0; i < 4; ++i) {
            ammo.ammo.push_back({kNames[i], i, kCarried[i]});
            // The object gets the weapon's name, and shown() reports object names, which is why
            // the tests can compare its result with kNames.
            auto& object = w.object(kNames[i], &character);
            auto& weapon = object.addComponent<shooter::Weapon>();
            weapon.weaponName = kNames[i];
            weapon.magazineSize = weapon.ammoInMagazine = kMagazines[i];
            weapons[i] = &weapon;
        }
        inventory.HandGun = weapons[kHandGun];
        inventory.Rifle = weapon(kRifle);
        inventory.Shotgun = weapon(kShotgun);
        inventory.RPG = weapon(kRPG);
        inventory.ShooterManager = &manager;
    }

    /// Runs the level's first frames: the controller activates the character.
    void start() { w.frames(2); }

    shooter::Weapon* weapon(Slot slot) const { return weapons[slot].get(); }
    engine::GameObject& object(Slot slot) const { return weapon(slot)->gameObject(); }
    shooter::Weapon* held() const { return manager.rightWeapon.get(); }
    /// The weapon objects shown, in slot order (a destroyed one is left out).
    std::vector<std::string> shown() const {
        std::vector<std::string> names;
        for (const auto& weapon : weapons) {
            if (weapon && weapon->gameObject().activeSelf()) {
                names.push_back(weapon->gameObject().name());
            }
        }
        return names;
    }
    // Makes every remaining weapon visible, whatever was equipped, so that the next equip shows
    // how many of them it hides.
    void showAll() const {
        for (const auto& weapon : weapons) {
            if (weapon) {
                weapon->gameObject().setActive(true);
            }
        }
    }
    // Closed means that the panel is hidden, the controls are back and the enemy and sound clocks
    // run at full speed again; one sign alone is not enough.
    bool inventoryClosed() {
        return !level.inventories[0]->activeSelf() && level.controlsShown() &&
               level.clockScale("enemy") == 1.0f && level.clockScale("sound") == 1.0f;
    }
    int equipItemId() { return animator.getInt("EquipItemID"); }
    bool equipTriggered() { return animator.getBool("EquipItem"); }
    void press(Slot slot) {
        switch (slot) {
            case kHandGun:
                inventory.HandGunEquipButton();
                break;
            case kRifle:
                inventory.RifleEquipButton();
                break;
            case kShotgun:
                inventory.ShotGunEquipButton();
                break;
            case kRPG:
                inventory.RPGEquipButton();
                break;
        }
    }
    /// Equips `slot` through its button and lets the wait pass.
    void equip(Slot slot) {
        // The 0.6 s outlast the half-second wait, so the weapon is shown and counted when this
        // returns. The trigger is then cleared, so that a later equipTriggered() reports a new
        // equip only.
        press(slot);
        w.run(0.6);
        ASSERT_EQ(held(), weapon(slot));
        animator.resetTrigger("EquipItem");
    }

    // The order of these members matters: the level is built in the world, the character comes
    // from the level, and the components below are added to that character.
    test::TestWorld w;
    test::LevelFixture level{w};
    engine::GameObject& character = *level.characters[0];
    engine::Animator& animator = character.addComponent<engine::Animator>();
    shooter::WeaponManager& manager = character.addComponent<shooter::WeaponManager>();
    shooter::AmmoManager& ammo = character.addComponent<shooter::AmmoManager>();
    WeaponInventory& inventory = character.addComponent<WeaponInventory>();
    engine::Text& display = w.object("ammo display").addComponent<engine::Text>();
    // These references read as null once a weapon is destroyed, which shown() and showAll() rely
    // on when they skip it.
    std::array<engine::Ref<shooter::Weapon>, 4> weapons{};
};

// The rig is kept apart from the test fixture so that tests with a table of cases can build a
// fresh level for each case.
struct Inventory : ::testing::Test, InventoryRig {};

using Names = std::vector<std::string>;

// --- start-up ----------------------------------------------------------------------------------

TEST_F(Inventory, StartUpFindsTheAnimatorAndTheLevelController) {
    start();
    EXPECT_EQ(inventory.anim.get(), &animator);
    EXPECT_EQ(inventory.gameController.get(), level.controller);
}

// Two frames after the start the weapon is in the hand but hidden. The label then reads "30 / 0"
// for the rifle, because the carried rounds are counted only when the wait ends; after that it
// reads "30 / 240".
TEST(InventoryStart, TheStartWeaponRunsTheWholeEquipSequenceWhenTheCharacterIsActivated) {
    struct Case {
        PickGun pick;
        Slot slot;
        int equipItemId;
    };
    // Both columns are needed because the two enums number the weapons differently: the hand gun
    // is 1 in PickGun and 0 in Slot.
    const Case cases[] = {{PickGun::HandGun, kHandGun, 2},
                          {PickGun::Rifle, kRifle, 3},
                          {PickGun::ShotGun, kShotgun, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(kNames[c.slot]);
        InventoryRig r;
        r.inventory.PickGunFromStart = c.pick;
        r.start();
        EXPECT_EQ(r.shown(), Names{}) << "every weapon hidden during the wait";
        EXPECT_EQ(r.held(), r.weapon(c.slot));
        EXPECT_EQ(r.equipItemId(), c.equipItemId);
        EXPECT_TRUE(r.equipTriggered());
        EXPECT_EQ(r.display.text, std::to_string(kMagazines[c.slot]) + " / 0")
            << "bound to the hand and shown before the recount";

        // The checks lie on both sides of the half second: still hidden after 0.4 s, shown after
        // 0.6 s.
        r.w.run(0.4);
        EXPECT_EQ(r.shown(), Names{});
        r.w.run(0.2);
        EXPECT_EQ(r.shown(), Names{kNames[c.slot]});
        EXPECT_EQ(r.held(), r.weapon(c.slot));
        EXPECT_EQ(r.manager.totalAmmo(), kCarried[c.slot]);
        EXPECT_EQ(r.display.text,
                  std::to_string(kMagazines[c.slot]) + " / " + std::to_string(kCarried[c.slot]));
    }
}

TEST(InventoryStart, NoStartWeaponAndValuesOutsideTheEnumEquipNothing) {
    // The rocket launcher has no value of its own; the number after ShotGun is no weapon either.
    for (int pick : {0, 4, -1}) {
        SCOPED_TRACE(pick);
        InventoryRig r;
        r.inventory.PickGunFromStart = static_cast<PickGun>(pick);
        // With one weapon hidden and three shown, an equip that hid all of them or showed one
        // would change the list below.
        r.object(kRifle).setActive(false);
        r.start();
        r.w.run(1.0);
        EXPECT_EQ(r.shown(), (Names{"HandGun", "ShotGun", "RPG"}))
            << "the weapons keep the active state the scene gave them";
        EXPECT_EQ(r.held(), nullptr);
        EXPECT_FALSE(r.equipTriggered());
        EXPECT_EQ(r.equipItemId(), 0);
    }
}

// A button skips the equip when its weapon is already held, but the start weapon does not get that
// shortcut: the rifle is hidden, triggered and shown again.
TEST(InventoryStart, TheStartWeaponIsEquippedEvenWhenTheSceneAlreadyPutItInTheHand) {
    InventoryRig r;
    r.inventory.PickGunFromStart = PickGun::Rifle;
    r.manager.rightWeapon = r.weapon(kRifle);
    r.start();
    EXPECT_TRUE(r.equipTriggered());
    EXPECT_EQ(r.shown(), Names{});
    r.w.run(0.6);
    EXPECT_EQ(r.shown(), Names{"Rifle"});
}

// The names and numbers come from the registered field type, not from the C++ enum, so a renamed
// or renumbered entry fails here.
TEST(InventoryStart, PickGunNamesForScenes) {
    const auto& field = *engine::componentType<WeaponInventory>().field("PickGunFromStart");
    const std::vector<std::pair<std::string, int>> expected = {
        {"none", 0}, {"HandGun", 1}, {"Rifle", 2}, {"ShotGun", 3}};
    EXPECT_EQ(field.type->enumValues, expected);
}

// --- buttons -----------------------------------------------------------------------------------

TEST_F(Inventory, EveryButtonEquipsItsOwnWeaponAndClosesTheInventory) {
    // Indexed by Slot: the hand gun has equip id 2, the three others share 3.
    const int ids[] = {2, 3, 3, 3};
    start();
    // No weapon follows itself, since pressing the button of the held weapon would skip the equip.
    // The rocket launcher comes twice, to show that a weapon can be equipped again after others.
    for (Slot slot : {kRPG, kHandGun, kShotgun, kRifle, kRPG}) {
        SCOPED_TRACE(kNames[slot]);
        level.controller->InventoryButton();
        ASSERT_FALSE(inventoryClosed());
        press(slot);
        EXPECT_TRUE(inventoryClosed());
        EXPECT_EQ(shown(), Names{});
        EXPECT_EQ(held(), weapon(slot));
        EXPECT_EQ(equipItemId(), ids[slot]);
        EXPECT_TRUE(equipTriggered());
        // Without this, the trigger of this round could satisfy the check in the next one.
        animator.resetTrigger("EquipItem");

        w.run(0.6);
        EXPECT_EQ(shown(), Names{kNames[slot]}) << "exactly one weapon shown";
        EXPECT_EQ(held(), weapon(slot)) << "and it is the one held";
        EXPECT_EQ(manager.totalAmmo(), kCarried[slot]);
    }
}

TEST_F(Inventory, TheButtonOfTheHeldWeaponOnlyClosesTheInventory) {
    start();
    equip(kShotgun);
    // No button sets 7, so finding it unchanged shows that the animator was not touched. The
    // lowered count does the same for the total: a recount would give 5 instead of 48.
    animator.setInt("EquipItemID", 7);
    ammo.ammo[kShotgun].count = 5;
    level.controller->InventoryButton();

    press(kShotgun);
    EXPECT_TRUE(inventoryClosed());
    EXPECT_FALSE(equipTriggered()) << "no equip animation";
    EXPECT_EQ(equipItemId(), 7);
    EXPECT_EQ(shown(), Names{"ShotGun"}) << "the weapon is never hidden";
    EXPECT_EQ(held(), weapon(kShotgun));
    w.run(1.0);
    EXPECT_EQ(shown(), Names{"ShotGun"});
    EXPECT_EQ(manager.totalAmmo(), kCarried[kShotgun]) << "no recount either";
}

TEST_F(Inventory, AWeaponThatIsGoneCountsAsAnEmptyHand) {
    start();
    equip(kRifle);
    w.world.destroy(object(kRifle));
    w.frame();
    ASSERT_EQ(held(), nullptr);
    ASSERT_EQ(inventory.Rifle.get(), nullptr);
    // Shows the three remaining weapons, so that the hand gun disappearing further down is the
    // work of the equip.
    showAll();
    // Neither side is a weapon: nothing to equip, so the button only closes the inventory and
    // does not stumble over the missing rifle.
    press(kRifle);
    EXPECT_TRUE(inventoryClosed());
    EXPECT_FALSE(equipTriggered());
    EXPECT_EQ(w.log().errorCount(), 0u);

    // The empty hand differs from the hand gun, so this button does start an equip. It hides the
    // hand gun, then meets the missing rifle and ends before it reaches the other two weapons or
    // the animator.
    press(kHandGun);
    EXPECT_TRUE(w.log().contains("Rifle is not set")) << "the sequence stops at the rifle";
    EXPECT_EQ(shown(), (Names{"ShotGun", "RPG"})) << "the hand gun was hidden before it";
    EXPECT_FALSE(equipTriggered());
}

// --- the wait ----------------------------------------------------------------------------------

TEST_F(Inventory, TheWaitStandsStillWhileTheGameIsFrozen) {
    // Three seconds at time scale 0 use up none of the wait. Once time runs again, the full half
    // second is still to come, so the rifle is hidden after 0.4 s and shown after 0.6 s.
    start();
    press(kRifle);
    w.world.setTimeScale(0.0f);
    w.run(3.0);
    EXPECT_EQ(shown(), Names{});
    EXPECT_EQ(held(), weapon(kRifle));

    w.world.setTimeScale(1.0f);
    w.run(0.4);
    EXPECT_EQ(shown(), Names{});
    w.run(0.2);
    EXPECT_EQ(shown(), Names{"Rifle"});
}

// At the enemy clock's 0.3, the 0.6 s run here would count as only 0.18 s and the hand gun would
// still be hidden.
TEST_F(Inventory, TheWaitFollowsTheGlobalClockNotTheSlowedEnemyClock) {
    start();
    level.controller->InventoryButton();
    // Equip without closing, so the enemy and sound clocks stay at 0.3.
    inventory.startSequence(inventory.EquipHandGun());
    ASSERT_EQ(level.clockScale("enemy"), 0.3f);
    w.run(0.6);
    EXPECT_EQ(shown(), Names{"HandGun"});
}

// Deactivation ends the waiting equip and activation does not resume it. The rifle was put in the
// hand before the wait, so it stays held although it is never shown.
TEST_F(Inventory, DeactivatingTheCharacterDuringTheWaitLeavesTheWeaponHidden) {
    start();
    press(kRifle);
    w.run(0.2);
    character.setActive(false);
    w.run(1.0);
    character.setActive(true);
    w.run(1.0);
    EXPECT_EQ(shown(), Names{});
    EXPECT_EQ(held(), weapon(kRifle));
}

// --- a new equip during the wait ---------------------------------------------------------------

TEST(InventoryRepress, TheLastEquipStartedWinsAndNoEarlierWeaponIsEverShown) {
    struct Case {
        const char* what;
        Slot before;
        Slot first;
        Slot second;
    };
    // The second case presses the weapon that was held at first. By then the rifle has taken its
    // place in the hand, so the press is a full equip and not the shortcut for a held weapon.
    const Case cases[] = {
        {"rifle then shotgun", kHandGun, kRifle, kShotgun},
        {"back to the weapon held before", kHandGun, kRifle, kHandGun},
        {"rocket launcher then rifle", kShotgun, kRPG, kRifle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InventoryRig r;
        r.start();
        r.equip(c.before);
        r.press(c.first);
        // Stops halfway through the first wait, so two equips compete for the rest of the run.
        r.w.run(0.25);
        r.press(c.second);
        EXPECT_EQ(r.held(), r.weapon(c.second));
        // Looks at every frame, because a first weapon that appeared only briefly would be missed
        // by a check at the end. The 90 frames last longer than both waits.
        for (int frame = 0; frame < 90; ++frame) {
            r.w.frame();
            const Names shown = r.shown();
            ASSERT_TRUE(shown.empty() || shown == Names{kNames[c.second]})
                << "frame " << frame << " shows " << (shown.empty() ? "" : shown.front());
        }
        EXPECT_EQ(r.shown(), Names{kNames[c.second]});
        EXPECT_EQ(r.held(), r.weapon(c.second));
        EXPECT_EQ(r.manager.totalAmmo(), kCarried[c.second]);
    }
}

// The first wait would have ended at 0.5 s. The second starts at 0.4 s and ends at 0.9 s, between
// the checks at 0.8 s and 1.0 s.
TEST_F(Inventory, TheSecondEquipRestartsTheHalfSecondWait) {
    start();
    press(kRifle);
    w.run(0.4);
    press(kShotgun);
    w.run(0.4);
    EXPECT_EQ(shown(), Names{}) << "0.8 s after the first press, 0.4 s after the second";
    w.run(0.2);
    EXPECT_EQ(shown(), Names{"ShotGun"});
}

// The check comes 0.55 s after the first press. A wait restarted by the second press would last
// until 0.8 s and leave the rifle hidden.
TEST_F(Inventory, PressingThePendingWeaponAgainKeepsItsWaitRunning) {
    start();
    press(kRifle);
    w.run(0.3);
    animator.resetTrigger("EquipItem");
    press(kRifle);
    EXPECT_FALSE(equipTriggered()) << "the rifle is already in the hand";
    EXPECT_TRUE(inventoryClosed());
    w.run(0.25);
    EXPECT_EQ(shown(), Names{"Rifle"}) << "shown on the first press's schedule";
}

// Calls the equip by name, without a button. The rifle would have appeared at 0.5 s, but at 0.55 s
// nothing is shown; the launcher's own wait runs from 0.25 s to 0.75 s.
TEST_F(Inventory, ASceneCallingAnEquipOperationAlsoEndsTheWaitingEquip) {
    start();
    press(kRifle);
    w.run(0.25);
    ASSERT_TRUE(w.world.callOperation(inventory, "EquipRPG", {}));
    w.run(0.3);
    EXPECT_EQ(shown(), Names{}) << "the rifle's wait was ended";
    w.run(0.3);
    EXPECT_EQ(shown(), Names{"RPG"});
    EXPECT_EQ(held(), weapon(kRPG));
}

// --- references that are not set ----------------------------------------------------------------

TEST(InventoryReferences, AnEquipStopsAtTheFirstReferenceItNeedsThatIsMissing) {
    // Each case takes one reference away and shows how far the equip got. Without the shotgun it
    // has hidden the hand gun and the rifle but not yet emptied the hand. Without the animator all
    // four are hidden and the hand is empty, but the rifle has not been put into it.
    struct Case {
        const char* missing;
        void (*remove)(InventoryRig&);
        Names shownAfter;
        bool handCleared;
    };
    const Case cases[] = {
        {"Shotgun", [](InventoryRig& r) { r.inventory.Shotgun = nullptr; }, Names{"ShotGun", "RPG"},
         false},
        {"anim", [](InventoryRig& r) { r.w.world.destroy(r.animator); }, Names{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        InventoryRig r;
        r.start();
        r.equip(kHandGun);
        // With all four weapons visible, the ones still shown at the end are those the equip did
        // not reach.
        r.showAll();
        c.remove(r);
        r.w.frame();
        r.level.controller->InventoryButton();
        r.press(kRifle);
        EXPECT_TRUE(r.w.log().contains(std::string(c.missing) + " is not set"));
        EXPECT_TRUE(r.inventoryClosed()) << "the button goes on to close the inventory";
        r.w.run(1.0);
        EXPECT_EQ(r.shown(), c.shownAfter);
        EXPECT_EQ(r.held(), c.handCleared ? nullptr : r.weapon(kHandGun));
    }
}

// The button needs the weapon manager to compare the held weapon, so it ends there with a log
// entry, before it closes the inventory. The call by name still returns true.
TEST_F(Inventory, WithoutTheWeaponManagerAButtonDoesNothingAtAll) {
    start();
    inventory.ShooterManager = nullptr;
    level.controller->InventoryButton();
    EXPECT_TRUE(w.world.callOperation(inventory, "RifleEquipButton", {}));
    EXPECT_TRUE(w.log().contains("ShooterManager is not set"));
    EXPECT_FALSE(inventoryClosed()) << "it stops before closing the inventory";
    EXPECT_FALSE(equipTriggered());
}

}  // namespace
