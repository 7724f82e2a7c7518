/*
 * Holds JsonDocument to two standards. Over a table of texts it must accept, refuse and read just
 * what nlohmann/json does, and reading a text in pieces must give the same values, or the same
 * error, as reading it at once. toNlohmann turns a document into the reference's form for the
 * first comparison, and sameDocument compares two documents for the second. Errors are compared by
 * reason, path, line and column, with lines and columns counted from 1. The tables hold these
 * places as plain numbers, so changing a text there means counting them again.
 */
#include "engine/scene/JsonDocument.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/JsonReference.h"

namespace {

using engine::JsonDocument;
using test::sameDocument;
using test::toNlohmann;

// Ways of reading a small text in pieces as a large one is read: every container split, and
// only some.
const JsonDocument::Pieces kSplitSettings[] = {
    {0, 0, true}, {12, 4, true}, {0, 8, false}, {24, 0, true}, {0, 0, false}};

// nlohmann/json is the reference: the same texts must be accepted and read alike.
TEST(JsonDocument, AcceptsAndReadsExactlyWhatTheReferenceParserDoes) {
    // These are C strings, which end at the first NUL, so a raw NUL byte has its own test below.
    // Several numbers sit at a limit: 18446744073709551615 is the largest unsigned 64-bit integer
    // and the next one up no longer fits; 1e-400 is too small for a double and is accepted, while
    // 1e400 is too large and is refused.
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
        // The catch takes the library's base exception, because a number such as 1e400 is reported
        // as out of range and not as a parse error; both count as a refusal.
        try {
            expected = nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception&) {
            referenceAccepts = false;
        }
        try {
            const auto document = engine::JsonDocument::parse(text);
            EXPECT_TRUE(referenceAccepts) << "accepted what the reference refuses";
            // If the reference refused the text, expected is still null here, and the check above
            // has already reported the difference.
            EXPECT_EQ(toNlohmann(document.root()), expected);
        } catch (const engine::JsonDocument::SyntaxError& e) {
            EXPECT_FALSE(referenceAccepts) << "refused: " << e.what();
        }
    }
}

TEST(JsonDocument, ANulByteIsAnErrorWhereverItIs) {
    using namespace std::string_literals;
    // The s suffix keeps the full length of the literal, so the text goes on past the NUL instead
    // of ending there.
    for (const std::string& text : {"[1]\0"s, "\"a\0b\""s, "\0"s, "[1,\n 2\0]"s}) {
        try {
            (void)engine::JsonDocument::parse(text);
            ADD_FAILURE() << "no error";
        } catch (const engine::JsonDocument::SyntaxError& e) {
            const std::size_t nul = text.find('\0');
            // The column restarts after each newline. In the last text the NUL is at index 6 and
            // the newline at index 3, which gives column 3; in the first there is no newline, and
            // index 3 gives column 4.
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
        // The path ends in 2 because two elements have already been read when the stray x turns
        // up.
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
    // The place is that of the second name's opening quote, column 17 in the first text. The third
    // text shows that names are compared after unescaping, so an escaped b and a plain b collide
    // inside "e", while the same name in different objects, or as a value, is no repeat.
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
    // A value stands at its first character, a container at its opening bracket. For a member this
    // is the place of the value and not of the name: null is at column 16 below, its name at
    // column 11.
    EXPECT_EQ(list.location().column, 7u);
    EXPECT_EQ(list[1].location().line, 2u);
    EXPECT_EQ(list[1].location().column, 3u);
    EXPECT_EQ(list[2].find("b")->location().column, 16u);
}

TEST(JsonDocument, AnIntegerBeyondSixtyFourBitsIsAFloatThatRemembersItWasAnInteger) {
    const auto document =
        engine::JsonDocument::parse("[12345678901234567890123, 1.5, 18446744073709551615]");
    const auto list = document.root();
    // The number has 23 digits and does not fit in 64 bits, so it is kept as a double and
    // isInteger is false; isBigInteger is what tells it from a number written with a fraction,
    // such as 1.5.
    EXPECT_TRUE(list[0].isBigInteger());
    EXPECT_FALSE(list[0].isInteger());
    EXPECT_DOUBLE_EQ(list[0].number(), 1.2345678901234567890123e22);
    EXPECT_FALSE(list[1].isBigInteger());
    EXPECT_TRUE(list[2].isInteger()) << "an unsigned 64-bit integer is still an integer";
}

TEST(JsonDocument, ATextWithRoomAfterItIsReadInPlaceAlike) {
    std::string text = R"({"a": [1, "x\ny", {"b": true}]})";
    // Parsed before the reserve, which may move the characters, yet still compared at the end: a
    // document read without spare room must not depend on the text's buffer.
    const auto copied = engine::JsonDocument::parse(text);
    text.reserve(text.size() + engine::JsonDocument::kPadding);
    // The second argument is the number of bytes available after the text, which the reserve has
    // made at least kPadding. The text must not change or move while this document is in use.
    const auto inPlace = engine::JsonDocument::parse(text, text.capacity() - text.size());
    EXPECT_EQ(toNlohmann(inPlace.root()), toNlohmann(copied.root()));
}

TEST(JsonDocument, RefusesNestingDeeperThanItsLimit) {
    // 512 levels are the deepest nesting accepted; one more opening bracket is refused.
    EXPECT_NO_THROW(
        (void)engine::JsonDocument::parse(std::string(512, '[') + std::string(512, ']')));
    EXPECT_THROW((void)engine::JsonDocument::parse(std::string(513, '[') + std::string(513, ']')),
                 engine::JsonDocument::SyntaxError);
}

TEST(JsonDocument, MessagesShowValuesShortened) {
    const auto document =
        engine::JsonDocument::parse(R"({"name": "a \"b\"", "list": [1, 2.5, true, null]})");
    EXPECT_EQ(document.root().dump(), R"({"name": "a \"b\"", "list": [1, 2.5, true, null]})");
    // The limit counts the characters kept before the dots: the opening brace, the quoted name,
    // the colon, the space and the next quote make exactly 10.
    EXPECT_EQ(document.root().dump(10), R"({"name": "...)");
    EXPECT_EQ(document.root().find("list")->size(), 4u);
    EXPECT_FALSE(document.root().find("missing"));
}

// A text read in pieces reads as it does at once: the same values in the same places, and where
// it is broken, the same error at the same place, whichever piece the fault is in or between.
TEST(JsonDocument, ReadInPiecesItReadsAsAtOnce) {
    // The path expected in the last case: element 1 of the root, then element 0 for 511 times.
    // These 512 steps lead to the bracket that opens level 513, one too deep.
    std::string deepPath = "/1";
    for (int i = 0; i < 511; ++i) {
        deepPath += "/0";
    }
    struct Case {
        std::string text;
        // Empty for a text that is read.
        std::string reason;
        // Also empty for errors that have a place but no path, such as an unclosed string,
        // ill-formed UTF-8 or text after the value.
        std::string path;
        std::size_t line = 0;
        std::size_t column = 0;
    };
    // Entries with a text alone must be read; the others must fail as stated. An unclosed string
    // is reported at the end of the text and not where it opens: in the first such case the last
    // line has 10 characters, hence column 11. In the last case the first 12 characters open two
    // levels, and 511 more brackets reach level 513 at column 12 + 511 = 523.
    const Case cases[] = {
        {"{\"objects\": [{\"id\": \"a\", \"n\": [1, 2.5, -0, 1e2]},\n {\"id\": \"b\\\"\"}],"
         " \"settings\": {\"g\": -9.8}}"},
        {"[{\"a\": \"x\\\\\\\\\"}, {\"b\": \"\\\\\\\"\"}, {\"c\": \"[{,\"}]"},
        {"[1, \"two\", true, false, null, -0, 1.5e3, 12345678901234567890123, "
         "18446744073709551615]"},
        {"[[], {}, [{}], {\"a\": [0]}]"},
        {" \n[ {\"a\" : 1} ,\r\n\t{\"b\":2} ] \n"},
        {"\xEF\xBB\xBF[{\"a\": 1}, {\"b\": \"\\u00e9\\ud83d\\ude00\"}]"},
        {"{\"\\u0062\": [{\"x\": 1}], \"b\\u0063\": [{\"y\": 2}]}"},
        // An unterminated string swallows the next element.
        {"[{\"a\": 1},\n {\"b\": \"x},\n {\"c\": 3}]", "a string is not closed", "", 3, 11},
        // A backslash before the closing quote escapes it.
        {"[{\"a\": \"x\\\"},\n {\"b\": 1}]", "a string is not closed", "", 2, 11},
        {"[{\"a\": 1},,\n {\"b\": 2}]", "expected ',' or ']' in an array", "/1", 1, 11},
        {"[{\"a\": 1},\n {\"b\": 2},\n]", "expected ',' or ']' in an array", "/2", 3, 1},
        {"[,{\"a\": 1}]", "expected ',' or ']' in an array", "/0", 1, 2},
        {"[{\"a\": 1}\n {\"b\": 2}]", "expected ',' or ']' in an array", "/1", 2, 2},
        {"[{\"a\": 1} x, {\"b\": 2}]", "expected ',' or ']' in an array", "/1", 1, 11},
        // Brackets that pair up across elements only.
        {"[{\"a\": [1, 2},\n {\"b\": 3]}]", "expected ',' or ']' in an array", "/0/a/2", 1, 13},
        {"[{\"a\": 1}, {\"b\": 2}]]", "unexpected text after the value", "", 1, 21},
        {"[1, 2",
         "the arrays and objects do not pair up: one is not closed, or text follows the last", "",
         1, 1},
        {"[{\"a\": 1}] [2]", "unexpected text after the value", "", 1, 12},
        {"{\"objects\" [{\"a\": 1}]}",
         "expected a member name in double quotes, ':', ',' or '}' in an object", "/", 1, 12},
        {"{objects: [{\"a\": 1}]}",
         "expected a member name in double quotes, ':', ',' or '}' in an object", "/", 1, 2},
        {"{\"objects\": [{\"a\": 1}],\n \"objects\": []}", "the member \"objects\" appears twice",
         "/objects", 2, 2},
        {"{\"a\": {\"b\": 1, \"b\": 2}}", "the member \"b\" appears twice", "/a/b", 1, 16},
        // Faults inside an element.
        {"[{\"a\": 1},\n {\"b\": tru}]",
         "expected a member name in double quotes, ':', ',' or '}' in an object", "/1/b", 2, 8},
        {"[{\"a\": 1}, {\"b\": \"x\\u12\"}]", "a bad escape, or an unpaired surrogate, in a string",
         "/1/b", 1, 25},
        {"[{\"a\": 1},\n {\"b\": \"\xC0\xAF\"}]", "ill-formed UTF-8", "", 2, 14},
        {"[{\"a\": 1},\n {\"b\": \"\x01\"}]", "a control character must be escaped in a string", "",
         2, 13},
        {"[1, tru, 3]", "expected ',' or ']' in an array", "/1", 1, 5},
        {"[false\x01, 1]", "expected ',' or ']' in an array", "/0", 1, 2},
        {"[\"a\", 01]", "invalid number", "/1", 1, 7},
        {"[{\"a\": 1}, [" + std::string(511, '[') + std::string(512, ']') + "]",
         "nested too deeply", deepPath, 1, 523},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Stays empty when the parse throws, since the exception comes before emplace is entered.
        // The loop below uses this to know whether the text was refused.
        std::optional<JsonDocument> atOnce;
        try {
            atOnce.emplace(JsonDocument::parse(c.text, 0, JsonDocument::kAtOnce));
            EXPECT_TRUE(c.reason.empty()) << "read, but expected: " << c.reason;
        } catch (const JsonDocument::SyntaxError& e) {
            EXPECT_EQ(e.reason(), c.reason);
            EXPECT_EQ(e.path(), c.path);
            EXPECT_EQ(e.location().line, c.line);
            EXPECT_EQ(e.location().column, c.column);
        }
        // The split falls in different places with each setting, but the outcome may not: a text
        // that is read must match atOnce, and a refused one must give the reason and place listed
        // in the case.
        for (const JsonDocument::Pieces& pieces : kSplitSettings) {
            SCOPED_TRACE(::testing::Message()
                         << "split above " << pieces.splitAbove << ", " << pieces.averageChild);
            try {
                const auto inPieces = JsonDocument::parse(c.text, 0, pieces);
                // ASSERT and not EXPECT, because the next line dereferences atOnce. A failure here
                // ends the whole test, not just this case.
                ASSERT_TRUE(atOnce) << "read in pieces only";
                EXPECT_TRUE(sameDocument(inPieces.root(), atOnce->root()));
                // Under the setting {0, 0, true} a readable text has to be split, which proves
                // that the comparison above did go through pieces. The other settings may leave a
                // small text, or a list of plain values, in one, and that is no failure.
                if (pieces.splitAbove == 0 && pieces.averageChild == 0 && pieces.scalarLists) {
                    EXPECT_GT(inPieces.pieces(), 0u) << "read at once";
                }
            } catch (const JsonDocument::SyntaxError& e) {
                EXPECT_FALSE(atOnce) << "refused in pieces only: " << e.what();
                EXPECT_EQ(e.reason(), c.reason);
                EXPECT_EQ(e.path(), c.path);
                EXPECT_EQ(e.location().line, c.line);
                EXPECT_EQ(e.location().column, c.column);
            }
        }
    }
}

// The default split reads a large scene-like text, read in place, as it reads at once.
TEST(JsonDocument, ALargeTextReadInPlaceInPiecesReadsAsAtOnce) {
    std::string text = "{\"objects\": [";
    for (int i = 0; i < 400; ++i) {
        // The std::string as second operand makes the + a concatenation; two literals could not be
        // added. The quotes inside each name are escaped, so the search for places to split has to
        // tell them from closing quotes.
        text += (i ? ",\n" : "") + std::string("{\"id\": \"o") + std::to_string(i) +
                "\", \"name\": \"Object \\\"" + std::to_string(i) +
                "\\\"\", \"transform\": {\"position\": [" + std::to_string(i) +
                ", 0.5, -2e1]}, \"components\": [{\"type\": \"T\", \"fields\": {\"on\": true, "
                "\"ref\": null, \"list\": [1, 2, 3]}}]}";
    }
    text += "], \"settings\": {}}\n";
    // A text no larger than this would not be split by default, and the comparison below would
    // then set two readings at once against each other.
    ASSERT_GT(text.size(), JsonDocument::kPieces.splitAbove);
    // Read before the reserve, which may move the text, and without splitting, so it can serve as
    // the reference for the reading below.
    const auto atOnce = JsonDocument::parse(text, 0, JsonDocument::kAtOnce);
    text.reserve(text.size() + JsonDocument::kPadding);
    // Without a third argument the default split applies, and the room after the text lets it be
    // read in place.
    const auto inPieces = JsonDocument::parse(text, text.capacity() - text.size());
    EXPECT_TRUE(sameDocument(inPieces.root(), atOnce.root()));
    EXPECT_EQ(inPieces.root().find("objects")->size(), 400u);
    // A piece for each object and the settings, no more: the inside of each is read with it.
    EXPECT_EQ(inPieces.pieces(), 401u);
    // Zero pieces means that the text was not split, so the two documents compared above really
    // came from different ways of reading.
    EXPECT_EQ(atOnce.pieces(), 0u);
}

}  // namespace
