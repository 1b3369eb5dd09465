// The testbed program against files a careless or hostile user hands it: an output that is
// one of the run's inputs (the script, a trace it plays, a library it loads or checks, the
// check's scene) or another of its outputs, a file another run is writing, a file of /proc, a
// FIFO or a device where a file belongs, files past the size limit,
// and a trace line with thousands of cars. Each case runs from a shell in a folder of its
// own, and says the exit status, the message and the files that must be left as they were.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FileText.h"
#include "FixturePlugins.h"

namespace {

namespace fs = std::filesystem;

// Runs a shell file in `dir` with $TESTBED, $PLUGIN and $STRAY (the stray fixtures' folder)
// set; returns its exit status.
int RunShellFile(const fs::path& dir, const std::string& name, const std::string& text, const std::string& redirect) {
    // The runs here judge what reaches the disk and the exit status. Under the leak checker, a
    // run that loaded the renderer's libraries and then refused a file has been seen to lose its
    // status to LeakSanitizer's own crash at exit ("Tracer caught signal 11", exit 134), in some
    // layouts of the process and not others: the leak check is left to the other tests' runs.
    std::ofstream(dir / name) << "cd '" << dir.string() << "' || exit 99\n"
                              << "[ -n \"${ASAN_OPTIONS:-}\" ] && export ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"\n"
                              << "export TESTBED='" << TESTBED_PROGRAM << "' PLUGIN='" << ORBWICK_PLUGIN_PATH << "' STRAY='"
                              << STRAY_DIR << "'\n"
                              << text << "\n";
    const int status = std::system(("bash '" + (dir / name).string() + "' " + redirect).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct FileCase {
    const char* label;
    const char* setup;                   // shell lines that lay out the folder
    const char* command;                 // the shell line that runs the testbed
    int status;                          // its exit status
    const char* message;                 // a part of what it printed
    std::vector<const char*> unchanged;  // files whose bytes it must leave as they were
    const char* absent = "";             // a file that must not exist afterwards
};

// Lays out each case's folder, runs its command and judges what it did.
template <size_t N>
void RunCases(const std::string& prefix, const FileCase (&cases)[N]) {
    for (size_t i = 0; i < N; ++i) {
        const FileCase& c = cases[i];
        SCOPED_TRACE(c.label);
        const fs::path dir = fs::path(::testing::TempDir()) / (prefix + std::to_string(i));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_EQ(RunShellFile(dir, "setup.sh", c.setup, ""), 0);
        std::vector<std::string> before;
        for (const char* file : c.unchanged) before.push_back(e2e::ReadFileText(dir / file));
        EXPECT_EQ(RunShellFile(dir, "command.sh", c.command, "> '" + (dir / "out.txt").string() + "' 2>&1"), c.status);
        const std::string said = e2e::ReadFileText(dir / "out.txt");
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        for (size_t f = 0; f < c.unchanged.size(); ++f) {
            EXPECT_FALSE(before[f].empty()) << c.unchanged[f];
            EXPECT_TRUE(e2e::ReadFileText(dir / c.unchanged[f]) == before[f]) << c.unchanged[f] << " changed";
        }
        if (*c.absent) {
            EXPECT_FALSE(fs::exists(dir / c.absent)) << c.absent;
        }
        fs::remove_all(dir);  // sparse files of 300 MiB and copies of the plug-in: not kept
    }
}

// A script that starts an offline game with the ticked world, runs `line`, then two frames.
#define WORLD_SCRIPT(line) "printf 'game offline\\nphysics on\\n" line "\\nframes 2\\n' > run.script"
#define ONE_TRACE_LINE "echo '{\"time_ns\":0,\"ball\":null,\"cars\":[],\"hits\":[]}' > t.jsonl"

// A trace line with 20000 cars, each of which hits the ball: it plays to the end and leaves
// the file as it was. How its time grows with the cars is bench_trace_play's to show (linear;
// a scan of the cars for each hit once made it take half a minute); the row's time-out only
// keeps a hang from stalling the tests, with room for a loaded machine under the sanitizers.
#define MANY_CARS_TRACE                                                                                              \
    "awk 'BEGIN { printf \"{\\\"time_ns\\\":0,\\\"ball\\\":{\\\"location\\\":[0,0,100],\\\"velocity\\\":[0,0,0]},"   \
    "\\\"cars\\\":[\"; for (i = 0; i < 20000; i++) printf \"%s{\\\"name\\\":\\\"c%d\\\",\\\"location\\\":[%d,0,17],"  \
    "\\\"rotation\\\":[0,0,0],\\\"has_flip\\\":true,\\\"wheels_on_ground\\\":true}\", (i ? \",\" : \"\"), i, i; "     \
    "printf \"],\\\"hits\\\":[\"; for (i = 0; i < 20000; i++) printf \"%s{\\\"car\\\":\\\"c%d\\\","                  \
    "\\\"contact\\\":[0,0,100]}\", (i ? \",\" : \"\"), i; print \"]}\" }' > many.jsonl"

TEST(HostileFiles, OutputsNeverOverwriteInputsOrOtherOutputs) {
    const FileCase cases[] = {
        {"world record over the script", WORLD_SCRIPT("world record run.script"), "$TESTBED run.script", 2,
         "run.script:3: cannot write the trace 'run.script': it is the script 'run.script'", {"run.script"}},
        {"world record over the script through a symbolic link",
         WORLD_SCRIPT("world record link.jsonl") " && ln -s run.script link.jsonl", "$TESTBED run.script", 2,
         "cannot write the trace 'link.jsonl': it is the script 'run.script'", {"run.script"}},
        {"world record over a loaded plug-in",
         "cp \"$PLUGIN\" lib.so && printf 'plugin load lib.so\\ngame offline\\nphysics on\\nworld record "
         "lib.so\\nframes 2\\n' > run.script",
         "$TESTBED run.script", 2,
         "run.script:4: cannot write the trace 'lib.so': it is the library './lib.so' that the script loads",
         {"lib.so"}},
        {"world record over a library the plug-in needs",
         "cp \"$STRAY\"/missing_dependency/*.so lib.so && cp \"$STRAY\"/dependency/libstray_dependency.so . && "
         "printf 'plugin load lib.so\\ngame offline\\nphysics on\\nworld record libstray_dependency.so\\nframes 2\\n' "
         "> run.script",
         "LD_LIBRARY_PATH=. $TESTBED run.script", 2,
         "run.script:4: cannot write the trace 'libstray_dependency.so': it is mapped into the testbed",
         {"libstray_dependency.so"}},
        {"the draw log over a library a later line loads",
         "cp \"$PLUGIN\" lib.so && printf 'game offline\\nframes 1\\nplugin load lib.so\\n' > run.script",
         "$TESTBED run.script --log lib.so", 2,
         "cannot write the draw log 'lib.so': it is the library './lib.so' that the script loads", {"lib.so"}},
        {"world record over the draw log, spelled another way", WORLD_SCRIPT("world record ./log.jsonl"),
         "$TESTBED run.script --log log.jsonl", 2,
         "cannot write the trace './log.jsonl': it is the draw log 'log.jsonl' being written", {}},
        {"world record over the trace the script plays",
         ONE_TRACE_LINE " && printf 'game offline\\nworld play t.jsonl\\nworld record t.jsonl\\nframes 2\\n' > run.script",
         "$TESTBED run.script", 2, "cannot write the trace 't.jsonl': it is the trace 't.jsonl' that the script plays",
         {"t.jsonl"}},
        {"the draw log over the trace the script plays",
         ONE_TRACE_LINE " && printf 'game offline\\nworld play t.jsonl\\nframes 1\\n' > run.script",
         "$TESTBED run.script --log t.jsonl", 2,
         "cannot write the draw log 't.jsonl': it is the trace 't.jsonl' that the script plays", {"t.jsonl"}},
        {"world record into a folder that does not exist", WORLD_SCRIPT("world record missing/t.jsonl"),
         "$TESTBED run.script", 2, "run.script:3: cannot write the trace 'missing/t.jsonl': No such file or directory",
         {}, "missing"},
        {"the draw log on standard output appended to the script", "printf 'game offline\\nframes 1\\n' > run.script",
         "$TESTBED run.script --log - >> run.script", 2,
         "cannot write the draw log '-': standard output is the script 'run.script'", {"run.script"}},
        {"the draw log into a FIFO that no one reads", "printf 'game offline\\nframes 1\\n' > run.script && mkfifo f",
         "timeout 20 $TESTBED run.script --log f", 2,
         "cannot write the draw log 'f': it is a FIFO (named pipe) that no one reads", {}},
        {"the draw log into a pipe that is read", "printf 'game offline\\nframes 1\\n' > run.script",
         "set -o pipefail; $TESTBED run.script --log /dev/stdout | grep -c frame", 0, "draw log: /dev/stdout", {}},
        {"a picture over the script",
         "printf 'game offline\\nframes 1\\n' > run.script && mkdir -p out/frames && "
         "ln -s ../../run.script out/frames/frame-00001.png",
         "$TESTBED run.script --render out", 2,
         "run.script:2: cannot write PNG 'out/frames/frame-00001.png': it is the script 'run.script'", {"run.script"}},
        {"the report over the library it checks", "cp \"$PLUGIN\" lib.so", "$TESTBED --check lib.so --report lib.so", 2,
         "cannot write the report 'lib.so': it is the library 'lib.so' being checked", {"lib.so"}},
        {"the report over a hard link of the library it checks", "cp \"$PLUGIN\" lib.so && ln lib.so same.json",
         "$TESTBED --check lib.so --report same.json", 2,
         "cannot write the report 'same.json': it is the library 'lib.so' being checked", {"lib.so"}},
        {"the report over the check's scene", "cp \"$PLUGIN\" lib.so && printf 'game offline\\nframes 1\\n' > s.script",
         "$TESTBED --check lib.so --check-scene s.script --report s.script", 2,
         "cannot write the report 's.script': it is the script 's.script' that stages the check's scene", {"s.script"}},
        {"a scene's world record over the scene",
         "cp \"$PLUGIN\" lib.so && printf 'game offline\\nphysics on\\nworld record s.script\\nframes 2\\n' > s.script",
         "$TESTBED --check lib.so --check-scene s.script", 1,
         "s.script:3: cannot write the trace 's.script': it is the script", {"s.script"}},
        {"the draw log into a file of /proc", "printf 'game offline\\nframes 1\\n' > run.script",
         "$TESTBED run.script --log /proc/self/comm", 2,
         "cannot write the draw log '/proc/self/comm': it is a file of the proc pseudo-filesystem", {}},
        {"the draw log on standard output into a file of /proc", "printf 'game offline\\nframes 1\\n' > run.script",
         "$TESTBED run.script --log - > /proc/self/comm", 2,
         "cannot write the draw log '-': standard output is a file of the proc pseudo-filesystem", {}},
        {"an old report does not outlive a check that was killed", "cp \"$PLUGIN\" lib.so && echo old > report.json",
         "coproc CHECK { exec $TESTBED --check lib.so --report report.json; }; read -r first <&\"${CHECK[0]}\"; "
         "kill -KILL $CHECK_PID; wait $CHECK_PID",
         128 + SIGKILL, "", {}, "report.json"},
    };
    RunCases("hostile-outputs-", cases);
}

// Two runs at once on one file: the first holds it locked while it writes; the second is
// refused before it touches the file (the first run's log stays empty while it hangs in its
// first frame, so any byte in it is the second run's), whichever of its outputs it is.
TEST(HostileFiles, AFileAnotherRunWritesIsLeftToIt) {
    const struct {
        const char* label;
        const char* second;  // the second run, on log.jsonl
        const char* message;
    } cases[] = {
        {"a second draw log", "$TESTBED run.script --log log.jsonl",
         "cannot write the draw log: 'log.jsonl' is being written by another run; nothing was written"},
        {"a trace recorded over it",
         "printf 'game offline\\nphysics on\\nworld record log.jsonl\\nframes 2\\n' > record.script && "
         "$TESTBED record.script",
         "record.script:3: cannot write the trace: 'log.jsonl' is being written by another run"},
        {"a report over it", "$TESTBED --check \"$PLUGIN\" --report log.jsonl",
         "cannot write the report: 'log.jsonl' is being written by another run"},
        {"a second draw log on standard output", "$TESTBED run.script --log - >> log.jsonl",
         "cannot write the draw log: standard output is being written by another run; nothing was written"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.label);
        const fs::path dir = fs::path(::testing::TempDir()) / ("another-run-" + std::to_string(i));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The first run's lock shows in /proc/locks once it holds the log; it is killed once
        // the second is done. Exit 97: the first never held it; 98: the file was written.
        const std::string shell =
            "printf 'plugin load %s\\ngame offline\\nframes 2\\n' \"$PLUGIN\" > hang.script\n"
            "printf 'game offline\\nframes 2\\n' > run.script\n"
            "MISBEHAVING_PLUGIN=hang:frame $TESTBED hang.script --log log.jsonl >/dev/null 2>&1 & first=$!\n"
            "for i in $(seq 300); do grep -q \"FLOCK.* $first \" /proc/locks && break; sleep 0.01; done\n"
            "grep -q \"FLOCK.* $first \" /proc/locks || { kill -KILL $first; exit 97; }\n" +
            std::string(c.second) + "\nstatus=$?\n"
            "kill -KILL $first; wait $first\n"
            "[ -s log.jsonl ] && exit 98\n"
            "exit $status\n";
        EXPECT_EQ(RunShellFile(dir, "command.sh", "export PLUGIN='" + e2e::kMisbehaving + "'\n" + shell,
                               "> '" + (dir / "out.txt").string() + "' 2>&1"),
                  2);
        const std::string said = e2e::ReadFileText(dir / "out.txt");
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        fs::remove_all(dir);
    }
}

TEST(HostileFiles, InputsAreRegularFilesWithinTheSizeLimit) {
    const FileCase cases[] = {
        {"world play of a FIFO", "printf 'game offline\\nworld play f\\n' > run.script && mkfifo f",
         "timeout 20 $TESTBED run.script", 2, "run.script:2: 'f' is a FIFO (named pipe), not a trace file", {}},
        {"world play of /dev/zero", "printf 'game offline\\nworld play /dev/zero\\n' > run.script",
         "timeout 20 $TESTBED run.script", 2, "run.script:2: '/dev/zero' is a character device, not a trace file", {}},
        {"a FIFO as the script", "mkfifo f", "timeout 20 $TESTBED f", 2, "'f' is a FIFO (named pipe), not a script file",
         {}},
        {"/dev/zero as the script", "", "timeout 20 $TESTBED /dev/zero", 2,
         "'/dev/zero' is a character device, not a script file", {}},
        {"a trace past the size limit",
         "truncate -s 300M big.jsonl && printf 'game offline\\nworld play big.jsonl\\n' > run.script",
         "timeout 20 $TESTBED run.script", 2,
         "run.script:2: 'big.jsonl' is 314572800 bytes: a trace file may be at most 256 MiB", {}},
        {"a script past the size limit", "truncate -s 300M big.script", "timeout 20 $TESTBED big.script", 2,
         "'big.script' is 314572800 bytes: a script file may be at most 256 MiB", {}},
        {"a trace line with 20000 cars, each hitting the ball",
         MANY_CARS_TRACE " && printf 'plugin load %s\\ngame offline\\nworld play many.jsonl\\nframes 2\\n' \"$PLUGIN\" > "
                         "run.script",
         "timeout 300 $TESTBED run.script", 0, "ran 4 line(s), 2 frame(s)", {"many.jsonl"}},
    };
    RunCases("hostile-inputs-", cases);
}

}  // namespace
