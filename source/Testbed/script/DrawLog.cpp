// The draw log: one JSON object per line.
#include "DrawLog.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace testbed {

std::string FormatFloat(float value) {
    if (std::isnan(value)) return "\"NaN\"";
    if (std::isinf(value)) return value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    char buffer[48];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;
    return std::string(buffer, end);
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

namespace {
std::string Pair(Vector2F v) { return "[" + FormatFloat(v.X) + "," + FormatFloat(v.Y) + "]"; }
std::string Triple(Vector v) {
    return "[" + FormatFloat(v.X) + "," + FormatFloat(v.Y) + "," + FormatFloat(v.Z) + "]";
}
std::string Color(LinearColor c) {
    return "[" + FormatFloat(c.R) + "," + FormatFloat(c.G) + "," + FormatFloat(c.B) + "," +
           FormatFloat(c.A) + "]";
}
}  // namespace

void DrawLogWriter::Prefix(int frame, int64_t clockNs) {
    out_ << "{\"frame\":" << frame << ",\"clock_ns\":" << clockNs << ",";
}

void DrawLogWriter::FrameStart(int frame, int64_t clockNs) {
    Prefix(frame, clockNs);
    out_ << "\"begin\":\"frame\"}\n";
}

void DrawLogWriter::Entry(int frame, int64_t clockNs, const JournalEntry& e) {
    Prefix(frame, clockNs);
    switch (e.kind) {
        case JournalEntry::Kind::SetColor:
            out_ << "\"call\":\"SetColor\",\"color\":" << Color(e.color) << "}\n";
            break;
        case JournalEntry::Kind::ProjectF:
            out_ << "\"call\":\"ProjectF\",\"in\":" << Triple(e.in) << ",\"out\":" << Pair(e.out) << "}\n";
            break;
        case JournalEntry::Kind::DrawLine:
            out_ << "\"call\":\"DrawLine\",\"from\":" << Pair(e.from) << ",\"to\":" << Pair(e.to)
                 << ",\"width\":" << FormatFloat(e.width) << "}\n";
            break;
        case JournalEntry::Kind::HostCall:
            out_ << "\"host\":" << JsonString(e.operation);
            if (!e.name.empty()) out_ << ",\"name\":" << JsonString(e.name);
            if (!e.value.empty()) out_ << ",\"value\":" << JsonString(e.value);
            out_ << "}\n";
            break;
    }
}

void DrawLogWriter::Console(int frame, int64_t clockNs, std::string_view line) {
    Prefix(frame, clockNs);
    out_ << "\"console\":" << JsonString(line) << "}\n";
}

void DrawLogWriter::Record(int frame, int64_t clockNs, std::string_view key, std::string_view json) {
    Prefix(frame, clockNs);
    out_ << JsonString(key) << ":" << json << "}\n";
}

}  // namespace testbed
