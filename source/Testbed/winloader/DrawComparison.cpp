// A frame's canvas calls as another build logged them, and how this build's calls compare.
#include "DrawComparison.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "../base/InputFiles.h"

namespace testbed {

namespace {

// Turns a text log of canvas calls into typed records, then walks a frame's journal against them
// in step. The kinds table serves both halves: the reader takes call names and number counts from
// it, and the comparison uses it to tell canvas calls from other journal entries. Both sides keep
// a call's numbers in the same order, so they can be compared by position. Reading and comparing
// each stop at the first problem and report only that one.
struct KindInfo {
    JournalEntry::Kind kind;
    const char* name;
    size_t count;  // numbers per call
};
// A kind added here also needs a case in NumbersOf that gives exactly `count` values. Without one,
// NumbersOf returns an empty list and the comparison accepts the call with its numbers unchecked.
constexpr KindInfo kKinds[] = {
    {JournalEntry::Kind::SetColor, "SetColor", 4},
    {JournalEntry::Kind::ProjectF, "ProjectF", 5},
    {JournalEntry::Kind::DrawLine, "DrawLine", 5},
};

const KindInfo* InfoOf(JournalEntry::Kind kind) {
    for (const KindInfo& info : kKinds)
        if (info.kind == kind) return &info;
    return nullptr;
}

std::vector<float> NumbersOf(const JournalEntry& e) {
    switch (e.kind) {
        case JournalEntry::Kind::SetColor: return {e.color.R, e.color.G, e.color.B, e.color.A};
        case JournalEntry::Kind::ProjectF: return {e.in.X, e.in.Y, e.in.Z, e.out.X, e.out.Y};
        case JournalEntry::Kind::DrawLine: return {e.from.X, e.from.Y, e.to.X, e.to.Y, e.width};
        default: return {};  // the rest of the frame's record holds no canvas call
    }
}

std::string Join(const std::vector<float>& numbers) {
    std::ostringstream out;
    // Nine significant digits tell any two different floats apart, so a mismatch never prints the
    // same text for unequal values.
    out.precision(9);
    for (size_t i = 0; i < numbers.size(); ++i) out << (i ? " " : "") << numbers[i];
    return out.str();
}

}  // namespace

Checked<std::vector<ReferenceCall>> ReadReferenceCalls(const std::string& path) {
    // Through the input gate: a regular file of at most 256 MiB, refused by name otherwise.
    const Checked<InputText> input = ReadInputFile(path, kReferenceInput);
    if (!input) return input.refusal();
    std::istringstream in(input->text);
    auto refuse = [&](int number, const std::string& why) {
        Refusal refusal = Refuse(path + ":" + std::to_string(number), why, RefusalKind::File);
        refusal.line = number;
        return refusal;
    };
    std::vector<ReferenceCall> calls;
    std::string line;
    // Blank and comment lines are counted too, so a refusal gives the line's real place in the
    // file.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name;
        words >> name;
        const KindInfo* info = nullptr;
        for (const KindInfo& k : kKinds)
            if (name == k.name) info = &k;
        if (!info) return refuse(number, "unknown call '" + name + "'");
        ReferenceCall call{info->kind, {}};
        std::string word;
        while (words >> word) {
            // strtof reads the log's shortest round-trip texts back to the very same float,
            // and "NaN"/"Infinity" as well.
            char* end = nullptr;
            const float value = std::strtof(word.c_str(), &end);
            // The first test catches a word with no number at its start, the second one with
            // something left over: "1.5x" stops at the x and is refused.
            if (end == word.c_str() || *end != '\0') return refuse(number, "'" + word + "' is not a number");
            call.numbers.push_back(value);
        }
        // CompareCanvasCalls indexes these numbers without a bounds check and relies on this
        // count: a DrawLine with four numbers must not get through.
        if (call.numbers.size() != info->count)
            return refuse(number, name + " takes " + std::to_string(info->count) + " numbers, got " +
                                      std::to_string(call.numbers.size()));
        calls.push_back(std::move(call));
    }
    return calls;
}

DrawComparison CompareCanvasCalls(const std::vector<JournalEntry>& journal,
                                  const std::vector<ReferenceCall>& reference, float tolerance) {
    DrawComparison result;
    size_t index = 0;
    for (const JournalEntry& entry : journal) {
        const KindInfo* info = InfoOf(entry.kind);
        if (!info) continue;  // the frame's start, host calls and the like are not canvas calls
        const std::string where = "call " + std::to_string(index + 1) + " (" + info->name + ")";
        if (index >= reference.size()) {
            result.mismatch = where + " is one more than the reference's " +
                              std::to_string(reference.size()) + " calls";
            return result;
        }
        const ReferenceCall& expected = reference[index];
        // Kinds are compared before numbers because the lists may differ in length: SetColor has
        // four, DrawLine five. InfoOf cannot return null for a reference that ReadReferenceCalls
        // made, as its kinds come from the table.
        if (expected.kind != entry.kind) {
            result.mismatch = where + " is " + InfoOf(expected.kind)->name + " in the reference";
            return result;
        }
        const std::vector<float> numbers = NumbersOf(entry);
        for (size_t i = 0; i < numbers.size(); ++i) {
            const float difference = std::fabs(numbers[i] - expected.numbers[i]);
            // NaN never passes: a NaN on either side is a fault, not a rounding difference.
            if (!(difference <= tolerance)) {
                result.mismatch = where + " differs: " + Join(numbers) + " here, " +
                                  Join(expected.numbers) + " in the reference";
                return result;
            }
            // With a tolerance of 0.001, 0.5 against 0.5005 passes and raises the largest
            // difference to about 0.0005.
            if (difference > result.largestDifference) result.largestDifference = difference;
        }
        ++index;
    }
    // Surplus calls have already returned inside the loop, so a difference here means too few:
    // three made against five logged, say.
    if (index != reference.size()) {
        result.mismatch = "this build made " + std::to_string(index) + " canvas calls, the reference " +
                          std::to_string(reference.size());
        return result;
    }
    result.match = true;
    return result;
}

}  // namespace testbed
