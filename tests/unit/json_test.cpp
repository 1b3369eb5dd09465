// The one JSON writer: every string it writes is valid JSON and valid UTF-8 whatever its
// bytes, and reads back (by an independent parser) to the text it was given, with each bad
// byte as U+FFFD; float arrays read back to the same floats.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "Testbed/base/Json.h"

namespace {

using testbed::JsonFloats;
using testbed::JsonString;

struct StringCase {
    const char* what;
    std::string text;     // the bytes handed to the writer
    std::string written;  // what it writes, quotes included
    std::string readBack; // what a JSON parser reads from that, as UTF-8
};

TEST(JsonWriter, StringsAreValidJsonAndReadBackWithBadBytesReplaced) {
    const std::string fffd = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
    const StringCase cases[] = {
        {"ASCII", "Octane", "\"Octane\"", "Octane"},
        {"empty", "", "\"\"", ""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\"", "a\"b\\c"},
        {"named controls", "a\nb\tc\rd", "\"a\\nb\\tc\\rd\"", "a\nb\tc\rd"},
        {"other controls", std::string("\x01\x1f\b\f", 4), "\"\\u0001\\u001f\\u0008\\u000c\"",
         std::string("\x01\x1f\b\f", 4)},
        {"NUL", std::string("a\0b", 3), "\"a\\u0000b\"", std::string("a\0b", 3)},
        {"two-byte UTF-8 as it is", "caf\xC3\xA9", "\"caf\xC3\xA9\"", "caf\xC3\xA9"},
        {"three-byte UTF-8 as it is", "\xE2\x82\xAC", "\"\xE2\x82\xAC\"", "\xE2\x82\xAC"},
        {"four-byte UTF-8 as it is", "\xF0\x9F\x9A\x97", "\"\xF0\x9F\x9A\x97\"", "\xF0\x9F\x9A\x97"},
        {"bytes FF FE", "\xFF\xFE", "\"\\ufffd\\ufffd\"", fffd + fffd},
        {"stray continuation byte", "a\x80z", "\"a\\ufffdz\"", "a" + fffd + "z"},
        {"sequence cut at the end", "caf\xC3", "\"caf\\ufffd\"", "caf" + fffd},
        {"sequence cut by ASCII", "\xE2\x82z", "\"\\ufffd\\ufffdz\"", fffd + fffd + "z"},
        {"overlong two-byte form", "\xC0\xAF", "\"\\ufffd\\ufffd\"", fffd + fffd},
        {"overlong three-byte form", "\xE0\x80\xAF", "\"\\ufffd\\ufffd\\ufffd\"", fffd + fffd + fffd},
        {"surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\"", fffd + fffd + fffd},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\"", fffd + fffd + fffd + fffd},
        {"last code point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\"", "\xF4\x8F\xBF\xBF"},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string written = JsonString(c.text);
        EXPECT_EQ(written, c.written);
        std::string appended = "x";
        testbed::AppendJsonString(appended, c.text);
        EXPECT_EQ(appended, "x" + c.written);
        // nlohmann's parser refuses invalid UTF-8 and bad escapes: parsing is the validity check.
        nlohmann::json back;
        ASSERT_NO_THROW(back = nlohmann::json::parse(written));
        ASSERT_TRUE(back.is_string());
        EXPECT_EQ(back.get<std::string>(), c.readBack);
    }
}

TEST(JsonWriter, FloatArraysReadBackToTheSameFloats) {
    EXPECT_EQ(JsonFloats({}), "[]");
    EXPECT_EQ(JsonFloats({1.0f, -0.5f, 92.75f}), "[1,-0.5,92.75]");
    EXPECT_EQ(JsonFloats({0.1f, -0.0f}), "[0.1,-0]");
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(JsonFloats({inf, -inf, std::nanf("")}), "[\"Infinity\",\"-Infinity\",\"NaN\"]");

    const float values[] = {1e-45f, 1.17549435e-38f, 3.4028235e+38f, 0.3f, 16.666667f, -1234.5678f};
    for (const float value : values) {
        SCOPED_TRACE(value);
        const nlohmann::json back = nlohmann::json::parse(JsonFloats({value, value}));
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(std::bit_cast<uint32_t>(back[0].get<float>()), std::bit_cast<uint32_t>(value));
    }
}

}  // namespace
