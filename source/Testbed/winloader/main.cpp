// The testbed's Windows loader: loads a plug-in DLL through its exported record as the
// host's loader does, runs one frame of an offline game with the ball, compares what the
// plug-in drew with another build's log of the same frame, and unloads it again.
// It reports like a validator: every check named, a one-line verdict, exit code 0 or 1.
#include <imgui.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../Orbwick/host/BakkesModPlugin.h"
#include "../../Orbwick/host/PluginRecord.h"
#include "../../Orbwick/host/PluginSettingsWindow.h"
#include "../host/Host.h"
#include "../loader/RecordCheck.h"
#include "../script/Session.h"
#include "DrawComparison.h"
#include "PeModuleMap.h"

namespace {

using BakkesMod::Plugin::BakkesModPlugin;
using BakkesMod::Plugin::PluginRecord;
using testbed::Host;
using testbed::JournalEntry;

constexpr const char* kUsage = R"(usage: winloader PLUGIN.dll [--expect-draw FILE]

Loads PLUGIN.dll as the host's loader does: reads and checks its 'exports' record,
creates the plug-in, hands it the host's handles and calls onLoad. Then runs one frame of
an offline game with the ball and one touch (the scene of scenarios/windows-frame.script)
and, with --expect-draw, compares every canvas call of that frame with FILE, one call a
line: "SetColor R G B A", "ProjectF X Y Z SX SY" or "DrawLine X0 Y0 X1 Y1 WIDTH".
Then hands the plug-in a Dear ImGui context and lets it draw its settings page. Finally
unloads the plug-in and checks that the library left memory.

Exit status: 0 when every check passed, 1 when one failed, 2 for a bad command line.
)";

// The frame's scene: the same as scenarios/windows-frame.script, whose Linux draw log is
// the reference for this frame.
constexpr Vector kBall{0.0f, 0.0f, 300.0f};
constexpr Vector kLocalCar{0.0f, -400.0f, 17.0f};
constexpr Vector kCameraAt{-900.0f, -250.0f, 420.0f};
constexpr Vector kCameraLook{0.0f, 0.0f, 250.0f};
constexpr Vector kContact{0.0f, -60.0f, 215.0f};
constexpr const char* kBallHitEvent = "Function TAGame.Car_TA.OnHitBall";

// Pixels or game units. Far below anything a real fault would move (a ring one unit
// higher moves its ends by whole pixels), far above a last-bit difference of cosf.
constexpr float kDrawTolerance = 1e-3f;

// The ball-hit event's parameter block as the game lays it out: the ball object's address
// in the first 8 bytes, the contact point as three floats at bytes 8 to 19.
struct alignas(8) HitParameterBlock {
    unsigned char bytes[24] = {};
};

// Named checks, printed as they finish; the first failure decides the verdict.
class Report {
public:
    void Begin(const char* check) { current_ = check; }
    const char* current() const { return current_; }

    void Pass(const std::string& detail) {
        ++passed_;
        std::printf("  [pass] %-13s %s\n", current_, detail.c_str());
    }
    void Fail(const char* check, const std::string& reason) {
        if (failedCheck_.empty()) {
            failedCheck_ = check;
            failedReason_ = reason;
        }
        std::printf("  [FAIL] %-13s %s\n", check, reason.c_str());
    }
    void Fail(const std::string& reason) { Fail(current_, reason); }
    bool failed() const { return !failedCheck_.empty(); }

    int Verdict(const std::string& module) const {
        if (failed()) {
            std::printf("verdict: FAIL - %s: %s: %s\n", module.c_str(), failedCheck_.c_str(),
                        failedReason_.c_str());
            return 1;
        }
        std::printf("verdict: PASS - %s: all %d checks passed\n", module.c_str(), passed_);
        return 0;
    }

private:
    const char* current_ = "start";
    int passed_ = 0;
    std::string failedCheck_;
    std::string failedReason_;
};

Report* g_report = nullptr;

// A crash inside the plug-in is a failed check, not a hung dialog or a silent exit.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
    char reason[128];
    std::snprintf(reason, sizeof reason, "crashed with exception 0x%08lX at %p",
                  static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
                  info->ExceptionRecord->ExceptionAddress);
    if (g_report) {
        g_report->Fail(reason);
        std::printf("verdict: FAIL - %s: %s\n", g_report->current(), reason);
    }
    std::fflush(stdout);
    ExitProcess(1);
}

std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = text ? text : "";
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return "error " + std::to_string(code) + (message.empty() ? "" : " (" + message + ")");
}

// Accepts a Windows path or one written the POSIX way ('/'), as Wine users do.
std::string FullWindowsPath(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

std::string Hex(const void* address) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
}

std::string ColorText(const LinearColor& c) {
    char text[64];
    std::snprintf(text, sizeof text, "[%g,%g,%g,%g]", c.R, c.G, c.B, c.A);
    return text;
}

// "42 lines in [153,153,153,255], 2 lines in [...]": what the frame drew, colour by colour.
std::string DescribeLines(const std::vector<JournalEntry>& entries) {
    std::string text;
    std::string color = "the default colour";
    int lines = 0;
    auto flush = [&] {
        if (lines == 0) return;
        if (!text.empty()) text += ", ";
        text += std::to_string(lines) + " lines in " + color;
        lines = 0;
    };
    for (const JournalEntry& e : entries) {
        if (e.kind == JournalEntry::Kind::SetColor) {
            flush();
            color = ColorText(e.color);
        } else if (e.kind == JournalEntry::Kind::DrawLine) {
            ++lines;
        }
    }
    flush();
    return text.empty() ? "no lines" : text;
}

// Vertices of one Dear ImGui frame with a settings window; `page` draws into it, if given.
int SettingsFrameVertices(BakkesMod::Plugin::PluginSettingsWindow* page) {
    ImGui::NewFrame();
    ImGui::SetNextWindowSize(ImVec2(480.0f, 640.0f));
    ImGui::Begin("Plug-in settings");
    if (page) page->RenderSettings();
    ImGui::End();
    ImGui::Render();
    return ImGui::GetDrawData()->TotalVtxCount;
}

// The settings side, as the host shows it: the host owns the Dear ImGui context, hands it
// over with UseUiContext, and the plug-in's own copy of Dear ImGui draws the page into it.
void CheckSettingsPage(const std::shared_ptr<BakkesModPlugin>& plugin, Report& report) {
    report.Begin("settings");
    auto page = std::dynamic_pointer_cast<BakkesMod::Plugin::PluginSettingsWindow>(plugin);
    if (!page) return report.Fail("the plug-in object has no settings side (PluginSettingsWindow)");
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

    page->UseUiContext(reinterpret_cast<uintptr_t>(context));
    const int empty = SettingsFrameVertices(nullptr);
    const int withPage = SettingsFrameVertices(page.get());
    const std::string title = page->SettingsTitle();
    ImGui::DestroyContext(context);
    if (withPage <= empty)
        return report.Fail("RenderSettings drew nothing into the host's context (" +
                           std::to_string(withPage) + " vertices, " + std::to_string(empty) +
                           " for the empty window)");
    report.Pass("page '" + title + "' drew " + std::to_string(withPage - empty) +
                " vertices into the host's Dear ImGui context");
}

struct Options {
    std::string plugin;
    std::string expectDraw;
};

// Loads, runs and unloads one plug-in library; the checks land in `report`.
void Run(const Options& options, Report& report) {
    const std::string path = FullWindowsPath(options.plugin);

    std::vector<testbed::ReferenceCall> reference;
    if (!options.expectDraw.empty()) {
        report.Begin("reference");
        std::string error;
        auto calls = testbed::ReadReferenceCalls(options.expectDraw, &error);
        if (!calls) return report.Fail(error);
        reference = std::move(*calls);
        report.Pass(std::to_string(reference.size()) + " canvas calls read from " + options.expectDraw);
    }

    Host host;
    host.SetConsoleSink([](const std::string& line) { std::printf("         console: %s\n", line.c_str()); });
    host.clock().SetVirtual(testbed::kDefaultClockStartNs);

    // --- open: the system loader maps the library and its imports (TestbedHost.dll). ---
    report.Begin("open");
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return report.Fail("cannot load '" + path + "': " + SystemMessage(GetLastError()));
    report.Pass("loaded '" + path + "' at " + Hex(module));

    // --- the record: the same checks, in the same order, as the Linux loader's. ---
    const testbed::ModuleMap map = testbed::MapPeModule(module);
    const auto* record = reinterpret_cast<const PluginRecord*>(GetProcAddress(module, "exports"));
    if (auto failure = testbed::CheckPluginRecord(record, map)) {
        for (const char* check : {"exports", "api-version", "texts", "entry-points"}) {
            report.Begin(check);
            if (failure->check == check) break;
            report.Pass("passed");
        }
        report.Fail(failure->check.c_str(), failure->reason);
        std::printf("cannot load '%s': %s: %s\n", path.c_str(), failure->check.c_str(),
                    failure->reason.c_str());
        FreeLibrary(module);
        return;
    }
    auto text = [&](const char* value, size_t limit) {
        return *testbed::ReadModuleText(map, value, limit);
    };
    report.Begin("exports");
    report.Pass("64-byte record at " + Hex(record) + " in one of " +
                std::to_string(map.segments.size()) + " sections");
    report.Begin("api-version");
    report.Pass(std::to_string(record->apiVersion));
    report.Begin("texts");
    const std::string name = text(record->classId, testbed::kMaxRecordText);
    report.Pass("classId '" + name + "', displayName '" +
                text(record->displayName, testbed::kMaxRecordText) + "', version '" +
                text(record->versionText, testbed::kMaxRecordText) + "', sourcePath '" +
                text(record->sourcePath, testbed::kMaxSourcePath) + "'");
    report.Begin("entry-points");
    report.Pass("createFn " + Hex(reinterpret_cast<void*>(record->createFn)) + ", destroyFn " +
                Hex(reinterpret_cast<void*>(record->destroyFn)) + " in executable sections");

    // --- create: one object, one handle, however often the host asks. ---
    report.Begin("create");
    std::shared_ptr<BakkesModPlugin>* handle = record->createFn();
    if (handle == nullptr || !*handle) {
        FreeLibrary(module);
        return report.Fail("createFn returned no plug-in");
    }
    BakkesModPlugin* object = handle->get();
    std::shared_ptr<BakkesModPlugin>* again = record->createFn();
    if (again != handle || again->get() != object) {
        FreeLibrary(module);
        return report.Fail("a second createFn call returned another handle or object");
    }
    std::shared_ptr<BakkesModPlugin> plugin = *handle;  // the host's own copy
    report.Pass("object at " + Hex(object) + "; a second call returned the same handle");

    // --- load: handles handed over, onLoad registers with the host. ---
    report.Begin("load");
    testbed::PluginContext& context = host.AddPlugin(name);
    const int pluginId = context.id;
    plugin->cvarManagerHandle = context.cvarManager;
    plugin->gameWrapperHandle = context.gameWrapper;
    plugin->onLoad();
    std::map<std::string, int> registered;
    for (const testbed::Registration& r : host.RegistrationsOf(pluginId))
        ++registered[std::string(testbed::RegistrationKindName(r.kind))];
    std::string counts;
    for (const auto& [kind, count] : registered)
        counts += (counts.empty() ? "" : ", ") + kind + " " + std::to_string(count);
    if (registered["drawable"] == 0)
        report.Fail("onLoad registered no drawable (" + counts + ")");
    else
        report.Pass("onLoad registered " + counts);

    // --- frame: an offline game with the ball, a touch, one frame as the script runs it. ---
    if (!report.failed()) {
        report.Begin("frame");
        testbed::World& world = host.world();
        world.SetState(testbed::GameState::OfflineGame);
        world.PlaceBall(kBall);
        world.PlaceCar(testbed::World::kLocalCarName, kLocalCar);
        host.camera().location = kCameraAt;
        host.camera().LookAt(kCameraLook);

        HitParameterBlock block;
        const uint64_t ballWord = world.ball();
        std::memcpy(block.bytes, &ballWord, 8);
        std::memcpy(block.bytes + 8, &kContact, 12);
        host.FireEvent(kBallHitEvent, world.localCar(), block.bytes);

        host.journal().Clear();
        host.clock().Advance(testbed::kDefaultFrameStepNs);
        host.RunQueuedWork();
        host.RenderFrame();
        const std::vector<JournalEntry>& entries = host.journal().entries();
        const std::string drawn = DescribeLines(entries);
        if (drawn == "no lines")
            report.Fail("the drawable drew nothing in an offline game with the ball");
        else
            report.Pass("drew " + drawn);

        if (!options.expectDraw.empty()) {
            report.Begin("draw");
            const testbed::DrawComparison comparison =
                testbed::CompareCanvasCalls(entries, reference, kDrawTolerance);
            if (!comparison.match) {
                report.Fail(comparison.mismatch);
            } else {
                char detail[160];
                std::snprintf(detail, sizeof detail,
                              "all %zu canvas calls match the reference (largest difference %g, "
                              "tolerance %g)",
                              reference.size(), double(comparison.largestDifference),
                              double(kDrawTolerance));
                report.Pass(detail);
            }
        }
    }

    if (!report.failed()) CheckSettingsPage(plugin, report);

    // --- unload: as the Linux loader does, and the library must really leave. ---
    report.Begin("unload");
    plugin->onUnload();
    host.RemoveRegistrations(pluginId);  // its code is about to go away
    plugin.reset();
    record->destroyFn();
    host.RetirePlugin(pluginId);
    if (!FreeLibrary(module)) return report.Fail("FreeLibrary: " + SystemMessage(GetLastError()));
    std::string problems;
    if (GetModuleHandleA(path.c_str()) != nullptr) problems = "the library stayed in memory after FreeLibrary";
    if (const long held = host.HandleReferencesHeldBy(pluginId); held > 0) {
        if (!problems.empty()) problems += "; ";
        problems += "the plug-in still holds " + std::to_string(held) + " host handle(s)";
    }
    if (!problems.empty()) return report.Fail(problems);
    report.Pass("onUnload, registrations removed, destroyFn, FreeLibrary; no handles held");
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--expect-draw" && i + 1 < argc) {
            options.expectDraw = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && options.plugin.empty()) {
            options.plugin = arg;
        } else {
            std::fprintf(stderr, "winloader: unexpected argument '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    if (options.plugin.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    Report report;
    g_report = &report;
    SetUnhandledExceptionFilter(ReportCrash);
    std::printf("winloader: %s\n", options.plugin.c_str());
    Run(options, report);
    return report.Verdict(options.plugin);
}
