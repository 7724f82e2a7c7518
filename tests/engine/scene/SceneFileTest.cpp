/*
 * Checks the reading of scene files, from JSON text to built objects, and the errors that bad
 * files give. Probe types with a field of each supported kind are registered under names that the
 * JSON in the tests uses. Good text is parsed and built into a world, then compared field by
 * field. Bad text must throw a SceneError with the right file, path, message and position, and
 * when loaded through the SceneManager must leave the open scene as it was.
 */
#include "engine/scene/SceneFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/scene/JsonDocument.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneError.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/scene/SceneTestFiles.h"
#include "tests/support/TestWorld.h"

namespace {

// The gap between 0 and 3 matters: the bad file with mood 1 needs a number that lies between valid
// values yet belongs to none.
enum class ProbeMood { Calm = 0, Angry = 3 };

// Holds a plain value beside a reference, so that references are also tried inside a struct and
// inside a list of structs.
struct ProbePoint {
    int x = 0;
    engine::ObjectRef where;
};

}  // namespace

namespace engine {
// Has to stand in namespace engine, where the template is declared, and before the registration
// that uses it. The names serve both ways: files may write them, and the error for a bad name
// lists them in this order, as in "is not one of Calm, Angry".
template <>
struct EnumNames<ProbeMood> {
    static constexpr std::pair<const char*, ProbeMood> values[] = {{"Calm", ProbeMood::Calm},
                                                                   {"Angry", ProbeMood::Angry}};
};
// The keys given here are the ones a file may use for this struct. A key such as "y" is refused
// with a path that goes down to it, "/objects/0/components/0/fields/point/y".
template <>
struct FieldTraits<ProbePoint> {
    static FieldType describe() {
        return structType<ProbePoint>({{"x", &ProbePoint::x}, {"where", &ProbePoint::where}});
    }
};
}  // namespace engine

namespace {

class ProbeFileTarget : public engine::Component {
  public:
    int hits = 0;
    float total = 0.0f;
    void Hit() { ++hits; }
    void Add(float amount) { total += amount; }
};
// Operations have to be registered by name before an event in a file can call them. "Explode" is
// not among them, which one of the bad files relies on.
const engine::Registration<ProbeFileTarget> targetRegistration("ProbeFileTarget", [](auto& t) {
    t.op("Hit", &ProbeFileTarget::Hit);
    t.op("Add", &ProbeFileTarget::Add);
});

// Adds nothing of its own; it exists so that a reference to the base class can meet a derived
// component.
class ProbeFileTargetSub : public ProbeFileTarget {};
// With nullptr in place of a describing function the type can still be named in a file, but no
// fields or operations are described for it here.
const engine::Registration<ProbeFileTargetSub> subRegistration("ProbeFileTargetSub", nullptr);

/// One field of every kind; onCreate records what it saw, to show that fields are set first.
class ProbeAllKinds : public engine::Component {
  public:
    bool flag = false;
    int count = 0;
    float speed = 0.0f;
    std::string label;
    engine::Vec3 offset{0.0f};
    engine::Color tint;
    ProbeMood mood = ProbeMood::Calm;
    engine::ObjectRef other;
    engine::Ref<ProbeFileTarget> target;
    std::vector<int> numbers;
    std::vector<engine::ObjectRef> others;
    engine::SceneEvent onFire;
    ProbePoint point;
    std::vector<ProbePoint> points;

    // Starts at -1 rather than 0, so that a creation step that never ran can be told from one that
    // ran while count still had its default.
    int countAtCreate = -1;
    ProbeFileTarget* targetAtCreate = nullptr;
    void onCreate() override {
        countAtCreate = count;
        targetAtCreate = target.get();
    }
};
// These names are the keys that the JSON below uses and that the expected error paths and messages
// quote, so renaming one means changing the test data too.
const engine::Registration<ProbeAllKinds> allKindsRegistration("ProbeAllKinds", [](auto& t) {
    t.field("flag", &ProbeAllKinds::flag);
    t.field("count", &ProbeAllKinds::count);
    t.field("speed", &ProbeAllKinds::speed);
    t.field("label", &ProbeAllKinds::label);
    t.field("offset", &ProbeAllKinds::offset);
    t.field("tint", &ProbeAllKinds::tint);
    t.field("mood", &ProbeAllKinds::mood);
    t.field("other", &ProbeAllKinds::other);
    t.field("target", &ProbeAllKinds::target);
    t.field("numbers", &ProbeAllKinds::numbers);
    t.field("others", &ProbeAllKinds::others);
    t.field("onFire", &ProbeAllKinds::onFire);
    t.field("point", &ProbeAllKinds::point);
    t.field("points", &ProbeAllKinds::points);
});

// Parses the text and builds it into the world's current scene. The pointers come back in the
// order of the file's "objects" array, which is how the tests index them. They are plain pointers
// taken out of references, so they hold only while the world keeps the objects. A SceneError is
// not caught here and fails the calling test.
std::vector<engine::GameObject*> build(engine::World& world, const std::string& text) {
    const engine::SceneFile file = engine::SceneFile::parse(text, "inline.json");
    std::vector<engine::GameObject*> objects;
    for (const auto& ref : engine::SceneBuilder::build(world, file, world.currentScene())) {
        objects.push_back(ref.get());
    }
    return objects;
}

// One scene covers every field kind. The hero refers both to itself and to box, which is listed
// after it, so references must work forwards as well as backwards. A third object repeats some
// fields in their other spellings: an enum as a number, a colour as a list and a component
// reference without its class.
TEST(SceneFile, EveryFieldKindLoadsFromAFile) {
    test::TestWorld w;
    const auto objects = build(w.world, R"json({
      "settings": {"gravity": -9.81},
      "objects": [
        {"id": "hero", "name": "Hero", "tag": "Player", "layer": 8,
         "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
         "components": [{"type": "ProbeAllKinds", "fields": {
            "flag": true, "count": 7, "speed": 2, "label": "fast",
            "offset": [0.5, -1, 4], "tint": "#ff800080", "mood": "Angry",
            "other": {"ref": "box"},
            "target": {"ref": "box", "component": "ProbeFileTarget"},
            "numbers": [3, 1, 2],
            "others": [{"ref": "box"}, null, {"ref": "hero"}],
            "onFire": [{"target": "box", "component": "ProbeFileTarget", "op": "Add", "arg": 2},
                       {"target": "box", "op": "SetActive", "arg": false}],
            "point": {"x": 4, "where": {"ref": "box"}},
            "points": [{"x": 1}, {"where": {"ref": "hero"}}]}}]},
        {"id": "box", "parent": "hero", "active": false,
         "components": [{"type": "ProbeFileTarget", "enabled": false}]},
        {"id": "numbered", "components": [{"type": "ProbeAllKinds",
            "fields": {"mood": 3, "tint": [0.1, 0.2, 0.3], "target": {"ref": "box"}}}]}
      ]})json");
    ASSERT_EQ(objects.size(), 3u);
    engine::GameObject& hero = *objects[0];
    engine::GameObject& box = *objects[1];
    EXPECT_EQ(hero.name(), "Hero");
    EXPECT_EQ(box.name(), "box") << "the name defaults to the id";
    EXPECT_EQ(hero.tag(), "Player");
    EXPECT_EQ(box.tag(), "Untagged");
    EXPECT_EQ(hero.layer(), 8);
    EXPECT_EQ(box.parent(), &hero);
    EXPECT_FALSE(box.activeSelf());
    EXPECT_EQ(hero.transform().localPosition(), engine::Vec3(1, 2, 3));
    // The rotation goes through floating-point arithmetic, so the direction is compared by the
    // length of the difference and not for equality.
    EXPECT_NEAR(glm::length(hero.transform().forward() - engine::kRight), 0.0f, 1e-5f)
        << "90 degrees about Y turns +Z onto +X";
    EXPECT_EQ(hero.transform().localScale(), engine::Vec3(2));

    auto* boxTarget = box.getComponent<ProbeFileTarget>();
    ASSERT_NE(boxTarget, nullptr);
    EXPECT_FALSE(boxTarget->enabled());

    const auto& p = *hero.getComponent<ProbeAllKinds>();
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.count, 7);
    EXPECT_FLOAT_EQ(p.speed, 2.0f) << "an integer is accepted for a float";
    EXPECT_EQ(p.label, "fast");
    EXPECT_EQ(p.offset, engine::Vec3(0.5f, -1.0f, 4.0f));
    EXPECT_FLOAT_EQ(p.tint.r, 1.0f);
    // The digits are read in the order red, green, blue, alpha: "#ff800080" gives ff, 80, 00 and
    // 80. Hex 80 is 128, so green and alpha are 128 / 255, about 0.502.
    EXPECT_FLOAT_EQ(p.tint.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(p.tint.b, 0.0f);
    EXPECT_FLOAT_EQ(p.tint.a, 128.0f / 255.0f);
    EXPECT_EQ(p.mood, ProbeMood::Angry);
    EXPECT_EQ(p.other.get(), &box);
    // The field holds the component and not its object. It is found although box is inactive and
    // the component is disabled.
    EXPECT_EQ(p.target.get(), boxTarget);
    EXPECT_EQ(p.numbers, (std::vector<int>{3, 1, 2}));
    ASSERT_EQ(p.others.size(), 3u);
    EXPECT_EQ(p.others[0].get(), &box);
    // A null in the list keeps its place as an empty reference, so the list still has three
    // elements and the hero stays at index 2.
    EXPECT_EQ(p.others[1].get(), nullptr);
    EXPECT_EQ(p.others[2].get(), &hero);
    EXPECT_EQ(p.point.x, 4);
    EXPECT_EQ(p.point.where.get(), &box);
    // Each entry gives just one of the two members, so a struct in a file need not be complete.
    ASSERT_EQ(p.points.size(), 2u);
    EXPECT_EQ(p.points[0].x, 1);
    EXPECT_EQ(p.points[1].where.get(), &hero);

    ASSERT_EQ(p.onFire.calls().size(), 2u);
    const auto& add = p.onFire.calls()[0];
    EXPECT_EQ(add.target.get(), &box);
    EXPECT_EQ(add.componentType, &engine::componentType<ProbeFileTarget>());
    EXPECT_EQ(add.operation, "Add");
    EXPECT_EQ(add.argument, engine::Value(2.0f)) << "an int argument becomes the float it wants";
    // The second call names no component, which is stored as a null type and means a call on the
    // object itself.
    EXPECT_EQ(p.onFire.calls()[1].componentType, nullptr);
    EXPECT_EQ(p.onFire.calls()[1].argument, engine::Value(false));

    // A value of 0 here would mean that the creation step ran before the fields were set, and -1
    // that it did not run.
    EXPECT_EQ(p.countAtCreate, 7) << "fields are set before the creation step";
    EXPECT_EQ(p.targetAtCreate, boxTarget) << "references too";

    // This object's "target" gives only {"ref": "box"}, so the class to look for has to come from
    // the type of the field, Ref<ProbeFileTarget>.
    const auto& numbered = *objects[2]->getComponent<ProbeAllKinds>();
    EXPECT_EQ(numbered.mood, ProbeMood::Angry) << "an enum by number";
    EXPECT_FLOAT_EQ(numbered.tint.a, 1.0f) << "[r, g, b] is opaque";
    EXPECT_EQ(numbered.target.get(), boxTarget)
        << "without \"component\", the field's own class is looked up";
}

// The derived component stands first on "b" and the exact class second. A lookup that wanted the
// exact class would pick components[1], while the expected answer is components[0].
TEST(SceneFile, ComponentReferencesFollowGetComponentAndAcceptSubclasses) {
    test::TestWorld w;
    const auto objects = build(w.world, R"json({"objects": [
        {"id": "a", "components": [{"type": "ProbeAllKinds", "fields": {
            "target": {"ref": "b", "component": "ProbeFileTarget"}}}]},
        {"id": "b", "components": [{"type": "ProbeFileTargetSub"}, {"type": "ProbeFileTarget"}]}
      ]})json");
    const auto& components = objects[1]->components();
    EXPECT_EQ(objects[0]->getComponent<ProbeAllKinds>()->target.get(), components[0].get())
        << "the first component that is a ProbeFileTarget, as GetComponent finds it";
}

// Only "enemy" is marked as a template. "gun" gets the state through its parent, and "spawner" is
// an ordinary object that points at the template.
TEST(SceneFile, TemplatesAndTheirChildrenStayOutOfPlay) {
    test::TestWorld w;
    const auto objects = build(w.world, R"json({"objects": [
        {"id": "enemy", "template": true,
         "components": [{"type": "ProbeAllKinds", "fields": {"count": 1}}]},
        {"id": "gun", "parent": "enemy", "components": [{"type": "ProbeAllKinds"}]},
        {"id": "spawner", "components": [{"type": "ProbeAllKinds",
            "fields": {"other": {"ref": "enemy"}}}]}
      ]})json");
    EXPECT_TRUE(objects[0]->isTemplate());
    EXPECT_TRUE(objects[1]->isTemplate()) << "children are part of the template";
    EXPECT_FALSE(objects[0]->activeInHierarchy());
    EXPECT_FALSE(objects[1]->activeInHierarchy());
    // The file sets count to 1, so a creation step would have left 1 here.
    EXPECT_EQ(objects[0]->getComponent<ProbeAllKinds>()->countAtCreate, -1)
        << "no creation step runs in a template";
    EXPECT_EQ(w.world.find("enemy"), nullptr);
    EXPECT_EQ(objects[2]->getComponent<ProbeAllKinds>()->other.get(), objects[0])
        << "scene objects may refer to templates";
}

// --- bad files -----------------------------------------------------------------------------

constexpr const char* kGoodScene = R"json({"objects": [
    {"id": "keeper", "components": [{"type": "ProbeAllKinds", "fields": {"count": 1}}]}]})json";

// One row of the table below: a file with a single fault and the error it must give.
struct BadFile {
    const char* what;
    const char* text;  // nullptr: the file does not exist
    // A JSON Pointer to the faulty place, compared for equality. It is empty where the fault
    // belongs to the document as a whole, such as broken JSON or a missing "objects" array.
    const char* path;
    // Only a part of the message, so the wording around it may change without touching the table.
    const char* message;
};

// Paths point at the smallest thing that exists: a missing argument is reported at the call, a
// wrong one at its "arg". The numbers sit past a limit: 3000000000 is above the int maximum of
// 2147483647, and layer 32 is one above 31. In the parent cycle "r" is sound, and a, c and b lead
// back to a, so the error is at index 1, the first object in the cycle. In a JSON Pointer "~" is
// written ~0 and "/" is written ~1, so the key "a/b~c" becomes "a~1b~0c".
const BadFile kBadFiles[] = {
    {"an unreadable file", nullptr, "", "cannot read the file"},
    {"broken JSON", R"({"objects": [)", "", "broken JSON"},
    {"a repeated key", R"({"objects": [], "objects": []})", "/objects", "appears twice"},
    {"a repeated field",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"count": 1, "count": 2}}]}]})",
     "/objects/0/components/0/fields/count", "appears twice"},
    {"not a JSON object", "[]", "", "a scene file is a JSON object"},
    {"no objects", "{}", "", "needs an \"objects\" array"},
    {"an unknown top-level key", R"({"objects": [], "things": []})", "/things", "unknown key"},
    {"a settings value that is no object", R"({"settings": 1, "objects": []})", "/settings",
     "must be an object"},
    {"an unknown component type",
     R"({"objects": [{"id": "a", "components": [{"type": "NoSuchProbe"}]}]})",
     "/objects/0/components/0/type", "unknown component type \"NoSuchProbe\""},
    {"an unknown field",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"LevelTimer": 3}}]}]})",
     "/objects/0/components/0/fields/LevelTimer", "ProbeAllKinds has no field \"LevelTimer\""},
    {"a value of the wrong type",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"count": "seven"}}]}]})",
     "/objects/0/components/0/fields/count", "expected an integer, not a string"},
    {"a float for an integer",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"count": 1.5}}]}]})",
     "/objects/0/components/0/fields/count", "expected an integer"},
    {"an integer out of range",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"count": 3000000000}}]}]})",
     "/objects/0/components/0/fields/count", "out of the range"},
    {"an integer beyond 64 bits",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"count": 12345678901234567890123}}]}]})",
     "/objects/0/components/0/fields/count", "out of the range of an integer"},
    {"a wrong list element",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"numbers": [1, "x"]}}]}]})",
     "/objects/0/components/0/fields/numbers/1", "expected an integer"},
    {"a vector of two numbers",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"offset": [1, 2]}}]}]})",
     "/objects/0/components/0/fields/offset", "expected a vector"},
    {"a bad colour",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"tint": "#12345"}}]}]})",
     "/objects/0/components/0/fields/tint", "not a colour"},
    {"an unknown enum name",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"mood": "Sleepy"}}]}]})",
     "/objects/0/components/0/fields/mood", "is not one of Calm, Angry"},
    {"an unknown enum number",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"mood": 1}}]}]})",
     "/objects/0/components/0/fields/mood", "is not one of"},
    {"an unknown struct member",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"point": {"y": 1}}}]}]})",
     "/objects/0/components/0/fields/point/y", "no member \"y\""},
    {"an unknown object reference",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"other": {"ref": "ghost"}}}]}]})",
     "/objects/0/components/0/fields/other/ref", "unknown object id \"ghost\""},
    {"a reference written as a bare id",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"other": "a"}}]}]})",
     "/objects/0/components/0/fields/other", "expected an object reference"},
    {"a component the object lacks",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"target": {"ref": "a", "component": "ProbeFileTarget"}}}]}]})",
     "/objects/0/components/0/fields/target", "object \"a\" has no ProbeFileTarget component"},
    {"a component of a class the field cannot hold",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"target": {"ref": "a", "component": "ProbeAllKinds"}}}]}]})",
     "/objects/0/components/0/fields/target", "cannot hold a ProbeAllKinds component"},
    {"an unknown operation",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeFileTarget"},
         {"type": "ProbeAllKinds", "fields": {"onFire": [
           {"target": "a", "component": "ProbeFileTarget", "op": "Explode"}]}}]}]})",
     "/objects/0/components/1/fields/onFire/0/op", "ProbeFileTarget has no operation \"Explode\""},
    {"an argument of the wrong kind",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds", "fields": {
         "onFire": [{"target": "a", "component": "ProbeFileTarget", "op": "Add",
                     "arg": "lots"}]}}]}]})",
     "/objects/0/components/0/fields/onFire/0/arg", "takes float, given string"},
    {"a missing argument",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds", "fields": {
         "onFire": [{"target": "a", "op": "SetActive"}]}}]}]})",
     "/objects/0/components/0/fields/onFire/0", "takes bool, given no argument"},
    {"an object operation other than SetActive",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds", "fields": {
         "onFire": [{"target": "a", "op": "Destroy"}]}}]}]})",
     "/objects/0/components/0/fields/onFire/0/op", "only the operation SetActive"},
    {"a call to an unknown target",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds", "fields": {
         "onFire": [{"target": "b", "op": "SetActive", "arg": true}]}}]}]})",
     "/objects/0/components/0/fields/onFire/0/target", "unknown object id \"b\""},
    {"a duplicate id", R"({"objects": [{"id": "a"}, {"id": "b"}, {"id": "a"}]})", "/objects/2/id",
     "duplicate id \"a\""},
    {"a missing id", R"({"objects": [{"name": "a"}]})", "/objects/0", "no \"id\""},
    {"an unknown parent", R"({"objects": [{"id": "a", "parent": "b"}]})", "/objects/0/parent",
     "unknown object id \"b\""},
    {"an object that is its own parent", R"({"objects": [{"id": "a", "parent": "a"}]})",
     "/objects/0/parent", "its own parent"},
    {"a parent cycle",
     R"({"objects": [{"id": "r"}, {"id": "a", "parent": "c"}, {"id": "b", "parent": "a"},
         {"id": "c", "parent": "b"}]})",
     "/objects/1/parent", "form a cycle"},
    {"a misspelt key", R"({"objects": [{"id": "a", "parnet": "b"}]})", "/objects/0/parnet",
     "unknown key \"parnet\""},
    {"a layer out of range", R"({"objects": [{"id": "a", "layer": 32}]})", "/objects/0/layer",
     "not between 0 and 31"},
    {"a bad transform", R"({"objects": [{"id": "a", "transform": {"position": [0, "up", 0]}}]})",
     "/objects/0/transform/position/1", "expected a number"},
    {"a key with a slash",
     R"({"objects": [{"id": "a", "components": [{"type": "ProbeAllKinds",
         "fields": {"a/b~c": 1}}]}]})",
     "/objects/0/components/0/fields/a~1b~0c", "no field"},
};

// Each row is tried twice: read directly, to check the parts of the exception, then loaded through
// the SceneManager, to check the log and that the good scene stays. All rows share one world, so
// damage done by one of them would also show in those after it.
TEST(SceneFile, EachBadFileIsItsOwnErrorAndLeavesTheOpenSceneUntouched) {
    test::SceneTestFiles files;
    files.write("scenes/Good.json", kGoodScene);
    const auto list =
        files.write("build.json", R"({"scenes": ["scenes/Good.json", "scenes/Bad.json"]})");
    test::TestWorld w;
    auto& scenes = w.world.service<engine::SceneManager>();
    // The list is accepted although scenes/Bad.json has not been written yet; a file that is
    // absent matters only once it is loaded.
    ASSERT_TRUE(scenes.setBuildList(list));
    ASSERT_TRUE(scenes.openFirstScene());
    // The pointer is kept to show later that the very same object is still there, and not a new
    // one from a reloaded scene.
    engine::GameObject* keeper = w.world.find("keeper");
    ASSERT_NE(keeper, nullptr);
    const std::size_t objectCount = w.world.objects().size();

    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.what);
        const auto path = files.root() / "scenes" / "Bad.json";
        // Clears away the file of the row before, so that a row without text really finds none. On
        // the first round there is nothing to remove, which std::filesystem::remove reports by its
        // result and not by throwing.
        std::filesystem::remove(path);
        if (bad.text) {
            files.write("scenes/Bad.json", bad.text);
        }
        try {
            (void)engine::SceneFile::read(path);
            // Does not end the test, so the remaining rows still run; the trace above names the
            // row that failed.
            ADD_FAILURE() << "no error";
        } catch (const engine::SceneError& e) {
            EXPECT_EQ(e.file(), path.string());
            EXPECT_EQ(e.path(), bad.path);
            EXPECT_NE(e.message().find(bad.message), std::string::npos) << e.message();
        }

        // Emptied for each row, because exactly one line is expected from this load alone.
        w.log().clear();
        scenes.loadScene("Bad");
        // The log and the scene are looked at only after a frame, so the load may be put off until
        // then.
        w.frame();
        // Has to be an ASSERT, because front() below needs a line to exist.
        ASSERT_EQ(w.log().lines().size(), 1u);
        const engine::LogLine& line = w.log().lines().front();
        EXPECT_EQ(line.level, engine::LogLevel::Error);
        EXPECT_NE(line.text.find(path.string()), std::string::npos) << line.text;
        EXPECT_NE(line.text.find(std::string(bad.path) + ": "), std::string::npos) << line.text;
        EXPECT_EQ(scenes.activeSceneName(), "Good");
        EXPECT_EQ(w.world.find("keeper"), keeper);
        EXPECT_EQ(w.world.objects().size(), objectCount) << "nothing of the bad file was built";
    }
}

// Both the JSON reader's errors and the checker's say where in the text the fault is.
TEST(SceneFile, ErrorsGiveTheLineAndColumnOfTheFault) {
    struct Case {
        const char* text;
        std::size_t line;
        std::size_t column;
    };
    // Lines and columns count from 1, and a fault in a member is placed at its value, not its key.
    // In the first case the third line has three spaces, then "layer" in columns 4 to 10, the
    // colon in 11 and a space, so 40 starts at 13. In the second the value "b" starts at 25,
    // though the misspelt key starts at 15. In the third the comma is missed at "name", column 14.
    // The last points at the second use of the id.
    const Case cases[] = {
        {"{\"objects\": [\n  {\"id\": \"a\",\n   \"layer\": 40}]}", 3, 13},
        {"{\"objects\": [\n  {\"id\": \"a\", \"parnet\": \"b\"}]}", 2, 25},
        {"{\"objects\": [\n  {\"id\": \"a\" \"name\": \"b\"}]}", 2, 14},
        {"{\"objects\": [{\"id\": \"a\"},\n  {\"id\": \"a\"}]}", 2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)engine::SceneFile::parse(c.text, "inline.json");
            ADD_FAILURE() << "no error";
        } catch (const engine::SceneError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_EQ(e.column(), c.column) << e.what();
            // The position must also be readable in the text of what(), in exactly this form.
            const std::string where =
                "(line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ")";
            EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
        }
    }
}

// A large file is read a piece at a time; a fault in it, whether between pieces, in one or
// found by the checker, is where it is in the file.
TEST(SceneFile, AFaultInALargeFileIsWhereItIs) {
    constexpr int kObjects = 2000;
    // Far from both ends, so that many pieces come before the fault and a position counted from
    // the start of a piece would be wrong.
    constexpr int kBroken = 1500;
    const auto object = [](int i) {
        return "  {\"id\": \"o" + std::to_string(i) + "\", \"name\": \"Object " +
               std::to_string(i) + "\", \"tag\": \"Enemy\", \"layer\": 3, \"active\": true}";
    };
    // One object a line, from line 2; object `broken` is `brokenObject`, then `separator`.
    const auto scene = [&](int broken, const std::string& brokenObject, const char* separator) {
        std::string text = "{\"objects\": [\n";
        for (int i = 0; i < kObjects; ++i) {
            // The last object takes no comma, since a trailing one would be a fault of its own.
            // When broken is -1 no index matches, and the whole text is good.
            text += i == broken ? brokenObject : object(i);
            text += i == broken ? separator : i + 1 < kObjects ? ",\n" : "\n";
        }
        return text + "]}\n";
    };
    // Each object is a piece of its own.
    ASSERT_EQ(engine::JsonDocument::parse(scene(-1, "", "")).pieces(),
              static_cast<std::size_t>(kObjects));
    struct Case {
        const char* what;
        std::string broken;
        const char* separator;
        std::string path;
        // In the broken object's line.
        std::size_t column;
    };
    // The second "name" is the fault, so its place is searched from the end with rfind. The
    // searches below count from 0 and columns from 1, hence the + 1.
    const std::string duplicate = "  {\"id\": \"o1500\", \"name\": \"a\", \"name\": \"b\"}";
    const std::string misspelt = "  {\"id\": \"o1500\", \"parnet\": \"o1\"}";
    const std::string badValue = "  {\"id\": \"o1500\", \"layer\": tru}";
    // For the stray comma, an object text of n characters fills columns 1 to n, the proper comma
    // is at n + 1 and the extra one at n + 2. It stands where the next element should begin, so
    // the path has index 1501 and not 1500. The other three faults lie inside object 1500.
    const Case cases[] = {
        {"a stray comma", object(kBroken), ",,\n", "/objects/1501", object(kBroken).size() + 2},
        {"a member named twice", duplicate, ",\n", "/objects/1500/name",
         duplicate.rfind("\"name\"") + 1},
        {"a misspelt key", misspelt, ",\n", "/objects/1500/parnet", misspelt.find("\"o1\"") + 1},
        {"a bad literal", badValue, ",\n", "/objects/1500/layer", badValue.find("tru") + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::SceneTestFiles files;
        // Goes through a real file and read(), not parse(), so the error must carry the file's
        // path as well.
        const auto path = files.write("Large.json", scene(kBroken, c.broken, c.separator));
        try {
            (void)engine::SceneFile::read(path);
            ADD_FAILURE() << "no error";
        } catch (const engine::SceneError& e) {
            EXPECT_EQ(e.file(), path.string());
            EXPECT_EQ(e.path(), c.path) << e.what();
            EXPECT_EQ(e.line(), static_cast<std::size_t>(kBroken + 2)) << e.what();
            EXPECT_EQ(e.column(), c.column) << e.what();
        }
    }
}

// Tries both sides of the limit with one file: a byte above is refused for its size, and exactly
// at the limit the content is looked at.
TEST(SceneFile, AFileAboveTheSizeLimitIsRefusedBeforeItIsRead) {
    test::SceneTestFiles files;
    const auto path = files.write("Huge.json", "{\"objects\": []}");
    // Sparse: the test writes nothing of the size it claims.
    std::filesystem::resize_file(path, engine::SceneFile::kMaxFileBytes + 1);
    try {
        (void)engine::SceneFile::read(path);
        FAIL() << "no error";
    } catch (const engine::SceneError& e) {
        EXPECT_EQ(e.file(), path.string());
        EXPECT_NE(e.message().find("more than the 32 MiB"), std::string::npos) << e.message();
    }
    // Now exactly at the limit. The zero bytes after the closing brace are still there, so an
    // error about a NUL byte proves that the content was read and that the limit itself is
    // allowed.
    std::filesystem::resize_file(path, engine::SceneFile::kMaxFileBytes);
    try {
        (void)engine::SceneFile::read(path);
        FAIL() << "no error";
    } catch (const engine::SceneError& e) {
        EXPECT_NE(e.message().find("a NUL byte"), std::string::npos)
            << "a file at the limit is read: " << e.message();
    }
}

}  // namespace
