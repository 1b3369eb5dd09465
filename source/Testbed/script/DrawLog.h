// The draw log: one JSON object per line for every entry of the host's journal (the frame's
// record) — frames, hits, console lines, canvas calls, host calls, the testbed's own records,
// refused calls — in the order they happened, each with the frame and clock it was recorded at.
//
// Records are formatted here and nowhere else: the host's journal keeps plain values, and
// a run without a log formats nothing. Strings and floats are written by the testbed's one
// JSON writer (base/Json.h): bytes that are not well-formed UTF-8 become the escape \ufffd,
// so the log stays valid JSON whatever a script or a library hands it; a float is the shortest
// text that reads back to the same 32-bit float, a non-finite one the string "NaN",
// "Infinity" or "-Infinity". On a file descriptor the writer holds whole records and hands
// them over in batches of whole records (at every frame's start, whenever a batch
// grows large, and on Flush), so a log cut short by a failed write still ends with a whole
// record; a stream gets each record whole as it is finished, and is flushed at every
// frame's start and on Flush. Every write is checked; the first failure is kept, nothing more is written, and
// the caller stops the run and reports it.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "../base/Json.h"
#include "../base/Numbers.h"
#include "../base/OpenFiles.h"
#include "../base/Refusal.h"
#include "../host/Journal.h"

namespace testbed {

// The text of the value a host call wrote ("" when it wrote none), as the log shows it.
std::string HostCallValue(const JournalValue& value);

class DrawLogWriter {
public:
    // Writes to an open file descriptor. `name` says what it is in messages ("standard
    // output", a path). With `owned`, the writer closes it, and checks the close.
    DrawLogWriter(int fd, std::string name, bool owned = false);
    // Writes to a stream (an in-memory log, a file a caller opened as a stream).
    explicit DrawLogWriter(std::ostream& out, std::string name = "the draw log");
    // Writes what it holds; a failure here can only be printed, so call Flush first.
    ~DrawLogWriter();
    DrawLogWriter(const DrawLogWriter&) = delete;
    DrawLogWriter& operator=(const DrawLogWriter&) = delete;

    // Opens (creating or emptying) a log file, or takes standard output for "-", through the
    // output gate (base/OutputFiles.h): never over an input or another output of the run.
    static Checked<std::unique_ptr<DrawLogWriter>> Open(const std::string& path);

    // One record per entry: {"frame":..,"clock_ns":..,...}. A testbed record is written
    // {"frame":..,"clock_ns":..,"<key>":<json>}.
    void Write(const JournalEntry& entry);
    void Write(const std::vector<JournalEntry>& entries) {
        for (const JournalEntry& entry : entries) Write(entry);
    }

    // Hands every record held so far to the output. Returns the first failure of any write
    // so far (of kind File), or nothing when all went out.
    MaybeRefused Flush();
    // The first failure so far, without writing.
    const MaybeRefused& failure() const { return failure_; }

private:
    void Prefix(int frame, int64_t clockNs);
    void AppendHit(const JournalEntry& hit);
    void EndRecord();
    void WriteOut();
    void Fail(int error);

    int fd_ = -1;
    bool ownsFd_ = false;
    std::ostream* stream_ = nullptr;
    std::string name_;
    FileClaim claim_;       // the log's file, while the writer holds it
    std::string pending_;   // whole records not yet handed to the output
    MaybeRefused failure_;
};

}  // namespace testbed
