// The lines a frame drew, read from the frame's record: the one reading of the canvas calls
// that the pictures, the status panel, the validator and the tests share.
#pragma once

#include <span>
#include <vector>

#include "../../Orbwick/host/Vector.h"
#include "Journal.h"

namespace testbed {

// One canvas `DrawLine`, exactly as the plug-in issued it, in the colour set before it.
struct DrawnLine {
    Vector2F from;              // screen pixels, origin top-left, Y down
    Vector2F to;
    float width = 1.0f;         // pixels, measured across the line
    LinearColor color{255, 255, 255, 255};  // components on the 0-255 scale; white before any SetColor
    int colorCall = 0;          // = the SetColor calls before it (0: the canvas's own white)
};

// Calls `visit(const DrawnLine&)` for every line in `record`, in order.
template <class Visit>
void ForEachLineDrawn(std::span<const JournalEntry> record, Visit&& visit) {
    DrawnLine line;
    for (const JournalEntry& e : record) {
        if (e.kind == JournalEntry::Kind::SetColor) {
            line.color = e.color;
            ++line.colorCall;
        } else if (e.kind == JournalEntry::Kind::DrawLine) {
            line.from = e.from;
            line.to = e.to;
            line.width = e.width;
            visit(static_cast<const DrawnLine&>(line));
        }
    }
}

inline std::vector<DrawnLine> LinesDrawn(std::span<const JournalEntry> record) {
    std::vector<DrawnLine> lines;
    ForEachLineDrawn(record, [&](const DrawnLine& line) { lines.push_back(line); });
    return lines;
}

inline int CountLinesDrawn(std::span<const JournalEntry> record) {
    int lines = 0;
    for (const JournalEntry& e : record) lines += e.kind == JournalEntry::Kind::DrawLine;
    return lines;
}

}  // namespace testbed
