// The testbed program as a user runs it: the same script gives the same draw log twice,
// and a bad script is refused with a non-zero exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "FileText.h"

namespace {

int RunTestbed(const std::string& arguments) {
    const std::string command = std::string(TESTBED_PROGRAM) + " " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TestbedProgram, SameScriptGivesTheSameLogByteForByte) {
    const std::string dir = ::testing::TempDir();
    ASSERT_EQ(RunTestbed(std::string(SCENARIO_DIR) + "/example.script --calls --log " + dir + "/a.jsonl"), 0);
    ASSERT_EQ(RunTestbed(std::string(SCENARIO_DIR) + "/example.script --calls --log " + dir + "/b.jsonl"), 0);
    const std::string a = e2e::ReadFileText(dir + "/a.jsonl");
    EXPECT_GT(a.size(), 10000u);
    EXPECT_EQ(a, e2e::ReadFileText(dir + "/b.jsonl"));
    EXPECT_NE(a.find("\"call\":\"DrawLine\""), std::string::npos);
}

// With the settings page on a UI thread of its own, a script gives the same log, byte for
// byte: every UI frame is handed over whole, page commands wait for theirs.
TEST(TestbedProgram, AUiThreadLeavesTheLogUnchanged) {
    const std::string dir = ::testing::TempDir();
    for (const char* scenario : {"default.script", "example.script"}) {
        SCOPED_TRACE(scenario);
        const std::string script = std::string(SCENARIO_DIR) + "/" + scenario;
        ASSERT_EQ(RunTestbed(script + " --calls --log " + dir + "/same.jsonl"), 0);
        ASSERT_EQ(RunTestbed(script + " --calls --ui-thread --log " + dir + "/threaded.jsonl"), 0);
        const std::string same = e2e::ReadFileText(dir + "/same.jsonl");
        EXPECT_GT(same.size(), 10000u);
        EXPECT_EQ(same, e2e::ReadFileText(dir + "/threaded.jsonl"));
    }
    EXPECT_NE(e2e::ReadFileText(std::string(SCENARIO_DIR) + "/default.script").find("\npage open"), std::string::npos)
        << "the comparison covers page commands";
}

// Runs the program and keeps what it printed on standard error.
struct Outcome {
    int status;
    std::string errors;
};

Outcome RunTestbedKeepingErrors(const std::string& arguments) {
    // One file per test: tests of this program may run side by side.
    const std::string errors = ::testing::TempDir() + "/testbed-errors-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    const std::string command = std::string(TESTBED_PROGRAM) + " " + arguments + " >/dev/null 2>" + errors;
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, e2e::ReadFileText(errors)};
}

// Scripts and command lines a careless user gives: each ends with its exit status and a
// message that names the file and line, or the option, and why; nothing runs after a refusal.
TEST(TestbedProgram, RefusesBadScriptsAndClashingOutputsWithTheirReason) {
    const std::string dir = ::testing::TempDir() + "/refusals";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/pictures/frames");
    const std::string bad = dir + "/bad.script", good = dir + "/good.script";
    std::ofstream(bad) << "game offline\nball place here\n";
    std::ofstream(good) << "game offline\nframes 1\n";
    const std::string noGame = dir + "/no-game.script", noCar = dir + "/no-car.script", huge = dir + "/huge.script";
    std::ofstream(noGame) << "ball place 0 0 100\nframes 1\n";
    std::ofstream(noCar) << "game offline\ncar remove ghost\n";
    std::ofstream(huge) << "game offline\ncamera size 8193 720\nframes 1\n";
    const std::string goodText = e2e::ReadFileText(good);
    // The same script under a second name (a hard link): still the script itself.
    std::filesystem::create_hard_link(good, dir + "/linked.script");
    // A script whose name is one a run with --render writes.
    std::filesystem::copy_file(good, dir + "/pictures/contact-sheet.png");

    struct Case {
        const char* name;
        std::string arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"a bad line", bad, 1, bad + ":2: "},
        {"a bad line's reason", bad, 1, "usage: ball place X Y Z | ball velocity VX VY VZ | ball remove"},
        {"a missing script", bad + "-missing", 2, "cannot read script"},
        // Refused by the world itself, while running, with the line.
        {"a ball without a game event", noGame, 1, noGame + ":1: no game event to put a ball in: use 'game offline' first"},
        {"a car that is not there", noCar, 1, noCar + ":2: there is no car named 'ghost'"},
        // A picture size is refused with its line before the first frame; sizes up to the
        // command's own 8192 are all within what Mesa's renderer makes (16384 a side).
        {"a picture too large, rendered", huge + " --render " + dir + "/huge-pictures", 1,
         huge + ":2: camera size takes two whole numbers from 16 to 8192"},
        {"a directory as the script", dir, 2, "is a directory"},
        {"the log is the script", good + " --log " + good, 2, "is the script itself"},
        {"the log is the script by another name", good + " --log " + dir + "/linked.script", 2, "is the script itself"},
        {"the log is the script by a longer path", good + " --log " + dir + "/pictures/../good.script", 2,
         "is the script itself"},
        {"the log is a picture of the run", good + " --render " + dir + "/pictures --log " + dir + "/pictures/contact-sheet.png",
         2, "one of the pictures"},
        {"the log is a frame of the run", good + " --render " + dir + "/pictures --log " + dir + "/pictures/frames/frame-00001.png",
         2, "one of the pictures"},
        {"the script is a picture of the run", dir + "/pictures/contact-sheet.png --render " + dir + "/pictures", 2,
         "the run would overwrite it"},
        // Command lines: every mistake exits 2 and names the option.
        {"no script", "", 2, "usage: testbed [OPTIONS] SCRIPT"},
        {"an unknown option", good + " --no-such-option", 2, "--no-such-option"},
        {"two scripts", good + " " + bad, 2, "not expected: " + bad},
        {"an option without its value", good + " --log", 2, "--log: 1 required FILE missing"},
        {"a count that is not a number", good + " --render " + dir + "/pictures --png-every ten", 2,
         "--png-every takes a whole number from 0, not 'ten'"},
        {"a negative count", good + " --render " + dir + "/pictures --png-every -1", 2,
         "--png-every takes a whole number from 0, not '-1'"},
        {"a contact sheet of frame 0", good + " --render " + dir + "/pictures --sheet 10,0", 2,
         "--sheet takes frame numbers like 10,60,120, not '10,0'"},
        {"window pictures of 0", good + " --window --window-frames 0", 2, "--window-frames takes a whole number from 1"},
        {"an unknown window key", good + " --window --window-keys 5:enter", 2, "--window-keys takes PICTURE:KEY presses"},
        {"a hold that ends before it starts", good + " --window --window-keys 9-5:w", 2, "FIRST-LAST:KEY holds"},
        {"a window option without the window", good + " --window-frames 3", 2, "--window-frames requires --window"},
        {"the window and pictures at once", good + " --window --render " + dir + "/pictures", 2, "excludes"},
        {"a report without a check", good + " --report " + dir + "/report.json", 2, "--report requires --check"},
        // An output never makes the folder it goes in; --render makes its own, first, so a
        // log inside it can be opened.
        {"a log in a folder that does not exist", good + " --log " + dir + "/no/such/log.jsonl", 2,
         "cannot write the draw log '" + dir + "/no/such/log.jsonl': No such file or directory"},
        {"a log in a fresh picture folder", good + " --render " + dir + "/fresh/ --png-every 0 --no-animation --log " +
         dir + "/fresh/draw-log.jsonl", 0, "draw log: " + dir + "/fresh/draw-log.jsonl"},
        // An empty path names no file: a bad command line, not "no output".
        {"an empty log", good + " --log ''", 2, "--log: an empty path names no file"},
        {"an empty picture folder", good + " --render ''", 2, "--render: an empty path names no file"},
        {"an empty plug-in folder", good + " --plugins ''", 2, "--plugins: an empty path names no file"},
        {"an empty screenshot", good + " --window --window-screenshot ''", 2,
         "--window-screenshot: an empty path names no file"},
        {"an empty library", "--check ''", 2, "--check: an empty path names no file"},
        {"an empty report", "--check " ORBWICK_PLUGIN_PATH " --report ''", 2, "--report: an empty path names no file"},
        {"an empty scene", "--check " ORBWICK_PLUGIN_PATH " --check-scene ''", 2,
         "--check-scene: an empty path names no file"},
        // An empty check name anywhere in a list, the list itself included.
        {"no checks named", "--check " ORBWICK_PLUGIN_PATH " --only ''", 2,
         "--only '' has an empty check name; give names separated by commas"},
        {"an empty name last", "--check " ORBWICK_PLUGIN_PATH " --only file,", 2,
         "--only 'file,' has an empty check name"},
        {"an empty name first", "--check " ORBWICK_PLUGIN_PATH " --skip ,frame", 2,
         "--skip ',frame' has an empty check name"},
        {"an empty name between", "--check " ORBWICK_PLUGIN_PATH " --skip frame,,settings", 2,
         "--skip 'frame,,settings' has an empty check name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = RunTestbedKeepingErrors(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << outcome.errors;
        EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
    }
    EXPECT_EQ(e2e::ReadFileText(good), goodText) << "a refused run must leave the script as it was";
    EXPECT_EQ(e2e::ReadFileText(dir + "/pictures/contact-sheet.png"), goodText);
    EXPECT_FALSE(std::filesystem::exists(dir + "/huge-pictures/frames/frame-00001.png")) << "no frame ran";
    EXPECT_FALSE(std::filesystem::exists(dir + "/no")) << "no folder is made for a log";
}

// Each command's usage is written once, in the command table: `--commands` prints it, refused
// lines quote it, and the documentation names every form of it as it is written there.
TEST(TestbedProgram, TheDocumentationNamesEveryFormOfEveryCommand) {
    const std::string out = ::testing::TempDir() + "/testbed-commands.txt";
    const int status = std::system((std::string(TESTBED_PROGRAM) + " --commands >" + out + " 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string docs = e2e::ReadFileText(std::string(DOCS_DIR) + "/testbed.md");
    std::istringstream lines(e2e::ReadFileText(out));
    int forms = 0;
    for (std::string line; std::getline(lines, line);) {
        // Help sentences are indented; the last entry stands for every host console line.
        if (line.empty() || line[0] == ' ' || line.starts_with("NAME ")) continue;
        for (size_t start = 0;;) {
            const size_t bar = line.find(" | ", start);
            const std::string form = line.substr(start, bar - start);
            std::string cell;  // as a Markdown table cell writes it: its bars escaped
            for (char c : form) cell += c == '|' ? std::string("\\|") : std::string(1, c);
            EXPECT_NE(docs.find("`" + cell + "`"), std::string::npos) << "docs/testbed.md lacks `" << cell << "`";
            ++forms;
            if (bar == std::string::npos) break;
            start = bar + 3;
        }
    }
    EXPECT_GE(forms, 40) << "every command's forms were read";
}

// The draw log's example in the documentation is a real run's: its script, run, logs the
// example's records first, byte for byte.
TEST(TestbedProgram, TheDocumentedDrawLogExampleIsWhatItsScriptLogs) {
    const std::string docs = e2e::ReadFileText(std::string(DOCS_DIR) + "/testbed.md");
    // The fenced block that starts at or after `from`; `next` is set past its end.
    auto block = [&](size_t from, size_t& next) {
        const size_t open = docs.find("```\n", from);
        if (open == std::string::npos) return std::string();
        const size_t close = docs.find("```\n", open + 4);
        if (close == std::string::npos) return std::string();
        next = close + 4;
        return docs.substr(open + 4, close - (open + 4));
    };
    size_t next = docs.find("Example: the script");
    ASSERT_NE(next, std::string::npos) << "docs/testbed.md has no draw log example";
    const std::string script = block(next, next);
    const std::string expected = block(next, next);
    ASSERT_NE(script.find("frames 1"), std::string::npos) << script;
    ASSERT_NE(expected.find("\"call\":\"DrawLine\""), std::string::npos) << expected;

    const std::string dir = ::testing::TempDir();
    {
        std::ofstream(dir + "/docs-example.script") << script;
    }
    ASSERT_EQ(RunTestbed(dir + "/docs-example.script --log " + dir + "/docs-example.jsonl"), 0);
    const std::string log = e2e::ReadFileText(dir + "/docs-example.jsonl");
    EXPECT_GT(log.size(), expected.size()) << "the example is abridged: the log goes on";
    EXPECT_EQ(log.substr(0, expected.size()), expected);
}

// A frame that draws more than the host's frame record first has room for (4096 records)
// logs every record, in the order drawn, in that frame and in the next one, which starts
// from the room the first one grew to.
TEST(TestbedProgram, AFrameOfMoreThan4096RecordsLogsEveryRecordInOrder) {
    const std::string dir = ::testing::TempDir();
    {
        std::ofstream(dir + "/many-lines.script") << "plugin load " << FIXTURE_DIR << "/libmany_lines.so\nframes 2\n";
    }
    ASSERT_EQ(RunTestbed(dir + "/many-lines.script --log " + dir + "/many-lines.jsonl"), 0);
    // Each frame's canvas records, each as "call":... to the end of its line.
    std::map<int, std::vector<std::string>> callsOf;
    std::istringstream log(e2e::ReadFileText(dir + "/many-lines.jsonl"));
    for (std::string line; std::getline(log, line);) {
        const size_t call = line.find("\"call\":");
        if (call != std::string::npos) callsOf[std::stoi(line.substr(line.find(':') + 1))].push_back(line.substr(call));
    }
    ASSERT_EQ(callsOf.size(), 2u) << "canvas records in frames 1 and 2 only";
    constexpr int kLines = 5000;  // as tests/fixtures/ManyLines.cpp draws them
    for (const int frame : {1, 2}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const std::vector<std::string>& calls = callsOf[frame];
        ASSERT_EQ(calls.size(), 1u + 2 * kLines);
        EXPECT_EQ(calls[0], "\"call\":\"SetColor\",\"color\":[255,255,255,255]}");
        for (int i = 0; i < kLines; ++i) {
            const std::string x = std::to_string(i);
            ASSERT_TRUE(calls[1 + 2 * i].starts_with("\"call\":\"ProjectF\",\"in\":[" + x + ",0,0]"))
                << "record " << 1 + 2 * i << ": " << calls[1 + 2 * i];
            ASSERT_EQ(calls[2 + 2 * i], "\"call\":\"DrawLine\",\"from\":[" + x + ",0],\"to\":[" + x + ",1],\"width\":1}")
                << "record " << 2 + 2 * i;
        }
    }
}

// `--help` lists every option and the exit statuses, on standard output, and exits 0.
TEST(TestbedProgram, HelpListsTheOptionsAndTheExitStatuses) {
    const std::string out = ::testing::TempDir() + "/testbed-help.txt";
    const int status = std::system((std::string(TESTBED_PROGRAM) + " --help >" + out + " 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string help = e2e::ReadFileText(out);
    for (const char* expected :
         {"usage: testbed [OPTIONS] SCRIPT", "--log FILE", "--calls", "--plugins DIR", "--echo", "--render DIR",
          "--png-every N", "--no-animation", "--sheet LIST", "--window ", "--window-frames N",
          "--window-screenshot FILE", "--window-keys LIST", "--free-play", "--plugin NAME|PATH", "--shots DIR",
          "--record-play FILE", "--commands", "--check LIBRARY", "--report FILE",
          "--level N", "--seed N", "--timeout SECONDS", "--only NAMES", "--skip NAMES",
          "--help", "Exit status: 0 when every line ran, 1 when a line was refused",
          "a plug-in's fault that no line took", "2 for a bad command line",
          "130 or 143 when SIGINT or SIGTERM stopped the run"}) {
        EXPECT_NE(help.find(expected), std::string::npos) << expected << "\n" << help;
    }
}

}  // namespace
