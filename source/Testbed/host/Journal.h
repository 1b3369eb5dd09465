// The host's ordered record of what happened during a frame: canvas calls always, and
// the plug-ins' host calls while call logging is on.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "../../Orbwick/host/HostApi.h"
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

// Canvas calls are kept as small fixed records while the frame runs (a few hundred a frame,
// so a frame's record stays a few kilobytes); the full entries readers see are made from
// them only when somebody reads the journal.
class HOST_API Journal {
public:
    Journal() : records_(4096), next_(records_.data()), end_(records_.data() + records_.size()) {}
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    bool callLogging() const { return callLogging_; }
    void setCallLogging(bool on) { callLogging_ = on; }

    void AddCanvas(const JournalEntry& entry);
    // The canvas calls, each appended as a small record.
    void AddSetColor(LinearColor color) { Put(JournalEntry::Kind::SetColor, color.R, color.G, color.B, color.A, 0.0f); }
    void AddProjection(Vector in, Vector2F out) { Put(JournalEntry::Kind::ProjectF, in.X, in.Y, in.Z, out.X, out.Y); }
    void AddLine(Vector2F from, Vector2F to, float width) {
        Put(JournalEntry::Kind::DrawLine, from.X, from.Y, to.X, to.Y, width);
    }
    // Records a host call when call logging is on; free otherwise.
    void AddCall(const char* operation, std::string_view name = {}, JournalValue value = {});
    // Records a refused call, whether call logging is on or not.
    void AddViolation(const Violation& violation);

    // The journal's own copy of a name, valid as long as the journal; a name seen before
    // costs a lookup, not an allocation.
    std::string_view Name(std::string_view name);

    // The entries so far, in order. Made from the records on the first read after a change;
    // the reference stays valid until the journal changes.
    const std::vector<JournalEntry>& entries() const;
    size_t size() const { return size_t(next_ - records_.data()); }
    // Keeps the capacity, so a steady frame loop allocates nothing here.
    void Clear() {
        next_ = records_.data();
        calls_.clear();
        entries_.clear();
    }

private:
    // A canvas call's own numbers (SetColor: R G B A; ProjectF: in X Y Z, out X Y; DrawLine:
    // from X Y, to X Y, width), or for a host call or violation its place in calls_.
    struct Record {
        JournalEntry::Kind kind;
        uint32_t call;
        float numbers[5];
    };
    static JournalEntry EntryOf(const Record& record, const std::vector<JournalEntry>& calls);
    void AddFull(const JournalEntry& entry);
    // Appends a canvas call's record, field by field in place (a record made elsewhere and
    // copied in would be read back before its parts are stored). The store only grows when
    // a frame draws more than ever before.
    void Put(JournalEntry::Kind kind, float a, float b, float c, float d, float e) {
        if (next_ == end_) [[unlikely]]
            Grow();
        Record& r = *next_++;
        r.kind = kind;
        r.call = 0;
        r.numbers[0] = a;
        r.numbers[1] = b;
        r.numbers[2] = c;
        r.numbers[3] = d;
        r.numbers[4] = e;
    }
    void Grow();

    std::vector<Record> records_;                  // this frame's run from the start up to next_
    Record* next_;
    Record* end_;
    std::vector<JournalEntry> calls_;              // host calls and violations, in full
    mutable std::vector<JournalEntry> entries_;    // records_ made into entries, as far as read
    std::map<std::string, char, std::less<>> names_;  // keys only: nodes never move
    bool callLogging_ = false;
};

}  // namespace testbed
