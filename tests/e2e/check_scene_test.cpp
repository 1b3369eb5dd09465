// The validator's fixed scene and scenarios/windows-frame.script are one scene: the script's
// command lines are the scene's own, and staging the scene draws the script's frame exactly.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Testbed.h"
#include "Testbed/check/CheckScene.h"
#include "Testbed/host/FrameStep.h"

namespace e2e {
namespace {

const std::string kScenario = std::string(SCENARIO_DIR) + "/windows-frame.script";

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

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
    const std::string script = Slurp(kScenario);
    ASSERT_FALSE(script.empty()) << "cannot read " << kScenario;
    EXPECT_EQ(CommandLines(script), testbed::CheckSceneScript());
}

TEST_F(Testbed, TheStagedCheckSceneDrawsTheScenariosFrame) {
    Run(Slurp(kScenario));
    ASSERT_EQ(frames.size(), 1u);
    const std::string scripted = CanvasText(LastFrame());
    ASSERT_NE(scripted.find("DrawLine"), std::string::npos) << "the scenario's frame drew nothing";

    // A new host (one per process): the plug-in loaded, the scene staged as the validator
    // stages it, and one frame step.
    session.reset();
    SetUp();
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

}  // namespace
}  // namespace e2e
