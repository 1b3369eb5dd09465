// The mistakes plug-in authors commonly make, each caught by a named check (or a script's
// `plugin load`) whose message names the fix; and the script's ways of finding a library.
#include <elf.h>
#include <sys/wait.h>

#include <cstring>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "FileText.h"

namespace e2e {
namespace {

// A printed check: "  [pass] name   detail", "[warn]" or "[FAIL]".
struct PrintedCheck {
    std::string state;  // "pass", "warn" or "FAIL"
    std::string name;
    std::string line;
};

std::vector<PrintedCheck> PrintedChecks(const std::string& output) {
    std::vector<PrintedCheck> checks;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() < 9 || line.rfind("  [", 0) != 0 || line[7] != ']') continue;
        std::istringstream words(line.substr(9));
        std::string name;
        words >> name;
        checks.push_back({line.substr(3, 4), name, line});
    }
    return checks;
}

std::string Fixture(const std::string& name) { return std::string(FIXTURE_DIR) + "/lib" + name + ".so"; }

TEST(AuthorMistakes, EachIsCaughtByACheckThatNamesTheFix) {
    struct Case {
        const char* mistake;
        std::string library;
        int status;                          // 0: passed (with a warning), 1: failed
        std::string check;                   // the check that catches it ("" for none)
        std::string state;                   // its state: "FAIL" or "warn"
        std::vector<std::string> fix;        // parts of its detail that name the cause and the fix
    };
    const Case cases[] = {
        {"none: the control", Fixture("mistake_none"), 0, "", "", {}},
        {"a record not extern \"C\"", Fixture("mistake_record_not_extern_c"), 1, "exports", "FAIL",
         {"extern \"C\" PLUGIN_API const BakkesMod::Plugin::PluginRecord exports", "export list"}},
        {"the base source left out", Fixture("mistake_no_base_source"), 1, "probe", "FAIL",
         {"undefined symbol: _Z", "BakkesMod::Plugin::BakkesModPlugin", "belongs to the plug-in base class",
          "add BakkesModPlugin.cpp", "-Wl,--no-undefined"}},
        {"a GNU unique symbol", Fixture("mistake_gnu_unique"), 1, "verify", "FAIL",
         {"stayed in memory", "GNU unique symbol(s) (", "LoadCount()::count", "-fno-gnu-unique"}},
        {"Dear ImGui exported", Fixture("mistake_imgui_exported"), 0, "symbols", "warn",
         {"of them beyond what a plug-in needs", "of those Dear ImGui's (ImGui::", "-fvisibility=hidden",
          "the export list", "-Wl,--exclude-libs,ALL"}},
        {"the host library not linked", Fixture("mistake_host_not_linked"), 0, "symbols", "warn",
         {"does not name libTestbedHost.so among the libraries it needs (DT_NEEDED)", "-Wl,--no-undefined"}},
        {"the wrong API version", Fixture("broken_api_version"), 1, "api-version", "FAIL",
         {"speaks API version 94; this host speaks 95", "BakkesMod::Plugin::kPluginApiVersion"}},
        {"a game-side call from the page", Fixture("breaks_side"), 1, "sides", "FAIL",
         {"GameWrapper::GetLocalCar from the UI side", "gameWrapperHandle->Execute"}},
        {"nothing drawn in the fixed scene (no fault)", Fixture("mistake_draws_nothing"), 0, "frame", "warn",
         {"drew nothing in the fixed scene"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mistake);
        const std::string report = ::testing::TempDir() + "/mistake-report.json";
        std::filesystem::remove(report);
        const ProgramRun run = RunTestbedProgram("--check " + c.library + " --report " + report);
        EXPECT_EQ(run.status, c.status) << run.output;
        const std::vector<PrintedCheck> printed = PrintedChecks(run.output);
        ASSERT_GE(printed.size(), 5u) << run.output;
        const PrintedCheck* caught = nullptr;
        for (const PrintedCheck& p : printed) {
            if (p.name == c.check && p.state == c.state) caught = &p;
            // Only the mistake's own check fails; the others pass (some warn beside it).
            if (p.name != c.check) {
                EXPECT_NE(p.state, "FAIL") << p.line;
            }
        }
        const std::string json = ReadFileText(report);
        if (c.check.empty()) {
            EXPECT_EQ(run.output.find("[warn]"), std::string::npos) << run.output;
            EXPECT_NE(json.find("\"verdict\":\"pass\",\"warnings\":0,"), std::string::npos) << json;
            continue;
        }
        ASSERT_NE(caught, nullptr) << run.output;
        for (const std::string& part : c.fix) EXPECT_NE(caught->line.find(part), std::string::npos) << part << "\n" << caught->line;
        if (c.state == "warn") {
            // A warning keeps the verdict and shows in the report.
            EXPECT_NE(run.output.find("checks passed, 1 with a warning: " + c.check + "\n"), std::string::npos) << run.output;
            EXPECT_NE(json.find("\"verdict\":\"pass\",\"warnings\":1,"), std::string::npos) << json;
            EXPECT_NE(json.find("{\"name\":\"" + c.check + "\",\"passed\":true,\"warning\":true,"), std::string::npos)
                << json;
        } else {
            EXPECT_NE(json.find("{\"name\":\"" + c.check + "\",\"passed\":false,"), std::string::npos) << json;
        }
    }
}

// A library stripped of its section headers (the dynamic linker needs none) has no symbol
// table to judge: the symbols check says so and warns about nothing it cannot see.
TEST(AuthorMistakes, NoSectionHeadersMeansNothingToJudgeNotAWarning) {
    std::string bytes = ReadFileText(Fixture("mistake_none"));
    ASSERT_GT(bytes.size(), sizeof(Elf64_Ehdr));
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    header.e_shoff = 0;
    header.e_shnum = 0;
    header.e_shstrndx = 0;
    std::memcpy(bytes.data(), &header, sizeof header);
    const std::string path = ::testing::TempDir() + "/no-section-headers.so";
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

    const ProgramRun run = RunTestbedProgram("--check " + path);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("  [pass] symbols       no section headers to find the dynamic symbol table by"),
              std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[warn]"), std::string::npos) << run.output;
}

// A script's `plugin load` refuses the same mistakes with the same words, under its line.
TEST(AuthorMistakes, AScriptsPluginLoadNamesTheFixToo) {
    const std::string dir = ::testing::TempDir() + "/mistake-scripts";
    std::filesystem::create_directories(dir);
    const struct {
        const char* mistake;
        std::string line;
        std::string message;  // a part of the refusal
    } cases[] = {
        {"a record not extern \"C\"", "plugin load " + Fixture("mistake_record_not_extern_c"),
         "exports: the library does not define its own 'exports' record: declare it extern \"C\""},
        {"the base source left out", "plugin load " + Fixture("mistake_no_base_source"), "add BakkesModPlugin.cpp"},
        {"a name not beside the testbed", "plugin load CarBallLine",
         "start the testbed with --plugins DIR (the folder that holds libCarBallLine.so), or give the library's path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mistake);
        const std::string script = dir + "/mistake.script";
        std::ofstream(script) << "game offline\n" << c.line << "\nframes 1\n";
        const ProgramRun run = RunTestbedProgram(script);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(script + ":2: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

// `plugin load PATH` with a relative PATH starts at the script's folder, not the working
// folder: a script and its library travel together.
TEST(AuthorMistakes, ARelativePluginPathStartsAtTheScriptsFolder) {
    const std::string dir = ::testing::TempDir() + "/relative-load";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/libs");
    std::filesystem::create_directories(dir + "/elsewhere");
    std::filesystem::copy_file(Fixture("mistake_none"), dir + "/libs/libAuthorMistake.so");
    const std::string text = "plugin load libs/libAuthorMistake.so\ngame offline\nframes 1\nplugin unload AuthorMistake\n";
    std::ofstream(dir + "/beside.script") << text;
    std::ofstream(dir + "/elsewhere/away.script") << text;

    // Run from the test's working folder, which holds no libs/: the library is found beside
    // the script.
    ASSERT_FALSE(std::filesystem::exists("libs/libAuthorMistake.so"));
    const std::string log = dir + "/beside.jsonl";
    const ProgramRun beside = RunTestbedProgram(dir + "/beside.script --log " + log);
    EXPECT_EQ(beside.status, 0) << beside.output;
    EXPECT_NE(ReadFileText(log).find("\"loaded\""), std::string::npos) << ReadFileText(log);
    // The same script in a folder without libs/ refuses the line, naming the resolved path.
    const ProgramRun away = RunTestbedProgram(dir + "/elsewhere/away.script");
    EXPECT_EQ(away.status, 1) << away.output;
    EXPECT_NE(away.output.find("cannot load '" + dir + "/elsewhere/libs/libAuthorMistake.so'"), std::string::npos)
        << away.output;
}

}  // namespace
}  // namespace e2e
