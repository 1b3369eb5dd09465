// The host's rules, end to end through the loader: a plug-in that reads the world from its
// settings page, or draws on a canvas after its drawable returned, is refused, recorded and
// named; the plug-in itself keeps every rule.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Testbed/host/LinesDrawn.h"
#include "FileText.h"
#include "ProgramRun.h"
#include "Testbed.h"
#include "Testbed/ui/PageCommands.h"

namespace e2e {
namespace {

using testbed::HostOp;
using testbed::ThreadSide;
using testbed::Violation;

// A session with the settings page, its draw log kept in memory and its console answers kept.
class HostRules : public Testbed {
protected:
    void SetUp() override {
        Testbed::SetUp();
        language = testbed::ScriptLanguage();
        logText.str("");
        console.clear();
        page = std::make_unique<testbed::ui::SessionPage>(*session);
        testbed::ui::AddPageCommands(language, *page);
        session->SetLog(&log);
        session->AddConsoleObserver([this](const std::string& line) { console.push_back(line); });
    }
    void TearDown() override {
        page.reset();
        Testbed::TearDown();
    }

    // The console's answers from the first that starts with `first` on.
    std::vector<std::string> ConsoleFrom(const std::string& first) const {
        std::vector<std::string> lines;
        for (const std::string& line : console)
            if (!lines.empty() || line.rfind(first, 0) == 0) lines.push_back(line);
        return lines;
    }

    std::unique_ptr<testbed::ui::SessionPage> page;
    std::ostringstream logText;
    testbed::DrawLogWriter log{logText};
    std::vector<std::string> console;
};

// A fixture plug-in, what the script does with it, and the one call the host must refuse.
struct Breaker {
    const char* label;    // the case's name: letters, digits and underscores
    std::string library;
    const char* name;     // its classId, as violations name it
    std::string script;   // after "plugin load LIBRARY"
    HostOp op;
    Violation::Kind rule;
    ThreadSide side;
    const char* logRecord;  // the draw log's record of the refused call
};

std::vector<Breaker> Breakers() {
    const std::string dir = FIXTURE_DIR;
    return {
        {"page_reads_the_local_car", dir + "/libbreaks_side.so", "PageReadsCar",
         "game offline\ncar place 0 -500 17\npage open\nframes 2\n", HostOp::GetLocalCar, Violation::Kind::Side,
         ThreadSide::Ui,
         R"("violation":"GameWrapper::GetLocalCar","rule":"side","side":"ui","plugin":"PageReadsCar"})"},
        {"canvas_drawn_on_from_Execute_work", dir + "/libbreaks_handle.so", "KeepsCanvas", "frames 3\n",
         HostOp::DrawLine, Violation::Kind::Handle, ThreadSide::Game,
         R"("violation":"CanvasWrapper::DrawLine","rule":"handle","side":"game","plugin":"KeepsCanvas"})"},
    };
}

// Each case in a session of its own.
class HostRuleBroken : public HostRules, public ::testing::WithParamInterface<Breaker> {};

TEST_P(HostRuleBroken, IsRefusedRecordedAndCountedInPluginList) {
    const Breaker& c = GetParam();
    Run("plugin load " + c.library + "\n" + c.script + "plugin list");
    const std::vector<Violation> violations = host().Violations();
    ASSERT_FALSE(violations.empty());
    const Violation& first = violations.front();
    EXPECT_EQ(first.op, c.op);
    EXPECT_EQ(first.kind, c.rule);
    EXPECT_EQ(first.side, c.side);
    EXPECT_EQ(first.plugin, c.name);
    for (const Violation& v : violations) EXPECT_EQ(v.plugin, c.name);
    // Refused: the call's effect never reached the world or the canvas.
    for (const auto& frame : frames)
        for (const testbed::DrawnLine& line : testbed::LinesDrawn(frame))
            EXPECT_EQ(line.from.X, 10.0f) << "only the drawable's own line";
    EXPECT_NE(logText.str().find(c.logRecord), std::string::npos) << logText.str();
    const std::vector<std::string> listed = ConsoleFrom("plugin " + std::string(c.name));
    ASSERT_EQ(listed.size(), 3u);  // the plug-in, its drawable, its violations
    EXPECT_EQ(listed[2], "  violations " + std::to_string(violations.size()) + " (side " +
                             std::to_string(c.rule == Violation::Kind::Side ? violations.size() : 0) + ", handle " +
                             std::to_string(c.rule == Violation::Kind::Handle ? violations.size() : 0) + ")");
}

INSTANTIATE_TEST_SUITE_P(Breakers, HostRuleBroken, ::testing::ValuesIn(Breakers()),
                         [](const ::testing::TestParamInfo<Breaker>& info) { return std::string(info.param.label); });

TEST_F(HostRules, AGameSideCallFromThePageGetsANullHandleEvenWithACarInTheWorld) {
    host().journal().setCallLogging(true);
    Run("plugin load " + std::string(FIXTURE_DIR) + "/libbreaks_side.so\ngame offline\ncar place 0 -500 17\n"
        "page open\npage rows\n");
    ASSERT_NE(host().world().localCar(), 0u);
    // The page shows what the null handle said; the refused host call was never logged as made.
    EXPECT_NE(logText.str().find(R"({"kind":"text","label":"local car: none"})"), std::string::npos) << logText.str();
    EXPECT_EQ(logText.str().find(R"("host":"GetLocalCar")"), std::string::npos);
    const std::vector<Violation> violations = host().Violations();
    ASSERT_GE(violations.size(), 2u);
    EXPECT_EQ(violations[0].op, HostOp::GetLocalCar);
    EXPECT_EQ(violations[1].op, HostOp::ActorIsNull) << "the page asked the null handle whether it is null";
}

// The plug-in draws, hooks, queues work from its page and changes its settings there
// without one call from the wrong side or one stale canvas.
TEST_F(HostRules, ThePluginKeepsEveryRule) {
    Run(OfflineGameWithBall() + "car place 0 -500 17\nhit 0 0 0\nframes 2\npage open\n"
        "page click \"Render ring indicator\"\npage set Distance 30\npage pick \"Ring color\" FF0000FF\nframes 2\n"
        "plugin list\npage close\nplugin unload Orbwick\n");
    EXPECT_EQ(host().variables().Find("ring_size")->text, "30");
    EXPECT_EQ(host().ViolationCount(), 0u);
    EXPECT_EQ(logText.str().find("\"violation\""), std::string::npos);
    for (const std::string& line : console) EXPECT_EQ(line.find("violations"), std::string::npos) << line;
}

// --- the program -----------------------------------------------------------------------------

// Runs a script through the testbed program, its draw log going to `log`.
ProgramRun RunScript(const std::string& script, const std::string& log) {
    const std::string dir = ::testing::TempDir() + "/host-rules";
    std::filesystem::create_directories(dir);
    const std::string scriptPath = dir + "/run.script";
    std::ofstream(scriptPath) << script;
    return RunTestbedProgram(scriptPath + " --log " + log);
}

TEST(HostRulesProgram, ARunWithABrokenRuleExitsOneAndSaysWhoBrokeWhich) {
    const struct {
        const char* label;
        std::string script;
        std::string message;  // a part of the summary
    } cases[] = {
        {"side", "plugin load " + std::string(FIXTURE_DIR) + "/libbreaks_side.so\ngame offline\npage open\nframes 1\n",
         "'PageReadsCar' called GameWrapper::GetLocalCar from the UI side (the settings page); it is a game-side "
         "operation (world), so the host refused it"},
        {"handle", "plugin load " + std::string(FIXTURE_DIR) + "/libbreaks_handle.so\nframes 3\n",
         "2 times: 'KeepsCanvas' called CanvasWrapper::DrawLine on a canvas outside its drawable call"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string log = ::testing::TempDir() + "/host-rules.jsonl";
        const ProgramRun run = RunScript(c.script, log);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("testbed: violation, "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("the host refused"), std::string::npos) << run.output;
        EXPECT_NE(ReadFileText(log).find("\"violation\":"), std::string::npos) << "the draw log has the record";
    }
    const ProgramRun clean = RunScript("plugin load Orbwick\ngame offline\npage open\nframes 2\n",
                                       ::testing::TempDir() + "/host-rules-clean.jsonl");
    EXPECT_EQ(clean.status, 0) << clean.output;
    EXPECT_EQ(clean.output.find("violation"), std::string::npos) << clean.output;
}

}  // namespace
}  // namespace e2e
