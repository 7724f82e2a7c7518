/*
 * Checks how ammunition is looked up by weapon name, how the weapon manager's total follows it,
 * and that a scene can fill in the shooter components by field name. The Ammo fixture builds a
 * player with an AmmoManager and a WeaponManager whose right-hand weapon is a rifle, with entries
 * chosen to make lookups ambiguous. The scene test uses no fixture: it loads JSON text as a level
 * and reads the values back from the components.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "plugins/shooter/AmmoManager.h"
#include "plugins/shooter/Explosive.h"
#include "plugins/shooter/Rocket.h"
#include "plugins/shooter/Weapon.h"
#include "plugins/shooter/WeaponManager.h"
#include "tests/support/LevelScenes.h"
#include "tests/support/TestWorld.h"

namespace {

struct Ammo : ::testing::Test {
    Ammo() {
        // Each entry is name, id and count. The name \"Rifle\" appears twice and once more in
        // lower case, so a lookup that ignored case, took the last match or added matches up would
        // give a wrong count.
        ammo.ammo = {{"Rifle", 1, 10}, {"rifle", 2, 20}, {"Rifle", 3, 30}};
        auto& rifle = w.object("rifle", &player).addComponent<shooter::Weapon>();
        rifle.weaponName = "Rifle";
        manager.rightWeapon = &rifle;
    }

    test::TestWorld w;
    // The components below are added to this object, and the constructor body uses them, so the
    // declaration order from `w` down matters.
    engine::GameObject& player = w.object("player");
    shooter::AmmoManager& ammo = player.addComponent<shooter::AmmoManager>();
    shooter::WeaponManager& manager = player.addComponent<shooter::WeaponManager>();
};

TEST_F(Ammo, TheFirstEntryOfAnExactNameIsTheOneThatCounts) {
    struct Case {
        const char* name;
        int count;
        int index;
    };
    // \"Rifle\" stops at index 0 with 10, neither 30 from the later entry nor 40 for both. A name
    // without an entry gives a count of 0 and a null entry.
    const Case cases[] = {{"Rifle", 10, 0}, {"rifle", 20, 1}, {"RIFLE", 0, -1}, {"", 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ammo.countFor(c.name), c.count);
        EXPECT_EQ(ammo.entryFor(c.name), c.index < 0 ? nullptr : &ammo.ammo[c.index]);
    }
}

TEST_F(Ammo, UpdateTotalAmmoHasTheWeaponManagerRecount) {
    ammo.ammo[0].count = 77;
    ammo.updateTotalAmmo();
    // The total covers the held weapon's first entry alone: 77, not 77 + 20 + 30 = 127.
    EXPECT_EQ(manager.totalAmmo(), 77);
}

TEST_F(Ammo, WithoutAWeaponManagerUpdateTotalAmmoIsHarmless) {
    auto& bare = w.object("crate").addComponent<shooter::AmmoManager>();
    bare.ammo = {{"Rifle", 1, 10}};
    bare.updateTotalAmmo();
    EXPECT_EQ(bare.countFor("Rifle"), 10);
}

// The character framework's parts as a scene writes them: every field by its name, the damage
// and the ammunition entries as objects of their members.
constexpr const char* kScene = R"({"objects": [
  {"id": "player", "name": "player", "tag": "Player", "components": [
    {"type": "WeaponManager", "fields": {
      "rightWeapon": {"ref": "rpg", "component": "Weapon"}, "eyeHeight": 1.2}},
    {"type": "AmmoManager", "fields": {"ammo": [
      {"weaponName": "RPG", "ammoId": 4, "count": 6}, {"weaponName": "Rifle", "count": 240}]}}]},
  {"id": "rpg", "name": "rpg", "parent": "player", "components": [
    {"type": "Weapon", "fields": {
      "weaponName": "RPG", "damage": {"damageValue": 100, "damageType": "rocket"},
      "fireRate": 0.5, "magazineSize": 1, "ammoInMagazine": 1, "reloadSeconds": 2,
      "range": 50, "pellets": 1, "spreadDegrees": 0, "isRocketLauncher": true,
      "rocketTemplate": {"ref": "rocket"}}}]},
  {"id": "rocket", "name": "rocket", "template": true, "components": [
    {"type": "Rocket", "fields": {"speed": 25, "maxLifetimeSeconds": 4, "launcher": null}},
    {"type": "Explosive", "fields": {"radius": 4, "innerRadius": 1}}]}
]})";

TEST(ShooterScene, ASceneSetsThePartsByName) {
    test::TestWorld w;
    test::LevelScenes build(w.world);
    // The text has to be in place before the level is opened by its index.
    build.setSceneText("Level1", kScene);
    build.open(test::LevelScenes::kLevel1Index);
    ASSERT_EQ(w.log().errorCount(), 0u);
    engine::GameObject* player = w.world.find("player");
    ASSERT_NE(player, nullptr);

    const auto& ammo = *player->getComponent<shooter::AmmoManager>();
    ASSERT_EQ(ammo.ammo.size(), 2u);
    EXPECT_EQ(ammo.ammo[0].weaponName, "RPG");
    EXPECT_EQ(ammo.ammo[0].ammoId, 4);
    EXPECT_EQ(ammo.ammo[1].count, 240);
    // The scene leaves this entry's ammoId out, so it keeps the default of 0.
    EXPECT_EQ(ammo.ammo[1].ammoId, 0);

    const auto& manager = *player->getComponent<shooter::WeaponManager>();
    const shooter::Weapon* rpg = manager.rightWeapon.get();
    // The player is listed before the weapon it refers to, so this also shows that a reference to
    // a later object resolves.
    ASSERT_NE(rpg, nullptr);
    EXPECT_FLOAT_EQ(manager.eyeHeight, 1.2f);
    EXPECT_EQ(rpg->damage.damageValue, 100);
    EXPECT_EQ(rpg->damage.damageType, "rocket");
    EXPECT_TRUE(rpg->isRocketLauncher);
    ASSERT_NE(rpg->rocketTemplate.get(), nullptr);
    // The launcher refers to the template object itself, not to a live rocket made from it.
    EXPECT_TRUE(rpg->rocketTemplate->isTemplate());
    EXPECT_FLOAT_EQ(rpg->rocketTemplate->getComponent<shooter::Rocket>()->speed, 25.0f);
}

}  // namespace
