/*
 * Checks that a ResourceStore loads templates by name from a folder of JSON files, keeps them out
 * of play and supplies them for copying. The fixture writes its files first, then points the store
 * at their folder, so every test starts with nothing asked of the store yet. The store is a
 * service of the test world, so its objects and its errors can be checked through that same world
 * and its log.
 */
#include "engine/scene/ResourceStore.h"

#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/scene/SceneTestFiles.h"
#include "tests/support/TestWorld.h"

namespace {

class ProbeResource : public engine::Component {
  public:
    int power = 0;
    engine::ObjectRef muzzle;
    int creations = 0;
    void onCreate() override { ++creations; }
};
const engine::Registration<ProbeResource> registration("ProbeResource", [](auto& t) {
    t.field("power", &ProbeResource::power);
    t.field("muzzle", &ProbeResource::muzzle);
});

class ResourceStoreTest : public ::testing::Test {
  protected:
    ResourceStoreTest() {
        files.write("Resources/Rifle.json", R"({"objects": [
            {"id": "rifle", "name": "Rifle", "components": [{"type": "ProbeResource",
                "fields": {"power": 3, "muzzle": {"ref": "tip"}}}]},
            {"id": "tip", "name": "Tip", "parent": "rifle"}]})");
        files.write("Resources/pickups.json", R"({"objects": [
            {"id": "medkit", "name": "Medkit", "template": true},
            {"id": "ammo", "name": "AmmoBox"}]})");
        // The layer is below the allowed range, so reading this file yields an error. One test
        // needs it to be reached only after pickups.json, another needs it to be reached at all.
        files.write("Resources/zz_broken.json", R"({"objects": [{"id": "x", "layer": -1}]})");
        store.setFolder(files.root() / "Resources");
    }
    test::SceneTestFiles files;
    test::TestWorld w;
    // Taken from w, so it must stay declared after it: members are initialised in order of
    // declaration.
    engine::ResourceStore& store = w.world.service<engine::ResourceStore>();
};

TEST_F(ResourceStoreTest, LoadsATemplateByNameFromItsOwnFile) {
    engine::GameObject* rifle = store.load("Rifle");
    ASSERT_NE(rifle, nullptr);
    EXPECT_TRUE(rifle->isTemplate());
    EXPECT_FALSE(rifle->activeInHierarchy());
    EXPECT_EQ(rifle->scene(), store.scene());
    EXPECT_EQ(rifle->getComponent<ProbeResource>()->creations, 0);
    EXPECT_EQ(store.load("Rifle"), rifle) << "loaded once";
    EXPECT_EQ(w.world.find("Rifle"), nullptr) << "templates are not found in play";

    engine::GameObject& copy = engine::instantiate(*rifle);
    auto* probe = copy.getComponent<ProbeResource>();
    EXPECT_EQ(probe->power, 3);
    EXPECT_EQ(probe->creations, 1);
    ASSERT_EQ(copy.children().size(), 1u);
    // The template's reference names its own child, so the copy's must lead to the copy's child,
    // not back to the template's.
    EXPECT_EQ(probe->muzzle.get(), copy.children()[0]);
    EXPECT_EQ(copy.scene(), w.world.currentScene());
}

TEST_F(ResourceStoreTest, EveryRootOfAnotherFileIsFoundByName) {
    engine::GameObject* ammo = store.load("AmmoBox");
    ASSERT_NE(ammo, nullptr);
    EXPECT_TRUE(ammo->isTemplate()) << "roots of resource files are templates";
    EXPECT_NE(store.load("Medkit"), nullptr);
    EXPECT_EQ(w.log().errorCount(), 0u) << "found before the broken file was read";
}

TEST_F(ResourceStoreTest, AnUnknownNameIsNullAndAnError) {
    EXPECT_EQ(store.load("Rocket"), nullptr);
    EXPECT_TRUE(w.log().contains("no template named \"Rocket\""));
    EXPECT_TRUE(w.log().contains("zz_broken.json: /objects/0/layer"))
        << "a bad file of the folder is reported";
    // With the log emptied, a second reading of the broken file would show up as a new line.
    w.log().clear();
    EXPECT_EQ(store.load("Rocket"), nullptr);
    EXPECT_FALSE(w.log().contains("zz_broken.json")) << "each file is read once";
}

TEST_F(ResourceStoreTest, TemplatesOutliveSceneReplacements) {
    files.write("scenes/A.json", R"({"objects": [{"id": "a"}]})");
    files.write("build.json", R"({"scenes": ["scenes/A.json"]})");
    auto& scenes = w.world.service<engine::SceneManager>();
    ASSERT_TRUE(scenes.setBuildList(files.root() / "build.json"));
    engine::ObjectRef rifle(store.load("Rifle"));
    scenes.loadScene(0);
    w.frame();
    scenes.loadScene(0);
    w.frame();
    EXPECT_TRUE(rifle);
    EXPECT_EQ(store.load("Rifle"), rifle.get());
}

}  // namespace
