// The host's ordered record of what happened during a frame: canvas calls always, and
// the plug-ins' host calls while call logging is on.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "../../Orbwick/host/Vector.h"
#include "Sides.h"

namespace testbed {

// A value a plug-in wrote through a variable handle, kept as it was passed: turning it into
// text is the draw log writer's work, done only when a log is written.
struct JournalValue {
    enum class Kind : uint8_t { None, Int, Float, Color };
    Kind kind = Kind::None;
    int integer = 0;
    float number = 0.0f;
    LinearColor color{};
};

// One record, a plain value: entries are appended by the hundred every frame, so nothing in
// here owns memory. Names point into the journal's table of names, which lives as long as
// the host.
struct JournalEntry {
    enum class Kind : uint8_t {
        SetColor,   // color
        ProjectF,   // in, out
        DrawLine,   // from, to, width
        HostCall,   // operation, name, value (only while call logging is on)
        Violation,  // operation, name (the plug-in), rule, side: a call the host refused
    };
    Kind kind = Kind::HostCall;
    testbed::Violation::Kind rule = testbed::Violation::Kind::Side;  // Violation: the rule broken
    Side side = Side::Game;  // Violation: the side the call came from
    LinearColor color{};
    Vector in{};
    Vector2F out{};
    Vector2F from{};
    Vector2F to{};
    float width = 0.0f;
    const char* operation = "";  // a literal naming the host operation
    std::string_view name;       // variable, command or event name, when there is one
    JournalValue value;          // the value written, for setValue

    JournalEntry() = default;
    // The canvas calls, their own fields set as the entry is made: no blank entry to fill.
    explicit JournalEntry(LinearColor setColor) : kind(Kind::SetColor), color(setColor) {}
    JournalEntry(Vector projected, Vector2F screen) : kind(Kind::ProjectF), in(projected), out(screen) {}
    JournalEntry(Vector2F lineFrom, Vector2F lineTo, float lineWidth)
        : kind(Kind::DrawLine), from(lineFrom), to(lineTo), width(lineWidth) {}
};

class Journal {
public:
    Journal() { entries_.reserve(4096); }

    bool callLogging() const { return callLogging_; }
    void setCallLogging(bool on) { callLogging_ = on; }

    void AddCanvas(const JournalEntry& entry) { entries_.push_back(entry); }
    // The canvas calls, each made in place at the end of the record.
    void AddSetColor(LinearColor color) { entries_.emplace_back(color); }
    void AddProjection(Vector in, Vector2F out) { entries_.emplace_back(in, out); }
    void AddLine(Vector2F from, Vector2F to, float width) { entries_.emplace_back(from, to, width); }
    // Records a host call when call logging is on; free otherwise.
    void AddCall(const char* operation, std::string_view name = {}, JournalValue value = {});
    // Records a refused call, whether call logging is on or not.
    void AddViolation(const Violation& violation);

    // The journal's own copy of a name, valid as long as the journal; a name seen before
    // costs a lookup, not an allocation.
    std::string_view Name(std::string_view name);

    const std::vector<JournalEntry>& entries() const { return entries_; }
    // Keeps the capacity, so a steady frame loop allocates nothing here.
    void Clear() { entries_.clear(); }

private:
    std::vector<JournalEntry> entries_;
    std::map<std::string, char, std::less<>> names_;  // keys only: nodes never move
    bool callLogging_ = false;
};

}  // namespace testbed
