// The settings page under seeded random input, on this thread and on a UI thread.
#include "PageInput.h"

#include <imgui.h>

#include <cmath>
#include <deque>
#include <functional>
#include <iterator>
#include <random>
#include <set>

#include "../../Orbwick/host/PluginSettingsWindow.h"
#include "../host/BallHit.h"
#include "../host/FrameStep.h"
#include "../ui/UiThread.h"
#include "CheckCatalog.h"
#include "CheckScene.h"

namespace testbed {

namespace {

constexpr int kInputFrames = 400;
constexpr int kUiThreadFrames = 100;
// The page's window: fixed in place and size as the host's settings window is; the pointer
// goes anywhere on it.
constexpr float kWidth = 480.0f, kHeight = 400.0f;
constexpr ImGuiWindowFlags kWindowFlags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                          ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;

using BakkesMod::Plugin::PluginSettingsWindow;

// Keys the input may press: the key map's slots are the keys' own indexes in KeysDown.
const ImGuiKey kKeys[] = {ImGuiKey_Tab,   ImGuiKey_LeftArrow, ImGuiKey_RightArrow, ImGuiKey_UpArrow,
                          ImGuiKey_DownArrow, ImGuiKey_Enter, ImGuiKey_Backspace,  ImGuiKey_Escape};
const char kTyped[] = "0123456789-.e+ 9x";

// A Dear ImGui context of the host's own for the page, made current while it lives.
class PageContext {
public:
    PageContext() : previous_(ImGui::GetCurrentContext()), context_(ImGui::CreateContext()) {
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280.0f, 720.0f);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        for (ImGuiKey key : kKeys) io.KeyMap[key] = key;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~PageContext() {
        ImGui::DestroyContext(context_);
        ImGui::SetCurrentContext(previous_);
    }
    ImGuiContext* get() const { return context_; }

private:
    ImGuiContext* previous_;
    ImGuiContext* context_;
};

// Input as a person's hands make it, one frame at a time, in gestures: a click (at times a
// drag) somewhere on the page, a Ctrl+click that turns a slider into a text field followed
// by typing and Enter, a key press, or the pointer resting somewhere.
class RandomHands {
public:
    explicit RandomHands(uint32_t seed) : random_(seed) {}

    // Sets the input of the next frame.
    void Next(ImGuiIO& io) {
        if (steps_.empty()) Plan();
        for (ImGuiKey key : kKeys) io.KeysDown[key] = false;
        steps_.front()(io);
        steps_.pop_front();
    }

private:
    ImVec2 Somewhere() {
        return {std::uniform_real_distribution<float>(0.0f, kWidth)(random_),
                std::uniform_real_distribution<float>(0.0f, kHeight)(random_)};
    }

    void Plan() {
        const ImVec2 at = Somewhere();
        switch (std::uniform_int_distribution<int>(0, 5)(random_)) {
            case 0:
            case 1: {  // a click, or a drag of a few frames
                const int held = std::uniform_int_distribution<int>(1, 4)(random_);
                const float step = std::uniform_real_distribution<float>(-40.0f, 40.0f)(random_);
                steps_.push_back([at](ImGuiIO& io) { io.MousePos = at, io.MouseDown[0] = true, io.KeyCtrl = false; });
                for (int i = 1; i <= held; ++i)
                    steps_.push_back([at, step, i](ImGuiIO& io) { io.MousePos = ImVec2(at.x + step * i, at.y); });
                steps_.push_back([](ImGuiIO& io) { io.MouseDown[0] = false; });
                break;
            }
            case 2: {  // Ctrl+click, then a number typed (at times past the widget's range) and Enter
                steps_.push_back([at](ImGuiIO& io) { io.MousePos = at, io.MouseDown[0] = true, io.KeyCtrl = true; });
                steps_.push_back([](ImGuiIO& io) { io.MouseDown[0] = false, io.KeyCtrl = false; });
                const int length = std::uniform_int_distribution<int>(1, 8)(random_);
                for (int i = 0; i < length; ++i) {
                    const char c = kTyped[random_() % (sizeof kTyped - 1)];
                    steps_.push_back([c](ImGuiIO& io) { io.AddInputCharacter(static_cast<unsigned>(c)); });
                }
                steps_.push_back([](ImGuiIO& io) { io.KeysDown[ImGuiKey_Enter] = true; });
                break;
            }
            case 3: {  // a key
                const ImGuiKey key = kKeys[random_() % std::size(kKeys)];
                steps_.push_back([key](ImGuiIO& io) { io.KeysDown[key] = true; });
                break;
            }
            default:  // the pointer moves and rests
                steps_.push_back([at](ImGuiIO& io) { io.MousePos = at; });
                break;
        }
    }

    std::mt19937 random_;
    std::deque<std::function<void(ImGuiIO&)>> steps_;
};

// One UI frame with the page in the host's settings window; an exception out of the page is
// kept as the plug-in's fault.
void DrawPage(Host& host, const LoadedPlugin& loaded, PluginSettingsWindow& page) {
    const SideScope ui(ThreadSide::Ui, loaded.pluginId);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("Plug-in settings", nullptr, kWindowFlags);
    host.CallPlugin(loaded.pluginId, "the settings page", [&] { page.RenderSettings(); });
    ImGui::End();
    ImGui::Render();
}

// What a value the page wrote must be: the plug-in's own variable, of its kind, finite.
std::string BadWrite(Host& host, const std::set<std::string>& own, const JournalEntry& e) {
    const std::string name(e.name);
    if (!own.count(name)) return "the page wrote '" + name + "', a variable the plug-in did not register";
    const Variable* v = host.variables().Find(name);
    if (!v) return {};
    const bool numberWrite = e.value.kind == JournalValue::Kind::Int || e.value.kind == JournalValue::Kind::Float;
    if (numberWrite && v->kind != VariableKind::Number)
        return "the page wrote a number to '" + name + "', which holds no number";
    if (e.value.kind == JournalValue::Kind::Color && v->kind != VariableKind::Color)
        return "the page wrote a colour to '" + name + "', which holds no colour";
    const LinearColor& c = e.value.color;
    if ((e.value.kind == JournalValue::Kind::Float && !std::isfinite(e.value.number)) ||
        (e.value.kind == JournalValue::Kind::Color &&
         !(std::isfinite(c.R) && std::isfinite(c.G) && std::isfinite(c.B) && std::isfinite(c.A))))
        return "the page wrote a value to '" + name + "' that is not a finite number";
    return {};
}

// A value the host holds outside its variable's bounds, described; empty when all are in.
std::string OutOfBounds(Host& host, const std::set<std::string>& own) {
    for (const std::string& name : own) {
        const Variable* v = host.variables().Find(name);
        if (!v || v->kind != VariableKind::Number) continue;
        if (!std::isfinite(v->number) || (v->hasMin && v->number < v->min) || (v->hasMax && v->number > v->max))
            return "'" + name + "' holds " + v->text + ", outside its bounds";
    }
    return {};
}

// The first fault, refused call or bad write since the run began, described; empty if none.
std::string Trouble(Host& host, const LoadedPlugin& loaded, const std::set<std::string>& own, size_t rulesBefore) {
    if (std::optional<PluginFault> fault = host.TakeFault()) return fault->Message();
    if (host.ViolationCountOf(loaded.pluginId) > rulesBefore) {
        size_t seen = 0;
        for (const Violation& v : host.Violations())
            if (v.pluginId == loaded.pluginId && seen++ == rulesBefore) return "a call the host refused: " + ViolationMessage(v);
    }
    for (const JournalEntry& e : host.journal().entries()) {
        if (e.kind != JournalEntry::Kind::HostCall || std::string_view(e.operation).rfind("setValue", 0) != 0) continue;
        if (std::string bad = BadWrite(host, own, e); !bad.empty()) return bad;
    }
    return OutOfBounds(host, own);
}

std::set<std::string> OwnVariables(Host& host, const LoadedPlugin& loaded) {
    std::set<std::string> own;
    for (const Registration& r : host.RegistrationsOf(loaded.pluginId))
        if (r.kind == Registration::Kind::Variable) own.insert(r.name);
    return own;
}

// Runs `frames` frames of seeded input, each drawn by `draw` and followed by a game frame;
// fails `check` with the seed and the frame at the first trouble.
template <class Draw>
// Returns the number of values the page wrote, or none after a failure.
std::optional<size_t> RunInputFrames(Host& host, const LoadedPlugin& loaded, const ValidatorOptions& options,
                                     CheckList& checks, const char* check, int frames, Draw&& draw) {
    checks.Begin(check);
    const std::set<std::string> own = OwnVariables(host, loaded);
    const size_t rulesBefore = host.ViolationCountOf(loaded.pluginId);
    RandomHands hands(options.seed);
    const bool logging = host.journal().callLogging();
    host.journal().setCallLogging(true);
    std::string trouble;
    int frame = 1;
    size_t writes = 0;
    for (; frame <= frames && trouble.empty(); ++frame) {
        checks.Calling("seed " + std::to_string(options.seed) + ", frame " + std::to_string(frame));
        host.journal().Clear();
        draw(hands);
        RunFrameStep(host, kDefaultFrameStepNs);
        trouble = Trouble(host, loaded, own, rulesBefore);
        for (const JournalEntry& e : host.journal().entries())
            writes += e.kind == JournalEntry::Kind::HostCall && std::string_view(e.operation).rfind("setValue", 0) == 0;
    }
    host.journal().Clear();
    host.journal().setCallLogging(logging);
    if (!trouble.empty()) {
        checks.Fail(check, "seed " + std::to_string(options.seed) + ", frame " + std::to_string(frame - 1) + ": " + trouble);
        return std::nullopt;
    }
    return writes;
}

}  // namespace

void CheckPageUnderInput(Host& host, const LoadedPlugin& loaded, const ValidatorOptions& options, CheckList& checks) {
    if (options.level < kTopLevel) return;
    auto page = std::dynamic_pointer_cast<PluginSettingsWindow>(loaded.plugin);
    // Each in its turn: left out by the user, nothing to check, or run.
    auto skipped = [&](const char* check) {
        if (checks.Skips(check))
            checks.Skip(check);
        else if (!page)
            checks.Skip(check, "the plug-in has no settings page (PluginSettingsWindow), which this host allows");
        return checks.Has(check);
    };

    if (!skipped("page-input")) {
        PageContext context;
        page->UseUiContext(reinterpret_cast<uintptr_t>(context.get()));
        const std::optional<size_t> writes =
            RunInputFrames(host, loaded, options, checks, "page-input", kInputFrames, [&](RandomHands& hands) {
                hands.Next(ImGui::GetIO());
                DrawPage(host, loaded, *page);
            });
        if (!writes) return;
        checks.Pass("page-input", std::to_string(kInputFrames) + " frames of input from seed " +
                                      std::to_string(options.seed) +
                                      " (clicks, drags, Ctrl+click typing, keys): the page wrote " +
                                      std::to_string(*writes) +
                                      " values, only to its own variables, of their kind, finite; every value "
                                      "the host holds stayed within its bounds");
    }
    if (!skipped("ui-thread")) {
        // The page draws on a thread of its own, on the UI side for the thread's whole life;
        // the game frames, with the fixed scene and a touch each, run on this one.
        ui::UiThread uiThread;
        std::optional<PageContext> context;
        uiThread.Run([&] {
            context.emplace();
            page->UseUiContext(reinterpret_cast<uintptr_t>(context->get()));
        });
        StageCheckScene(host);
        const std::optional<size_t> writes =
            RunInputFrames(host, loaded, options, checks, "ui-thread", kUiThreadFrames, [&](RandomHands& hands) {
                uiThread.Run([&] {
                    hands.Next(ImGui::GetIO());
                    DrawPage(host, loaded, *page);
                });
                FireBallHit(host, {World::kLocalCarName, CheckScene::touch, std::nullopt, HitSource::Check});
            });
        uiThread.Run([&] { context.reset(); });
        host.world().SetState(GameState::MainMenu);
        if (!writes) return;
        checks.Pass("ui-thread", std::to_string(kUiThreadFrames) +
                                     " frames with the page on a UI thread and a touch on the game side each: no "
                                     "game-side call from the UI thread, no fault; " + std::to_string(*writes) +
                                     " values written, only to the plug-in's own variables");
    }
}

}  // namespace testbed
