// Numbers: the one grammar for every number a user types into the testbed — console
// variable values, script words, durations, addresses and command-line options — and the one
// way the testbed writes a float back out.
//
// The grammar, strict and the same everywhere (no spaces, no hexadecimal floats, no inf/nan):
//
//   decimal   = [sign] digits ["." [digits]] [exponent]  |  [sign] "." digits [exponent]
//   sign      = "+" | "-"                                   (one, at most)
//   exponent  = ("e" | "E") [sign] digits
//   integer   = [sign] digits                              (no fraction, no exponent)
//   duration  = amount unit                                (no sign: time only moves forward)
//   amount    = unsigned decimal | unsigned decimal "/" unsigned decimal
//   unit      = "ns" | "us" | "ms" | "s"
//   address   = "0x" hexdigits | digits                    (an unsigned 64-bit value)
//
// Examples: "15", "-2.5", ".5", "1e-50", "+3"; "16ms", "0.5s", "1/60s", "250000ns", "2us";
// "0x7f00deadbeef". Refused: "+-5", "1e", "0x10" as a number, "inf", "nan", " 5".
//
// Range: a float is read to the nearest 32-bit float; a value too small for one reads as
// zero (of its sign), a value too large for one is refused. An integer outside the range the
// caller allows is refused. A duration is rounded to whole nanoseconds and must be shorter
// than the 64-bit clock's range (about 292 years).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Refusal.h"

namespace testbed {

// A decimal read as the nearest 32-bit float.
Checked<float> ParseFloat(std::string_view text);
// A decimal read as the nearest double (for readings that need more than a float holds).
Checked<double> ParseDouble(std::string_view text);
// An integer from `min` to `max`; anything else is refused with that range in the reason.
Checked<int64_t> ParseInteger(std::string_view text, int64_t min, int64_t max);
// An integer in the range of int.
Checked<int> ParseInt(std::string_view text);
// A duration in whole nanoseconds, from 0 to the largest the 64-bit clock can count.
Checked<int64_t> ParseDuration(std::string_view text);
// An address: hexadecimal after "0x", or decimal.
Checked<uint64_t> ParseAddress(std::string_view text);

// A stored float read as an int, as the host hands an integer or boolean variable to a
// plug-in: the fraction is dropped (towards zero) and a value beyond int's range reads as
// the nearest end of the range, so no value ever reaches an undefined conversion.
int SaturatingInt(float value);

// Writing floats: the console's texts, the draw log and world traces all write a float as
// this text (JSON values through base/Json.h), so a float reads the same wherever the testbed
// shows it.
//
// The shortest decimal text that reads back (by ParseFloat, or any correct reader) to the very
// same 32-bit float: "0.1", "-0", "1e-45", "3.4028235e+38". Non-finite values, which no reader
// of ours accepts, are named "NaN", "Infinity" and "-Infinity" (every NaN alike).
std::string FloatText(float value);

}  // namespace testbed
