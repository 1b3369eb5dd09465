// A frame's canvas calls as another build logged them, and how this build's calls compare.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../host/Journal.h"
#include "../base/Refusal.h"

namespace testbed {

// One canvas call of the reference frame, with its numbers in log order:
//   SetColor R G B A | ProjectF inX inY inZ outX outY | DrawLine fromX fromY toX toY width
struct ReferenceCall {
    JournalEntry::Kind kind = JournalEntry::Kind::SetColor;
    std::vector<float> numbers;
};

// Reads a reference file: one call per line in the form above; '#' starts a comment line.
// A bad line is refused with its number and why; a file that is no regular file, or larger
// than 256 MiB, is refused by name (base/InputFiles.h).
Checked<std::vector<ReferenceCall>> ReadReferenceCalls(const std::string& path);

struct DrawComparison {
    bool match = false;
    std::string mismatch;             // the first difference, when there is one
    float largestDifference = 0.0f;   // over all numbers compared
};

// Compares this build's canvas calls (other journal entries are skipped) with the
// reference, call by call. Numbers may differ by `tolerance`: the two builds use
// different maths libraries, whose cosf and atan2 may round the last bit differently.
DrawComparison CompareCanvasCalls(const std::vector<JournalEntry>& journal,
                                  const std::vector<ReferenceCall>& reference, float tolerance);

}  // namespace testbed
