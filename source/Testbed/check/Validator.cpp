// The validator's run of one plug-in library: lifecycle, a fixed frame, the settings page,
// the host's rules, the deeper levels' work; the verdict and the report.
#include "Validator.h"

#include <imgui.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../../Orbwick/host/PluginSettingsWindow.h"
#include "../host/FrameStep.h"
#include "../host/Host.h"
#include "../base/InputFiles.h"
#include "../base/OutputFiles.h"
#include "../host/LinesDrawn.h"
#include "../loader/Lifecycle.h"
#include "CheckScene.h"
#include "LoadCycles.h"
#include "SeededWorlds.h"
#include "Verdict.h"

namespace testbed {

namespace {

std::string ColorText(const LinearColor& c) {
    char text[64];
    std::snprintf(text, sizeof text, "[%g,%g,%g,%g]", c.R, c.G, c.B, c.A);
    return text;
}

// "42 lines in [153,153,153,255], 2 lines in [...]": what the frame drew, colour by colour
// (a run of lines for each SetColor that drew any).
std::string DescribeLines(std::span<const JournalEntry> record) {
    std::string text;
    int lines = 0;
    DrawnLine run;
    auto flush = [&] {
        if (lines == 0) return;
        if (!text.empty()) text += ", ";
        text += std::to_string(lines) + " lines in " + (run.colorCall == 0 ? "the default colour" : ColorText(run.color));
        lines = 0;
    };
    ForEachLineDrawn(record, [&](const DrawnLine& line) {
        if (line.colorCall != run.colorCall) flush();
        run = line;
        ++lines;
    });
    flush();
    return text;
}

// One frame of the fixed scene, as the script runs it: the scene and its touch, then one
// frame step. Nothing moves the world: the scene stands still, as the script's does. An
// author's scene (options.stageScene) takes the fixed scene's place.
MaybeRefused CheckFrame(Host& host, const ValidatorOptions& options, CheckList& checks) {
    checks.Begin("frame");
    if (options.stageScene) {
        checks.Calling("the scene " + options.sceneName);
        if (MaybeRefused refused = options.stageScene(host)) return checks.Fail("frame", refused->why);
    } else {
        StageCheckScene(host);
    }
    host.journal().Clear();
    checks.Calling("a frame (the ball-hit hook, the drawables)");
    RunFrameStep(host, kDefaultFrameStepNs);
    // An exception out of the touch's hook or the drawable fails the frame with what was thrown.
    if (std::optional<PluginFault> fault = host.TakeFault()) return checks.Fail("frame", fault->Message());
    const std::vector<JournalEntry>& entries = host.journal().entries();
    const std::string drawn = DescribeLines(entries);
    // Drawing nothing here is no fault of itself (drawing off by default, nothing to show in
    // this scene); a comparison with a known frame still needs lines.
    if (drawn.empty() && !options.expectFrame) {
        if (options.stageScene)
            checks.Warn("frame", "drew nothing after the scene " + options.sceneName +
                                     "; if it should have, run the scene as a script with --log");
        else
            checks.Warn("frame", "drew nothing in the fixed scene (an offline game, the ball at 0 0 300, the local "
                                 "car at 0 -400 17, one touch); give a scene of your own with --check-scene SCRIPT");
        return std::nullopt;
    }
    if (drawn.empty()) return checks.Fail("frame", "the drawable drew nothing in an offline game with the ball");
    std::string detail = "drew " + drawn;
    if (options.expectFrame) {
        auto expected = options.expectFrame(entries);
        if (!expected) return checks.Fail("frame", expected.refusal().Message());
        detail += "; " + *expected;
    }
    checks.Pass("frame", detail);
    return std::nullopt;
}

// Vertices of one Dear ImGui frame with a settings window; `page` draws into it, if given.
// An exception out of the page is caught at the host's boundary and kept as its fault.
int SettingsFrameVertices(Host& host, int pluginId, BakkesMod::Plugin::PluginSettingsWindow* page) {
    ImGui::NewFrame();
    ImGui::SetNextWindowSize(ImVec2(480.0f, 640.0f));
    ImGui::Begin("Plug-in settings");
    if (page) host.CallPlugin(pluginId, "the settings page", [&] { page->RenderSettings(); });
    ImGui::End();
    ImGui::Render();
    return ImGui::GetDrawData()->TotalVtxCount;
}

// The settings side, as the host shows it: the host owns the Dear ImGui context, hands it
// over with UseUiContext, and the plug-in's own copy of Dear ImGui draws the page into it.
MaybeRefused CheckSettingsPage(Host& host, const LoadedPlugin& loaded, CheckList& checks) {
    checks.Begin("settings");
    // The page is drawn on the UI side, as the host draws it.
    const SideScope ui(ThreadSide::Ui, loaded.pluginId);
    auto page = std::dynamic_pointer_cast<BakkesMod::Plugin::PluginSettingsWindow>(loaded.plugin);
    // A settings page is the plug-in's choice in this host, not a duty.
    if (!page) {
        checks.Skip("settings", "the plug-in has no settings page (PluginSettingsWindow), which this host allows");
        return std::nullopt;
    }
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

    checks.Calling("the settings page");
    page->UseUiContext(reinterpret_cast<uintptr_t>(context));
    const int empty = SettingsFrameVertices(host, loaded.pluginId, nullptr);
    const int withPage = SettingsFrameVertices(host, loaded.pluginId, page.get());
    std::optional<PluginFault> fault = host.TakeFault();
    std::string title;
    if (!fault) host.CallPlugin(loaded.pluginId, "SettingsTitle", [&] { title = page->SettingsTitle(); });
    if (!fault) fault = host.TakeFault();
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(previous);
    if (fault) return checks.Fail("settings", fault->Message());
    if (withPage <= empty)
        return checks.Fail("settings", "RenderSettings drew nothing into the host's context (" +
                                           std::to_string(withPage) + " vertices, " +
                                           std::to_string(empty) + " for the empty window)");
    checks.Pass("settings", "page '" + title + "' drew " + std::to_string(withPage - empty) +
                                " vertices into the host's Dear ImGui context");
    return std::nullopt;
}

// One of the host's rules over every call the plug-in made so far: named, passed with what
// was kept, or failed with the first broken call and how many there were.
MaybeRefused CheckRule(Host& host, const LoadedPlugin& loaded, Violation::Kind rule, const char* name,
                       const char* kept, CheckList& checks) {
    checks.Begin(name);
    size_t broken = 0;
    std::string first;
    for (const Violation& v : host.Violations()) {
        if (v.pluginId != loaded.pluginId || v.kind != rule) continue;
        if (broken++ == 0) first = ViolationMessage(v);
    }
    if (broken > 0)
        return checks.Fail(name, std::to_string(broken) + " call(s) refused; the first: " + first +
                                     (rule == Violation::Kind::Side
                                          ? "; hand game-side work to gameWrapperHandle->Execute, which runs it on "
                                            "the next game tick"
                                          : ""));
    checks.Pass(name, kept);
    return std::nullopt;
}

// The host's rules: game-side operations only from the game side, a canvas only during its
// drawable call. One more frame first runs the work the frame and the page handed to
// Execute, so what that work does is checked too.
void CheckHostRules(Host& host, const LoadedPlugin& loaded, CheckList& checks) {
    checks.Calling("a frame (the work handed to Execute)");
    RunFrameStep(host, kDefaultFrameStepNs);
    if (checks.Skips("sides"))
        checks.Skip("sides");
    else
        CheckRule(host, loaded, Violation::Kind::Side, "sides",
                  "no game-side operation (world, canvas, hooks, drawables) was called from the UI side", checks);
    if (checks.Skips("handles"))
        checks.Skip("handles");
    else
        CheckRule(host, loaded, Violation::Kind::Handle, "handles", "the canvas was used only during its drawable call",
                  checks);
}

void PrintConsoleLine(const std::string& line) { std::printf("         console: %s\n", line.c_str()); }

}  // namespace

Checked<FileClaim> StartValidation(const ValidatorOptions& options) {
    const std::string& libraryPath = options.path.empty() ? options.library : options.path;
    const Checked<InputFile> library = OpenInputFile(libraryPath, kLibraryInput);
    FileClaim claim = library ? library->claim() : FileClaim();  // its own check says why it is no file
    if (!options.reportPath.empty()) {
        if (MaybeRefused refused = RemoveOldOutput(options.reportPath, "the report")) {
            std::fprintf(stderr, "%s: %s\n", options.program.c_str(), refused->Message().c_str());
            return *refused;
        }
    }
    return claim;
}

void PrintValidatorHeader(const ValidatorOptions& options) {
    std::printf("%s: %s\n", options.program.c_str(), options.library.c_str());
    std::printf("level %d, seed %u, %d s for each call into the plug-in\n", options.level, unsigned(options.seed),
                options.timeoutSeconds);
    std::fflush(stdout);
}

void RunPluginChecks(const ModuleFactory& modules, const ValidatorOptions& options, CheckList& checks) {
    const std::string& path = options.path.empty() ? options.library : options.path;
    bool unloadedWell = false;
    {
        Host host;
        host.SetConsoleSink(options.console ? options.console : PrintConsoleLine);
        host.clock().SetVirtual(kDefaultClockStartNs);

        auto loaded = LoadPlugin(host, modules(), path, checks);
        if (loaded) {
            // The frame and the page only tell something about a plug-in that loaded;
            // unloading always runs, so a failed frame still shows whether it leaves cleanly.
            bool drew = false;
            if (checks.Skips("frame")) {
                checks.Skip("frame");
                drew = true;
            } else {
                drew = !CheckFrame(host, options, checks);
            }
            if (drew && checks.Skips("settings"))
                checks.Skip("settings");
            else if (drew)
                CheckSettingsPage(host, **loaded, checks);
            CheckHostRules(host, **loaded, checks);
            if (options.level >= 2 && !checks.failed()) {
                if (checks.Skips("worlds"))
                    checks.Skip("worlds");
                else
                    CheckSeededWorlds(host, **loaded, options, checks);
            }
            if (options.pageChecks && !checks.failed())
                options.pageChecks(host, **loaded, options, checks);
            unloadedWell = !UnloadPlugin(host, std::move(*loaded), checks);
        }
        host.SetConsoleSink({});
    }
    if (options.level >= 2 && unloadedWell && !checks.failed()) {
        if (checks.Skips("cycles"))
            checks.Skip("cycles");
        else
            CheckLoadCycles(modules, path, options, checks);
    }
}

int FinishValidation(const ValidatorOptions& options, CheckList& checks, const std::vector<std::string>& order) {
    for (const std::string& name : order)
        if (options.skipped.count(name) && !checks.Has(name)) checks.Skip(name);
    const int status = PrintVerdict(stdout, options.library, checks);
    if (!options.reportPath.empty()) {
        if (MaybeRefused refused = ReplaceOutputFile(options.reportPath, JsonReport(options.library, checks), "the report")) {
            std::fprintf(stderr, "%s: %s\n", options.program.c_str(), refused->Message().c_str());
            return 2;
        }
    }
    return status;
}

}  // namespace testbed
