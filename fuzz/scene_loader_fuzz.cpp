// Scene files from untrusted bytes: the JSON reader must accept exactly what nlohmann/json
// accepts (less deep nesting and repeated member names) and read it alike; a file that passes the
// checks must build, copy and play without a fault, and a file that fails them must fail with a
// SceneError and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/scene/BuildList.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/JsonDocument.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneError.h"
#include "engine/scene/SceneFile.h"
#include "tests/support/JsonReference.h"

namespace {

enum class FuzzMood { Calm = 0, Angry = 3 };

struct FuzzPair {
    int count = 0;
    engine::ObjectRef where;
    std::vector<float> weights;
};

}  // namespace

namespace engine {
template <>
struct EnumNames<FuzzMood> {
    static constexpr std::pair<const char*, FuzzMood> values[] = {{"Calm", FuzzMood::Calm},
                                                                  {"Angry", FuzzMood::Angry}};
};
template <>
struct FieldTraits<FuzzPair> {
    static FieldType describe() {
        return structType<FuzzPair>({{"count", &FuzzPair::count},
                                     {"where", &FuzzPair::where},
                                     {"weights", &FuzzPair::weights}});
    }
};
}  // namespace engine

namespace {

class FuzzTarget : public engine::Component {
  public:
    int hits = 0;
    void Hit() { ++hits; }
    void Add(float amount) { hits += static_cast<int>(amount); }
    void Say(const std::string& text) { hits += static_cast<int>(text.size()); }
    void Follow(engine::ObjectRef target) { hits += target ? 1 : 0; }
    void Toggle(bool on) { setEnabled(on); }
    void Count(int n) { hits += n % 7; }
};
const engine::Registration<FuzzTarget> targetRegistration("FuzzTarget", [](auto& t) {
    t.field("hits", &FuzzTarget::hits);
    t.op("Hit", &FuzzTarget::Hit);
    t.op("Add", &FuzzTarget::Add);
    t.op("Say", &FuzzTarget::Say);
    t.op("Follow", &FuzzTarget::Follow);
    t.op("Toggle", &FuzzTarget::Toggle);
    t.op("Count", &FuzzTarget::Count);
});

class FuzzTargetSub : public FuzzTarget {};
const engine::Registration<FuzzTargetSub> subRegistration("FuzzTargetSub", nullptr);

/// Every field kind; its steps fire its events and copy what it points at, as game code would.
class FuzzProbe : public engine::Component {
  public:
    bool flag = false;
    int count = 0;
    float speed = 0.0f;
    std::string label;
    engine::Vec3 offset{0.0f};
    engine::Color tint;
    FuzzMood mood = FuzzMood::Calm;
    engine::ObjectRef other;
    engine::Ref<FuzzTarget> target;
    std::vector<int> numbers;
    std::vector<engine::ObjectRef> others;
    std::vector<engine::Ref<FuzzTarget>> targets;
    engine::SceneEvent onFire;
    std::vector<engine::SceneEvent> events;
    FuzzPair pair;
    std::vector<FuzzPair> pairs;

    void onCreate() override { onFire.fire(); }
    void onUpdate() override {
        for (const auto& event : events) {
            event.fire();
        }
        if (engine::GameObject* source = other.get(); source && flag && count < 3) {
            engine::instantiate(*source, offset);
        }
    }
};
const engine::Registration<FuzzProbe> probeRegistration("FuzzProbe", [](auto& t) {
    t.field("flag", &FuzzProbe::flag);
    t.field("count", &FuzzProbe::count);
    t.field("speed", &FuzzProbe::speed);
    t.field("label", &FuzzProbe::label);
    t.field("offset", &FuzzProbe::offset);
    t.field("tint", &FuzzProbe::tint);
    t.field("mood", &FuzzProbe::mood);
    t.field("other", &FuzzProbe::other);
    t.field("target", &FuzzProbe::target);
    t.field("numbers", &FuzzProbe::numbers);
    t.field("others", &FuzzProbe::others);
    t.field("targets", &FuzzProbe::targets);
    t.field("onFire", &FuzzProbe::onFire);
    t.field("events", &FuzzProbe::events);
    t.field("pair", &FuzzProbe::pair);
    t.field("pairs", &FuzzProbe::pairs);
});

using test::toNlohmann;

// Read in pieces (every container split, and only the longer ones), a text must read as it
// does at once: the same values in the same places, or the same error.
void checkPiecesReadAlike(std::string_view text, const engine::JsonDocument* atOnce,
                          const std::string& error) {
    for (const engine::JsonDocument::Pieces pieces :
         {engine::JsonDocument::Pieces{0, 0, true}, engine::JsonDocument::Pieces{16, 4, false}}) {
        try {
            const auto document = engine::JsonDocument::parse(text, 0, pieces);
            if (!atOnce || !test::sameDocument(document.root(), atOnce->root())) {
                std::abort();
            }
        } catch (const engine::JsonDocument::SyntaxError& e) {
            if (atOnce || e.what() + std::string(" at ") + e.path() != error) {
                std::abort();
            }
        }
    }
}

void checkJsonAgainstReference(std::string_view text) {
    // nlohmann/json ends its input at a NUL byte; no JSON text holds one, so it is an error here.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        try {
            (void)engine::JsonDocument::parse(text);
            std::abort();
        } catch (const engine::JsonDocument::SyntaxError&) {
        }
        text = text.substr(0, nul);
    }
    bool referenceAccepts = true;
    nlohmann::json expected;
    try {
        expected = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception&) {
        referenceAccepts = false;
    }
    try {
        const auto document = engine::JsonDocument::parse(text, 0, engine::JsonDocument::kAtOnce);
        if (!referenceAccepts || toNlohmann(document.root()) != expected) {
            std::abort();
        }
        checkPiecesReadAlike(text, &document, "");
    } catch (const engine::JsonDocument::SyntaxError& e) {
        checkPiecesReadAlike(text, nullptr, e.what() + std::string(" at ") + e.path());
        // The two refusals of the reader's own: deep nesting and a member named twice (which
        // the reference reads, keeping the last).
        const bool ownRefusal = e.reason() == "nested too deeply" ||
                                e.reason().find("appears twice") != std::string::npos;
        if (referenceAccepts && !ownRefusal) {
            std::abort();
        }
    }
}

// Only the probes of this file are built: the game's own components are not under test here.
bool onlyProbes(const engine::SceneFile& file) {
    for (const auto& object : file.objects()) {
        for (const auto& component : object.components) {
            if (component.type->name.rfind("Fuzz", 0) != 0) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkJsonAgainstReference(text);
    try {
        (void)engine::BuildList::parse(text, "fuzz.json", "scenes");
    } catch (const engine::SceneError&) {
    }
    std::optional<engine::SceneFile> file;
    try {
        file.emplace(engine::SceneFile::parse(text, "fuzz.json"));
    } catch (const engine::SceneError&) {
        return 0;
    }
    if (!onlyProbes(*file) || file->objects().size() > 2000) {
        return 0;
    }
    engine::World world;
    const auto objects = engine::SceneBuilder::build(world, *file, world.currentScene());
    for (const auto& ref : objects) {
        if (engine::GameObject* object = ref.get(); object && object->isTemplate()) {
            engine::instantiate(*object);
        }
    }
    world.step(1.0f / 60.0f);
    world.step(1.0f / 60.0f);
    return 0;
}
