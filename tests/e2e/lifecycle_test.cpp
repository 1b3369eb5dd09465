// The plug-in as a host loads it: exported symbols, the record, the one object, the
// registrations, refusals of broken libraries, and unloading for real.
#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <utility>

#include "ProgramRun.h"
#include "Testbed.h"
#include "Testbed/loader/LibraryProbe.h"

namespace e2e {
namespace {

using BakkesMod::Plugin::BakkesModPlugin;
using testbed::Registration;

std::set<std::string> DynamicExports(const std::string& library) {
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only -C '" + library + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return names;
    char line[4096];
    while (fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        // "<address> <type> <name>"
        const size_t second = text.find(' ', text.find(' ') + 1);
        if (second != std::string::npos) names.insert(text.substr(second + 1));
    }
    pclose(pipe);
    return names;
}

bool StillMapped(const std::string& path) {
    void* handle = dlopen(std::filesystem::canonical(path).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

TEST(PluginLibrary, ExportsExactlyTheRecordTheEntryPointsAndThePluginBase) {
    const std::string base = "BakkesMod::Plugin::BakkesModPlugin::";
    const std::set<std::string> expected = {
        "exports",
        "getPlugin",
        "deleteMe",
        "vtable for BakkesMod::Plugin::BakkesModPlugin",
        base + "BakkesModPlugin()",
        base + "BakkesModPlugin(BakkesMod::Plugin::BakkesModPlugin const&)",
        base + "BakkesModPlugin(BakkesMod::Plugin::BakkesModPlugin&&)",
        base + "~BakkesModPlugin()",
        base + "operator=(BakkesMod::Plugin::BakkesModPlugin const&)",
        base + "operator=(BakkesMod::Plugin::BakkesModPlugin&&)",
        base + "onLoad()",
        base + "onUnload()",
    };
    EXPECT_EQ(DynamicExports(ORBWICK_PLUGIN_PATH), expected);
}

// Straight through the library file, without the loader: the entry points' own contract.
TEST(PluginLibrary, GetPluginCreatesOneObjectAndDeleteMeIsHarmlessWhenEmpty) {
    void* library = dlopen(ORBWICK_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto getPlugin = reinterpret_cast<std::shared_ptr<BakkesModPlugin>* (*)()>(dlsym(library, "getPlugin"));
    auto deleteMe = reinterpret_cast<void (*)()>(dlsym(library, "deleteMe"));
    ASSERT_TRUE(getPlugin && deleteMe);

    deleteMe();  // before any getPlugin
    std::shared_ptr<BakkesModPlugin>* first = getPlugin();
    ASSERT_TRUE(first && *first);
    BakkesModPlugin* object = first->get();
    std::shared_ptr<BakkesModPlugin>* second = getPlugin();
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->get(), object);
    EXPECT_EQ(first->use_count(), 1) << "a second call must not create or share another object";
    EXPECT_FALSE((*first)->cvarManagerHandle) << "handles stay empty until the host fills them";

    deleteMe();
    EXPECT_FALSE(*first);
    deleteMe();  // twice
    EXPECT_FALSE(*first);
    dlclose(library);
}

TEST_F(Testbed, LoaderReadsTheRecordFromTheBuiltFile) {
    auto loaded = session->loader().Load(PluginPath());
    ASSERT_TRUE(loaded) << loaded.refusal().Message();
    testbed::LoadedPlugin* plugin = *loaded;
    EXPECT_EQ(plugin->record->apiVersion, 95);
    EXPECT_EQ(plugin->name, "Orbwick");
    EXPECT_EQ(plugin->displayName, "Orbwick Ring");
    EXPECT_EQ(plugin->version, "1.0.0.2");
    EXPECT_FALSE(plugin->sourcePath.empty());
    EXPECT_EQ(plugin->record->typeFlags, 1u);
    EXPECT_EQ(reinterpret_cast<const void*>(plugin->record->createFn), plugin->module->Symbol("getPlugin"));
    EXPECT_EQ(reinterpret_cast<const void*>(plugin->record->destroyFn), plugin->module->Symbol("deleteMe"));
}

TEST_F(Testbed, OnLoadRegistersVariablesCommandDrawableAndHooksInOrder) {
    Run("plugin load Orbwick");
    const testbed::LoadedPlugin* plugin = session->loader().Find("Orbwick");
    ASSERT_NE(plugin, nullptr);

    using K = Registration::Kind;
    struct Expected {
        K kind;
        std::string name;
        std::string defaultText;
        std::string description;
        bool hasMin;
        float min;
        bool hasMax;
        float max;
    };
    const std::vector<Expected> expected = {
        {K::Variable, "ring_enabled", "1", "Enable ring", false, 0, false, 0},
        {K::Variable, "ring_size", "15", "Ring size", true, 10, true, 80},
        {K::Variable, "ring_color", "#999999", "Ring color", false, 0, false, 0},
        {K::Variable, "touch_marker_enabled", "1", "Enable touch markers", false, 0, false, 0},
        {K::Variable, "touch_marker_correct_color", "#008000", "Correct touch", false, 0, false, 0},
        {K::Variable, "touch_marker_incorrect_color", "#800000", "Incorrect touch", false, 0, false, 0},
        {K::Variable, "touch_marker_reset_color", "#F8F833", "Flip reset touch", false, 0, false, 0},
        {K::Variable, "touch_marker_duration", "1.0", "Marker duration (s)", true, 0.5f, true, 5},
        {K::Variable, "max_touch_markers", "5", "Max active touch markers", true, 1, true, 10},
        {K::Variable, "touch_marker_size", "8.0", "Marker size (px)", true, 2, true, 15},
        {K::Command, "Initialize", "", "", false, 0, false, 0},
        {K::Drawable, "", "", "", false, 0, false, 0},
        {K::Hook, "Function TAGame.GameEvent_Soccar_TA.StartRound", "", "", false, 0, false, 0},
        {K::Hook, "Function TAGame.GameEvent_Soccar_TA.Destroyed", "", "", false, 0, false, 0},
        {K::HookWithCallerPost, "Function TAGame.Car_TA.OnHitBall", "", "", false, 0, false, 0},
    };
    const auto& registered = host().RegistrationsOf(plugin->pluginId);
    ASSERT_EQ(registered.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("registration " + std::to_string(i) + " " + expected[i].name);
        EXPECT_EQ(registered[i].kind, expected[i].kind);
        EXPECT_EQ(registered[i].name, expected[i].name);
        if (expected[i].kind == K::Command) {
            EXPECT_EQ(registered[i].description, expected[i].description);
            EXPECT_EQ(registered[i].permissions, 0) << "anyone may run it";
        }
        if (expected[i].kind != K::Variable) continue;
        // What the plug-in asked for, as the host kept it: every variable searchable and saved.
        EXPECT_EQ(registered[i].variable.defaultText, expected[i].defaultText);
        EXPECT_EQ(registered[i].variable.description, expected[i].description);
        EXPECT_TRUE(registered[i].variable.searchable);
        EXPECT_TRUE(registered[i].variable.saveToConfig);
        const testbed::Variable* v = host().variables().Find(expected[i].name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->defaultText, expected[i].defaultText);
        EXPECT_EQ(v->description, expected[i].description);
        EXPECT_EQ(v->hasMin, expected[i].hasMin);
        EXPECT_EQ(v->min, expected[i].min);
        EXPECT_EQ(v->hasMax, expected[i].hasMax);
        EXPECT_EQ(v->max, expected[i].max);
    }
    EXPECT_EQ(host().variables().Find("ring_color")->color.R, 153.0f);
    EXPECT_EQ(host().variables().Find("touch_marker_reset_color")->color.B, 0x33);
}

TEST_F(Testbed, InitializeChangesNothing) {
    Run("plugin load Orbwick\nring_size 33");
    std::vector<std::string> before;
    for (const testbed::Variable* v : host().variables().All()) before.push_back(v->name + "=" + v->text);
    const size_t callbacks = host().liveCallbacks();

    Run("Initialize\nInitialize with some words");

    std::vector<std::string> after;
    for (const testbed::Variable* v : host().variables().All()) after.push_back(v->name + "=" + v->text);
    EXPECT_EQ(after, before);
    EXPECT_EQ(host().liveCallbacks(), callbacks);
}

TEST_F(Testbed, ConsoleClampsIntoBoundsAndRefusesMalformedValues) {
    Run("plugin load Orbwick");
    struct Case {
        std::string line;
        bool accepted;
        std::string variable;
        std::string stored;  // the value's text afterwards
    };
    const Case cases[] = {
        {"ring_size 30", true, "ring_size", "30"},
        {"ring_size 100", true, "ring_size", "80"},
        {"ring_size 5", true, "ring_size", "10"},
        {"max_touch_markers 0", true, "max_touch_markers", "1"},
        {"touch_marker_duration 9.5", true, "touch_marker_duration", "5"},
        {"ring_size abc", false, "ring_size", "10"},
        {"ring_size 1 2", false, "ring_size", "10"},
        {"ring_color #12345", false, "ring_color", "#999999"},
        {"ring_color #102030", true, "ring_color", "#102030"},
        {"no_such_variable 1", false, "ring_size", "10"},
        {"ring_size \"20", false, "ring_size", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const testbed::MaybeRefused refused = host().ExecuteConsoleLine(c.line);
        EXPECT_EQ(!refused, c.accepted) << (refused ? refused->why : "accepted");
        EXPECT_EQ(host().variables().Find(c.variable)->text, c.stored);
    }
}

TEST_F(Testbed, ConsoleSaysWhatClampingStored) {
    std::vector<std::string> said;
    host().SetConsoleSink([&](const std::string& line) { said.push_back(line); });
    Run("plugin load Orbwick\nring_size 100");
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "ring_size: 100 is above the maximum 80; stored 80");
}

// Broken libraries and paths a careless or hostile user may name as a library, each with the
// check that refuses it: one table for the scripts' loader and for `testbed --check`, which
// both go through the one lifecycle.
struct BrokenLibrary {
    std::string label;
    std::string path;
    std::string check;        // the failed check, as the refusal names it
    std::string reason = "";  // a part of the refusal's reason, where the row checks it
};

// A scratch file of the running test, named after the test: ctest runs tests side by side,
// each in a process of its own, all in one scratch folder.
std::string ScratchFile(const std::string& name) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "/" + test->test_suite_name() + "." + test->name() + "-" + name;
}

// A copy of the plug-in library, as the test's scratch file `name`, with `damage` done to its
// bytes (which hold the whole file).
std::string CopyOfThePlugin(const std::string& name, const std::function<void(std::string&)>& damage) {
    std::ifstream in(ORBWICK_PLUGIN_PATH, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    damage(bytes);
    const std::string path = ScratchFile(name);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

Elf64_Ehdr HeaderOf(const std::string& bytes) {
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    return header;
}

// The first loadable segment that starts past the file's first byte gets a size that, added
// to its offset, wraps round the 64-bit range to zero.
void WrapALoadSegment(std::string& bytes) {
    const Elf64_Ehdr header = HeaderOf(bytes);
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        char* at = bytes.data() + header.e_phoff + i * sizeof segment;
        std::memcpy(&segment, at, sizeof segment);
        if (segment.p_type != PT_LOAD || segment.p_offset == 0) continue;
        segment.p_filesz = 0 - segment.p_offset;
        std::memcpy(at, &segment, sizeof segment);
        return;
    }
    FAIL() << "the plug-in has no loadable segment past its first byte";
}

// The same wrap for the bytes of a section: the dynamic linker never reads sections, so only
// the file check can see it.
void WrapASection(std::string& bytes) {
    const Elf64_Ehdr header = HeaderOf(bytes);
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        char* at = bytes.data() + header.e_shoff + i * sizeof section;
        std::memcpy(&section, at, sizeof section);
        if (section.sh_type == SHT_NOBITS || section.sh_type == SHT_NULL || section.sh_offset == 0) continue;
        section.sh_size = 0 - section.sh_offset + 1;
        std::memcpy(at, &section, sizeof section);
        return;
    }
    FAIL() << "the plug-in has no section with bytes in the file";
}

// The program headers said to start so near the end of the 64-bit range that their end wraps.
void WrapTheProgramHeaders(std::string& bytes) {
    Elf64_Ehdr header = HeaderOf(bytes);
    header.e_phoff = ~uint64_t(0) - 15;
    std::memcpy(bytes.data(), &header, sizeof header);
}

// The section names said to be in a section past the table, directly or through section 0's
// sh_link (SHN_XINDEX, for indexes too large for the header's field).
void NamesPastTheSectionTable(std::string& bytes) {
    Elf64_Ehdr header = HeaderOf(bytes);
    header.e_shstrndx = header.e_shnum;
    std::memcpy(bytes.data(), &header, sizeof header);
}
void ExtendedNamesPastTheSectionTable(std::string& bytes) {
    Elf64_Ehdr header = HeaderOf(bytes);
    header.e_shstrndx = SHN_XINDEX;
    std::memcpy(bytes.data(), &header, sizeof header);
    Elf64_Shdr first;
    std::memcpy(&first, bytes.data() + header.e_shoff, sizeof first);
    first.sh_link = 70000;
    std::memcpy(bytes.data() + header.e_shoff, &first, sizeof first);
}

// A copy of the plug-in library with its dynamic section's address moved far outside the
// library: the file checks pass, and the dynamic linker faults reading it.
void MoveTheDynamicSection(std::string& bytes) {
    const Elf64_Ehdr header = HeaderOf(bytes);
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        char* at = bytes.data() + header.e_phoff + i * sizeof segment;
        std::memcpy(&segment, at, sizeof segment);
        if (segment.p_type != PT_DYNAMIC) continue;
        segment.p_vaddr = 0x7ff0000000;
        std::memcpy(at, &segment, sizeof segment);
    }
}

// The table's files that are made for it are the running test's own scratch files (a FIFO and
// a sparse file among them); they are removed when it goes.
class BrokenLibraries {
public:
    BrokenLibraries() {
        const std::string dir = FIXTURE_DIR;
        const std::string notALibrary = Made(ScratchFile("not-a-library.so"));
        std::ofstream(notALibrary) << "this is text, not a library\n";
        const std::string truncated = Made(ScratchFile("truncated.so"));
        {
            std::ifstream in(ORBWICK_PLUGIN_PATH, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::ofstream(truncated, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));
        }
        const std::string fifo = Made(ScratchFile("library.fifo"));
        std::filesystem::remove(fifo);
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::string sparse = Made(ScratchFile("sparse.so"));
        std::ofstream(sparse).close();
        std::filesystem::resize_file(sparse, uint64_t(1) << 40);  // 1 TiB of nothing, not on disk
        rows_ = {
            {"a missing file", dir + "/libdoes_not_exist.so", "file"},
            {"a directory", ::testing::TempDir(), "file", "is a directory, not a library file"},
            {"a FIFO", fifo, "file", "is a FIFO (named pipe), not a library file"},
            {"a device", "/dev/null", "file", "is a character device, not a library file"},
            {"text", notALibrary, "format"},
            {"a huge sparse file", sparse, "format", "not an ELF file (1099511627776 bytes)"},
            {"half a library", truncated, "truncated"},
            {"a segment past the 64-bit range", Made(CopyOfThePlugin("wrapped-segment.so", WrapALoadSegment)),
             "truncated", "ends past the 64-bit range"},
            {"a section past the 64-bit range", Made(CopyOfThePlugin("wrapped-section.so", WrapASection)),
             "truncated", "ends past the 64-bit range"},
            {"program headers past the 64-bit range",
             Made(CopyOfThePlugin("wrapped-program-headers.so", WrapTheProgramHeaders)), "truncated",
             "program headers end past the 64-bit range"},
            {"section names past the section table",
             Made(CopyOfThePlugin("names-past-the-table.so", NamesPastTheSectionTable)), "truncated",
             "the section names are said to be in section"},
            {"section names past the table through SHN_XINDEX",
             Made(CopyOfThePlugin("extended-names-past-the-table.so", ExtendedNamesPastTheSectionTable)),
             "truncated", "the section names are said to be in section 70000"},
            {"a damaged copy that crashes the dynamic linker",
             Made(CopyOfThePlugin("damaged-dynamic.so", MoveTheDynamicSection)), "probe",
             "loading it in the helper process: crashed with signal SIGSEGV"},
            {"a static initialiser that hangs", dir + "/libinit_hangs.so", "probe", "no answer in"},
            {"a static initialiser that aborts", dir + "/libinit_aborts.so", "probe",
             "loading it in the helper process: crashed with signal SIGABRT"},
            {"no record", dir + "/libbroken_no_exports.so", "exports"},
            {"another API version", dir + "/libbroken_api_version.so", "api-version",
             "the record speaks API version 94; this host speaks 95"},
            {"a null text", dir + "/libbroken_null_text.so", "texts"},
            {"a null entry point", dir + "/libbroken_null_create.so", "entry-points"},
            {"an entry point outside the library", dir + "/libbroken_outside_create.so", "entry-points"},
            {"a create that returns null", dir + "/libbroken_create_returns_null.so", "create"},
        };
    }
    ~BrokenLibraries() {
        std::error_code ignored;
        for (const std::string& path : made_) std::filesystem::remove(path, ignored);
    }
    BrokenLibraries(const BrokenLibraries&) = delete;
    BrokenLibraries& operator=(const BrokenLibraries&) = delete;

    auto begin() const { return rows_.begin(); }
    auto end() const { return rows_.end(); }

private:
    std::string Made(std::string path) {
        made_.push_back(path);
        return path;
    }
    std::vector<std::string> made_;
    std::vector<BrokenLibrary> rows_;
};

// Each is refused by name with the check and the reason, nothing of it stays loaded, and the
// host goes on.
TEST_F(Testbed, RefusesBrokenAndHostileLibrariesAndKeepsRunning) {
    const BrokenLibraries cases;
    // The hanging library is waited for: a short probe timeout, not the default 5 s.
    struct ShortProbeTimeout {
        ShortProbeTimeout() { testbed::SetProbeTimeoutSeconds(2); }
        ~ShortProbeTimeout() { testbed::SetProbeTimeoutSeconds(testbed::kDefaultProbeTimeoutSeconds); }
    } shortTimeout;
    for (const BrokenLibrary& c : cases) {
        SCOPED_TRACE(c.label + ": " + c.path);
        auto loaded = session->loader().Load(c.path);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.refusal().what, c.check) << loaded.refusal().Message();
        EXPECT_NE(loaded.refusal().why.find(c.reason), std::string::npos) << loaded.refusal().why;
        EXPECT_TRUE(session->loader().plugins().empty());
        EXPECT_EQ(host().liveCallbacks(), 0u);
        // Asked of the dynamic linker, which reads the file's header: only of library files
        // (never the FIFO, which would block it).
        if (std::filesystem::is_regular_file(c.path) && c.check != "format" && c.check != "truncated") {
            EXPECT_FALSE(StillMapped(c.path)) << "a refused library must not stay loaded";
        }
    }

    // Still a working host.
    Run("plugin load Orbwick");
    EXPECT_NE(session->loader().Find("Orbwick"), nullptr);

    // A second plug-in of the same name is refused before it is created.
    auto twice = session->loader().Load(PluginPath());
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.refusal().what, "unique");
    EXPECT_EQ(session->loader().plugins().size(), 1u);
}

// A passed probe is remembered for the file as it was: the same file is not probed again,
// a changed one is.
TEST(LibraryProbe, RemembersAPassedFileUntilItChanges) {
    const std::string copy = ::testing::TempDir() + "/probed-copy.so";
    std::filesystem::copy_file(ORBWICK_PLUGIN_PATH, copy, std::filesystem::copy_options::overwrite_existing);
    auto probe = [&] {
        testbed::CheckList checks;
        EXPECT_FALSE(testbed::ProbeLibrary(copy, checks));
        return checks.results().empty() ? std::string() : checks.results().back().detail;
    };
    EXPECT_NE(probe().find("a helper process mapped it"), std::string::npos);
    EXPECT_EQ(probe(), "this file passed its probe before, unchanged since");
    std::filesystem::last_write_time(copy, std::filesystem::last_write_time(copy) + std::chrono::seconds(5));
    EXPECT_NE(probe().find("a helper process mapped it"), std::string::npos);
    std::filesystem::remove(copy);
}

TEST_F(Testbed, UnloadRemovesEverythingAndReloadFindsTheUsersValue) {
    Run("plugin load Orbwick\nring_size 42");
    const int firstId = session->loader().Find("Orbwick")->pluginId;
    EXPECT_GT(host().HandleReferencesHeldBy(firstId), 0);

    Run("plugin unload Orbwick");
    EXPECT_EQ(host().liveCallbacks(), 0u);
    EXPECT_FALSE(StillMapped(PluginPath()));
    EXPECT_EQ(host().HandleReferencesHeldBy(firstId), 0) << "the plug-in kept a host handle";

    Run("plugin load Orbwick");
    EXPECT_EQ(host().variables().Find("ring_size")->text, "42");
}

TEST_F(Testbed, ManyLoadCyclesLeaveNothingBehind) {
    for (int i = 0; i < 25; ++i) {
        Run("plugin load Orbwick\ngame offline\nball place 0 0 100\ncar place 0 -300 17\n"
            "frames 2\nhit 0 0 10\nframes 1\nplugin unload Orbwick\ngame menu");
        ASSERT_EQ(host().liveCallbacks(), 0u) << "cycle " << i;
        ASSERT_FALSE(StillMapped(PluginPath())) << "cycle " << i;
    }
    EXPECT_EQ(host().variables().All().size(), 10u);
}

// --- testbed --check: the testbed as a plug-in validator -----------------------------------

using CheckRun = ProgramRun;

CheckRun RunCheck(const std::string& arguments) { return RunTestbedProgram("--check " + arguments); }

// The check names in the order printed, each with whether it passed.
std::vector<std::pair<std::string, bool>> PrintedChecks(const std::string& output) {
    std::vector<std::pair<std::string, bool>> checks;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const bool passed = line.rfind("  [pass] ", 0) == 0;
        if (!passed && line.rfind("  [FAIL] ", 0) != 0) continue;
        std::istringstream words(line.substr(9));
        std::string name;
        words >> name;
        checks.emplace_back(name, passed);
    }
    return checks;
}

std::string LastLine(const std::string& output) {
    std::string text = output;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);
}

TEST(CheckCommand, PassesThePluginWithEveryCheckNamedInOrder) {
    const std::string report = ::testing::TempDir() + "/check-report.json";
    std::filesystem::remove(report);
    const CheckRun run = RunCheck(std::string(ORBWICK_PLUGIN_PATH) + " --report " + report);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> expected = {
        "file", "format", "truncated", "symbols", "probe",                   // the ELF file
        "open", "exports", "api-version", "texts", "entry-points", "unique",  // the lifecycle
        "create", "load", "frame", "settings", "sides", "handles", "unload", "verify",
    };
    std::vector<std::pair<std::string, bool>> printed = PrintedChecks(run.output);
    std::vector<std::string> names;
    for (const auto& [name, passed] : printed) {
        names.push_back(name);
        EXPECT_TRUE(passed) << name;
    }
    EXPECT_EQ(names, expected) << run.output;
    EXPECT_EQ(LastLine(run.output), "verdict: PASS - " + std::string(ORBWICK_PLUGIN_PATH) + ": all " +
                                        std::to_string(expected.size()) + " checks passed");
    EXPECT_NE(run.output.find("drew 42 lines in [153,153,153,255], 2 lines in [0,128,0,255]"),
              std::string::npos) << "the fixed scene's ring and the touch's cross";

    std::ifstream in(report);
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(json.rfind("{\"library\":\"" + std::string(ORBWICK_PLUGIN_PATH) + "\",\"verdict\":\"pass\"", 0), 0u) << json;
    for (const std::string& name : expected)
        EXPECT_NE(json.find("{\"name\":\"" + name + "\",\"passed\":true"), std::string::npos) << name;
}

TEST(CheckCommand, RefusesEachBrokenLibraryUnderTheLoadersCheckName) {
    const BrokenLibraries cases;
    for (const BrokenLibrary& c : cases) {
        SCOPED_TRACE(c.label + ": " + c.path);
        // The library that hangs is given up after a second, not the default five.
        const bool hangs = c.reason == "no answer in";
        const CheckRun run = RunCheck(c.path + (hangs ? " --timeout 1" : ""));
        EXPECT_EQ(run.status, 1) << run.output;
        if (hangs) {
            EXPECT_NE(run.output.find("no answer in 1 s"), std::string::npos) << run.output;
        }
        const auto printed = PrintedChecks(run.output);
        ASSERT_FALSE(printed.empty()) << run.output;
        EXPECT_EQ(printed.back(), std::make_pair(c.check, false)) << run.output;
        for (size_t i = 0; i + 1 < printed.size(); ++i) EXPECT_TRUE(printed[i].second) << printed[i].first;
        EXPECT_EQ(LastLine(run.output).rfind("verdict: FAIL - " + c.path + ": " + c.check + ": ", 0), 0u)
            << run.output;
    }
}

// Libraries that load and draw but break a rule of a real host fail the check named after
// that rule, with the call, the side and the plug-in in the reason; every other check passes.
TEST(CheckCommand, FailsAPluginThatBreaksAHostRuleUnderTheRulesName) {
    const struct {
        std::string path;
        std::string check;
        std::string reason;  // how the verdict line goes on after "CHECK: "
    } cases[] = {
        {std::string(FIXTURE_DIR) + "/libbreaks_side.so", "sides",
         "2 call(s) refused; the first: 'PageReadsCar' called GameWrapper::GetLocalCar from the UI side (the settings "
         "page); it is a game-side operation (world), so the host refused it; hand game-side work to "
         "gameWrapperHandle->Execute, which runs it on the next game tick"},
        {std::string(FIXTURE_DIR) + "/libbreaks_handle.so", "handles",
         "1 call(s) refused; the first: 'KeepsCanvas' called CanvasWrapper::DrawLine on a canvas outside its drawable "
         "call; a canvas is valid only while the drawable it was handed to runs, so nothing was drawn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check);
        const CheckRun run = RunCheck(c.path);
        EXPECT_EQ(run.status, 1) << run.output;
        for (const auto& [name, passed] : PrintedChecks(run.output)) EXPECT_EQ(passed, name != c.check) << name;
        EXPECT_EQ(LastLine(run.output), "verdict: FAIL - " + c.path + ": " + c.check + ": " + c.reason);
    }
}

TEST(CheckCommand, BadCommandLinesExitTwo) {
    const std::string plugin = ORBWICK_PLUGIN_PATH;
    const struct {
        const char* label;
        std::string arguments;
        std::string message;  // a part of what the program says
    } cases[] = {
        {"no library", "", "--check: 1 required LIBRARY missing"},
        {"an option that does not go with --check", plugin + " --log x.jsonl", "--log excludes --check"},
        {"a script beside the library", plugin + " " + plugin, "SCRIPT excludes --check"},
        {"two libraries", plugin + " --check " + plugin, "--check: At Most 1 required but received 2"},
        {"a report that cannot be written", plugin + " --report /nonexistent-folder/report.json",
         "cannot write the report '/nonexistent-folder/report.json'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const CheckRun run = RunCheck(c.arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace e2e
