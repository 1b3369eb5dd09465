// The one JSON writer (see Json.h for its rules).
#include "Json.h"

#include <charconv>
#include <cmath>

#include "Numbers.h"

namespace testbed {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when its first byte
// does not start one (a stray continuation byte, a cut sequence, an overlong form, a
// surrogate, or a code point past U+10FFFF).
size_t Utf8SequenceLength(std::string_view s) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;   // no overlong forms
        if (b0 == 0xED) high = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;   // no overlong forms
        if (b0 == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t length = Utf8SequenceLength(text.substr(i));
            if (length == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else {
                    out += char(c);
                }
        }
        ++i;
    }
    out += '"';
}

std::string JsonString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    AppendJsonString(out, text);
    return out;
}

void AppendJsonFloat(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += '"';
        out += FloatText(value);
        out += '"';
        return;
    }
    char buffer[32];  // the longest shortest form, "-1.17549435e-38", has 15
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;
    out.append(buffer, end);
}

std::string FormatFloat(float value) {
    std::string out;
    AppendJsonFloat(out, value);
    return out;
}

void AppendJsonFloats(std::string& out, std::initializer_list<float> values) {
    out += '[';
    bool first = true;
    for (const float value : values) {
        if (!first) out += ',';
        first = false;
        AppendJsonFloat(out, value);
    }
    out += ']';
}

std::string JsonFloats(std::initializer_list<float> values) {
    std::string out;
    AppendJsonFloats(out, values);
    return out;
}

}  // namespace testbed
