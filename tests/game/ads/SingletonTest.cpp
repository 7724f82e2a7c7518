/*
 * Exercises Singleton through small component classes, reading Instance(world) in worlds that hold
 * none, one or two of them. A first read keeps the first live instance and destroys the other;
 * with none live it makes an object, either a new one or a copy of the template named through
 * PrefabOf. Instantiated() and Destroyed() expose class-wide state that lasts from read to read
 * and starts afresh with a new run, so the creation cases each use a world of their own. Removed
 * duplicates are looked for after a frame has run.
 */
#include "game/ads/Singleton.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/ResourceStore.h"
#include "tests/engine/scene/SceneTestFiles.h"
#include "tests/support/TestWorld.h"

// Test-only singleton classes: one plain, two annotated with a template name.
class SoloProbe : public Singleton<SoloProbe> {};
class PrefabProbe : public Singleton<PrefabProbe> {};
class MissingPrefabProbe : public Singleton<MissingPrefabProbe> {};

// Specializing PrefabOf is what annotates a class; HasPrefab is false for SoloProbe, which has no
// specialization. It must be declared before anything uses PrefabOf for that class, or the primary
// template would be chosen.
template <>
struct PrefabOf<PrefabProbe> {
    static constexpr PrefabAttribute value{"ProbePrefab"};
};
// Names a template that no test writes to the resource folder, so looking it up fails.
template <>
struct PrefabOf<MissingPrefabProbe> {
    static constexpr PrefabAttribute value{"NoSuchPrefab"};
};
static_assert(HasPrefab<PrefabProbe> && !HasPrefab<SoloProbe>);
static_assert(PrefabAttribute().Name.empty());

namespace {

const engine::Registration<SoloProbe> soloRegistration("SoloProbe", [](auto& t) {
    t.field("Persistent", &SoloProbe::Persistent);
});
// The registered name has to match the "type" entry in the template file written by
// AnnotatedSingletons.
const engine::Registration<PrefabProbe> prefabRegistration("PrefabProbe", [](auto& t) {
    t.field("Persistent", &PrefabProbe::Persistent);
});
const engine::Registration<MissingPrefabProbe> missingRegistration("MissingPrefabProbe", nullptr);

/// Reads the missing-template singleton from its first-activation step, as game code would.
class InstanceReader : public engine::Component {
  public:
    // The read throws and so cuts this step short. The counter in onUpdate then tells whether the
    // component goes on running.
    void onStart() override { MissingPrefabProbe::Instance(world()); }
    void onUpdate() override { ++frames; }
    int frames = 0;
};
const engine::Registration<InstanceReader> readerRegistration("InstanceReader", nullptr);

const std::string kTwoSolosWarning =
    "There is more than one instance of Singleton of type \"SoloProbe\". Keeping the first one. "
    "Destroying the others.";

// Counts components and not objects, so two probes on one object count as two. Null entries in the
// object list are skipped.
std::size_t liveSolos(engine::World& world) {
    std::size_t n = 0;
    for (const auto& object : world.objects()) {
        if (object) {
            n += object->getComponents<SoloProbe>().size();
        }
    }
    return n;
}

struct Singletons : ::testing::Test {
    test::TestWorld w;
};

TEST_F(Singletons, TwoLiveAtTheFirstReadKeepTheFirstWithOneWarning) {
    SoloProbe& first = w.object("first").addComponent<SoloProbe>();
    w.object("second").addComponent<SoloProbe>();
    // Neither probe is Persistent, so creating them keeps none; the choice is made at the read
    // below.
    EXPECT_FALSE(SoloProbe::Instantiated());

    EXPECT_EQ(SoloProbe::Instance(w.world), &first);
    EXPECT_EQ(SoloProbe::Instance(w.world), &first);
    EXPECT_TRUE(SoloProbe::Instantiated());
    w.frame();
    EXPECT_EQ(w.log().count(kTwoSolosWarning), 1u);
    EXPECT_EQ(liveSolos(w.world), 1u);
    EXPECT_EQ(w.world.find("second"), nullptr);
    EXPECT_NE(w.world.find("first"), nullptr);
}

TEST_F(Singletons, AfterADuplicateIsDestroyedTheKeptOneIsServedWithoutSearching) {
    SoloProbe& first = w.object("first").addComponent<SoloProbe>();
    w.object("second").addComponent<SoloProbe>();
    SoloProbe::Instance(w.world);
    w.frame();
    // Once the duplicate has gone, Destroyed() is true and Instantiated() is false although the
    // first is still kept and served. Neither flag alone tells whether Instance will return the
    // kept one.
    EXPECT_TRUE(SoloProbe::Destroyed());
    EXPECT_FALSE(SoloProbe::Instantiated());

    w.object("third").addComponent<SoloProbe>();
    EXPECT_EQ(SoloProbe::Instance(w.world), &first);
    EXPECT_EQ(w.log().count(kTwoSolosWarning), 1u) << "no second search";
}

// Destroying the whole object, as happens to a duplicate elsewhere, would take the kept probe with
// it. Here only the extra component goes.
TEST_F(Singletons, ADuplicateOnTheKeptObjectLosesOnlyItsComponent) {
    engine::GameObject& object = w.object("both");
    SoloProbe& first = object.addComponent<SoloProbe>();
    object.addComponent<SoloProbe>();
    EXPECT_EQ(SoloProbe::Instance(w.world), &first);
    w.frame();
    ASSERT_NE(w.world.find("both"), nullptr);
    EXPECT_EQ(liveSolos(w.world), 1u);
}

TEST_F(Singletons, AnInactiveOneIsFoundAndActivated) {
    engine::GameObject& hidden = w.object("hidden");
    hidden.setActive(false);
    SoloProbe& probe = hidden.addComponent<SoloProbe>();
    EXPECT_EQ(SoloProbe::Instance(w.world), &probe);
    // The read has a side effect: it switches on the object that holds the instance it found.
    EXPECT_TRUE(hidden.activeSelf());
}

TEST_F(Singletons, NoneLiveMakesANewObjectNamedAfterTheClass) {
    // An existing object is not borrowed for the new probe. The one made carries the class name
    // and the probe as its only component.
    w.object("bystander");
    SoloProbe* made = SoloProbe::Instance(w.world);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject().name(), "SoloProbe");
    EXPECT_EQ(made->gameObject().components().size(), 1u);
    EXPECT_EQ(SoloProbe::Instance(w.world), made);
    EXPECT_EQ(liveSolos(w.world), 1u);
    EXPECT_FALSE(made->gameObject().keptAcrossSceneChanges());
}

TEST_F(Singletons, TheCreationStepDecidesByTheKeptInstanceAndPersistent) {
    // A second one while one is kept goes, persistent or not.
    for (bool persistent : {false, true}) {
        SCOPED_TRACE(persistent);
        test::TestWorld run;
        SoloProbe* kept = SoloProbe::Instance(run.world);
        engine::GameObject& late = run.object("late");
        // The object is inactive while the probe is added, which holds the creation step back
        // until setActive(true). By then Persistent has its final value, and the step decides by
        // it.
        late.setActive(false);
        late.addComponent<SoloProbe>().Persistent = persistent;
        late.setActive(true);
        run.frame();
        EXPECT_EQ(run.world.find("late"), nullptr);
        EXPECT_EQ(SoloProbe::Instance(run.world), kept);
        EXPECT_TRUE(SoloProbe::Destroyed());
    }
    {
        SCOPED_TRACE("persistent, none kept: it becomes the kept one and survives scenes");
        test::TestWorld run;
        engine::GameObject& object = run.object("solo");
        object.setActive(false);
        SoloProbe& probe = object.addComponent<SoloProbe>();
        probe.Persistent = true;
        object.setActive(true);
        // True straight after activation, before any read: a persistent probe registers itself in
        // its creation step.
        EXPECT_TRUE(SoloProbe::Instantiated());
        EXPECT_EQ(SoloProbe::Instance(run.world), &probe);
        EXPECT_TRUE(object.keptAcrossSceneChanges());
    }
    {
        SCOPED_TRACE("not persistent, none kept: nothing until the first read");
        test::TestWorld run;
        SoloProbe& probe = run.object("solo").addComponent<SoloProbe>();
        // Without Persistent the creation step leaves the class-wide state alone, and the read
        // below finds the probe by searching.
        EXPECT_FALSE(SoloProbe::Instantiated());
        EXPECT_FALSE(probe.gameObject().keptAcrossSceneChanges());
        EXPECT_EQ(SoloProbe::Instance(run.world), &probe);
    }
}

// The inner block ends the earlier world before the class is read again. A pointer left over from
// it would refer to a destroyed probe, so the last check makes sure the new one belongs to w.
TEST_F(Singletons, EachRunStartsWithFreshStatics) {
    {
        test::TestWorld earlier;
        earlier.object("a").addComponent<SoloProbe>();
        earlier.object("b").addComponent<SoloProbe>();
        SoloProbe::Instance(earlier.world);
        earlier.frame();
        ASSERT_TRUE(SoloProbe::Destroyed());
    }
    EXPECT_FALSE(SoloProbe::Destroyed());
    EXPECT_FALSE(SoloProbe::Instantiated());
    SoloProbe* made = SoloProbe::Instance(w.world);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(&made->world(), &w.world);
}

// The base class has already built w when this constructor runs, and files is ready as a member.
// The template is written before the resource store is pointed at its folder.
struct AnnotatedSingletons : Singletons {
    AnnotatedSingletons() {
        files.write("Resources/ProbePrefab.json", R"({"objects": [
            {"id": "p", "name": "ProbePrefab", "tag": "FromTemplate",
             "components": [{"type": "PrefabProbe"}]}]})");
        w.world.service<engine::ResourceStore>().setFolder(files.root() / "Resources");
    }
    test::SceneTestFiles files;
};

TEST_F(AnnotatedSingletons, NoneLiveCopiesTheNamedTemplate) {
    PrefabProbe* made = PrefabProbe::Instance(w.world);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject().name(), "ProbePrefab");
    // This tag is set only in the template file, so finding it proves that the object was copied
    // from there and not made empty.
    EXPECT_EQ(made->gameObject().tag(), "FromTemplate");
    EXPECT_FALSE(made->gameObject().isTemplate());
    EXPECT_TRUE(PrefabProbe::Instantiated());
}

TEST_F(AnnotatedSingletons, AMissingTemplateIsAnErrorAndTheNextReadTriesAgain) {
    const std::string message =
        "Could not find Prefab \"NoSuchPrefab\" on Resources for Singleton of type "
        "\"MissingPrefabProbe\".";
    // A failed read leaves both flags false, so the second pass starts from the same state and
    // ends in the same error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            MissingPrefabProbe::Instance(w.world);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // Since message is a std::string, the comparison is of the text and not of pointers.
            EXPECT_EQ(e.what(), message);
        }
        EXPECT_FALSE(MissingPrefabProbe::Instantiated());
        EXPECT_FALSE(MissingPrefabProbe::Destroyed());
    }
}

TEST_F(AnnotatedSingletons, AMissingTemplateReadInAStepIsLoggedAndPlayGoesOn) {
    auto& reader = w.object("reader").addComponent<InstanceReader>();
    w.frames(3);
    EXPECT_TRUE(w.log().contains(
        "exception in InstanceReader (first-activation step) on 'reader': Could not find "
        "Prefab \"NoSuchPrefab\""));
    // Three updates in three frames: the component was updated even in the frame whose start step
    // threw.
    EXPECT_EQ(reader.frames, 3);
}

}  // namespace
