// The one number grammar: what every kind of number accepts, what it refuses and why.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "Orbwick/host/CVarWrapper.h"
#include "Orbwick/host/CVarManagerWrapper.h"
#include "Testbed/host/Host.h"
#include "Testbed/base/Json.h"
#include "Testbed/base/Numbers.h"

namespace {

using testbed::FloatText;
using testbed::FormatFloat;
using testbed::ParseAddress;
using testbed::ParseDuration;
using testbed::ParseFloat;
using testbed::ParseInteger;

// The value a case expects, or the start of the refusal's reason.
template <class T>
struct Case {
    // Kept as a C string because the parsers are called with it directly; the lambda in the
    // integer test takes a const char*.
    const char* text;
    // Empty means the text must be refused, and then the refusal below is compared; with a value
    // set, that field is not looked at.
    std::optional<T> value;
    // Matched as a prefix. Left at its empty default in a refusing row it would match whatever
    // reason came back, so such a row should spell out its start.
    const char* refusal = "";
};

// T has to be named by the caller, since a braced table gives the compiler nothing to deduce it
// from; Parse is deduced. The parser's result must offer ok(), a value through * and
// refusal().why.
template <class T, class Parse>
void CheckCases(const std::vector<Case<T>>& cases, Parse parse) {
    for (const Case<T>& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        auto parsed = parse(c.text);
        if (c.value) {
            // A failed ASSERT returns from this helper, so the table's later rows go unchecked
            // while the calling test carries on. The streamed reason is evaluated on failure
            // alone, when there is a refusal to read.
            ASSERT_TRUE(parsed.ok()) << parsed.refusal().why;
            // Exact equality, with no tolerance: a float row must hold the very float expected. It
            // can't tell -0 from 0, because the two compare equal.
            EXPECT_EQ(*parsed, *c.value);
        } else {
            ASSERT_FALSE(parsed.ok()) << "read as " << *parsed;
            // rfind with position 0 can match at the start and nowhere else, giving 0 for a prefix
            // and npos otherwise. So a row may stop at "is beyond the range" and leave out the
            // rest of the sentence.
            EXPECT_EQ(parsed.refusal().why.rfind(c.refusal, 0), 0u) << parsed.refusal().why;
        }
    }
}

TEST(Numbers, Floats) {
    // The two ends of the range differ: 1e-50 is accepted as zero, 1e39 is refused. The 39-digit
    // row is the largest finite float written out in full, and the exponent 99999999999 would
    // itself overflow a 32-bit int.
    CheckCases<float>(
        {
            {"15", 15.0f},
            {"-2.5", -2.5f},
            {"+3", 3.0f},
            {".5", 0.5f},
            {"5.", 5.0f},
            {"1e3", 1000.0f},
            {"2.5E-1", 0.25f},
            {"0.1", 0.1f},                              // the nearest float, as the console reads it
            {"1e-50", 0.0f},                            // below a float's smallest: zero
            {"340282346638528859811704183484516925440", 3.40282347e38f},
            {"+-5", std::nullopt, "'+-5' is not a number"},
            {"--5", std::nullopt, "'--5' is not a number"},
            {"1e", std::nullopt, "'1e' is not a number"},
            {"0x10", std::nullopt, "'0x10' is not a number"},
            {" 5", std::nullopt, "' 5' is not a number"},
            {"5 ", std::nullopt, "'5 ' is not a number"},
            {"inf", std::nullopt, "'inf' is not a number"},
            {"nan", std::nullopt, "'nan' is not a number"},
            {".", std::nullopt, "'.' is not a number"},
            {"", std::nullopt, "'' is not a number"},
            {"1e39", std::nullopt, "'1e39' is beyond the range of a 32-bit float"},
            {"-1e99999999999", std::nullopt, "'-1e99999999999' is beyond the range"},
        },
        ParseFloat);
    // Checked apart from the table because -0.0f == 0.0f, so a lost sign would pass there.
    EXPECT_TRUE(std::signbit(*ParseFloat("-1e-50"))) << "an underflow keeps its sign";
}

// Writing a float: the shortest text that reads back to the very same 32-bit float, and the
// names of the values no reader takes back. The same text in the console and, as JSON, in the
// draw log and traces.
TEST(Numbers, FloatsAreWrittenShortestAndReadBackBitForBit) {
    using Limits = std::numeric_limits<float>;
    const struct {
        float value;
        const char* text;
        // Null means the JSON form equals the text. The non-finite rows set it, since JSON has no
        // number for them and they are written as quoted strings.
        const char* json = nullptr;  // when it differs from the text
    } cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f, "1"},
        {15.0f, "15"},
        {0.1f, "0.1"},                      // not 0.100000001, its exact value
        {1.0f / 3.0f, "0.33333334"},
        {92.75f, "92.75"},
        {std::nextafter(1.0f, 2.0f), "1.0000001"},
        {16777217.0f, "16777216"},          // 2^24 + 1 is no float: it is 2^24
        {123456789.0f, "123456792"},        // no float is 123456789; shorter than 1.2345679e+08
        {1e10f, "1e+10"},
        {Limits::denorm_min(), "1e-45"},
        {Limits::min(), "1.1754944e-38"},
        {Limits::max(), "3.4028235e+38"},
        {-Limits::max(), "-3.4028235e+38"},
        {Limits::infinity(), "Infinity", "\"Infinity\""},
        {-Limits::infinity(), "-Infinity", "\"-Infinity\""},
        {Limits::quiet_NaN(), "NaN", "\"NaN\""},
        {-Limits::quiet_NaN(), "NaN", "\"NaN\""},  // a NaN's sign is not shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatText(c.value), c.text);
        EXPECT_EQ(FormatFloat(c.value), c.json ? c.json : c.text);
        // Infinity and NaN are written but not read back, so these rows end here; the round trip
        // below would fail on them.
        if (!std::isfinite(c.value)) {
            EXPECT_FALSE(ParseFloat(c.text).ok()) << "no reader of ours takes a non-finite value";
            continue;
        }
        const auto back = ParseFloat(c.text);
        ASSERT_TRUE(back.ok()) << back.refusal().why;
        // Bits are compared rather than floats so that -0 read back as 0 counts as a failure.
        EXPECT_EQ(std::bit_cast<uint32_t>(*back), std::bit_cast<uint32_t>(c.value));
    }

    // Every finite float in a sweep across all exponents, both signs, normal and subnormal.
    int checked = 0;
    // 0x7F800000 is the bit pattern of +infinity, and the patterns below it are the non-negative
    // finite floats in rising order. The step is 2139095040 / 50000 + 1 = 42782, which lands about
    // 196 times in each exponent's 2^23 patterns.
    for (uint64_t bits = 0; bits < 0x7F800000u; bits += 0x7F800000u / 50000 + 1) {
        for (const uint32_t sign : {0u, 0x80000000u}) {
            const float value = std::bit_cast<float>(uint32_t(bits) | sign);
            const std::string text = FloatText(value);
            const auto back = ParseFloat(text);
            ASSERT_TRUE(back.ok()) << text << ": " << back.refusal().why;
            ASSERT_EQ(std::bit_cast<uint32_t>(*back), std::bit_cast<uint32_t>(value)) << text;
            ++checked;
        }
    }
    // Guards against a sweep that quietly shrinks: 50000 patterns with two signs make exactly
    // 100000, so a coarser step fails here.
    EXPECT_GE(checked, 100000);
}

TEST(Numbers, Integers) {
    // The lambda fixes the bounds at -100 and 100, both inclusive: 100 passes and 101 is refused
    // with the range in its reason. The twenty-digit row is too big for int64_t itself.
    CheckCases<int64_t>(
        {
            {"0", 0},
            {"+7", 7},
            {"-7", -7},
            {"100", 100},
            {"101", std::nullopt, "'101' is not a whole number from -100 to 100"},
            {"1.0", std::nullopt, "'1.0' is not a whole number"},
            {"1e2", std::nullopt, "'1e2' is not a whole number"},
            {"+-1", std::nullopt, "'+-1' is not a whole number"},
            {"-", std::nullopt, "'-' is not a whole number"},
            {"99999999999999999999", std::nullopt, "'99999999999999999999' is not a whole number"},
        },
        [](const char* text) { return ParseInteger(text, -100, 100); });
}

TEST(Numbers, Durations) {
    // Results are whole nanoseconds: 1/60s is 16666666.67 and rounds to 16666667. The rows ending
    // in 807ns and 808ns are INT64_MAX and one more; a double would turn both into 2^63, so they
    // need an exact integer reading.
    CheckCases<int64_t>(
        {
            {"16ms", 16'000'000},
            {"0.5s", 500'000'000},
            {"1/60s", 16'666'667},
            {"250000ns", 250'000},
            {"2us", 2'000},
            {"0s", 0},
            {"9223372036854775807ns", 9'223'372'036'854'775'807},
            {"9223372036854775808ns", std::nullopt, "'9223372036854775808ns' is longer than the clock"},
            {"9223372037s", std::nullopt, "'9223372037s' is longer than the clock"},
            {"9e18ns", 9'000'000'000'000'000'000},
            {"300y", std::nullopt, "'300y' is not a duration"},
            {"16", std::nullopt, "'16' is not a duration"},
            {"-1s", std::nullopt, "'-1s' is not a duration"},
            {"+1s", std::nullopt, "'+1s' is not a duration"},
            {"1/0s", std::nullopt, "'1/0s' is not a duration"},
            {"1/-2s", std::nullopt, "'1/-2s' is not a duration"},
            {"ms", std::nullopt, "'ms' is not a duration"},
            {"1e300s", std::nullopt, "'1e300s' is longer than the clock"},
        },
        ParseDuration);
}

TEST(Numbers, Addresses) {
    // The limit is 64 bits: sixteen F digits give UINT64_MAX, while 1 followed by sixteen zeros is
    // 2^64 and is refused.
    CheckCases<uint64_t>(
        {
            {"0x7f00deadbeef", 0x7f00deadbeefull},
            {"0xFFFFFFFFFFFFFFFF", UINT64_MAX},
            {"4096", 4096},
            {"0x", std::nullopt, "'0x' is not an address"},
            {"0x1g", std::nullopt, "'0x1g' is not an address"},
            {"-1", std::nullopt, "'-1' is not an address"},
            {"0x10000000000000000", std::nullopt, "'0x10000000000000000' is not an address"},
        },
        ParseAddress);
}

// An integer or boolean variable can hold any float the console accepts; the plug-in reads
// it through int, saturated into int's range rather than through an undefined conversion.
TEST(Numbers, IntegerVariablesReadSaturated) {
    testbed::Host host;
    testbed::PluginContext& plugin = host.AddPlugin("probe");
    plugin.cvarManager->registerCvar("switch", "1", "a switch");
    // Fetched once, before any console line runs; the later reads through it must see each new
    // value.
    CVarWrapper handle = plugin.cvarManager->getCvar("switch");
    struct Row {
        const char* line;
        int read;
        bool on;
    };
    // 3e9 passes INT_MAX (2147483647) and saturates, while 2147483520, the largest float below
    // 2^31, comes through unchanged. Fractions drop toward zero, -2.9 to -2, and 0.5 reads as off
    // because the boolean agrees with the integer, not with the float. The last row's value is
    // relied on after the loop.
    const Row rows[] = {
        {"switch 3e9", INT_MAX, true},  {"switch -3e9", INT_MIN, true}, {"switch 0.5", 0, false},
        {"switch -2.9", -2, true},      {"switch 1e-50", 0, false},     {"switch 2147483520", 2147483520, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const testbed::MaybeRefused refused = host.ExecuteConsoleLine(row.line);
        ASSERT_FALSE(refused) << refused->why;
        EXPECT_EQ(handle.getIntValue(), row.read);
        EXPECT_EQ(handle.getBoolValue(), row.on);
    }
    // The refusal is the parser's reason with the variable's fate added after it, and its what
    // field names the variable.
    const testbed::MaybeRefused refused = host.ExecuteConsoleLine("switch +-5");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->why, "'+-5' is not a number; switch is unchanged");
    EXPECT_EQ(refused->what, "switch");
    // 2147483520 is what the last row of the table stored, so a row added after it changes the
    // number expected here.
    EXPECT_EQ(handle.getIntValue(), 2147483520) << "a refused value changes nothing";
}

}  // namespace
