// The one number grammar: what every kind of number accepts, what it refuses and why.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>

#include "Orbwick/host/CVarWrapper.h"
#include "Orbwick/host/CVarManagerWrapper.h"
#include "Testbed/host/Host.h"
#include "Testbed/host/Numbers.h"

namespace {

using testbed::ParseAddress;
using testbed::ParseDuration;
using testbed::ParseFloat;
using testbed::ParseInteger;

// The value a case expects, or the start of the refusal's reason.
template <class T>
struct Case {
    const char* text;
    std::optional<T> value;
    const char* refusal = "";
};

template <class T, class Parse>
void CheckCases(const std::vector<Case<T>>& cases, Parse parse) {
    for (const Case<T>& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        auto parsed = parse(c.text);
        if (c.value) {
            ASSERT_TRUE(parsed.ok()) << parsed.refusal().why;
            EXPECT_EQ(*parsed, *c.value);
        } else {
            ASSERT_FALSE(parsed.ok()) << "read as " << *parsed;
            EXPECT_EQ(parsed.refusal().why.rfind(c.refusal, 0), 0u) << parsed.refusal().why;
        }
    }
}

TEST(Numbers, Floats) {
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
    EXPECT_TRUE(std::signbit(*ParseFloat("-1e-50"))) << "an underflow keeps its sign";
}

TEST(Numbers, Integers) {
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
    CVarWrapper handle = plugin.cvarManager->getCvar("switch");
    struct Row {
        const char* line;
        int read;
        bool on;
    };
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
    const testbed::MaybeRefused refused = host.ExecuteConsoleLine("switch +-5");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->why, "'+-5' is not a number; switch is unchanged");
    EXPECT_EQ(refused->what, "switch");
    EXPECT_EQ(handle.getIntValue(), 2147483520) << "a refused value changes nothing";
}

}  // namespace
