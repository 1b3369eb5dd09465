// The host's ordered record of what happened during a frame: canvas calls always, and
// the plug-ins' host calls while call logging is on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "../../Orbwick/host/Vector.h"

namespace testbed {

struct JournalEntry {
    enum class Kind {
        SetColor,   // color
        ProjectF,   // in, out
        DrawLine,   // from, to, width
        HostCall,   // operation, name, value (only while call logging is on)
    };
    Kind kind = Kind::HostCall;
    LinearColor color{};
    Vector in{};
    Vector2F out{};
    Vector2F from{};
    Vector2F to{};
    float width = 0.0f;
    const char* operation = "";  // a literal naming the host operation
    std::string name;            // variable, command or event name, when there is one
    std::string value;           // the value written, for setValue
};

class Journal {
public:
    Journal() { entries_.reserve(4096); }

    bool callLogging() const { return callLogging_; }
    void setCallLogging(bool on) { callLogging_ = on; }

    void AddCanvas(const JournalEntry& entry) { entries_.push_back(entry); }
    // Records a host call when call logging is on; free otherwise.
    void AddCall(const char* operation, std::string_view name = {}, std::string value = {});

    const std::vector<JournalEntry>& entries() const { return entries_; }
    // Keeps the capacity, so a steady frame loop allocates nothing here.
    void Clear() { entries_.clear(); }

private:
    std::vector<JournalEntry> entries_;
    bool callLogging_ = false;
};

}  // namespace testbed
