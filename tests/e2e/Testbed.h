// The end-to-end fixture: a testbed session with the real plug-in library loaded through
// the loader, scripts run from strings, and each frame's journal kept for inspection.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Testbed/script/Script.h"
#include "Testbed/script/ScriptRun.h"

namespace e2e {

using testbed::JournalEntry;

// One cross as the plug-in draws a marker: a projection, a colour and two arms.
struct Cross {
    Vector world;      // the point projected
    Vector2F screen;   // where it landed
    LinearColor color;
    JournalEntry horizontal;
    JournalEntry vertical;
};

// The ring as drawn: its colour and its segments' projections and lines.
struct Ring {
    LinearColor color{};
    std::vector<JournalEntry> projections;  // P1, P0 for each segment
    std::vector<JournalEntry> lines;
};

// The plug-in's default marker colours: a touch at or below the ring, above it, a flip reset.
inline const LinearColor kDefaultCorrect{0, 128, 0, 255};
inline const LinearColor kDefaultIncorrect{128, 0, 0, 255};
inline const LinearColor kDefaultReset{248, 248, 51, 255};

class Testbed : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts again in a fresh world (TestWorld.h): a new session, no plug-in loaded, no
    // frames kept. The fixture's SetUp does the same; a table of cases calls it per case.
    void FreshSession();

    // Parses and runs a script; a parse error or a refused line fails the test.
    void Run(const std::string& script);
    // Runs a script that must be refused; returns the refusal.
    testbed::Refusal RunRefused(const std::string& script);
    // A table of lines that must be refused, each case in a fresh session: {label, script, line,
    // reason (a part of the refusal's text), whenParsed (refused as the script is parsed, or
    // only as the line runs)}; each refusal is the script's fault (exit status 1).
    template <typename Cases>
    void ExpectRefusedLines(const Cases& cases) {
        for (const auto& c : cases) {
            FreshSession();
            EXPECT_EQ(!testbed::Script::Parse(c.script, language), c.whenParsed) << c.label;
            const testbed::Refusal error = RunRefused(c.script);
            EXPECT_EQ(error.line, c.line) << c.label;
            EXPECT_NE(error.why.find(c.reason), std::string::npos) << c.label << ": " << error.why;
            EXPECT_EQ(error.ExitStatus(), 1) << c.label;
        }
    }

    testbed::Host& host() { return session->host(); }
    const std::vector<JournalEntry>& LastFrame() const { return frames.back(); }

    static std::vector<Cross> Crosses(const std::vector<JournalEntry>& frame);
    static Ring RingOf(const std::vector<JournalEntry>& frame);
    static size_t CanvasCalls(const std::vector<JournalEntry>& frame);
    static std::vector<std::string> HostCalls(const std::vector<JournalEntry>& frame);

    static std::string PluginPath();

    testbed::ScriptLanguage language;
    std::unique_ptr<testbed::Session> session;
    // Each frame's record as its frame observer saw it. Names stay valid; texts (console lines,
    // testbed records) are the journal's only until its next Clear: read those in an observer.
    std::vector<std::vector<JournalEntry>> frames;
};

// Loads the plug-in, starts an offline game with a ball at `ball` and the camera
// looking at it. Markers and the ring keep their defaults.
std::string OfflineGameWithBall(const std::string& ball = "0 0 92.75");

bool SameColor(LinearColor a, LinearColor b);

}  // namespace e2e
