// The output rule against files it must not touch: an input the run has read (held until the
// run ends, whoever still holds its text), a file another run is writing (held locked), a
// file of a pseudo-filesystem; and the temporary name a replaced output is written under.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "Testbed/base/InputFiles.h"
#include "Testbed/base/OutputFiles.h"

namespace {

namespace fs = std::filesystem;
using testbed::MaybeRefused;

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each way into the output rule, as its callers use it.
const struct {
    const char* name;
    std::function<MaybeRefused(const std::string&)> write;
} kOutputs[] = {
    {"OpenOutputFile",
     [](const std::string& path) -> MaybeRefused {
         testbed::Checked<testbed::OpenedOutput> output = testbed::OpenOutputFile(path, "the draw log");
         if (!output) return output.refusal();
         close(output->fd);
         return std::nullopt;
     }},
    {"WriteOutputFile", [](const std::string& path) { return testbed::WriteOutputFile(path, "new\n", "PNG"); }},
    {"RemoveOldOutput", [](const std::string& path) { return testbed::RemoveOldOutput(path, "the report"); }},
    {"ReplaceOutputFile",
     [](const std::string& path) { return testbed::ReplaceOutputFile(path, "new\n", "the report"); }},
};

TEST(OutputFiles, RefusedOverAHeldInputAnotherRunsOutputOrThePseudoFilesystem) {
    const std::string dir = ::testing::TempDir();
    const std::string scene = dir + "/held-scene.script", locked = dir + "/locked.jsonl";
    std::ofstream(scene) << "game offline\n";
    std::ofstream(locked) << "{\"frame\":1}\n";
    // Read, parsed and let go of, as the check reads its scene before the run.
    ASSERT_TRUE(testbed::ReadInputFile(scene, testbed::kSceneInput));
    // Another run writing the file: a lock of another open file, as another process holds it.
    const int other = open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);

    const struct {
        const char* label;
        std::string path;
        std::string message;
    } cases[] = {
        {"an input whose reader let go", scene,
         "it is the script '" + scene + "' that stages the check's scene, which the run must not overwrite"},
        {"a file another run writes", locked, "'" + locked + "' is being written by another run; nothing was written"},
        {"a file of /proc", "/proc/self/comm",
         "it is a file of the proc pseudo-filesystem, where writing changes the system instead of a file"},
    };
    for (const auto& c : cases) {
        for (const auto& output : kOutputs) {
            SCOPED_TRACE(std::string(c.label) + ", " + output.name);
            const std::string before = Contents(c.path);
            const MaybeRefused refused = output.write(c.path);
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->kind, testbed::RefusalKind::File);
            EXPECT_NE(refused->Message().find(c.message), std::string::npos) << refused->Message();
            EXPECT_FALSE(before.empty());
            EXPECT_EQ(Contents(c.path), before);
        }
    }

    // Once the other run is done, the file is written; while it is, the lock is this run's,
    // and it ends with the output's claim, though the descriptor may stay open.
    close(other);
    testbed::Checked<testbed::OpenedOutput> output = testbed::OpenOutputFile(locked, "the draw log");
    ASSERT_TRUE(output) << output.refusal().Message();
    EXPECT_EQ(Contents(locked), "");
    const int probe = open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0) << "the output is not locked";
    output->claim.Release();
    EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0) << "the lock outlived the claim";
    close(probe);
    close(output->fd);
}

// A report's new file goes beside it under a name of its own, which must be a legal name
// too: a long name is shortened to make room for the ending, at a character's start.
TEST(OutputFiles, AReplacedOutputsTemporaryNameKeepsWithinTheNameLimit) {
    const struct {
        const char* label;
        std::string name;
    } cases[] = {
        {"250 bytes", std::string(245, 'r') + ".json"},
        {"255 bytes", std::string(250, 'r') + ".json"},
        {"255 bytes of two-byte letters", "r" + [] {
             std::string letters;
             for (int i = 0; i < 127; ++i) letters += "\xC3\xA9";
             return letters;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path folder = fs::path(::testing::TempDir()) / "long-report";
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string path = (folder / c.name).string();
        std::ofstream(path) << "old\n";
        const MaybeRefused refused = testbed::ReplaceOutputFile(path, "{\"verdict\":\"pass\"}\n", "the report");
        EXPECT_FALSE(refused) << refused->Message();
        EXPECT_EQ(Contents(path), "{\"verdict\":\"pass\"}\n");
        int files = 0;
        for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(folder)) ++files;
        EXPECT_EQ(files, 1) << "the temporary file was left behind";
        fs::remove_all(folder);
    }
}

}  // namespace
