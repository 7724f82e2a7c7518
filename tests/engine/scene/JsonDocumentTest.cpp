#include "engine/scene/JsonDocument.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/JsonReference.h"

namespace {

using test::toNlohmann;

// nlohmann/json is the reference: the same texts must be accepted and read alike.
TEST(JsonDocument, AcceptsAndReadsExactlyWhatTheReferenceParserDoes) {
    const char* texts[] = {
        "{}",
        "[]",
        " [ ] ",
        "0",
        "-0",
        "12",
        "-7",
        "1.5",
        "-2.5e-3",
        "1E+2",
        "1e-400",
        "9223372036854775807",
        "9223372036854775808",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        R"("plain")",
        R"("esc \" \\ \/ \b \f \n \r \t")",
        R"("\u00e9\u4e2d\ud83d\ude00")",
        "\"\\u0000\"",
        "\"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\"",
        "true",
        "false",
        "null",
        R"({"a": [1, {"b": null}], "c": "d"})",
        R"({"a~b/c": {"": 1}, "A": 2})",
        "123456789012345678901234",
        "[-123456789012345678901234, 1e-400]",
        "-0.0",
        "null ",
        " true\n",
        "false\t ",
        "77777000000.00000000000",
        "[7777700000000000000000000000.000, 0.1234567890123456789012e5]",
        " \n\t\r 5 \n",
        "\xEF\xBB\xBF[1]",
        "[[[[[[1]]]]]]",
        // Refused by both:
        "",
        " ",
        "[",
        "]",
        "[1,]",
        R"({"a":1,})",
        R"({"a" 1})",
        R"({a: 1})",
        "01",
        "1.",
        ".5",
        "1e",
        "+1",
        "-",
        "NaN",
        "Infinity",
        "1e400",
        "-1e400",
        "tru",
        "nul",
        "[1 2]",
        "{} {}",
        R"("unclosed)",
        "\"tab\there\"",
        R"("\x")",
        R"("\u12")",
        R"("\ud800")",
        R"("\udc00")",
        R"("\ud800\u0041")",
        "\"\xC0\xAF\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xE2\x82\"",
        "\xEF\xBB[1]",
        "[1]\x01",
        "false\x01",
        "null\x7f",
        "true x",
        "[false\x01]",
        "'single'",
        "[1]]",
        "{\"a\": 1}}",
        "1 2",
        "12abc",
        "[12abc]",
        "[123456789012345678901234x]",
        "123456789012345678901234 x",
        "-01",
        "[1e999999]",
        "{\"a\" : }",
        "{,}",
        "[,1]",
        "{\"a\": 1 \"b\": 2}",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        bool referenceAccepts = true;
        nlohmann::json expected;
        try {
            expected = nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception&) {
            referenceAccepts = false;
        }
        try {
            const auto document = engine::JsonDocument::parse(text);
            EXPECT_TRUE(referenceAccepts) << "accepted what the reference refuses";
            EXPECT_EQ(toNlohmann(document.root()), expected);
        } catch (const engine::JsonDocument::SyntaxError& e) {
            EXPECT_FALSE(referenceAccepts) << "refused: " << e.what();
        }
    }
}

TEST(JsonDocument, ANulByteIsAnErrorWhereverItIs) {
    using namespace std::string_literals;
    for (const std::string& text : {"[1]\0"s, "\"a\0b\""s, "\0"s, "[1,\n 2\0]"s}) {
        try {
            (void)engine::JsonDocument::parse(text);
            ADD_FAILURE() << "no error";
        } catch (const engine::JsonDocument::SyntaxError& e) {
            const std::size_t nul = text.find('\0');
            const std::size_t lineStart = text.rfind('\n', nul);
            EXPECT_EQ(e.reason(), "a NUL byte");
            EXPECT_EQ(e.location().column,
                      lineStart == std::string::npos ? nul + 1 : nul - lineStart);
        }
    }
}

TEST(JsonDocument, ErrorsGiveTheLineAndColumn) {
    try {
        (void)engine::JsonDocument::parse("{\n  \"a\": [1,\n  2 x]\n}");
        FAIL() << "no error";
    } catch (const engine::JsonDocument::SyntaxError& e) {
        EXPECT_STREQ(e.what(), "line 3, column 5: expected ',' or ']' in an array");
        EXPECT_EQ(e.path(), "/a/2");
    }
}

// A member named twice is refused where the second one is, in small objects (searched) and
// large ones (hashed) alike; the reference would keep the last silently.
TEST(JsonDocument, RefusesAMemberNamedTwiceWithItsPath) {
    std::string wide = "{";
    for (int i = 0; i < 40; ++i) {
        wide += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",\n";
    }
    wide += "\"k17\": 0}";
    struct Case {
        std::string text;
        std::string path;
        std::size_t line;
        std::size_t column;
    };
    const Case cases[] = {
        {R"({"objects": [], "objects": []})", "/objects", 1, 17},
        {"{\"a\": [{\"x\": 1,\n  \"y\": 2, \"x\": 3}]}", "/a/0/x", 2, 11},
        {R"({"a": {"b": 1}, "c": {"b": 2}, "d": "\u0062", "e": {"\u0062": 1, "b": 2}})", "/e/b", 1,
         66},
        {wide, "/k17", 41, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)engine::JsonDocument::parse(c.text);
            ADD_FAILURE() << "no error";
        } catch (const engine::JsonDocument::SyntaxError& e) {
            EXPECT_NE(e.reason().find("appears twice"), std::string::npos) << e.what();
            EXPECT_EQ(e.path(), c.path);
            EXPECT_EQ(e.location().line, c.line);
            EXPECT_EQ(e.location().column, c.column);
        }
    }
}

TEST(JsonDocument, ValuesKnowWhereTheyStand) {
    const auto document = engine::JsonDocument::parse("{\"a\": [1,\n  \"two\", {\"b\": null}]}");
    const auto list = *document.root().find("a");
    EXPECT_EQ(list.location().line, 1u);
    EXPECT_EQ(list.location().column, 7u);
    EXPECT_EQ(list[1].location().line, 2u);
    EXPECT_EQ(list[1].location().column, 3u);
    EXPECT_EQ(list[2].find("b")->location().column, 16u);
}

TEST(JsonDocument, AnIntegerBeyondSixtyFourBitsIsAFloatThatRemembersItWasAnInteger) {
    const auto document =
        engine::JsonDocument::parse("[12345678901234567890123, 1.5, 18446744073709551615]");
    const auto list = document.root();
    EXPECT_TRUE(list[0].isBigInteger());
    EXPECT_FALSE(list[0].isInteger());
    EXPECT_DOUBLE_EQ(list[0].number(), 1.2345678901234567890123e22);
    EXPECT_FALSE(list[1].isBigInteger());
    EXPECT_TRUE(list[2].isInteger()) << "an unsigned 64-bit integer is still an integer";
}

TEST(JsonDocument, ATextWithRoomAfterItIsReadInPlaceAlike) {
    std::string text = R"({"a": [1, "x\ny", {"b": true}]})";
    const auto copied = engine::JsonDocument::parse(text);
    text.reserve(text.size() + engine::JsonDocument::kPadding);
    const auto inPlace = engine::JsonDocument::parse(text, text.capacity() - text.size());
    EXPECT_EQ(toNlohmann(inPlace.root()), toNlohmann(copied.root()));
}

TEST(JsonDocument, RefusesNestingDeeperThanItsLimit) {
    EXPECT_NO_THROW(
        (void)engine::JsonDocument::parse(std::string(512, '[') + std::string(512, ']')));
    EXPECT_THROW((void)engine::JsonDocument::parse(std::string(513, '[') + std::string(513, ']')),
                 engine::JsonDocument::SyntaxError);
}

TEST(JsonDocument, MessagesShowValuesShortened) {
    const auto document =
        engine::JsonDocument::parse(R"({"name": "a \"b\"", "list": [1, 2.5, true, null]})");
    EXPECT_EQ(document.root().dump(), R"({"name": "a \"b\"", "list": [1, 2.5, true, null]})");
    EXPECT_EQ(document.root().dump(10), R"({"name": "...)");
    EXPECT_EQ(document.root().find("list")->size(), 4u);
    EXPECT_FALSE(document.root().find("missing"));
}

}  // namespace
