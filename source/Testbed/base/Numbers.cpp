// Numbers: the one grammar for every number a user types (see Numbers.h for the grammar).
#include "Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace testbed {

namespace {

// Compares against ASCII characters directly, so the locale has no say and a char with a negative
// value simply fails the test, where std::isdigit would be undefined.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

Refusal NotANumber(std::string_view text) { return Refuse({}, Quoted(text) + " is not a number"); }

// The parts of a text that matches the decimal grammar, or nothing.
struct DecimalShape {
    // Kept apart from the digits so that a value too small to represent can still become a zero of
    // the right sign: "-1e-400" reads as -0.
    bool negative = false;
    // Both digit views point into the parsed text, so a shape must not outlive that text.
    std::string_view integerDigits;
    std::string_view fractionDigits;
    int64_t exponent = 0;  // saturated: only its sign and rough size matter past the limits
};

// Scans once from left to right and accepts only if the whole text is used up. The shape is filled
// along the way, so after a false return it may be half written and must not be used. Words such
// as "nan" and "inf" fail because they hold no digits where digits are due.
bool ReadDecimal(std::string_view text, bool allowSign, DecimalShape* shape) {
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        if (!allowSign) return false;
        shape->negative = text[at] == '-';
        ++at;
    }
    const size_t integerStart = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    shape->integerDigits = text.substr(integerStart, at - integerStart);
    if (at < text.size() && text[at] == '.') {
        ++at;
        const size_t fractionStart = at;
        while (at < text.size() && IsDigit(text[at])) ++at;
        shape->fractionDigits = text.substr(fractionStart, at - fractionStart);
    }
    // One side of the point may be empty, so "5." and ".5" pass, while "", "." and "e5" stop here.
    // ConvertDecimal relies on this when it looks at the first character of the text.
    if (shape->integerDigits.empty() && shape->fractionDigits.empty()) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            negativeExponent = text[at] == '-';
            ++at;
        }
        // Refuses an exponent with nothing after it, as in "1e" or "1e+".
        if (at == text.size()) return false;
        // Capped after every digit, so the next multiplication by ten cannot overflow however many
        // digits follow: "1e99999999999" ends at 1'000'000'000.
        int64_t exponent = 0;
        for (; at < text.size() && IsDigit(text[at]); ++at)
            exponent = std::min<int64_t>(exponent * 10 + (text[at] - '0'), 1'000'000'000);
        shape->exponent = negativeExponent ? -exponent : exponent;
    }
    return at == text.size();
}

// Roughly log10 of the value's magnitude: enough to tell an overflow from an underflow when
// the conversion reports the value out of range. Zero digits only: never out of range.
int64_t DecimalMagnitude(const DecimalShape& shape) {
    // The first non-zero digit decides, so leading zeros do not count: "0012e3" has it at index 2
    // of 4, giving 4 - 2 - 1 + 3 = 4.
    for (size_t i = 0; i < shape.integerDigits.size(); ++i)
        if (shape.integerDigits[i] != '0') return int64_t(shape.integerDigits.size() - i - 1) + shape.exponent;
    // Reached when the integer part is empty or all zeros. "0.001e-50" has its first non-zero
    // digit at index 2, giving -3 - 50 = -53.
    for (size_t i = 0; i < shape.fractionDigits.size(); ++i)
        if (shape.fractionDigits[i] != '0') return -int64_t(i + 1) + shape.exponent;
    return 0;
}

// Converts a text already known to match the decimal grammar. Too small reads as a zero of
// its sign; too large is refused.
template <class T>
Checked<T> ConvertDecimal(std::string_view text, const DecimalShape& shape, const char* typeName) {
    // std::from_chars takes no leading '+'.
    std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    T value{};
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                        std::chars_format::general);
    if (error == std::errc() && end == digits.data() + digits.size() && std::isfinite(value)) return value;
    // std::from_chars reports the same error for both ends of the range, so the magnitude tells
    // them apart: "1e-400" gives -400 and becomes zero, "1e400" gives 400 and is refused below.
    if (error == std::errc::result_out_of_range && DecimalMagnitude(shape) < 0)
        return shape.negative ? -T(0) : T(0);
    return Refuse({}, Quoted(text) + " is beyond the range of a " + typeName);
}

}  // namespace

// Converts straight to 32 bits rather than through a double, so the value is rounded only once.
Checked<float> ParseFloat(std::string_view text) {
    DecimalShape shape;
    if (!ReadDecimal(text, true, &shape)) return NotANumber(text);
    return ConvertDecimal<float>(text, shape, "32-bit float");
}

Checked<double> ParseDouble(std::string_view text) {
    DecimalShape shape;
    if (!ReadDecimal(text, true, &shape)) return NotANumber(text);
    return ConvertDecimal<double>(text, shape, "64-bit float");
}

// Both bounds are inclusive. Malformed text and a number out of bounds get the same refusal, which
// names the accepted range.
Checked<int64_t> ParseInteger(std::string_view text, int64_t min, int64_t max) {
    const std::string range = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    // One sign at most; std::from_chars takes '-' but not '+'.
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    // Checked apart from `digits` because dropping a '+' could expose a second sign: "+-5" leaves
    // "-5" here, and its '-' is no digit.
    const std::string_view magnitude =
        text.starts_with("+") || text.starts_with("-") ? text.substr(1) : text;
    const bool wellFormed = !magnitude.empty() && std::all_of(magnitude.begin(), magnitude.end(), IsDigit);
    if (!wellFormed) return Refuse({}, Quoted(text) + " is not " + range);
    int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value < min || value > max)
        return Refuse({}, Quoted(text) + " is not " + range);
    return value;
}

// The bounds passed on are those of int, which is what makes the narrowing cast lossless.
Checked<int> ParseInt(std::string_view text) {
    auto value = ParseInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!value) return value.refusal();
    return int(*value);
}

// Returns nanoseconds. The unit is required, even for zero, and the amount takes no sign, though
// an exponent may have one, as in "1e-3s".
Checked<int64_t> ParseDuration(std::string_view text) {
    struct Unit {
        std::string_view suffix;
        int64_t nanoseconds;
    };
    // Longer suffixes first, so "ms" is not read as "s".
    static constexpr Unit kUnits[] = {{"ns", 1}, {"us", 1'000}, {"ms", 1'000'000}, {"s", 1'000'000'000}};
    const Refusal tooLong = Refuse({}, Quoted(text) + " is longer than the clock can count (about 292 years)");
    const Refusal malformed = Refuse({}, Quoted(text) + " is not a duration like 16ms, 1/60s or 250000ns");
    for (const Unit& unit : kUnits) {
        if (!text.ends_with(unit.suffix)) continue;
        const std::string_view amount = text.substr(0, text.size() - unit.suffix.size());
        // Whole amounts are counted exactly, whatever their size.
        if (!amount.empty() && std::all_of(amount.begin(), amount.end(), IsDigit)) {
            auto whole = ParseInteger(amount, 0, std::numeric_limits<int64_t>::max());
            int64_t ns = 0;
            // The amount is all digits by now, so ParseInteger can fail only on size. With
            // seconds, 9223372036 still fits and 9223372037 overflows the product.
            if (!whole || __builtin_mul_overflow(*whole, unit.nanoseconds, &ns)) return tooLong;
            return ns;
        }
        auto unsignedDecimal = [](std::string_view part) -> Checked<double> {
            DecimalShape shape;
            if (!ReadDecimal(part, false, &shape)) return NotANumber(part);
            return ConvertDecimal<double>(part, shape, "64-bit float");
        };
        double value = 0;
        // Splits at the first slash only, so in "1/2/3s" the denominator "2/3" fails the decimal
        // grammar.
        if (const size_t slash = amount.find('/'); slash != std::string_view::npos) {
            auto numerator = unsignedDecimal(amount.substr(0, slash));
            auto denominator = unsignedDecimal(amount.substr(slash + 1));
            if (!numerator || !denominator || *denominator == 0) return malformed;
            value = *numerator / *denominator;
        } else {
            auto whole = unsignedDecimal(amount);
            if (!whole) return malformed;
            value = *whole;
        }
        // Rounds to the nearest nanosecond, halves away from zero: "1/60s" gives 16666667 and
        // "0.5ns" gives 1.
        const double ns = std::round(value * double(unit.nanoseconds));
        // 2^63 is the first value an int64_t cannot hold.
        if (!std::isfinite(ns) || ns >= 9223372036854775808.0) return tooLong;
        return int64_t(ns);
    }
    // Reached only when no suffix matched, as in "16", since a matching unit always returns from
    // inside the loop.
    return malformed;
}

// Decimal unless prefixed with a lower-case "0x", so "ff" and "0X1F" are refused. The prefix is
// removed because std::from_chars does not accept one in base 16.
Checked<uint64_t> ParseAddress(std::string_view text) {
    std::string_view digits = text;
    int base = 10;
    if (digits.starts_with("0x")) {
        digits.remove_prefix(2);
        base = 16;
    }
    const bool wellFormed = !digits.empty() && std::all_of(digits.begin(), digits.end(), base == 16 ? IsHexDigit : IsDigit);
    uint64_t address = 0;
    if (wellFormed) {
        // A value that needs more than 64 bits fails here and falls through to the same refusal as
        // malformed text.
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), address, base);
        if (error == std::errc() && end == digits.data() + digits.size()) return address;
    }
    return Refuse({}, Quoted(text) + " is not an address");
}

// Converting a NaN or an out-of-range float to int is undefined, so these tests must come before
// the cast, which truncates toward zero.
int SaturatingInt(float value) {
    // Both ends are exact in a float: -2^31 and 2^31.
    if (std::isnan(value)) return 0;
    // The comparisons differ because 2^31 is one past the largest int, while -2^31 is itself a
    // valid int.
    if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (value < -2147483648.0f) return std::numeric_limits<int>::min();
    return int(value);
}

// Non-finite values get bare names here; AppendJsonFloat adds the quotes that JSON needs.
std::string FloatText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[32];  // the longest shortest form, "-1.17549435e-38", has 15
    // Without a format or precision, std::to_chars writes the shortest text that reads back to the
    // same float. It adds no terminator, so the string is built up to `end`.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;
    return std::string(buffer, end);
}

}  // namespace testbed
