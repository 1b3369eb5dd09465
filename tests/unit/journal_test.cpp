// The frame's record: entries stamped with the frame and clock they belong to, canvas calls
// read back as the lines a frame drew, and a place to come back to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Testbed/host/FrameStep.h"
#include "Testbed/host/Host.h"
#include "Testbed/host/LinesDrawn.h"

namespace {

using testbed::JournalEntry;
using K = JournalEntry::Kind;

// Each entry as "kind frame clock", the way a reader of the record sees it.
std::vector<std::string> Stamps(testbed::Journal& journal) {
    std::vector<std::string> out;
    for (const JournalEntry& e : journal.entries())
        out.push_back(std::to_string(int(e.kind)) + " " + std::to_string(e.frame) + " " + std::to_string(e.clockNs));
    return out;
}

std::string Stamp(K kind, int frame, int64_t clock) {
    return std::to_string(int(kind)) + " " + std::to_string(frame) + " " + std::to_string(clock);
}

TEST(Journal, StampsEveryEntryWithItsFrameAndClockAcrossClears) {
    testbed::Host host;
    host.clock().SetVirtual(1000);
    testbed::Journal& journal = host.journal();
    host.Print("before any frame");
    testbed::RunFrameStep(host, 10);
    journal.AddLine({1, 2}, {3, 4}, 1);  // as a drawable would, inside the frame
    EXPECT_EQ(Stamps(journal), (std::vector<std::string>{Stamp(K::Console, 0, 1000), Stamp(K::FrameStart, 1, 1010),
                                                          Stamp(K::DrawLine, 1, 1010)}));
    // A reader clears what it read; canvas calls after that still belong to the frame.
    journal.Clear();
    journal.AddSetColor({1, 2, 3, 4});
    host.clock().Advance(5);
    host.Print("after a wait");
    EXPECT_EQ(Stamps(journal), (std::vector<std::string>{Stamp(K::SetColor, 1, 1010), Stamp(K::Console, 1, 1015)}));
    EXPECT_EQ(journal.frame(), 1);
    EXPECT_EQ(std::string(journal.entries().back().text), "after a wait");
}

TEST(Journal, RollsBackToAMarkAndKeepsWhatCameBefore) {
    testbed::Host host;
    testbed::Journal& journal = host.journal();
    host.Print("kept");
    journal.AddLine({0, 0}, {1, 1}, 2);
    const testbed::JournalMark mark = journal.Mark();
    host.Print("taken back");
    journal.AddLine({5, 5}, {6, 6}, 3);
    ASSERT_EQ(journal.EntriesSince(mark).size(), 2u);
    EXPECT_EQ(std::string(journal.EntriesSince(mark).front().text), "taken back");
    journal.RollBack(mark);
    ASSERT_EQ(journal.entries().size(), 2u);
    EXPECT_EQ(std::string(journal.entries()[0].text), "kept");
    EXPECT_EQ(journal.entries()[1].width, 2.0f);
    host.Print("after");
    EXPECT_EQ(std::string(journal.entries().back().text), "after");
}

// The one reading of the lines a frame drew: each in the colour set before it, white before
// any, and nothing but the lines counted.
TEST(LinesDrawn, TakeTheColourSetBeforeThemAndWhiteBeforeAny) {
    const LinearColor white{255, 255, 255, 255}, red{255, 0, 0, 255}, grey{153, 153, 153, 255};
    JournalEntry call;
    call.kind = K::HostCall;
    JournalEntry violation;
    violation.kind = K::Violation;
    const JournalEntry line({1, 2}, {3, 4}, 2.0f);
    const JournalEntry projection(Vector{1, 2, 3}, Vector2F{4, 5});
    struct Case {
        const char* name;
        std::vector<JournalEntry> record;
        std::vector<LinearColor> colors;  // of each line drawn, in order
        std::vector<int> colorCalls;
    };
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"colours and projections only", {JournalEntry(red), projection}, {}, {}},
        {"a line before any colour", {line}, {white}, {0}},
        {"lines between colours", {JournalEntry(red), line, projection, line, JournalEntry(grey), line},
         {red, red, grey}, {1, 1, 2}},
        {"the same colour set twice", {JournalEntry(red), line, JournalEntry(red), line}, {red, red}, {1, 2}},
        {"host calls and refused calls among them", {call, line, violation}, {white}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<testbed::DrawnLine> lines = testbed::LinesDrawn(c.record);
        EXPECT_EQ(testbed::CountLinesDrawn(c.record), int(c.colors.size()));
        ASSERT_EQ(lines.size(), c.colors.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].color.R, c.colors[i].R);
            EXPECT_EQ(lines[i].color.G, c.colors[i].G);
            EXPECT_EQ(lines[i].color.B, c.colors[i].B);
            EXPECT_EQ(lines[i].colorCall, c.colorCalls[i]);
            EXPECT_EQ(lines[i].width, 2.0f);
            EXPECT_EQ(lines[i].to.Y, 4.0f);
        }
    }
}

}  // namespace
