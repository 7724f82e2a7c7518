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
        R"({"a": [1, {"b": null}], "c": "d", "a": 2})",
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
        "'single'",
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
    for (const std::string& text : {"[1]\0"s, "\"a\0b\""s, "\0"s}) {
        EXPECT_THROW((void)engine::JsonDocument::parse(text), engine::JsonDocument::SyntaxError);
    }
}

TEST(JsonDocument, ErrorsGiveTheLineAndColumn) {
    try {
        (void)engine::JsonDocument::parse("{\n  \"a\": [1,\n  2 x]\n}");
        FAIL() << "no error";
    } catch (const engine::JsonDocument::SyntaxError& e) {
        EXPECT_STREQ(e.what(), "line 3, column 5: expected ',' or ']' in an array");
    }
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
