/*
 * Pins down which renderers share a material and which own a copy. Renderers built from a scene
 * get their materials by name from the world's MaterialLibrary, so a change made through one is
 * seen by the others until material() gives a renderer copies of its own. Corpses builds two such
 * renderers; the tests without it look at unnamed materials, material properties and the
 * reflection probe.
 */
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/ReflectionProbe.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneFile.h"
#include "tests/support/TestWorld.h"

namespace {

/// Two corpses whose renderers both use the "Zombie" material; only the first gives its
/// properties, as a scene may.
struct Corpses {
    // Holds the objects and the library; first and second only point into it, so they are valid as
    // long as the fixture lives.
    test::TestWorld w;
    engine::Renderer* first = nullptr;
    engine::Renderer* second = nullptr;

    Corpses() {
        const auto file = engine::SceneFile::parse(R"json({"objects": [
            {"id": "a", "components": [{"type": "Renderer", "fields": {"materials": [
                {"name": "Zombie", "floats": [{"name": "_DissolveAmount", "value": 1}],
                 "colors": [{"name": "_Color", "value": [1, 0, 0]}]},
                {"name": "Eyes"}]}}]},
            {"id": "b", "components": [{"type": "Renderer", "fields": {"materials": [
                {"name": "Zombie"}]}}]}]})json",
                                                   "corpses.json");
        // The result follows the order of the file: index 0 is "a", which defines the properties,
        // and index 1 is "b", which only names the material.
        const auto objects = engine::SceneBuilder::build(w.world, file, w.world.currentScene());
        first = objects[0]->getComponent<engine::Renderer>();
        second = objects[1]->getComponent<engine::Renderer>();
    }
    engine::MaterialLibrary& library() { return w.world.service<engine::MaterialLibrary>(); }
};

TEST(Renderer, RenderersNamingAMaterialShareOneInstance) {
    Corpses c;
    ASSERT_EQ(c.first->sharedMaterials().size(), 2u);
    ASSERT_EQ(c.second->sharedMaterials().size(), 1u);
    EXPECT_EQ(c.first->sharedMaterial(), c.second->sharedMaterial());
    EXPECT_EQ(c.first->sharedMaterial(), c.library().find("Zombie").get());
    EXPECT_FLOAT_EQ(c.second->sharedMaterial()->getFloat("_DissolveAmount"), 1.0f)
        << "the properties come from the first definition";
    // The scene gives three numbers, [1, 0, 0]; alpha then reads as 1.
    EXPECT_EQ(c.second->sharedMaterial()->getColor("_Color"), (engine::Color{1, 0, 0, 1}));

    c.first->sharedMaterial()->setFloat("_DissolveAmount", 0.5f);
    EXPECT_FLOAT_EQ(c.second->sharedMaterial()->getFloat("_DissolveAmount"), 0.5f);
}

TEST(Renderer, OwnCopiesNeverReachOtherRenderers) {
    Corpses c;
    // The first call copies the renderer's materials and puts the copies in place of the shared
    // ones. From here on sharedMaterial() of this renderer gives the copy too, so the shared
    // material has to be reached through the library or the other renderer.
    engine::Material* own = c.first->material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, c.second->sharedMaterial());
    EXPECT_TRUE(c.first->hasOwnMaterials());
    EXPECT_FALSE(c.second->hasOwnMaterials());
    EXPECT_EQ(c.first->materials().size(), 2u) << "every material of the renderer is copied";
    EXPECT_EQ(c.first->material(), own) << "copies are made once";

    own->setFloat("_DissolveAmount", 0.25f);
    EXPECT_FLOAT_EQ(c.second->sharedMaterial()->getFloat("_DissolveAmount"), 1.0f);
    EXPECT_FLOAT_EQ(c.library().find("Zombie")->getFloat("_DissolveAmount"), 1.0f);
    EXPECT_EQ(c.first->sharedMaterial(), own) << "the renderer now draws with its copy";

    // Independence is checked the other way as well: the library's material turns green while the
    // copy keeps its red.
    c.library().find("Zombie")->setColor("_Color", engine::Color{0, 1, 0, 1});
    EXPECT_EQ(own->getColor("_Color"), (engine::Color{1, 0, 0, 1}))
        << "a copy no longer follows the shared material";
}

TEST(Renderer, ACopiedRendererSharesTheMaterialsOfItsTemplate) {
    Corpses c;
    engine::GameObject& copy = engine::instantiate(c.second->gameObject());
    auto& renderer = *copy.getComponent<engine::Renderer>();
    EXPECT_EQ(renderer.sharedMaterial(), c.first->sharedMaterial());
    // Still just "Zombie" and "Eyes": instantiating adds no material to the library.
    EXPECT_EQ(c.library().size(), 2u);
}

TEST(Renderer, UnnamedMaterialsAreNeverShared) {
    test::TestWorld w;
    auto& library = w.world.service<engine::MaterialLibrary>();
    engine::Material unnamed;
    unnamed.setFloat("x", 1.0f);
    // Without a name there is nothing to find a material by, so two requests with equal content
    // give two instances, and neither is entered in the library.
    EXPECT_NE(library.acquire(unnamed), library.acquire(unnamed));
    EXPECT_EQ(library.size(), 0u);
}

TEST(MaterialLibrary, DefineChangesTheSharedMaterialInPlace) {
    Corpses c;
    engine::Material replacement;
    replacement.name = "Zombie";
    replacement.setFloat("_DissolveAmount", 0.75f);
    // The definition replaces the whole content and does not merge: _DissolveAmount becomes 0.75,
    // and _Color, absent from the replacement, is gone. Renderers that already hold the material
    // see the change without asking for it again.
    c.library().define(replacement);
    EXPECT_FLOAT_EQ(c.second->sharedMaterial()->getFloat("_DissolveAmount"), 0.75f);
    EXPECT_FALSE(c.second->sharedMaterial()->hasColor("_Color"));
}

TEST(Material, PropertiesReadTheirFallbackUntilSet) {
    engine::Material m;
    EXPECT_FALSE(m.hasFloat("_Glow"));
    EXPECT_FLOAT_EQ(m.getFloat("_Glow", 2.0f), 2.0f);
    m.setFloat("_Glow", 3.0f);
    m.setFloat("_Glow", 4.0f);
    EXPECT_FLOAT_EQ(m.getFloat("_Glow"), 4.0f);
    // Setting a name again overwrites its entry (3 becomes 4) instead of adding a second one.
    EXPECT_EQ(m.floats.size(), 1u);
    EXPECT_EQ(m.getColor("_EmissionColor", engine::Color{0, 0, 0, 0}), (engine::Color{0, 0, 0, 0}));
}

TEST(ReflectionProbe, CountsItsRenders) {
    test::TestWorld w;
    auto& probe = w.object().addComponent<engine::ReflectionProbe>();
    EXPECT_EQ(probe.renderCount(), 0);
    EXPECT_EQ(probe.renderProbe(), 1);
    // The same render reached by its operation name, with an empty argument; the count goes from 1
    // to 2.
    EXPECT_TRUE(w.world.callOperation(probe, "RenderProbe", engine::Value{}));
    EXPECT_EQ(probe.renderCount(), 2);
}

}  // namespace
