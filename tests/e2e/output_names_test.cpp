// Names of any bytes through every JSON output of the testbed program: the draw log, a world
// trace and the check's report. Well-formed UTF-8 reads back as it was given, each byte that
// starts no UTF-8 sequence as U+FFFD; the run ends as any run does (exit 0), and every line
// is JSON that a strict parser takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "FileText.h"
#include "ProgramRun.h"

namespace {

using e2e::ProgramRun;
using e2e::ReadFileText;
using e2e::RunTestbedProgram;

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

struct NameCase {
    const char* what;
    std::string bytes;     // the name as the script or the file system holds it
    std::string readBack;  // what a JSON reader finds in the output
};

std::vector<NameCase> Names() {
    return {
        {"non-ASCII", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"not UTF-8", "\xFF\xFE", kReplacement + kReplacement},
        {"UTF-8, then a cut sequence", "\xC3\xA9t\xC3", "\xC3\xA9t" + kReplacement},
    };
}

// Every line of a JSON Lines file, parsed; a line that does not parse fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& path) {
    std::vector<nlohmann::json> records;
    std::istringstream lines(ReadFileText(path));
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n) {
        try {
            records.push_back(nlohmann::json::parse(line));
        } catch (const nlohmann::json::exception& e) {
            ADD_FAILURE() << path << " line " << n << ": " << e.what();
        }
    }
    return records;
}

// A car with the name drives into the log (its hit, an event named after it) and into a
// trace of the ticked world, one frame long.
TEST(OutputNames, ACarsNameReadsBackFromTheDrawLogAndTheTrace) {
    const std::string dir = ::testing::TempDir();
    for (const NameCase& c : Names()) {
        SCOPED_TRACE(c.what);
        const std::string script = dir + "/names.script", log = dir + "/names.jsonl", trace = dir + "/names-trace.jsonl";
        std::filesystem::remove(log);
        std::filesystem::remove(trace);
        std::ofstream(script, std::ios::binary)
            << "plugin load " ORBWICK_PLUGIN_PATH "\ngame offline\nball place 0 0 93\ncar place " << c.bytes
            << " 300 0 17\nphysics on\nworld record " << trace << "\nhit 0 0 93 by " << c.bytes << "\nfire "
            << c.bytes << "\nframes 1\n";
        const ProgramRun run = RunTestbedProgram(script + " --log " + log);
        EXPECT_EQ(run.status, 0) << run.output;

        int hits = 0, fires = 0;
        for (const nlohmann::json& record : JsonLines(log)) {
            if (record.contains("hit")) {
                ++hits;
                EXPECT_EQ(record["hit"]["car"], c.readBack) << record.dump();
            }
            if (record.contains("fire")) {
                ++fires;
                EXPECT_EQ(record["fire"], c.readBack) << record.dump();
            }
        }
        EXPECT_EQ(hits, 1);
        EXPECT_EQ(fires, 1);

        const std::vector<nlohmann::json> ticks = JsonLines(trace);
        ASSERT_FALSE(ticks.empty()) << "no tick in " << trace << "\n" << run.output;
        for (const nlohmann::json& tick : ticks) {
            ASSERT_EQ(tick["cars"].size(), 1u) << tick.dump();
            EXPECT_EQ(tick["cars"][0]["name"], c.readBack) << tick.dump();
        }
    }
}

// The plug-in library in a folder with the name: the report names the library by its path,
// and every check's detail that mentions the path reads back with it.
TEST(OutputNames, ALibrarysPathReadsBackFromTheReport) {
    const std::string dir = ::testing::TempDir();
    for (const NameCase& c : Names()) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path folder = std::filesystem::path(dir) / c.bytes;
        std::filesystem::create_directories(folder);
        const std::filesystem::path library = folder / "libOrbwick.so";
        std::filesystem::copy_file(ORBWICK_PLUGIN_PATH, library, std::filesystem::copy_options::overwrite_existing);
        const std::string report = dir + "/names-report.json";
        std::filesystem::remove(report);

        const ProgramRun run = RunTestbedProgram("--check '" + library.string() + "' --report " + report);
        EXPECT_EQ(run.status, 0) << run.output;
        const std::vector<nlohmann::json> lines = JsonLines(report);
        ASSERT_EQ(lines.size(), 1u) << ReadFileText(report);
        const nlohmann::json& json = lines[0];
        const std::string expected = (std::filesystem::path(dir) / c.readBack / "libOrbwick.so").string();
        EXPECT_EQ(json["library"], expected);
        EXPECT_EQ(json["verdict"], "pass");
        EXPECT_GE(json["checks"].size(), 5u);
    }
}

}  // namespace
