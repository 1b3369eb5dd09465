// The plug-in as a host loads it: exported symbols, the record, the one object, the
// registrations, refusals of broken libraries, and unloading for real.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "Testbed.h"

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
    std::string error;
    testbed::LoadedPlugin* plugin = session->loader().Load(PluginPath(), &error);
    ASSERT_NE(plugin, nullptr) << error;
    EXPECT_EQ(plugin->record->apiVersion, 95);
    EXPECT_EQ(plugin->name, "Orbwick");
    EXPECT_EQ(plugin->displayName, "Orbwick Ring");
    EXPECT_EQ(plugin->version, "1.0.0.2");
    EXPECT_FALSE(plugin->sourcePath.empty());
    EXPECT_EQ(plugin->record->typeFlags, 1u);
    EXPECT_EQ(reinterpret_cast<void*>(plugin->record->createFn), dlsym(plugin->library, "getPlugin"));
    EXPECT_EQ(reinterpret_cast<void*>(plugin->record->destroyFn), dlsym(plugin->library, "deleteMe"));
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string refusal;
        EXPECT_EQ(host().ExecuteConsoleLine(c.line, &refusal), c.accepted) << refusal;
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

// Broken libraries, each refused with the file and the reason; the host keeps running.
TEST_F(Testbed, RefusesBrokenLibrariesAndKeepsRunning) {
    const std::string dir = FIXTURE_DIR;
    const std::string notALibrary = ::testing::TempDir() + "/not-a-library.so";
    std::ofstream(notALibrary) << "this is text, not a library\n";
    const std::string truncated = ::testing::TempDir() + "/truncated.so";
    {
        std::ifstream in(PluginPath(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(truncated, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));
    }
    struct Case {
        std::string path;
        std::string check;  // the failed check, as the refusal names it
    };
    const Case cases[] = {
        {dir + "/libdoes_not_exist.so", "file"},
        {notALibrary, "format"},
        {truncated, "truncated"},
        {dir + "/libbroken_no_exports.so", "exports"},
        {dir + "/libbroken_api_version.so", "api-version"},
        {dir + "/libbroken_null_text.so", "texts"},
        {dir + "/libbroken_null_create.so", "entry-points"},
        {dir + "/libbroken_outside_create.so", "entry-points"},
        {dir + "/libbroken_create_returns_null.so", "create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(session->loader().Load(c.path, &error), nullptr);
        EXPECT_EQ(error.rfind("cannot load '" + c.path + "': " + c.check + ": ", 0), 0u) << error;
        EXPECT_TRUE(session->loader().plugins().empty());
        EXPECT_EQ(host().liveCallbacks(), 0u);
        if (std::filesystem::exists(c.path) && c.check != "format" && c.check != "truncated") {
            EXPECT_FALSE(StillMapped(c.path)) << "a refused library must not stay loaded";
        }
    }
    // The API version refusal says both versions.
    std::string error;
    session->loader().Load(dir + "/libbroken_api_version.so", &error);
    EXPECT_NE(error.find("API version 94; this host speaks 95"), std::string::npos) << error;

    // Still a working host.
    Run("plugin load Orbwick");
    EXPECT_NE(session->loader().Find("Orbwick"), nullptr);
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

}  // namespace
}  // namespace e2e
