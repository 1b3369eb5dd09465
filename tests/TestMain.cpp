// The test programs' main: GoogleTest's, with a scratch folder of each test's own, so that
// tests run side by side (ctest --parallel) never write the same file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

namespace {

// CTest gives every test of a build tree the same scratch folder (TEST_TMPDIR). While a test
// runs, TEST_TMPDIR names a folder of its own inside it, made empty when the test starts:
// ::testing::TempDir() reads the variable on every call, so the tests' fixed file names
// ("truncated.so", "check-report.json") stay as they are and still never meet.
class ScratchFolderPerTest : public ::testing::EmptyTestEventListener {
public:
    explicit ScratchFolderPerTest(std::string base) : base_(std::move(base)) {}

    void OnTestStart(const ::testing::TestInfo& test) override {
        std::string name = std::string(test.test_suite_name()) + "." + test.name();
        // Parameterised tests are named "Prefix/Suite.Name/0".
        for (char& c : name)
            if (c == '/') c = '_';
        const std::filesystem::path folder = std::filesystem::path(base_) / name;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        std::filesystem::create_directories(folder, ignored);
        setenv("TEST_TMPDIR", folder.c_str(), 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { setenv("TEST_TMPDIR", base_.c_str(), 1); }

private:
    std::string base_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* base = std::getenv("TEST_TMPDIR"); base && *base)
        ::testing::UnitTest::GetInstance()->listeners().Append(new ScratchFolderPerTest(base));
    return RUN_ALL_TESTS();
}
