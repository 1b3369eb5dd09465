// The validator's fixed scene and scenarios/windows-frame.script are one scene: the script's
// command lines are the scene's own, and staging the scene draws the script's frame exactly.
// An author's scene (--check-scene SCRIPT) takes the fixed scene's place.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ProgramRun.h"
#include "Testbed.h"
#include "Testbed/check/CheckScene.h"
#include "Testbed/host/FrameStep.h"
#include "FileText.h"

namespace e2e {
namespace {

const std::string kScenario = std::string(SCENARIO_DIR) + "/windows-frame.script";

// The script's command lines, trimmed, without comments and blank lines.
std::string CommandLines(const std::string& script) {
    std::istringstream in(script);
    std::string lines;
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
        lines += line + "\n";
    }
    return lines;
}

// Canvas calls as text, every float written exactly (hexadecimal), so equal texts mean
// equal calls, bit for bit.
std::string CanvasText(const std::vector<JournalEntry>& frame) {
    std::string text;
    auto add = [&](std::initializer_list<float> values) {
        for (float v : values) {
            char number[32];
            std::snprintf(number, sizeof number, " %a", double(v));
            text += number;
        }
        text += "\n";
    };
    for (const JournalEntry& e : frame) {
        if (e.kind == JournalEntry::Kind::SetColor) {
            text += "SetColor";
            add({e.color.R, e.color.G, e.color.B, e.color.A});
        } else if (e.kind == JournalEntry::Kind::ProjectF) {
            text += "ProjectF";
            add({e.in.X, e.in.Y, e.in.Z, e.out.X, e.out.Y});
        } else if (e.kind == JournalEntry::Kind::DrawLine) {
            text += "DrawLine";
            add({e.from.X, e.from.Y, e.to.X, e.to.Y, e.width});
        }
    }
    return text;
}

TEST(CheckScene, TheScenarioScriptIsTheScenesScript) {
    const std::string script = ReadFileText(kScenario);
    ASSERT_FALSE(script.empty()) << "cannot read " << kScenario;
    EXPECT_EQ(CommandLines(script), testbed::CheckSceneScript());
}

TEST_F(Testbed, TheStagedCheckSceneDrawsTheScenariosFrame) {
    Run(ReadFileText(kScenario));
    ASSERT_EQ(frames.size(), 1u);
    const std::string scripted = CanvasText(LastFrame());
    ASSERT_NE(scripted.find("DrawLine"), std::string::npos) << "the scenario's frame drew nothing";

    // A new host (one per process): the plug-in loaded, the scene staged as the validator
    // stages it, and one frame step.
    FreshSession();
    Run("plugin load Orbwick");
    testbed::StageCheckScene(host());
    host().journal().Clear();
    testbed::RunFrameStep(host(), testbed::kDefaultFrameStepNs);
    const std::string staged = CanvasText(host().journal().entries());
    // The first call that differs, rather than two frames' worth of text.
    std::istringstream a(scripted), b(staged);
    std::string fromScript, fromScene;
    for (int call = 1;; ++call) {
        fromScript.clear();
        fromScene.clear();
        const bool more = bool(std::getline(a, fromScript));
        if (!std::getline(b, fromScene) && !more) break;
        ASSERT_EQ(fromScene, fromScript) << "canvas call " << call;
    }
}

// The frame check judges what the plug-in draws after the author's scene: a scene where the
// ring shows passes, one with nothing to draw passes with a warning, a line the world refuses
// fails the frame with its line, and a scene that cannot be used is refused before anything runs.
TEST(CheckScene, AnAuthorsSceneTakesTheFixedScenesPlace) {
    const std::string scene = ::testing::TempDir() + "/author.script";
    const struct {
        const char* label;
        const char* text;  // nullptr: no file at all
        int status;
        const char* said;
    } cases[] = {
        {"the ring in view", "game offline\nball place 0 0 300\ncar place 0 -400 17\nring_enabled 1\n"
                             "camera at -900 -250 420 look 0 0 250\nframes 2\n",
         0, "[pass] frame         drew 42 lines in [153,153,153,255]"},
        {"nothing to draw", "game offline\n", 0, "[warn] frame         drew nothing after the scene"},
        {"a line the world refuses", "game offline\nball place 0 0 300\ngame menu\ncar place 0 0 17\n", 1,
         "[FAIL] frame         " },
        {"the refused line named", "game offline\nball place 0 0 300\ngame menu\ncar place 0 0 17\n", 1,
         "author.script:4: cars need a game: use 'game offline' first"},
        {"a plug-in line", "plugin load Orbwick\n", 2,
         ":1: the check loads the plug-in itself: a scene sets up the world, it loads no plug-in"},
        {"no file", nullptr, 2, "cannot read script"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::remove(scene.c_str());
        if (c.text) std::ofstream(scene) << c.text;
        const ProgramRun run = RunTestbedProgram("--check " ORBWICK_PLUGIN_PATH " --check-scene " + scene);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << c.said << "\n" << run.output;
    }
}

}  // namespace
}  // namespace e2e
