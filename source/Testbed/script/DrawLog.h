// The draw log: one JSON object per line for every frame, canvas call, host call and
// console answer, in the order they happened.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "../host/Journal.h"

namespace testbed {

// Shortest text that reads back to the same 32-bit float; non-finite values become the
// JSON strings "NaN", "Infinity" and "-Infinity".
std::string FormatFloat(float value);
// A JSON string literal, quotes included.
std::string JsonString(std::string_view text);

class DrawLogWriter {
public:
    explicit DrawLogWriter(std::ostream& out) : out_(out) {}

    void FrameStart(int frame, int64_t clockNs);
    void Entry(int frame, int64_t clockNs, const JournalEntry& entry);
    void Console(int frame, int64_t clockNs, std::string_view line);
    // A free-form record from the testbed itself: {"frame":..,"clock_ns":..,"<key>":<json>}.
    void Record(int frame, int64_t clockNs, std::string_view key, std::string_view json);

private:
    void Prefix(int frame, int64_t clockNs);
    std::ostream& out_;
};

}  // namespace testbed
