/*
 * Tests the JSON layer. writeJson and the piecewise JsonTextWriter print numbers in the shortest
 * form that reads back, sort keys, refuse non-finite numbers and broken UTF-8, and escape strings
 * as nlohmann's own writer does. parseJson refuses malformed text and can read numbers too large
 * for a double as null. The typed readers give a value only when the JSON holds that type, and
 * treat a null member like a missing key. Each test builds values with nlohmann::json and compares
 * exact text or optional results.
 */
#include "core/common/json_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace lumivid {
namespace {

using nlohmann::json;

struct NumberCase {
    double value;
    const char* text;
};

// Whole doubles print without ".0", so 40.0 is 40, while 1e21 switches to exponent form and
// 123456789.0 stays digits. 0.1 + 0.2 needs all 17 digits because the shorter 0.3 is a different
// double.
TEST(JsonWriter, WritesNumbersInShortestFormAndWholeValuesWithoutFraction) {
    const NumberCase cases[] = {
        {40.0, "40"},
        {0.075, "0.075"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e300, "1e+300"},
        {1e21, "1e+21"},
        {123456789.0, "123456789"},
        {5e-324, "5e-324"},
        {0.24, "0.24"},
        {1.4, "1.4"},
    };
    for (const auto& c : cases) {
        const auto text = writeJson(json(c.value), JsonLayout::compact);
        ASSERT_TRUE(text.ok()) << c.text;
        EXPECT_EQ(*text, c.text);
    }
}

// Each value is wrapped in an array, so it goes through a whole document write and parse. The next
// double above 1.0 would read back as 1.0 if its last digit were dropped.
TEST(JsonWriter, NumbersReadBackToTheSameDouble) {
    const double values[] = {0.075,
                             1.0 / 3.0,
                             2.3,
                             9.95,
                             1e-7,
                             6.02214076e23,
                             -0.1,
                             3599.999,
                             std::nextafter(1.0, 2.0),
                             std::numeric_limits<double>::max()};
    for (double value : values) {
        const auto text = writeJson(json::array({value}), JsonLayout::compact);
        ASSERT_TRUE(text.ok());
        const auto back = parseJson(*text);
        ASSERT_TRUE(back.ok()) << *text;
        EXPECT_EQ((*back)[0].get<double>(), value) << *text;
    }
}

// Non-finite values are sought at any depth, inside nested arrays and objects, since JSON has no
// spelling for NaN or infinity. The writer and allNumbersFinite must both find them.
TEST(JsonWriter, RefusesNumbersThatAreNotFiniteAnywhere) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const json cases[] = {
        json(nan),
        json(-inf),
        json::array({1, json::array({inf})}),
        json{{"a", 1}, {"b", json{{"c", nan}}}},
    };
    for (const auto& value : cases) {
        EXPECT_FALSE(writeJson(value, JsonLayout::pretty).ok()) << value.dump();
        EXPECT_FALSE(allNumbersFinite(value)) << value.dump();
    }
    // Strings and integers beside a double count as finite; only non-finite numbers fail the
    // check.
    EXPECT_TRUE(allNumbersFinite(json{{"a", json::array({1, 2.5, "x"})}}));
}

// Keys come out sorted at every level even though the object lists zeta first, and empty objects
// and arrays stay on one line as {} and [].
TEST(JsonWriter, PrettyLayoutIndentsTwoSpacesWithSortedKeysAtEveryLevel) {
    const json value = {{"zeta", 1},
                        {"alpha", json{{"y", true}, {"b", nullptr}}},
                        {"list", json::array({1.5, "t"})},
                        {"empty", json::object()},
                        {"none", json::array()}};
    const auto text = writeJson(value, JsonLayout::pretty);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text,
              "{\n"
              "  \"alpha\": {\n"
              "    \"b\": null,\n"
              "    \"y\": true\n"
              "  },\n"
              "  \"empty\": {},\n"
              "  \"list\": [\n"
              "    1.5,\n"
              "    \"t\"\n"
              "  ],\n"
              "  \"none\": [],\n"
              "  \"zeta\": 1\n"
              "}");
    // The compact form of the same value has no spaces at all, not even after colons.
    const auto compact = writeJson(value, JsonLayout::compact);
    ASSERT_TRUE(compact.ok());
    EXPECT_EQ(*compact, R"({"alpha":{"b":null,"y":true},"empty":{},"list":[1.5,"t"],"none":[],"zeta":1})");
}

TEST(JsonWriter, EscapesTextAndRefusesBrokenUtf8) {
    const auto text = writeJson(json("a \"quote\"\n\u00e9"), JsonLayout::compact);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, "\"a \\\"quote\\\"\\n\u00e9\"");
    EXPECT_FALSE(writeJson(json(std::string("bad \xff byte")), JsonLayout::compact).ok());
}

// Stored files written before and after must hold the same bytes for the same text, and broken
// text must be refused as the JSON library refuses it: its own writer is the reference.
TEST(JsonWriter, EscapesEveryTextAsTheJsonLibraryDoes) {
    const std::string cases[] = {
        "",
        "plain ascii, with / and ~ and \x7f: \x7f",
        "\"quoted\" and back\\slash",
        "\b\f\n\r\t",
        std::string("nul \0 inside", 12),
        "\x01\x1f\x0b",
        "\u00e9 \u07ff \u0800 \uffff \U00010000 \U0010ffff",
        "\xC2\x80",          // U+0080, the first two-byte one
        "\xEF\xBF\xBD",      // U+FFFD
        "\xC0\x80",          // an overlong nul
        "\xE0\x80\x80",      // an overlong three-byte form
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xF5\x80\x80\x80",  // a lead byte no sequence has
        "\x80",              // a follower alone
        "cut short \xE2\x82",
        "\xF0\x9F\x8E\xAC clapper",
        "\xFF",
    };
    for (const std::string& text : cases) {
        std::string reference;
        bool referenceRefuses = false;
        try {
            // Indent -1 gives compact text, ensure_ascii false keeps non-ASCII bytes raw, and the
            // strict handler makes invalid UTF-8 throw instead of being replaced.
            reference = json(text).dump(-1, ' ', false, json::error_handler_t::strict);
        } catch (const json::exception&) {
            referenceRefuses = true;
        }
        // The buffer starts with a prefix so a refusal can be checked: on failure appendJsonString
        // must leave "kept " and add nothing.
        std::string mine = "kept ";
        const Status written = appendJsonString(mine, text);
        std::string bytes;
        // The bytes are listed as decimal numbers in the failure message because many cases are
        // unprintable or not valid text.
        for (const unsigned char c : text) bytes += std::to_string(c) + ' ';
        EXPECT_EQ(!written.ok(), referenceRefuses) << bytes;
        if (referenceRefuses) {
            EXPECT_EQ(mine, "kept ") << "a refused text leaves nothing behind";
        } else {
            EXPECT_EQ(mine, "kept " + reference);
        }
    }
}

// A text written piece by piece, in the middle of a tree, comes out as the whole tree would.
TEST(JsonWriter, PiecesAndSplicesWriteWhatTheTreeWrites) {
    const json tree = {{"a", {1, 2}}, {"b", {{"c", json::array()}, {"d", "x"}}}, {"e", json::object()}};
    for (const JsonLayout layout : {JsonLayout::compact, JsonLayout::pretty}) {
        json withHole = tree;
        // The hole under "a" is emptied so only the splice can write 1 and 2 there. Matching
        // writeJson of the full tree then shows the spliced text lands in place with the layout's
        // commas and indent.
        withHole["a"] = json::array();
        JsonTextWriter writer(layout);
        // The splice is keyed by the address of the node inside withHole, the same tree handed to
        // value below.
        const JsonTextWriter::Splices splices = {{&withHole["a"], [](JsonTextWriter& out) {
                                                      out.beginArray();
                                                      out.integer(1);
                                                      // Only the status from number is passed back. 2.0
                                                      // must print as 2, the same as the tree's integer 2,
                                                      // since whole doubles are written without a
                                                      // fraction.
                                                      Status status = out.number(2.0);
                                                      out.endArray();
                                                      return status;
                                                  }}};
        ASSERT_TRUE(writer.value(withHole, splices).ok());
        EXPECT_EQ(writer.take(), *writeJson(tree, layout));
    }
}

TEST(JsonParser, RefusesMalformedText) {
    // 1e400 is refused by default because it overflows a double; "nul" is a cut-short null, and
    // single quotes are not JSON.
    const char* cases[] = {"", "{", "[1,2,]", "{\"a\":1}x", "nul", "1e400", "{'a':1}"};
    for (const char* text : cases) EXPECT_FALSE(parseJson(text).ok()) << text;
    EXPECT_TRUE(parseJson(" {\"a\" : [1, 2.5e3]} ").ok());
}

struct HugeNumberCase {
    const char* text;
    const char* read;  // the value as compact JSON; null when the text still does not parse
};

// A number too large for a double costs that value alone, read as null; everything else reads
// as the parser reads it, and malformed text stays refused.
TEST(JsonParser, ReadsHugeNumbersAsNullWhenAsked) {
    // 1e-400 underflows to zero rather than failing, and the largest double reads as itself. Only
    // a number too large goes to null. 1e400 inside a string or key stays text. A malformed
    // neighbour such as 01, or a missing bracket, still refuses the whole text.
    const HugeNumberCase cases[] = {
        {"1e400", "null"},
        {"[1, -1e400, 2.5, 1E+999]", "[1,null,2.5,null]"},
        {R"({"a": 1e400, "b": {"c": [1e400]}, "d": 3})", R"({"a":null,"b":{"c":[null]},"d":3})"},
        {R"({"a": "1e400 stays text", "b\"1e400": 1e400})", R"({"a":"1e400 stays text","b\"1e400":null})"},
        {"[1e-400, 1.7976931348623157e308, 2]", "[0.0,1.7976931348623157e+308,2]"},
        {"[1e400, 01]", nullptr},
        {"[01e400]", nullptr},
        {"[1e400", nullptr},
    };
    for (const HugeNumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Huge numbers read as null only when readAsNull is passed; the check below shows the
        // default parse refuses the same text.
        const auto value = parseJson(c.text, HugeNumbers::readAsNull);
        ASSERT_EQ(value.ok(), c.read != nullptr);
        if (c.read) {
            EXPECT_EQ(value->dump(), c.read);
        }
        // Refused whole unless asked.
        if (std::strstr(c.text, "e400") || std::strstr(c.text, "e+999")) {
            EXPECT_FALSE(parseJson(c.text).ok());
        }
    }
}

struct IntCase {
    const char* json;
    std::optional<int> expected;
};

TEST(JsonReaders, IntegersAcceptOnlyWholeNumbersInRange) {
    // 2.0 counts as whole and reads as 2. 1e10 is whole but past int's range, and 2147483647, the
    // largest int, just fits. Strings, booleans, null and arrays are refused even when they hold a
    // number.
    const IntCase cases[] = {
        {"2", 2},
        {"-3", -3},
        {"2.0", 2},
        {"2.5", std::nullopt},
        {"\"2\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"1e10", std::nullopt},
        {"2147483647", 2147483647},
        {"18446744073709551615", std::nullopt},
        {"[1]", std::nullopt},
    };
    // parseJson is dereferenced unchecked because every text in this table is valid JSON.
    for (const auto& c : cases) EXPECT_EQ(jsonInt(*parseJson(c.json)), c.expected) << c.json;
}

TEST(JsonReaders, EachTypeReadsOnlyItself) {
    const json number = 1.5, integer = 3, boolean = true, text = "x", null = nullptr;
    EXPECT_EQ(jsonNumber(number), 1.5);
    // An integer reads as a double, but a boolean is no number: true does not read as 1.
    EXPECT_EQ(jsonNumber(integer), 3.0);
    EXPECT_EQ(jsonNumber(boolean), std::nullopt);
    EXPECT_EQ(jsonNumber(text), std::nullopt);
    EXPECT_EQ(jsonBool(boolean), true);
    EXPECT_EQ(jsonBool(integer), std::nullopt);
    EXPECT_EQ(jsonString(text), "x");
    EXPECT_EQ(jsonString(null), std::nullopt);
}

TEST(JsonReaders, MembersTreatNullLikeAMissingKey) {
    const json object = {{"n", 1.5}, {"nil", nullptr}, {"o", json::object()}, {"a", json::array()}, {"s", "t"}};
    EXPECT_EQ(memberNumber(object, "n"), 1.5);
    EXPECT_EQ(memberNumber(object, "nil"), std::nullopt);
    EXPECT_EQ(memberNumber(object, "missing"), std::nullopt);
    // jsonMember gives a null pointer for a key holding null, the same as for a missing key, so
    // callers need one check for both.
    EXPECT_EQ(jsonMember(object, "nil"), nullptr);
    EXPECT_NE(memberObject(object, "o"), nullptr);
    // memberObject and memberArray check the member's kind, so an array under "a" is no object and
    // an object under "o" is no array.
    EXPECT_EQ(memberObject(object, "a"), nullptr);
    EXPECT_NE(memberArray(object, "a"), nullptr);
    EXPECT_EQ(memberArray(object, "o"), nullptr);
    EXPECT_EQ(memberString(object, "s"), "t");
    // Asking a member of an array gives nullopt rather than failing.
    EXPECT_EQ(memberString(json::array({1}), "s"), std::nullopt);
}

}  // namespace
}  // namespace lumivid
