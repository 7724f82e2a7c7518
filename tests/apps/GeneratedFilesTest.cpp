// Files the repository keeps but a program writes: they must be what that program writes today.
// Other branches change components and levels, so both go stale at merges; each failure names
// the one command that brings its files up to date.
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "apps/zsim/ComponentReference.h"
#include "engine/core/Component.h"
#include "tests/apps/ZsimProcess.h"

namespace {

// Compiled in by the build, so the tests find the repository from whatever working directory they
// are started in.
const std::filesystem::path kSource = ZS_SOURCE_DIR;

// The first line where two texts part, for a message that shows what is stale.
std::string firstDifference(const std::string& want, const std::string& have) {
    std::istringstream a(want), b(have);
    std::string lineA, lineB;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        // Both texts ran out on the same line. getline drops the line end, so texts that differ
        // just in a final newline get here too.
        if (!moreA && !moreB) {
            return "no difference";
        }
        // A getline that fails can leave the previous line in its string, so the text that ended
        // is shown as "" instead of by what its string holds.
        if (!moreA || !moreB || lineA != lineB) {
            return "line " + std::to_string(line) + ": expected \"" + (moreA ? lineA : "") +
                   "\", found \"" + (moreB ? lineB : "") + "\"";
        }
    }
}

TEST(GeneratedFiles, TheComponentReferenceIsWhatZsimPrints) {
    const test::Ran ran = test::run({"components"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    // slurp gives an empty string for a file it cannot open, so a missing document fails the
    // comparison below like a stale one.
    const std::string committed = test::slurp(kSource / "docs/components.md");
    // Compared with == inside EXPECT_TRUE so that a failure prints the first differing line
    // instead of both whole documents.
    EXPECT_TRUE(committed == ran.out)
        << "docs/components.md is out of date (" << firstDifference(ran.out, committed)
        << "): run scripts/make_components_doc.sh and commit docs/components.md";
}

TEST(GeneratedFiles, TheContentIsWhatMakeContentWrites) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("zs_content_" + std::to_string(::getpid()));
    // A folder left by an earlier process with the same id would count as written by this run, and
    // would hide a file the script no longer writes.
    std::filesystem::remove_all(out);
    const std::string command = "python3 '" + (kSource / "scripts/make_content.py").string() +
                                "' --out '" + out.string() + "'";
    // ASSERT, because walking the output folder throws if the script failed before making it.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string fix = ": run python3 scripts/make_content.py and commit content/";
    const std::filesystem::path content = kSource / "content";
    // First direction: what the script wrote must be what is committed. A file missing from
    // content/ reads as empty and is reported as a difference.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const auto relative = std::filesystem::relative(entry.path(), out);
        const std::string written = test::slurp(entry.path());
        const std::string committed = test::slurp(content / relative);
        EXPECT_TRUE(written == committed)
            << "content/" << relative.string() << " differs from what the script writes ("
            << firstDifference(written, committed) << ")" << fix;
    }
    // Every scene file of content/ is the script's; a pack's archive and key are not checked
    // here (zpack signs the archive with the committed key when it is built).
    for (const auto& entry : std::filesystem::recursive_directory_iterator(content)) {
        // Second direction: a scene that is committed but no longer written has no counterpart in
        // the output, so the loop above cannot notice it.
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            const auto relative = std::filesystem::relative(entry.path(), content);
            EXPECT_TRUE(std::filesystem::exists(out / relative))
                << "content/" << relative.string() << " is not written by the script" << fix;
        }
    }
    std::filesystem::remove_all(out);
}

// --- how the reference shows each kind of field --------------------------------------------

enum class ReferenceMood { Calm = 0, Angry = 3 };

// The bar in the label would end a Markdown table cell, so the expected row shows it as a\|b.
struct ReferencePair {
    int count = 2;
    std::string label = "a|b";
};

}  // namespace

namespace engine {
// The values 0 and 3 leave a gap, so the expected "Angry = 3" shows that the number printed is the
// enumerator's value and not its position.
template <>
struct EnumNames<ReferenceMood> {
    static constexpr std::pair<const char*, ReferenceMood> values[] = {
        {"Calm", ReferenceMood::Calm}, {"Angry", ReferenceMood::Angry}};
};
template <>
struct FieldTraits<ReferencePair> {
    static FieldType describe() {
        return structType<ReferencePair>(
            {{"count", &ReferencePair::count}, {"label", &ReferencePair::label}});
    }
};
}  // namespace engine

namespace {

// Has one field for each row of the expected table, with defaults that need care in print: quotes
// in a string, a whole float shown as 1, an enumerator that is not the first, an unset reference.
class ReferenceProbe : public engine::Component {
  public:
    bool on = true;
    float speed = 2.5f;
    std::string name = "say \"hi\"";
    engine::Vec3 home{1.0f, 0.0f, -2.0f};
    ReferenceMood mood = ReferenceMood::Angry;
    engine::Ref<ReferenceProbe> buddy;
    std::vector<int> steps{3, 4};
    engine::SceneEvent onDone;
    ReferencePair pair;
    void Go() {}
    void Wait(float) {}
};
// Runs while the test program's globals are initialised, before any test. The order of the calls
// is the order of the expected rows.
const engine::Registration<ReferenceProbe> probeRegistration("ReferenceProbe", [](auto& t) {
    t.field("on", &ReferenceProbe::on);
    t.field("speed", &ReferenceProbe::speed);
    t.field("name", &ReferenceProbe::name);
    t.field("home", &ReferenceProbe::home);
    t.field("mood", &ReferenceProbe::mood);
    t.field("buddy", &ReferenceProbe::buddy);
    t.field("steps", &ReferenceProbe::steps);
    t.field("onDone", &ReferenceProbe::onDone);
    t.field("pair", &ReferenceProbe::pair);
    t.op("Go", &ReferenceProbe::Go);
    t.op("Wait", &ReferenceProbe::Wait);
});

TEST(ComponentReference, ShowsEachFieldsTypeAndDefaultAndEachOperationsArgument) {
    std::ostringstream out;
    // Called in this process and not through the zsim program, because the probe is registered
    // here.
    zsim::writeComponentReference(out);
    const std::string text = out.str();
    // The newlines on both sides tie the match to a whole heading line, so a longer name that
    // starts the same is not taken.
    const auto begin = text.find("\n## ReferenceProbe\n");
    ASSERT_NE(begin, std::string::npos);
    // Searching from begin + 1 passes over the probe's own heading. If its section is the last,
    // end is npos, and substr cuts the huge count down to the rest of the text.
    const auto end = text.find("\n## ", begin + 1);
    EXPECT_EQ(text.substr(begin, end - begin), R"(
## ReferenceProbe

| field | type | default |
|---|---|---|
| `on` | bool | `true` |
| `speed` | float | `2.5` |
| `name` | string | `"say \"hi\""` |
| `home` | vector [x, y, z] | `[1, 0, -2]` |
| `mood` | enum (Calm = 0, Angry = 3) | `Angry` |
| `buddy` | ReferenceProbe reference | `null` |
| `steps` | list of int | `[3, 4]` |
| `onDone` | scene event | `[]` |
| `pair` | {count: int, label: string} | `{count: 2, label: "a\|b"}` |

Operations: `Go`, `Wait` (float)
)");
}

}  // namespace
