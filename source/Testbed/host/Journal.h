// The frame's record: everything the host saw happen, in order — a frame's start, ball hits,
// console lines, canvas calls, host calls (while call logging is on), the testbed's own
// records (a page action, a plug-in loaded) and calls the host refused. The host appends
// each where it happens; the draw log, the pictures, the status panel and the validator only
// read it.
//
// Index: [SECTION] entries · [SECTION] the journal
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../../Orbwick/host/HostApi.h"
#include "../../Orbwick/host/Vector.h"
#include "BallHit.h"
#include "HostClock.h"
#include "../base/Lock.h"
#include "HostRules.h"

namespace testbed {

// [SECTION] entries

// A value a plug-in wrote through a variable handle, kept as it was passed: turning it into
// text is the draw log writer's work, done only when a log is written.
struct JournalValue {
    enum class Kind : uint8_t { None, Int, Float, Color };
    Kind kind = Kind::None;
    int integer = 0;
    float number = 0.0f;
    LinearColor color{};
};

// One entry, a plain value that owns no memory: names live in the journal's table of names
// (as long as the journal), texts in the journal's store of texts (until the next Clear).
struct JournalEntry {
    enum class Kind : uint8_t {
        FrameStart,  // a game frame began (frame, clockNs are the new frame's)
        Hit,         // a ball hit fired, before its hooks ran: name (the car), hit
        Console,     // a line the host's console printed: text
        SetColor,    // color
        ProjectF,    // in, out
        DrawLine,    // from, to, width
        HostCall,    // operation, name, value (only while call logging is on)
        Violation,   // operation, name (the plug-in), rule, side: a call the host refused
        Testbed,     // a record of the testbed's own: name (its key), text (its JSON value)
    };
    // What a Hit entry knows of the hit besides the car.
    struct HitFacts {
        bool sentBlock = false;     // the event carried a parameter block (at `contact`)
        bool forgedBall = false;    // the block named `ballAddress`, not the world's ball
        HitSource source = HitSource::Script;
        Vector contact{};
        uintptr_t ballAddress = 0;
    };

    Kind kind = Kind::HostCall;
    int frame = 0;          // the frames begun before this entry (the frame it belongs to)
    int64_t clockNs = 0;    // the host clock's reading when it was recorded
    testbed::Violation::Kind rule = testbed::Violation::Kind::Side;  // Violation: the rule broken
    ThreadSide side = ThreadSide::Game;  // Violation: the side the call came from
    LinearColor color{};
    Vector in{};
    Vector2F out{};
    Vector2F from{};
    Vector2F to{};
    float width = 0.0f;
    const char* operation = "";  // HostCall, Violation: a literal naming the host operation
    std::string_view name;       // variable, command, plug-in or car name; a testbed record's key
    std::string_view text;       // Console: the line; Testbed: the JSON value
    JournalValue value;          // HostCall: the value written, for setValue
    HitFacts hit;                // Hit

    JournalEntry() = default;
    // The canvas calls, their own fields set as the entry is made: no blank entry to fill.
    explicit JournalEntry(LinearColor setColor) : kind(Kind::SetColor), color(setColor) {}
    JournalEntry(Vector projected, Vector2F screen) : kind(Kind::ProjectF), in(projected), out(screen) {}
    JournalEntry(Vector2F lineFrom, Vector2F lineTo, float lineWidth)
        : kind(Kind::DrawLine), from(lineFrom), to(lineTo), width(lineWidth) {}
};

// [SECTION] the journal

// A place in the journal to come back to (see RollBack).
struct JournalMark {
    size_t records = 0;
    size_t full = 0;
    size_t texts = 0;
};

// Who writes, and in what order. The thread that made the journal (the one that runs the
// game frames) appends without a lock: canvas calls come by the hundred every frame, and only
// ever from the drawables that thread runs. Any other thread (the host's UI thread drawing the settings page, a thread a plug-in started)
// posts its entries to a locked inbox instead; they join the record, in the order they were
// posted, at the frame thread's next append of anything but a canvas call or its next read,
// stamped then. The UI thread's work is handed over whole while the frame thread waits (see
// ui/UiThread.h), so its entries land exactly where they would without the thread.
//
// Canvas calls are kept as small fixed records while the frame runs (a few hundred a frame,
// so a frame's record stays a few kilobytes); the full entries readers see are made from
// them only when somebody reads the journal.
class HOST_API Journal {
public:
    explicit Journal(const Clock& clock);
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    bool callLogging() const { return callLogging_; }
    void setCallLogging(bool on) { callLogging_ = on; }

    // --- appending (the host, where each thing happens) -------------------------------
    // A new game frame at the clock's reading: the frames counted go up by one.
    void BeginFrame();
    void AddHit(const BallHit& hit);
    void AddConsole(std::string_view line);
    // A testbed record: `json` is written into the draw log as it is, under `key`.
    void AddTestbedRecord(std::string_view key, std::string_view json);
    // The canvas calls, each appended as a small record. Only the thread running the frame's
    // drawables gets here (the host refuses a canvas call anywhere but inside a drawable
    // call, on the thread making it), so these take no lock and ask no thread.
    void AddSetColor(LinearColor color) { Put(JournalEntry::Kind::SetColor, color.R, color.G, color.B, color.A, 0.0f); }
    void AddProjection(Vector in, Vector2F out) { Put(JournalEntry::Kind::ProjectF, in.X, in.Y, in.Z, out.X, out.Y); }
    void AddLine(Vector2F from, Vector2F to, float width) {
        Put(JournalEntry::Kind::DrawLine, from.X, from.Y, to.X, to.Y, width);
    }
    // Records a host call when call logging is on; free otherwise.
    void AddCall(const char* operation, std::string_view name = {}, JournalValue value = {});
    // Records a refused call, whether call logging is on or not.
    void AddViolation(const Violation& violation);

    // --- counts that outlive Clear -----------------------------------------------------
    int frame() const { return frame_; }
    int hits() const { return hits_; }

    // --- reading (the frame thread) ----------------------------------------------------
    // The entries since the last Clear, in order. Made from the records on the first read
    // after a change; the reference stays valid until the journal changes.
    const std::vector<JournalEntry>& entries();
    // The entries recorded after `mark`.
    std::span<const JournalEntry> EntriesSince(const JournalMark& mark);
    size_t size() const { return size_t(next_ - records_.data()); }
    // Here, to come back to: everything recorded after it can be taken back (a paused window
    // draws its frame again and keeps only the first drawing).
    JournalMark Mark();
    void RollBack(const JournalMark& mark);
    // Forgets what was read. Keeps the capacity, so a steady frame loop allocates nothing here.
    // Entries posted by other threads and not yet joined stay for the next record.
    void Clear();

private:
    // A canvas call's own numbers (SetColor: R G B A; ProjectF: in X Y Z, out X Y; DrawLine:
    // from X Y, to X Y, width), or for every other entry its place in full_.
    struct Record {
        JournalEntry::Kind kind;
        uint32_t full;
        float numbers[5];
    };
    // An entry posted by another thread, with its own copies of its texts.
    struct Posted {
        JournalEntry entry;
        std::string name;
        std::string text;
    };

    // True on the thread that made the journal.
    bool OnFrameThread() const;
    void Post(JournalEntry entry, std::string_view name, std::string_view text);
    void JoinPosted();
    // The journal's own copy of a name, valid as long as the journal; a name seen before
    // costs a lookup, not an allocation.
    std::string_view Name(std::string_view name);
    std::string_view Text(std::string_view text);
    // Stamps the entry and appends it; on the frame thread only.
    void AddFull(JournalEntry entry);
    // Appends a canvas call's record, field by field in place (a record made elsewhere and
    // copied in would be read back before its parts are stored). The store only grows when
    // a frame draws more than ever before.
    void Put(JournalEntry::Kind kind, float a, float b, float c, float d, float e) {
        if (next_ == end_) [[unlikely]]
            Grow();
        Record& r = *next_++;
        r.kind = kind;
        r.full = 0;
        r.numbers[0] = a;
        r.numbers[1] = b;
        r.numbers[2] = c;
        r.numbers[3] = d;
        r.numbers[4] = e;
    }
    void Grow();
    JournalEntry EntryOf(const Record& record, const JournalEntry& before) const;

    const Clock& clock_;
    const uint64_t identity_;                      // this journal, as its frame thread knows it
    std::vector<Record> records_;                  // the record since the last Clear, up to next_
    Record* next_;
    Record* end_;
    std::vector<JournalEntry> full_;               // every entry but the canvas calls, stamped
    std::deque<std::string> texts_;                // texts of full_ (deque: they never move)
    std::vector<JournalEntry> entries_;            // records_ made into entries, as far as read
    JournalEntry lastBeforeClear_;                 // the stamp canvas calls take after a Clear
    std::map<std::string, char, std::less<>> names_;  // keys only: nodes never move
    int64_t lastClockNs_ = 0;                      // the stamp of the last full entry
    int frame_ = 0;
    int hits_ = 0;
    bool callLogging_ = false;
    Lock inboxLock_;
    std::vector<Posted> inbox_;                    // other threads' entries, not joined yet
    std::atomic<bool> posted_{false};
};

}  // namespace testbed
