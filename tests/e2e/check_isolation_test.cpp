// `testbed --check` as plug-in validators run one: every call into the plug-in in a child
// process under a watchdog, so that a plug-in that faults, aborts, exits or hangs fails the
// check that was running, with the cause, exit 1 and a report; levels that load the library
// again and again and run it over seeded worlds and seeded page input; checks chosen by name.
// The watchdog is the parent's: nothing the plug-in writes on the channel feeds or starves
// it, and no child outlives the testbed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ProgramRun.h"
#include "FileText.h"
#include "FixturePlugins.h"

extern char** environ;

namespace e2e {
namespace {

const std::string kPageless = std::string(FIXTURE_DIR) + "/libpageless_plugin.so";
const std::string kPlugin = ORBWICK_PLUGIN_PATH;

// An environment variable for the programs this test starts, for as long as it lives.
struct Environment {
    Environment(const char* name, const std::string& value) : name(name) { setenv(name, value.c_str(), 1); }
    ~Environment() { unsetenv(name); }
    const char* name;
};

// MISBEHAVING_PLUGIN for the programs this test starts.
struct Misbehave : Environment {
    explicit Misbehave(const std::string& how) : Environment("MISBEHAVING_PLUGIN", how) {}
};

std::string Report(const std::string& name) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string file = std::string(test->name()) + "-" + name + ".json";
    std::replace(file.begin(), file.end(), '/', '-');  // a parameterised test's name has a slash
    return ::testing::TempDir() + "/" + file;
}

std::string VerdictLine(const std::string& output) {
    const size_t at = output.rfind("verdict: ");
    return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
}

// The state printed for a check ("pass", "FAIL", "skip", "warn"), or "" when not printed.
std::string StateOf(const std::string& output, const std::string& check) {
    std::istringstream lines(output);
    std::string state;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string bracket, name;
        words >> bracket >> name;
        if (name == check && bracket.size() == 6 && bracket.front() == '[') state = bracket.substr(1, 4);
    }
    return state;
}

// One way of taking the process down, the cause the check gives for it, and the watchdog's
// time for each call: the default for the ways that end the process, a short one where the
// plug-in hangs, so the test waits it out quickly (the calls before it still get their answer
// in time on a busy machine under the sanitizers).
struct Way {
    const char* how;
    const char* cause;
    const char* timeout;
};

// An entry point the plug-in misbehaves in, and the check that is running when it does.
struct Place {
    const char* where;
    const char* check;
};

// How GoogleTest and ctest print a case: the way and the entry point, not their bytes.
void PrintTo(const Way& way, std::ostream* out) { *out << way.how; }
void PrintTo(const Place& place, std::ostream* out) { *out << place.where; }

class CheckIsolation : public ::testing::TestWithParam<std::tuple<Way, Place>> {};

// Each way of taking the process down (exit runs the process's exit handlers, _exit none), in
// each entry point: the check that was running fails with the cause, the verdict says so, the
// exit status is 1 and the report (an old one was there before) says so too. Each way in each
// entry point is a test of its own, so that they run side by side (the hangs wait out their
// watchdog).
TEST_P(CheckIsolation, APluginThatTakesTheProcessDownFailsTheRunningCheckWithTheCause) {
    const auto& [way, place] = GetParam();
    const std::string report = Report("down");
    std::ofstream(report) << "an old report of an earlier run";
    const Misbehave misbehaving(std::string(way.how) + ":" + place.where);
    const ProgramRun run =
        RunTestbedProgram("--check " + kMisbehaving + " --timeout " + way.timeout + " --report " + report);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(StateOf(run.output, place.check), "FAIL") << run.output;
    const std::string verdict = VerdictLine(run.output);
    EXPECT_EQ(verdict.rfind("verdict: FAIL - " + kMisbehaving + ": " + place.check + ": ", 0), 0u) << run.output;
    EXPECT_NE(verdict.find(way.cause), std::string::npos) << run.output;
    const std::string json = ReadFileText(report);
    EXPECT_NE(json.find("\"verdict\":\"fail\""), std::string::npos) << json;
    EXPECT_NE(json.find("{\"name\":\"" + std::string(place.check) + "\",\"passed\":false"), std::string::npos)
        << json;
    EXPECT_NE(json.find(way.cause), std::string::npos) << json;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CheckIsolation,
    ::testing::Combine(::testing::Values(Way{"fault", "crashed with signal SIGSEGV (Segmentation fault)", "5"},
                                         Way{"abort", "crashed with signal SIGABRT (Aborted)", "5"},
                                         Way{"exit", "the plug-in ended the process with status 0", "5"},
                                         Way{"_exit", "the plug-in ended the process with status 0", "5"},
                                         Way{"hang", "no answer in 2 s", "2"}),
                       ::testing::Values(Place{"createFn", "create"}, Place{"onLoad", "load"},
                                         Place{"frame", "frame"}, Place{"page", "settings"},
                                         Place{"onUnload", "unload"}, Place{"destroyFn", "unload"})),
    [](const ::testing::TestParamInfo<std::tuple<Way, Place>>& info) {
        const Way& way = std::get<0>(info.param);
        return std::string(way.how[0] == '_' ? "underscore_exit" : way.how) + "_in_" + std::get<1>(info.param).where;
    });

// Level 1 loads the library once; the top level loads it a hundred times more, measures the
// heap across the cycles and names the cycle that broke.
TEST(CheckLevels, FaultsThatOnlyRepeatedLoadsShowFailTheTopLevelByName) {
    const struct {
        const char* how;
        std::string topLevelVerdict;  // how the top level's verdict begins after "cycles: "
    } cases[] = {
        {"leak", "the heap in use grew by "},
        {"fault:second-load",
         "cycle 1 of 100 (load 2 of the library in this process): onLoad: crashed with signal SIGSEGV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const Misbehave misbehaving(c.how);
        const ProgramRun once = RunTestbedProgram("--check " + kMisbehaving);
        EXPECT_EQ(once.status, 0) << once.output;
        const ProgramRun top = RunTestbedProgram("--check " + kMisbehaving + " --level 3");
        EXPECT_EQ(top.status, 1) << top.output;
        EXPECT_EQ(VerdictLine(top.output).rfind("verdict: FAIL - " + kMisbehaving + ": cycles: " + c.topLevelVerdict, 0),
                  0u)
            << top.output;
    }
}

// The real plug-in passes every level; the top level runs every check there is.
TEST(CheckLevels, ThePluginPassesEveryLevel) {
    const char* deeper[] = {"worlds", "page-input", "ui-thread", "cycles"};
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        const ProgramRun run = RunTestbedProgram("--check " + kPlugin + " --level " + std::to_string(level));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("level " + std::to_string(level) + ", seed 20240611"), std::string::npos)
            << "the default seed is printed\n" << run.output;
        for (const char* check : deeper) {
            const bool runs = level == 3 || (level == 2 && std::string(check) != "page-input" &&
                                             std::string(check) != "ui-thread");
            EXPECT_EQ(StateOf(run.output, check), runs ? "pass" : "") << check << "\n" << run.output;
        }
    }
}

// A plug-in without a settings page is valid in this host: the page's checks are skipped.
TEST(CheckSelection, APluginWithoutASettingsPagePassesWithThePageSkipped) {
    const ProgramRun run = RunTestbedProgram("--check " + kPageless + " --level 3");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* check : {"settings", "page-input", "ui-thread"})
        EXPECT_EQ(StateOf(run.output, check), "skip") << check << "\n" << run.output;
    EXPECT_NE(run.output.find("the plug-in has no settings page"), std::string::npos) << run.output;
    // (A sanitizer build may warn about the fixture's exports: the warning's words sit between.)
    const std::string verdict = VerdictLine(run.output);
    EXPECT_EQ(verdict.rfind("verdict: PASS - " + kPageless + ": all 20 checks passed", 0), 0u) << verdict;
    const std::string skipped = "; 3 skipped: settings, page-input, ui-thread";
    EXPECT_EQ(verdict.substr(verdict.size() - std::min(verdict.size(), skipped.size())), skipped) << verdict;
}

// Checks chosen by name: what is left out is printed as [skip], never counted as passed, and
// the report says so; every check that ran has its time in both.
TEST(CheckSelection, SkippedChecksArePrintedAndReportedAndNeverCountAsPassed) {
    const struct {
        const char* choice;
        std::vector<std::string> skipped;
        std::vector<std::string> ran;
    } cases[] = {
        {"--skip frame,settings,symbols", {"frame", "settings", "symbols"}, {"file", "probe", "load", "sides", "verify"}},
        {"--only probe", {"file", "symbols", "open", "load", "frame", "verify"}, {"probe"}},
        {"--only frame", {"file", "probe", "settings", "sides"}, {"open", "load", "frame", "unload"}},
    };
    const std::string report = Report("chosen");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        const ProgramRun run = RunTestbedProgram("--check " + kPlugin + " " + c.choice + " --report " + report);
        EXPECT_EQ(run.status, 0) << run.output;
        const std::string json = ReadFileText(report);
        for (const std::string& name : c.skipped) {
            EXPECT_EQ(StateOf(run.output, name), "skip") << name << "\n" << run.output;
            EXPECT_NE(json.find("{\"name\":\"" + name + "\",\"passed\":false,\"warning\":false,\"skipped\":true"),
                      std::string::npos)
                << name << "\n" << json;
        }
        for (const std::string& name : c.ran) {
            EXPECT_EQ(StateOf(run.output, name), "pass") << name << "\n" << run.output;
            EXPECT_TRUE(std::regex_search(json, std::regex("\\{\"name\":\"" + name +
                                                           "\",\"passed\":true,\"warning\":false,\"skipped\":false,"
                                                           "\"ms\":[0-9]+\\.[0-9]{3},")))
                << name << "\n" << json;
        }
        EXPECT_TRUE(std::regex_search(run.output, std::regex("\\[pass\\] " + c.ran[0] + " +.* \\([0-9]+\\.[0-9] ms\\)\n")))
            << run.output;
        std::smatch counted;
        const std::string verdict = VerdictLine(run.output);
        ASSERT_TRUE(std::regex_search(verdict, counted, std::regex("all ([0-9]+) checks passed; ([0-9]+) skipped: ")))
            << verdict;
        size_t passed = 0, skipped = 0;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            passed += line.rfind("  [pass] ", 0) == 0;
            skipped += line.rfind("  [skip] ", 0) == 0;
        }
        EXPECT_EQ(std::stoul(counted[1]), passed) << "only the checks that ran count as passed\n" << run.output;
        EXPECT_EQ(std::stoul(counted[2]), skipped) << run.output;
    }
}

TEST(CheckSelection, BadChoicesAreCommandLineErrors) {
    const struct {
        const char* label;
        std::string arguments;
        std::string message;  // a part of what the program says
    } cases[] = {
        {"an unknown check", "--only probe,frames", "--only: no check is named 'frames' (the checks: file, format,"},
        {"a check above the level", "--only cycles", "--only: 'cycles' runs from level 2 on; add --level 2"},
        {"--only with --skip", "--only frame --skip settings", "--only excludes --skip"},
        {"skipping a check a chosen one needs", "--skip load", "--skip: 'frame' needs 'load'"},
        {"skipping part of the file's one reading", "--skip format", "--skip: 'truncated' needs 'format'"},
        {"a level below 1", "--level 0", "--level takes a whole number from 1 to 3, not '0'"},
        {"a level above the top", "--level 4", "--level takes a whole number from 1 to 3, not '4'"},
        {"a timeout of no time", "--timeout 0", "--timeout takes a whole number from 1 to 3600, not '0'"},
        {"a timeout in words", "--timeout soon", "--timeout takes a whole number from 1 to 3600, not 'soon'"},
        {"a negative seed", "--seed -1", "--seed takes a whole number from 0 to 4294967295, not '-1'"},
        {"a seed past 32 bits", "--seed 4294967296", "--seed takes a whole number from 0 to 4294967295"},
        {"a level without a check", "--level 2 x.script", "--level requires --check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string arguments = std::string(c.label) == "a level without a check"
                                          ? c.arguments
                                          : "--check " + kPlugin + " " + c.arguments;
        const ProgramRun run = RunTestbedProgram(arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("verdict"), std::string::npos) << "nothing checked\n" << run.output;
    }
}

// The same seed gives the same run; another seed another one.
TEST(CheckLevels, TheSeedRepeatsTheWorldsExactly) {
    auto worlds = [](const std::string& seed) {
        const ProgramRun run = RunTestbedProgram("--check " + kPlugin + " --level 2 --only worlds --seed " + seed);
        EXPECT_EQ(run.status, 0) << run.output;
        const size_t at = run.output.find("[pass] worlds");
        if (at == std::string::npos) return std::string();
        std::string line = run.output.substr(at, run.output.find('\n', at) - at);
        EXPECT_NE(line.find("from seed " + seed + ","), std::string::npos) << line;
        // What the worlds gave, without their seed and time.
        line = line.substr(0, line.rfind(" ("));
        return std::regex_replace(line, std::regex("from seed [0-9]+"), "from seed S");
    };
    const std::string first = worlds("7");
    EXPECT_EQ(worlds("7"), first);
    EXPECT_NE(worlds("8"), first);
}

// Whatever the plug-in writes on the check's channel, or however it leaves it, the watchdog
// is the parent's: each call has its time from its start, a line has at most 64 KiB, a child
// that closes the channel and hangs is killed, a child that says it is done too early fails
// the check that was due, and values on the channel are checked. Each run fails the check
// that was running with the cause, exit 1, and leaves a report that is JSON, each check in it
// once.
TEST(CheckWatchdog, NothingOnTheChannelFeedsOrStarvesIt) {
    const struct {
        const char* label;
        const char* how;
        const char* writes;  // MISBEHAVING_PLUGIN_WRITES, for "write"
        const char* failed;  // the check that fails
        const char* cause;   // how the verdict's reason begins after "CHECK: "
    } cases[] = {
        {"a console line every 0.2 s", "feed:onLoad", "", "load", "onLoad: no answer in 1 s"},
        {"bytes without a newline", "flood:onLoad", "", "load",
         "onLoad: the check's channel broke: a line of more than 65536 bytes"},
        {"the channel closed, then a hang", "close-channel+hang:onLoad", "", "load", "onLoad: no answer in 1 s"},
        {"'done', then exit 0, in the first frame", "write+_exit:frame", "done\n", "frame",
         "a frame (the ball-hit hook, the drawables): the check's child said it was done and ended with status 0, "
         "but this check never reported"},
        {"a time that is not a number", "write:onLoad", "check\tload\tpass\tnan\tforged\n", "load",
         "onLoad: the check's channel broke: 'check\\tload\\tpass\\tnan\\tforged' is no result of a check"},
        {"a check reported twice", "write:onLoad", "check\tfile\tpass\t1\tagain\n", "load",
         "onLoad: the check's channel broke: 'check\\tfile\\tpass\\t1\\tagain': 'file' reported already"},
        {"a check of no level", "write:onLoad", "check\tcycles\tpass\t1\tforged\n", "load",
         "onLoad: the check's channel broke: 'check\\tcycles\\tpass\\t1\\tforged' names no check of this level"},
        {"an empty line", "write:createFn", "\n", "create",
         "createFn: the check's channel broke: '' is no message of the check"},
        // What the parent cannot tell from the truth (documented), until the process dies.
        {"every check forged, then an abort", "write+abort:onLoad",
         "check\tload\tpass\t1\tf\ncheck\tframe\tpass\t1\tf\ncheck\tsettings\tpass\t1\tf\ncheck\tsides\tpass\t1\tf\n"
         "check\thandles\tpass\t1\tf\ncheck\tunload\tpass\t1\tf\ncheck\tverify\tpass\t1\tf\ndone\n",
         "load", "crashed with signal SIGABRT (Aborted), after the last check"},
    };
    const std::string report = Report("channel");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Misbehave misbehaving(c.how);
        const Environment writes("MISBEHAVING_PLUGIN_WRITES", c.writes);
        const ProgramRun run = RunTestbedProgram("--check " + kMisbehaving + " --timeout 1 --report " + report);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(StateOf(run.output, c.failed), "FAIL") << run.output;
        EXPECT_EQ(VerdictLine(run.output).rfind("verdict: FAIL - " + kMisbehaving + ": " + c.failed + ": " + c.cause, 0),
                  0u)
            << run.output;
        nlohmann::json json;
        ASSERT_NO_THROW(json = nlohmann::json::parse(ReadFileText(report))) << ReadFileText(report);
        EXPECT_EQ(json["verdict"], "fail");
        std::set<std::string> names;
        for (const auto& check : json["checks"]) {
            EXPECT_TRUE(names.insert(check["name"].get<std::string>()).second) << check["name"] << " twice";
            EXPECT_TRUE(check["ms"].is_number()) << check;
        }
        EXPECT_TRUE(names.count(c.failed)) << json;
    }
}

// A plug-in slow in every call cannot stretch the whole check: at its overall limit (set
// small here, 600 s by default) the check that was running fails, named; the limit set badly
// is a command-line error.
TEST(CheckWatchdog, TheWholeCheckHasALimit) {
    {
        const Misbehave misbehaving("hang:createFn");
        const Environment limit("TESTBED_CHECK_LIMIT_SECONDS", "2");
        const ProgramRun run = RunTestbedProgram("--check " + kMisbehaving + " --timeout 30");
        EXPECT_EQ(run.status, 1) << run.output;
        const std::string verdict = VerdictLine(run.output);
        EXPECT_EQ(verdict.rfind("verdict: FAIL - " + kMisbehaving + ": create: createFn: the check ran past 2 s", 0), 0u)
            << run.output;
    }
    for (const char* bad : {"0", "soon", "86401"}) {
        SCOPED_TRACE(bad);
        const Environment limit("TESTBED_CHECK_LIMIT_SECONDS", bad);
        const ProgramRun run = RunTestbedProgram("--check " + kPlugin);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(std::string("TESTBED_CHECK_LIMIT_SECONDS: takes a whole number of seconds from 1 to "
                                              "86400, not '") + bad + "'"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("verdict"), std::string::npos) << run.output;
    }
}

// The testbed started with its output thrown away; its process id.
pid_t StartTestbed(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {TESTBED_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Signals as a shell's foreground job gets them, whatever this process inherited.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// A process's parent and state letter from /proc, or none when it is gone.
// A file of /proc, read whole; empty when the process is gone (it may go while it is read,
// which a stream reports by throwing).
std::string ProcText(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(fd);
    return text;
}

std::optional<std::pair<pid_t, char>> ParentAndState(pid_t pid) {
    const std::string text = ProcText("/proc/" + std::to_string(pid) + "/stat");
    if (text.empty()) return std::nullopt;
    const size_t close = text.rfind(')');  // the name in parentheses may hold spaces
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(text.substr(close + 1));
    char state = '?';
    pid_t parent = 0;
    rest >> state >> parent;
    return std::make_pair(parent, state);
}

// The first child of `parent` whose command line holds `word`, waited for up to 20 s.
pid_t ChildWith(pid_t parent, const std::string& word) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t pid = std::stoi(name);
            const auto found = ParentAndState(pid);
            if (!found || found->first != parent) continue;
            if (ProcText((entry.path() / "cmdline").string()).find(word) != std::string::npos) return pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// Gone, or a zombie that nothing runs in any more, within 10 s.
bool EndsSoon(pid_t pid) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        const auto found = ParentAndState(pid);
        if (!found || found->second == 'Z' || found->second == 'X') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A child that hangs (the check's child in onLoad, a script's probe of a library whose
// initialiser never returns) ends with the testbed, however the testbed ends: by SIGKILL,
// which it cannot see, or by Ctrl-C or SIGTERM.
TEST(CheckWatchdog, NoChildOutlivesTheTestbed) {
    const std::string dir = ::testing::TempDir();
    const std::string script = dir + "/probe-hangs.script";
    std::ofstream(script) << "plugin load " << STRAY_DIR << "/init_hangs/libstray_init_hangs.so\nframes 1\n";
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        const char* child;  // a word of the child's command line
        int signal;
    } cases[] = {
        {"--check, SIGKILL", {"--check", kMisbehaving, "--timeout", "20"}, "--isolated-check", SIGKILL},
        {"--check, SIGINT", {"--check", kMisbehaving, "--timeout", "20"}, "--isolated-check", SIGINT},
        {"a script's probe, SIGTERM", {script, "--timeout", "20"}, "testbed-probe", SIGTERM},
        {"a script's probe, SIGKILL", {script, "--timeout", "20"}, "testbed-probe", SIGKILL},
    };
    const Misbehave misbehaving("hang:onLoad");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const pid_t testbed = StartTestbed(c.arguments);
        ASSERT_GT(testbed, 0);
        const pid_t child = ChildWith(testbed, c.child);
        EXPECT_GT(child, 0) << "the child never started";
        kill(testbed, c.signal);
        int status = 0;
        waitpid(testbed, &status, 0);
        if (child > 0) {
            EXPECT_TRUE(EndsSoon(child)) << "the child " << child << " outlived the testbed";
            kill(child, SIGKILL);  // should it still run, the test leaves nothing behind
        }
    }
}

}  // namespace
}  // namespace e2e
