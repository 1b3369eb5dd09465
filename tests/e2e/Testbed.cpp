// The end-to-end fixture.
#include "Testbed.h"

#include "TestWorld.h"

namespace e2e {

// Runs scripts against one session at a time and gathers each frame's journal into frames through
// an observer. SetUp must have made the session before a script runs. The static helpers then
// treat a frame as a flat sequence of calls and recognise crosses and the ring by call order and
// line width.
std::string Testbed::PluginPath() { return ORBWICK_PLUGIN_PATH; }

void Testbed::SetUp() { FreshSession(); }

void Testbed::FreshSession() {
    frames.clear();
    session.reset();  // one host at a time: the old one goes first
    // Assigning without the reset above would build the new session before unique_ptr destroyed
    // the old one.
    session = testworld::NewSession();
    session->AddFrameObserver([this](testbed::Session& s) { frames.push_back(s.host().journal().entries()); });
}

void Testbed::TearDown() { session.reset(); }

void Testbed::Run(const std::string& script) { testworld::RunScript(language, *session, script); }

testbed::Refusal Testbed::RunRefused(const std::string& script) {
    auto parsed = testbed::Script::Parse(script, language);
    // A script that fails to parse never reaches the session; the first of its refusals stands for
    // them all.
    if (!parsed) return parsed.refusal().parts.front();
    const testbed::MaybeRefused refused = testbed::RunToEnd(*parsed, *session);
    EXPECT_TRUE(refused) << "the script was expected to be refused";
    // EXPECT_TRUE does not stop the function, so a script that ran through yields a default
    // Refusal here.
    return refused.value_or(testbed::Refusal{});
}

std::vector<Cross> Testbed::Crosses(const std::vector<JournalEntry>& f) {
    using K = JournalEntry::Kind;
    std::vector<Cross> crosses;
    // Written as i + 3 because size() - 3 would wrap round for a frame of fewer than three
    // entries.
    for (size_t i = 0; i + 3 < f.size(); ++i) {
        if (f[i].kind == K::ProjectF && f[i + 1].kind == K::SetColor && f[i + 2].kind == K::DrawLine &&
            f[i + 3].kind == K::DrawLine && f[i + 2].width == 4.0f) {
            crosses.push_back({f[i].in, f[i].out, f[i + 1].color, f[i + 2], f[i + 3]});
            // With the loop's own ++i this passes all four entries: a cross at 10 resumes the
            // search at 14.
            i += 3;
        }
    }
    return crosses;
}

Ring Testbed::RingOf(const std::vector<JournalEntry>& f) {
    using K = JournalEntry::Kind;
    Ring ring;
    for (size_t i = 0; i < f.size(); ++i) {
        // The ring sets its colour before projecting, whereas a cross projects first.
        if (f[i].kind != K::SetColor || i + 1 >= f.size() || f[i + 1].kind != K::ProjectF) continue;
        if (i + 3 < f.size() && f[i + 2].kind == K::DrawLine) continue;  // a cross, not the ring
        ring.color = f[i].color;
        // The ring's segments follow its colour; the markers' projections come after them.
        for (size_t j = i + 1; j < f.size() && ring.lines.size() < 42; ++j) {
            // Host calls in between are skipped; a new colour or a line of another width ends the
            // ring, as does the 42nd line.
            if (f[j].kind == K::ProjectF)
                ring.projections.push_back(f[j]);
            else if (f[j].kind == K::DrawLine && f[j].width == 8.0f)
                ring.lines.push_back(f[j]);
            else if (f[j].kind != K::HostCall)
                break;
        }
        // Only the first match counts; without one the returned ring is empty.
        break;
    }
    return ring;
}

size_t Testbed::CanvasCalls(const std::vector<JournalEntry>& frame) {
    size_t n = 0;
    using K = JournalEntry::Kind;
    for (const JournalEntry& e : frame) n += e.kind == K::SetColor || e.kind == K::ProjectF || e.kind == K::DrawLine;
    return n;
}

std::vector<std::string> Testbed::HostCalls(const std::vector<JournalEntry>& frame) {
    std::vector<std::string> calls;
    for (const JournalEntry& e : frame) {
        if (e.kind != JournalEntry::Kind::HostCall) continue;
        calls.push_back(e.name.empty() ? e.operation : std::string(e.operation) + " " + std::string(e.name));
    }
    return calls;
}

std::string OfflineGameWithBall(const std::string& ball) {
    return "plugin load Orbwick\n"
           "game offline\n"
           "ball place " + ball + "\n"
           "camera at -1000 0 300 look 0 0 100\n";
}

// Compares exactly, alpha included, with no tolerance for rounding.
bool SameColor(LinearColor a, LinearColor b) {
    return a.R == b.R && a.G == b.G && a.B == b.B && a.A == b.A;
}

}  // namespace e2e
