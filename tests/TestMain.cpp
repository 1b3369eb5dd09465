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

// GCC says it builds with AddressSanitizer by __SANITIZE_ADDRESS__; clang 14, which builds the
// sanitizer trees, only by __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ORBWICK_TESTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORBWICK_TESTS_UNDER_ASAN 1
#endif
#endif

#if defined(ORBWICK_TESTS_UNDER_ASAN)
// Under the leak checker, Mesa's software rasteriser draws on the thread that calls it. Its
// worker threads are otherwise still running at exit, when the leak checker stops every thread
// to scan them, and there that stop has crashed the checker's own tracer ("Tracer caught
// signal 11", a fatal error of the checker, not a finding) and failed a test that had passed.
// Set before any GL call, and inherited by the testbed processes the tests start; the
// pictures are the same either way.
void RenderOnTheCallingThread() { setenv("LP_NUM_THREADS", "0", 0); }
#else
void RenderOnTheCallingThread() {}
#endif

}  // namespace

int main(int argc, char** argv) {
    RenderOnTheCallingThread();
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* base = std::getenv("TEST_TMPDIR"); base && *base)
        ::testing::UnitTest::GetInstance()->listeners().Append(new ScratchFolderPerTest(base));
    return RUN_ALL_TESTS();
}
