// The live window: a script played in real time, with a mouse camera, the settings page,
// a status panel and a console. This file assembles the window's pieces and runs the loop.
//
// How it runs. The window steps the script's cursor (ScriptRun) one game frame at a time:
// after every frame it shows the picture, reads the mouse and keys, holds while paused and
// sleeps until the frame's time is up (FramePacing), then steps again. The virtual clock
// still drives the plug-in, so every game frame is the one a headless run draws. Restart and
// quit end the loop; the cursor, the session and its plug-ins are then destroyed the normal
// way.
//
// The UI. The session's settings page draws into the testbed's Dear ImGui context (WindowUi);
// one UI frame runs per picture shown, paused too, page closed too. Page commands in the
// script work the page with input of their own: while one is under way
// (SessionPage::Driving) no UI frame is run here, so nothing disturbs it, and the picture
// shows the command's own UI frame.
//
// The pieces: PictureBuffer (the picture at the camera's size, shown in the window),
// WindowInput (keys, buttons and mouse), WindowConsole, WindowControls, FramePacing,
// PausedRedraw, WindowUi.
#include "LiveWindow.h"

#include <imgui.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <map>
#include <cstdio>
#include <thread>

#include "../base/StopSignal.h"
#include "../render/PngFile.h"
#include "../render/WorldScene.h"
#include "../render/RenderError.h"
#include "../render/Renderer.h"
#include "../render/WindowTarget.h"
#include "../script/Script.h"
#include "../script/ExitGuard.h"
#include "../script/ScriptRun.h"
#include "../base/OutputFiles.h"
#include "../host/ConsoleLine.h"
#include "DriverInput.h"
#include "FramePacing.h"
#include "PlayRecorder.h"
#include "PausedRedraw.h"
#include "PictureBuffer.h"
#include "StatusPanel.h"
#include "WindowConsole.h"
#include "WindowControls.h"
#include "WindowUi.h"
#include "../ui/SessionWithPage.h"

namespace testbed {

namespace {

using SteadyClock = std::chrono::steady_clock;

class LiveWindow {
public:
    explicit LiveWindow(const LiveWindowOptions& options);
    ~LiveWindow() { window_.MakeCurrent(); }  // the picture buffer and renderer let go of GL objects
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    // Runs the script again and again (restarts) until the window closes; how it ended.
    MaybeRefused Run();

private:
    enum class Stop { None, Restart, Quit };

    bool PlayOnce();  // true when a restart was asked for
    void ResetForRun(Session& session, ui::SessionPage& page);
    void StepUntilStopped(ScriptRun& run, Session& session);
    void NoteScriptState(const ScriptRun& run);
    void NoteRunEnd(const ui::SessionWithPage::Ended& ended);
    void Fail(const Refusal& refusal);

    void PresentFrame();
    void TakeFrame(std::span<const JournalEntry> record);
    void Show(bool counted);
    void WaitUntil(SteadyClock::time_point until);
    void DrawPicture();
    void SaveScreenshot();

    void PollInput();
    void HandleRequests();
    void HandleFreePlayKey(WindowKey key);
    bool StopOnSignal();
    void RequestStop(Stop stop);
    bool stopping() const { return stop_ != Stop::None; }
    void ToggleSettings();
    void RunConsoleLine(const std::string& line);
    void DrawWindows();

    // Free play, after the script's last line: the player's input as `controls` lines, one
    // `frames 1 STEP` a displayed frame, shots and cameras as the lines that make them.
    bool freePlay() const { return options_.freePlay.on; }
    bool RunLines(const std::string& text, bool record);
    void StartFreePlay();
    void FreePlayFrame();
    CarControls ReadDriver();
    void DrawDriverHelp();
    void SelectShot(int index);
    void ToggleBallCamera();
    void WritePlay();
    void NoteVariables(bool record);
    const LiveWindowOptions& options_;
    WindowTarget window_;
    WindowInput input_{window_};  // before Dear ImGui's backend, which chains to its callbacks
    Renderer renderer_;
    PictureBuffer picture_{window_};
    WindowUi ui_{window_, renderer_, picture_};
    WindowConsole console_;
    FramePacer pacer_;
    PlayControl play_;

    // The run under way.
    Session* session_ = nullptr;
    ui::SessionPage* page_ = nullptr;
    ScriptState scriptState_ = ScriptState::Running;
    const ScriptRun* run_ = nullptr;
    Refusal refusal_;
    Stop stop_ = Stop::None;
    // The first failure of any run (a refused line, a plug-in's fault, the draw log, a broken
    // rule of the host): the program's exit status, as a headless run's.
    MaybeRefused failed_;
    std::vector<std::string> said_;  // the failures said so far (each once, restarts too)
    MaybeRefused screenshotFailed_;  // the picture asked for on quitting could not be written
    MaybeRefused stoppedBySignal_;   // SIGINT or SIGTERM closed the window: where it stopped
    SceneFrame scene_;  // the picture of the last game frame (or of the last redraw)
    StatusFacts facts_;

    ui::SessionWithPage* assembled_ = nullptr;  // the run under way, for the lines free play runs
    struct FreePlay {
        bool started = false;
        std::string controls = "controls none";  // the last controls line run
        int shot = -1;                            // the shot last put (Backspace puts it back)
        bool ballCamera = false;
        bool help = false;
        BallCameraToggle ballCameraKeys;          // C or the gamepad's Y: a press switches
        std::map<std::string, std::string> variables;  // the variables' texts as the play last saw them
        SteadyClock::time_point lastFrame{};
    } free_;
    PlayRecorder recorder_;
    MaybeRefused playFailed_;  // the play asked for could not be written
    std::vector<int> scriptedHeld_;  // physical keys held now by --window-keys
    bool settingsWanted_ = false;  // F2 pressed under a page command: switch after it
    int shown_ = 0;                // pictures shown, counted over restarts
    SteadyClock::time_point lastShown_{};
};

LiveWindow::LiveWindow(const LiveWindowOptions& options)
    : options_(options),
      window_(Camera{}.width, Camera{}.height,
              "testbed - " + std::filesystem::path(options.scriptPath).filename().string()) {}

MaybeRefused LiveWindow::Run() {
    while (PlayOnce()) console_.Add("-- restarted from the top of the script --");
    WritePlay();
    if (stoppedBySignal_) {
        const Refusal& stopped = *stoppedBySignal_;
        if (stopped.line > 0)
            std::fprintf(stderr, "%s:%d: %s\n", options_.scriptPath.c_str(), stopped.line, stopped.why.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", options_.scriptPath.c_str(), stopped.why.c_str());
        return stoppedBySignal_;
    }
    if (screenshotFailed_) return screenshotFailed_;
    if (playFailed_) return playFailed_;
    // The window showed it on its console and played on; the program ends with its status.
    return failed_;
}

// [SECTION] Requests: keys, buttons, console lines

void LiveWindow::PollInput() {
    ImGui::SetCurrentContext(page_->ui().Context());
    input_.Poll(session_->host().camera(), session_->host().world());
}

// A stop signal closes the window as Esc does, between two pictures (paused too).
bool LiveWindow::StopOnSignal() {
    const int signal = StopSignal();
    if (signal == 0 || stopping()) return false;
    const Script::Step* line = run_ ? run_->current() : nullptr;
    const std::string frame = "at frame " + std::to_string(session_->frame());
    stoppedBySignal_ = StoppedBy(signal, line                     ? frame + ", while this line ran"
                                         : run_ && !run_->done() ? frame + ", before the script's first line"
                                                                 : frame + ", after the script's last line");
    stoppedBySignal_->line = line ? line->line : 0;
    SaveScreenshot();
    RequestStop(Stop::Quit);
    return true;
}

void LiveWindow::HandleRequests() {
    if (StopOnSignal()) return;
    // The page is switched between UI frames, and never under a page command of the script.
    if (settingsWanted_ && !page_->Driving()) {
        settingsWanted_ = false;
        ToggleSettings();
    }
    while (const std::optional<WindowRequest> request = input_.Next()) {
        if (!request->key) {
            RunConsoleLine(request->consoleLine);
            continue;
        }
        switch (*request->key) {
            case WindowKey::PauseResume: play_.PauseResume(); break;
            case WindowKey::Step: play_.Step(); break;
            case WindowKey::Settings:
                if (page_->Driving()) {
                    settingsWanted_ = !settingsWanted_;
                } else {
                    ToggleSettings();
                }
                break;
            case WindowKey::Restart:
                RequestStop(Stop::Restart);
                return;
            case WindowKey::Quit:
                SaveScreenshot();
                RequestStop(Stop::Quit);
                return;
            case WindowKey::Help:
            case WindowKey::ResetShot:
            case WindowKey::BallCamera:
            case WindowKey::Shot1: case WindowKey::Shot2: case WindowKey::Shot3:
            case WindowKey::Shot4: case WindowKey::Shot5: case WindowKey::Shot6:
            case WindowKey::Shot7: case WindowKey::Shot8: case WindowKey::Shot9:
                HandleFreePlayKey(*request->key);
                break;
        }
    }
}

void LiveWindow::HandleFreePlayKey(WindowKey key) {
    if (!freePlay()) return;
    switch (key) {
        case WindowKey::Help: free_.help = !free_.help; break;
        case WindowKey::ResetShot:
            if (free_.shot >= 0) SelectShot(free_.shot);
            break;
        case WindowKey::BallCamera: ToggleBallCamera(); break;
        default: SelectShot(int(key) - int(WindowKey::Shot1)); break;
    }
}

void LiveWindow::RequestStop(Stop stop) {
    session_->Flush();  // the frame on screen reaches the draw log
    stop_ = stop;
    input_.Clear();
}

void LiveWindow::ToggleSettings() {
    ui::SettingsHost& settings = page_->settings();
    if (settings.Attached()) {
        page_->OnUiSide([&] { settings.Detach(); });
        session_->Record("page", "{\"closed\":true}");
        return;
    }
    const auto& plugins = session_->loader().plugins();
    for (auto it = plugins.rbegin(); it != plugins.rend(); ++it) {
        if (auto side = ui::SettingsSideOf((*it)->plugin)) {
            page_->OnUiSide([&] { settings.Attach(side, (*it)->pluginId); });
            session_->Record("page", "{\"open\":" + JsonString(settings.Title()) + "}");
            return;
        }
    }
    console_.Add("(no loaded plug-in has a settings page)");
}

void LiveWindow::RunConsoleLine(const std::string& line) {
    console_.Add("> " + line);
    // In free play the console takes the testbed's commands too (`camera rig fov 100`, `ball
    // place …`), run and written into the play as script lines.
    if (freePlay() && free_.started) {
        const Checked<std::vector<std::string>> words = SplitConsoleLine(line);
        if (words && !words->empty() && assembled_->language().Find(words->front())) {
            RunLines(line, true);
            return;
        }
    }
    // The answer, or why the line was refused, comes back through the console.
    session_->host().ExecuteConsoleLine(line);
    if (freePlay() && free_.started) {
        recorder_.Line(line);  // in the play as typed, so what it changed is not noted again
        NoteVariables(false);
    }
}

void LiveWindow::DrawWindows() {
    ControlsView view{play_.paused, scriptState_, run_ ? run_->current() : nullptr, &refusal_,
                      page_->settings().Attached()};
    view.freePlay = freePlay();
    DrawStatusPanel(facts_, [&] { DrawControls(view, [this](WindowKey key) { input_.Press(key); }); });
    if (freePlay() && free_.help) DrawDriverHelp();
    console_.Draw([this](const std::string& line) { input_.Push({std::nullopt, line}); });
}

// [SECTION] Showing a frame

void LiveWindow::PresentFrame() {
    const int64_t still = pacer_.StillNs(session_->host().clock().Now(), session_->frameStep());
    Show(true);
    if (stopping()) return;
    if (!play_.paused) WaitUntil(pacer_.Deadline(SteadyClock::now(), still));
    if (play_.paused && !play_.stepOnce) {
        while (play_.paused && !play_.stepOnce && !stopping()) {
            const auto next = SteadyClock::now() + kPictureInterval;
            if (MaybeRefused failed = RedrawAtSameClock(
                    *session_, [this](std::span<const JournalEntry> redrawn) { TakeFrame(redrawn); }))
                Fail(*failed);
            Show(true);
            WaitUntil(next);
        }
        pacer_.Restart();  // resumed, or one step: time starts afresh
        free_.lastFrame = SteadyClock::now();
    }
    play_.stepOnce = false;
}

void LiveWindow::TakeFrame(std::span<const JournalEntry> record) {
    Host& host = session_->host();
    scene_ = SceneOf(host.world(), host.camera(), record);
    facts_ = StatusOf(*session_, record, facts_);
}

void LiveWindow::Show(bool counted) {
    if (!page_->Driving()) ui_.Frame(session_->host().camera());
    DrawPicture();
    window_.SwapBuffers();
    lastShown_ = SteadyClock::now();
    PollInput();
    if (counted) {
        ++shown_;
        // Physical keys held by --window-keys: pressed as their hold begins, held through it.
        scriptedHeld_.clear();
        for (const ScriptedKey& held : options_.heldKeys) {
            if (shown_ < held.from || shown_ > held.to) continue;
            scriptedHeld_.push_back(held.glfwKey);
            if (shown_ == held.from)
                if (std::optional<WindowKey> key = WindowKeyOf(held.glfwKey, freePlay())) input_.Press(*key);
        }
        if (options_.maxFrames > 0 && shown_ >= options_.maxFrames) input_.Press(WindowKey::Quit);
    }
    HandleRequests();
}

void LiveWindow::WaitUntil(SteadyClock::time_point until) {
    const bool wasPaused = play_.paused;
    for (auto now = SteadyClock::now(); now < until; now = SteadyClock::now()) {
        // A long still stretch (a slow step, a `wait`) keeps the window alive; these extra
        // pictures are not counted, so counted pictures stay the same from run to run.
        if (now - lastShown_ >= 2 * kPictureInterval) {
            Show(false);
        } else {
            std::this_thread::sleep_for(std::min<SteadyClock::duration>(until - now, std::chrono::milliseconds(4)));
            PollInput();
            HandleRequests();
        }
        if (play_.paused != wasPaused || play_.stepOnce || stopping()) return;
    }
}

void LiveWindow::DrawPicture() {
    window_.MakeCurrent();
    scene_.camera = session_->host().camera();  // the view follows the mouse at once
    picture_.Fit(scene_.camera.width, scene_.camera.height);
    renderer_.Draw(scene_, page_->ui().DrawData(), picture_);
    picture_.CopyToWindow();
}

void LiveWindow::SaveScreenshot() {
    if (options_.screenshot.empty()) return;
    DrawPicture();  // the last picture again, into the back buffer, where it can be read
    // A picture that cannot be written (its folder missing too: no output makes its folder)
    // is said on the console and fails the exit status; the window still closes as asked.
    if (MaybeRefused refused = WritePng(window_.ReadPixels(), options_.screenshot)) {
        console_.Add(refused->Message());
        std::fprintf(stderr, "testbed: %s\n", refused->Message().c_str());
        screenshotFailed_ = std::move(refused);
        return;
    }
    std::fprintf(stderr, "testbed: the window's picture is in %s\n", options_.screenshot.c_str());
}

// [SECTION] One run of the script

void LiveWindow::NoteScriptState(const ScriptRun& run) {
    if (run.state() == ScriptRun::State::Finished) scriptState_ = ScriptState::Done;
    // The cursor saw a stop signal between two lines: the window closes there.
    if (run.state() == ScriptRun::State::Stopped && !stopping()) {
        stoppedBySignal_ = run.refusal();
        SaveScreenshot();
        RequestStop(Stop::Quit);
        return;
    }
    if (run.state() != ScriptRun::State::Refused || scriptState_ == ScriptState::Refused) return;
    refusal_ = *run.refusal();
    scriptState_ = ScriptState::Refused;
    if (!failed_) failed_ = refusal_;
    said_.push_back(refusal_.Message());
    std::fprintf(stderr, "%s:%d: %s\n", options_.scriptPath.c_str(), refusal_.line, refusal_.why.c_str());
    console_.Add("line " + std::to_string(refusal_.line) + " refused: " + refusal_.why);
}

// A failure that refused no line (a plug-in's fault after the script's last line, in a paused
// redraw or as the run ends; the draw log's last writes): said on the console and on standard
// error, once, and kept for the exit status.
void LiveWindow::Fail(const Refusal& refusal) {
    const std::string said = refusal.Message();
    if (std::find(said_.begin(), said_.end(), said) != said_.end()) return;  // a refused line said it
    said_.push_back(said);
    console_.Add(said);
    std::fprintf(stderr, "testbed: %s\n", said.c_str());
    if (!failed_) failed_ = refusal;
}

void LiveWindow::NoteRunEnd(const ui::SessionWithPage::Ended& ended) {
    if (ended.plugins) Fail(*ended.plugins);
    if (ended.unwritten) Fail(*ended.unwritten);
    // Said by EndRun, each kind with its count.
    if (ended.violated && !failed_) failed_ = ended.violated;
}

// The window's state for a new run: nothing of the last run's play, pacing or input carries over.
void LiveWindow::ResetForRun(Session& session, ui::SessionPage& page) {
    session_ = &session;
    page_ = &page;
    scriptState_ = ScriptState::Running;
    stop_ = Stop::None;
    pacer_.Reset();
    play_ = PlayControl{};
    settingsWanted_ = false;
    input_.ForgetDrag();
}

// A frame at a time, each shown as it is drawn, until a restart or quit is asked for.
void LiveWindow::StepUntilStopped(ScriptRun& run, Session& session) {
    while (!stopping()) {
        if (StopOnSignal()) break;  // one that came while the last frame was drawn
        const int before = session.frame();
        bool refused = false;
        if (!run.done()) {
            run.StepFrame();
            NoteScriptState(run);
        } else if (freePlay()) {
            FreePlayFrame();
        } else if (MaybeRefused failed = session.RunFrame(session.frameStep())) {
            // After the last line the world goes on, frame after frame, until the window closes.
            // A frame refused there (a plug-in's fault, the clock at its end) is said once.
            Fail(*failed);
            refused = true;
        }
        // A frame the clock refused runs nothing: the last picture stays on screen, paced and
        // answering its keys, rather than the loop spinning without them.
        if (session.frame() != before || refused) PresentFrame();
    }
}

// [SECTION] Free play

bool LiveWindow::RunLines(const std::string& text, bool record) {
    const Checked<Script> script = assembled_->Parse(text);
    if (!script) {
        Fail(script.refusal());
        return false;
    }
    ScriptRun run(*script, *session_);
    if (run.RunToEnd() == ScriptRun::State::Refused) {
        Fail(*run.refusal());
        return false;
    }
    if (record) recorder_.Line(text.back() == '\n' ? text.substr(0, text.size() - 1) : text);
    return true;
}

// Free play goes on from the script's world: the ticked world in the arena box, a local car at
// kick-off and the chase camera, unless the script set them up.
void LiveWindow::StartFreePlay() {
    free_.started = true;
    free_.lastFrame = SteadyClock::now();
    std::string lines;
    if (!session_->dynamics().physics().running()) lines += "physics arena box\nphysics on\n";
    if (session_->host().world().state() == GameState::MainMenu) lines = "game offline\n" + lines;
    if (!session_->host().world().FindCar(World::kLocalCarName)) lines += "car place 0 -4608 17.032 90 0 0\n";
    if (!lines.empty()) RunLines(lines, true);
    if (session_->cameraFollow().mode() == CameraFollow::Mode::Fixed) RunLines("camera chase", true);
}

CarControls LiveWindow::ReadDriver() {
    // The keyboard's keys, and those --window-keys holds; the first gamepad present.
    const bool typing = ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput;
    GLFWwindow* handle = window_.Handle();
    DriverReading reading = testbed::ReadDriver(handle);
    reading.keys = KeysFrom([&](int key) {
        if (std::find(scriptedHeld_.begin(), scriptedHeld_.end(), key) != scriptedHeld_.end()) return true;
        return !typing && glfwGetKey(handle, key) == GLFW_PRESS;
    });
    if (free_.ballCameraKeys.Update(reading.BallCameraHeld())) ToggleBallCamera();
    return reading.Controls();
}

void LiveWindow::DrawDriverHelp() {
    ImGui::SetNextWindowPos(ImVec2(kStatusPanelMargin, kStatusPanelMargin), ImGuiCond_Always);
    if (ImGui::Begin("Free play: the keys (F1 closes)", &free_.help,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        if (ImGui::BeginTable("keys", 3, ImGuiTableFlags_RowBg)) {
            ImGui::TableSetupColumn("keyboard");
            ImGui::TableSetupColumn("gamepad");
            ImGui::TableSetupColumn("what");
            ImGui::TableHeadersRow();
            for (const HelpRow& row : FreePlayHelp()) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(row.keys.data(), row.keys.data() + row.keys.size());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(row.pad.data(), row.pad.data() + row.pad.size());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(row.what.data(), row.what.data() + row.what.size());
            }
            ImGui::EndTable();
        }
    }
    ImGui::End();
}

// A variable the settings page changed since the last frame goes into the play as its console
// line, on the frame it changed (a console line typed is in the play as typed).
void LiveWindow::NoteVariables(bool record) {
    for (const Variable* variable : session_->host().variables().All()) {
        std::string& seen = free_.variables[variable->name];
        if (seen == variable->text) continue;
        if (record && !seen.empty()) recorder_.Line(variable->name + " " + variable->text);
        seen = variable->text;
    }
}

void LiveWindow::FreePlayFrame() {
    if (!free_.started) {
        StartFreePlay();
        NoteVariables(false);
    }
    NoteVariables(true);
    const std::string controls = ControlsLine(World::kLocalCarName, ReadDriver());
    if (controls != free_.controls && RunLines(controls, true)) free_.controls = controls;
    // The clock steps by the wall clock's time since the last frame (a late frame runs the ticks
    // it is owed), by the frame step under --window-frames, so that a test is exact.
    const auto now = SteadyClock::now();
    int64_t step = session_->frameStep();
    if (options_.maxFrames == 0) {
        // At least a millisecond; a late frame runs every tick it is owed, up to the hour of
        // ticks one frame may run (a pause starts the count afresh when play resumes).
        const int64_t elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - free_.lastFrame).count();
        step = std::clamp<int64_t>(elapsed, 1'000'000, 3'600'000'000'000);
    }
    free_.lastFrame = now;
    const std::string frame = "frames 1 " + std::to_string(step) + "ns";
    if (RunLines(frame, false)) recorder_.Frame(step);
}

void LiveWindow::SelectShot(int index) {
    const auto& shots = options_.freePlay.shots;
    if (index < 0 || index >= int(shots.size())) {
        console_.Add("(no shot " + std::to_string(index + 1) + ": " + std::to_string(shots.size()) + " shots)");
        return;
    }
    if (!free_.started) return;
    console_.Add("shot " + std::to_string(index + 1) + ": " + shots[size_t(index)].name);
    if (RunLines(shots[size_t(index)].scriptText, true)) free_.shot = index;
}

void LiveWindow::ToggleBallCamera() {
    if (!free_.started) return;
    const std::string line = free_.ballCamera ? "camera chase" : "camera ball";
    if (RunLines(line, true)) free_.ballCamera = !free_.ballCamera;
}

// The play asked for with --record-play, written once the window closes; one that cannot be
// written is said and fails the exit status, as the screenshot does.
void LiveWindow::WritePlay() {
    const std::string& path = options_.freePlay.recordPlay.string();
    if (!freePlay() || path.empty()) return;
    if (MaybeRefused refused = ReplaceOutputFile(path, recorder_.Text(), "the recorded play")) {
        std::fprintf(stderr, "testbed: %s\n", refused->Message().c_str());
        playFailed_ = std::move(refused);
        return;
    }
    std::fprintf(stderr, "testbed: the play is in %s\n", path.c_str());
}

bool LiveWindow::PlayOnce() {
    // The settings page runs on a UI thread of its own here, as in a real host.
    SessionOptions sessionOptions = options_.session;
    sessionOptions.uiThread = true;
    ui::SessionWithPage assembled(sessionOptions);
    Session& session = assembled.session();
    ui::SessionPage& page = assembled.page();
    const Checked<Script> script = assembled.Parse(options_.scriptText);
    if (!script) {  // checked before the window opened; a file cannot change under a string
        std::fprintf(stderr, "testbed: %s\n", script.refusal().why.c_str());
        if (!failed_) failed_ = script.refusal();
        return false;
    }
    assembled.StartRun(options_.log, options_.callLogging);

    ResetForRun(session, page);
    assembled_ = &assembled;
    free_ = FreePlay{};
    input_.SetFreePlay(freePlay());
    if (freePlay())
        recorder_.Begin(options_.scriptText, options_.session.scriptDir.empty() ? "." : options_.session.scriptDir);
    // Leaves the UI backends before the page's context goes, however the run ends.
    struct Leave {
        LiveWindow& window;
        ~Leave() {
            window.ui_.Detach();
            window.session_ = nullptr;
            window.page_ = nullptr;
            window.run_ = nullptr;
            window.assembled_ = nullptr;
        }
    } leave{*this};
    ui_.Attach(page);
    page.SetWindowOwnsUiFrames(true);
    page.SetExtraUi([this] { DrawWindows(); });
    session.AddConsoleObserver([this](const std::string& line) { console_.Add(line); });
    // The picture is taken while the frame's record is still in the journal.
    session.AddFrameObserver([this](Session& s) { TakeFrame(s.host().journal().entries()); });

    // Declared after the UI is attached, so destroyed before it is detached: a run abandoned
    // inside a page command drops that line where it stopped, with its UI context still there.
    ScriptRun run(*script, session);
    run_ = &run;
    const ExitGuard exitGuard(session, run, options_.scriptPath);
    StepUntilStopped(run, session);
    // The run's end, as a headless run's: the plug-ins unloaded (under the exit guard), the draw
    // log written out, the calls the host refused because a plug-in broke its rules.
    NoteRunEnd(assembled.EndRun());
    return stop_ == Stop::Restart;
}

}  // namespace

// [SECTION] Entry point

MaybeRefused RunLiveWindow(const LiveWindowOptions& options) {
    // No display, no GL context, a framebuffer GL leaves incomplete: the machine's failures,
    // thrown where GL or GLFW reports them and said here.
    try {
        LiveWindow window(options);
        return window.Run();
    } catch (const RenderError& e) {
        std::fprintf(stderr, "testbed: the live window failed: %s\n", e.what());
        return Refuse("the live window", e.what(), RefusalKind::File);
    }
}

}  // namespace testbed
