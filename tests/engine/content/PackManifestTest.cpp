/*
 * Checks the reading and writing of pack manifests: a manifest that is written and parsed again
 * must keep its content, unsafe paths must be told from safe ones, and malformed text must be
 * refused with a PackError that says where the trouble is. The two helpers paste JSON fragments
 * together without checking them, which lets a test spoil one value and leave the rest sound.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/content/PackError.h"
#include "engine/content/PackManifest.h"

namespace {

const std::string kDigest(64, 'a');

// Both arguments are raw JSON and are pasted in unquoted and unescaped.
std::string manifestWith(const std::string& entries, const std::string& scenes = "[]") {
    return R"({"format": 1, "scenes": )" + scenes + R"(, "entries": )" + entries + "}";
}

// The arguments are JSON text, quotes included: "\"a\"" gives the string a, while "7" gives a
// number where a string belongs. The defaults are valid, so a case spells out just what it is
// about.
std::string entry(const std::string& path, const std::string& size = "10",
                  const std::string& digest = "\"" + std::string(64, 'a') + "\"") {
    return R"({"path": )" + path + R"(, "size": )" + size + R"(, "sha256": )" + digest + "}";
}

TEST(PackManifest, WhatItWritesItReadsBack) {
    engine::PackManifest manifest;
    manifest.scenes = {"x/y/Forest.json"};
    // The second entry is empty on purpose: size 0 has to survive the round trip and not be taken
    // for a missing size.
    manifest.entries = {{"x/y/Forest.json", 12, engine::sha256("forest")},
                        {"notes.txt", 0, engine::sha256("")}};
    const engine::PackManifest read = engine::PackManifest::parse(manifest.write(), 100);
    EXPECT_EQ(read.scenes, manifest.scenes);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0].path, "x/y/Forest.json");
    EXPECT_EQ(read.entries[0].size, 12u);
    EXPECT_EQ(read.entries[0].sha256, engine::sha256("forest"));
    EXPECT_EQ(read.find("notes.txt")->size, 0u);
    EXPECT_EQ(read.find("missing"), nullptr);
}

TEST(PackManifest, PathsMustStayInsideThePacksFolder) {
    // Dots matter when they make up a whole path component. "a/.." is refused for its last
    // component, while "..a/b.." passes because neither of its components is exactly "." or "..".
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        {"scenes/Level3.json", true},
        {"a", true},
        {"a/b/c.d", true},
        {"../evil", false},
        {"a/../../evil", false},
        {"a/..", false},
        {"/etc/passwd", false},
        {"a//b", false},
        {"a/./b", false},
        {"dir/", false},
        {"", false},
        {"a\\..\\b", false},
        {"C:evil", false},
        {"new\nline", false},
        {"..", false},
        {".", false},
        {"..a/b..", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::PackManifest::isSafePath(c.path), c.safe) << c.path;
    }
    // The two lengths sit on either side of the boundary: 255 characters are still accepted, 256
    // are not.
    EXPECT_FALSE(engine::PackManifest::isSafePath(std::string(256, 'a')));
    EXPECT_TRUE(engine::PackManifest::isSafePath(std::string(255, 'a')));
}

TEST(PackManifest, BadManifestsAreRefusedSayingWhere) {
    // Most messages expected here start with the place of the bad value, such as /entries/0/size
    // for the first entry's size. A scene has to name a listed entry, so "b" is refused when "a"
    // is the sole entry.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"not json", "manifest: "},
        {"[]", "must be a JSON object"},
        {R"({"format": 2, "scenes": [], "entries": []})", "/format: only format 1"},
        {R"({"format": 1.0, "scenes": [], "entries": [)" + entry("\"a\"") + "]}", "/format"},
        {manifestWith("[]"), "/entries: must be a non-empty array"},
        {manifestWith("[" + entry("\"../evil\"") + "]"), "/entries/0/path: the path \"../evil\""},
        {manifestWith("[" + entry("\"/abs\"") + "]"), "/entries/0/path"},
        {manifestWith("[" + entry("7") + "]"), "/entries/0/path: a path must be a string"},
        {manifestWith("[" + entry("\"manifest.sig\"") + "]"), "is reserved"},
        {manifestWith("[" + entry("\"a\"") + "," + entry("\"a\"") + "]"), "listed twice"},
        {manifestWith("[" + entry("\"a\"", "-1") + "]"), "/entries/0/size"},
        {manifestWith("[" + entry("\"a\"", "1.5") + "]"), "/entries/0/size"},
        {manifestWith("[" + entry("\"a\"", "101") + "]"), "over the limit of 100 bytes"},
        {manifestWith("[" + entry("\"a\"", "10", "\"abc\"") + "]"), "64 hexadecimal digits"},
        {manifestWith("[" + entry("\"a\"", "10", "\"" + std::string(64, 'g') + "\"") + "]"),
         "/entries/0/sha256"},
        {manifestWith("[" + entry("\"a\"") + "]", R"(["b"])"), "/scenes/0: the scene \"b\""},
        {manifestWith("[" + entry("\"a\"") + "]", R"(["../a"])"), "/scenes/0"},
        {R"({"format": 1, "entries": [)" + entry("\"a\"") + "]}", "missing \"scenes\""},
        {R"({"format": 1, "format": 1, "scenes": [], "entries": [)" + entry("\"a\"") + "]}",
         "appears twice"},
        {R"({"format": 1, "scenes": [], "extra": 0, "entries": [)" + entry("\"a\"") + "]}",
         "unknown member \"extra\""},
        {manifestWith(R"([{"path": "a", "size": 1}])"), "/entries/0: missing \"sha256\""},
    };
    for (const auto& c : cases) {
        try {
            (void)engine::PackManifest::parse(c.text, 100);
            // The text is printed because the cases have no names of their own.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const engine::PackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << e.what() << "\n  for: " << c.text;
        }
    }
}

// The size equals the limit of 100 passed to parse, where the refusal test uses 101, one more.
TEST(PackManifest, SizesUpToTheLimitAndDigestsInEitherCaseAreRead) {
    const std::string upper(64, 'F');
    const auto manifest = engine::PackManifest::parse(
        manifestWith("[" + entry("\"a\"", "100", "\"" + upper + "\"") + "]", R"(["a"])"), 100);
    EXPECT_EQ(manifest.entries[0].size, 100u);
    // Two digits make one byte, so "FF" is read as 0xff.
    EXPECT_EQ(manifest.entries[0].sha256[0], 0xff);
    EXPECT_EQ(manifest.scenes.front(), "a");
}

}  // namespace
