// The one JSON writer: the draw log, world traces, the check's report (the testbed's and the
// Windows loader's) and the page's texts in the log write their strings and numbers through
// here, so a name reads back the same from every output. (Traces are read with nlohmann's
// parser; nothing here reads.)
//
// Strings: well-formed UTF-8 is written as it is. A byte that starts no well-formed sequence
// (a stray continuation byte, a cut sequence, an overlong form, a surrogate, a code point
// past U+10FFFF) becomes U+FFFD, written as the escape \ufffd, so the text stays valid JSON
// and valid UTF-8 whatever bytes a name holds. `"` and `\` are escaped; so are the control
// characters: \n, \t and \r by name, the rest as \u00XX (lower-case hex).
//
// Floats: the shortest decimal that reads back to the same 32-bit float (FloatText,
// base/Numbers.h): "0.1", "-0", "1e-45". JSON has no number for a non-finite value, so NaN
// and the infinities are written as the strings "NaN", "Infinity" and "-Infinity".
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace testbed {

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);
void AppendJsonString(std::string& out, std::string_view text);

// A float as a JSON value: a number, or for a non-finite value its name as a string.
std::string FormatFloat(float value);
void AppendJsonFloat(std::string& out, float value);

// Floats as a JSON array, "[1,-0.5,92.75]": a position, a velocity, a colour.
void AppendJsonFloats(std::string& out, std::initializer_list<float> values);
std::string JsonFloats(std::initializer_list<float> values);

}  // namespace testbed
