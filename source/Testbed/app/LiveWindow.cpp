// The live window: a script played in real time, with a mouse camera, the settings page,
// a status panel and a console.
//
// How it runs. The window steps the script's cursor (ScriptRun) one game frame at a time:
// after every frame it shows the picture, reads the mouse and keys, holds while paused and
// sleeps until the frame's time is up, then steps again. The virtual clock still drives the
// plug-in, so every game frame is the one a headless run draws. Restart and quit end the
// loop; the cursor, the session and its plug-ins are then destroyed the normal way.
//
// The UI. The session's settings page draws into the testbed's Dear ImGui context; here that
// context gets the window's real pointer and keys (Dear ImGui's GLFW backend) and one UI
// frame per picture shown, paused too, page closed too. Page commands in the script work the
// page with input of their own: while one is under way (SessionPage::Driving) no UI frame is
// run here, so nothing disturbs it, and the picture shows the command's own UI frame.
//
// Index of this file
// [SECTION] Picture buffer
// [SECTION] The window
// [SECTION] Input
// [SECTION] UI: controls and console
// [SECTION] Showing a frame
// [SECTION] One run of the script
// [SECTION] Entry point
#include "LiveWindow.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <thread>

#include "../render/GlApi.h"
#include "../render/GlFramebuffer.h"
#include "../render/PngFile.h"
#include "../render/RenderError.h"
#include "../render/Renderer.h"
#include "../render/WindowTarget.h"
#include "../script/Script.h"
#include "../script/ScriptRun.h"
#include "Workbench.h"
#include "FrameCapture.h"
#include "OrbitCamera.h"
#include "StatusPanel.h"

namespace testbed {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr double kOrbitDegreesPerPixel = 0.3;   // mouse drag
constexpr double kZoomPerNotch = 0.88;          // distance kept per wheel notch towards the screen
constexpr int64_t kLongestStillNs = 2'000'000'000;  // a `wait` shows as at most this much stillness
constexpr auto kPictureInterval = std::chrono::milliseconds(16);  // while paused or waiting
constexpr auto kFallBehindLimit = std::chrono::milliseconds(250);  // then pacing starts afresh
constexpr size_t kConsoleLinesKept = 100;
constexpr float kConsoleWidth = 500.0f;         // pixels, at the display's bottom-right corner
constexpr float kConsoleHeight = 150.0f;

// [SECTION] Picture buffer
//
// The picture is drawn at the camera's size into a framebuffer of its own and then copied
// into the window, scaled to fit and centred. So the canvas's pixels are the camera's
// pixels, as in the headless pictures, whatever size the window has.
class PictureBuffer final : public GlTarget {
public:
    explicit PictureBuffer(WindowTarget& window) : window_(window) {}
    ~PictureBuffer() override { Release(); }
    PictureBuffer(const PictureBuffer&) = delete;
    PictureBuffer& operator=(const PictureBuffer&) = delete;

    void MakeCurrent() override { window_.MakeCurrent(); }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    unsigned Framebuffer() const override { return framebuffer_; }

    // Makes the buffer width x height pixels (kept when it already is). Context current.
    void Fit(int width, int height) {
        if (framebuffer_ && width == width_ && height == height_) return;
        Release();
        if (CreateColorFramebuffer(width, height, color_, framebuffer_) != GL_FRAMEBUFFER_COMPLETE)
            throw RenderError("the window's picture buffer of " + std::to_string(width) + "x" +
                              std::to_string(height) + " is incomplete");
        width_ = width;
        height_ = height;
    }

private:
    void Release() {
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (color_) glDeleteRenderbuffers(1, &color_);
        framebuffer_ = color_ = 0;
    }

    WindowTarget& window_;
    GLuint framebuffer_ = 0;
    GLuint color_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// Where the picture lands in the window's framebuffer: GL pixels, origin bottom-left.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
};

Placement PlacePicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight) {
    Placement p;
    if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return p;
    const double scale = std::min(double(windowWidth) / pictureWidth, double(windowHeight) / pictureHeight);
    p.width = std::max(1, int(std::lround(pictureWidth * scale)));
    p.height = std::max(1, int(std::lround(pictureHeight * scale)));
    p.x = (windowWidth - p.width) / 2;
    p.y = (windowHeight - p.height) / 2;
    return p;
}

}  // namespace

std::optional<WindowKey> ParseWindowKey(std::string_view name) {
    if (name == "space") return WindowKey::PauseResume;
    if (name == "right") return WindowKey::Step;
    if (name == "r") return WindowKey::Restart;
    if (name == "f2") return WindowKey::Settings;
    if (name == "escape" || name == "esc") return WindowKey::Quit;
    return std::nullopt;
}

// [SECTION] The window

class LiveWindow {
public:
    explicit LiveWindow(const LiveWindowOptions& options);
    ~LiveWindow();
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    // Runs the script again and again (restarts) until the window closes; the exit status.
    int Run();

private:
    enum class ScriptState { Running, Done, Refused };
    enum class Stop { None, Restart, Quit };
    // A key (or button) press, or a console line typed, handled between UI frames.
    struct Request {
        std::optional<WindowKey> key;
        std::string consoleLine;
    };

    bool PlayOnce();  // true when a restart was asked for
    void NoteScriptState(const ScriptRun& run);
    void AttachUi();
    void DetachUi();

    void PresentFrame();
    void TakeFrame();
    void RedrawCanvas();
    void Show(bool counted);
    void WaitUntil(SteadyClock::time_point until);
    void RunUiFrame();
    void DrawPicture();
    void SaveScreenshot();

    void PollInput();
    void HandleRequests();
    void RequestStop(Stop stop);
    bool stopping() const { return stop_ != Stop::None; }
    void ToggleSettings();
    void RunConsoleLine(const std::string& line);
    void AddConsoleLine(std::string line);
    ImVec2 ToPicture(float windowX, float windowY) const;
    static void OnKey(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void OnScroll(GLFWwindow* window, double x, double y);

    void DrawWindows();
    void DrawControls();
    void DrawConsole();

    const LiveWindowOptions& options_;
    WindowTarget window_;
    Renderer renderer_;
    PictureBuffer picture_{window_};

    // The run under way.
    Session* session_ = nullptr;
    ui::SessionPage* page_ = nullptr;
    bool glfwBackend_ = false;
    ScriptState scriptState_ = ScriptState::Running;
    const ScriptRun* run_ = nullptr;
    Refusal refusal_;
    Stop stop_ = Stop::None;
    bool lastRunRefused_ = false;
    SceneFrame scene_;      // the picture of the last game frame (or of the last redraw)
    StatusFacts facts_;
    int64_t lastClock_ = -1;

    // The person's side.
    bool paused_ = false;
    bool stepOnce_ = false;
    bool settingsWanted_ = false;
    int shown_ = 0;  // pictures shown, counted over restarts
    std::deque<Request> requests_;
    std::deque<std::string> consoleLines_;
    bool consoleScroll_ = false;
    char consoleInput_[256] = {};
    bool dragging_ = false;
    bool buttonWasDown_ = false;
    double dragX_ = 0.0, dragY_ = 0.0;
    double wheel_ = 0.0;
    SteadyClock::time_point deadline_{};
    bool paced_ = false;  // deadline_ holds the end of the last frame's time
    SteadyClock::time_point lastShown_{};
};

LiveWindow::LiveWindow(const LiveWindowOptions& options)
    : options_(options),
      window_(Camera{}.width, Camera{}.height,
              "Orbwick testbed - " + std::filesystem::path(options.scriptPath).filename().string()) {
    // Installed before Dear ImGui's, which then passes every key and wheel event on to these.
    glfwSetWindowUserPointer(window_.Handle(), this);
    glfwSetKeyCallback(window_.Handle(), &LiveWindow::OnKey);
    glfwSetScrollCallback(window_.Handle(), &LiveWindow::OnScroll);
}

LiveWindow::~LiveWindow() {
    window_.MakeCurrent();
    glfwSetWindowUserPointer(window_.Handle(), nullptr);
}

int LiveWindow::Run() {
    while (PlayOnce()) AddConsoleLine("-- restarted from the top of the script --");
    return lastRunRefused_ ? 1 : 0;
}

// [SECTION] Input

void LiveWindow::OnKey(GLFWwindow* window, int key, int, int action, int) {
    auto* self = static_cast<LiveWindow*>(glfwGetWindowUserPointer(window));
    if (!self || action == GLFW_RELEASE) return;
    // Keys typed into a text field (the console, a slider being edited) are the field's.
    if (ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput) return;
    const bool press = action == GLFW_PRESS;
    std::optional<WindowKey> pressed;
    switch (key) {
        case GLFW_KEY_SPACE: if (press) pressed = WindowKey::PauseResume; break;
        case GLFW_KEY_RIGHT: pressed = WindowKey::Step; break;  // held down, it keeps stepping
        case GLFW_KEY_R: if (press) pressed = WindowKey::Restart; break;
        case GLFW_KEY_F2: if (press) pressed = WindowKey::Settings; break;
        case GLFW_KEY_ESCAPE: if (press) pressed = WindowKey::Quit; break;
        default: break;
    }
    if (pressed) self->requests_.push_back({pressed, {}});
}

void LiveWindow::OnScroll(GLFWwindow* window, double, double y) {
    if (auto* self = static_cast<LiveWindow*>(glfwGetWindowUserPointer(window))) self->wheel_ += y;
}

ImVec2 LiveWindow::ToPicture(float windowX, float windowY) const {
    int windowW = 0, windowH = 0;
    glfwGetWindowSize(window_.Handle(), &windowW, &windowH);
    const int bufferW = window_.Width(), bufferH = window_.Height();
    const Placement p = PlacePicture(picture_.Width(), picture_.Height(), bufferW, bufferH);
    if (windowW <= 0 || windowH <= 0 || p.width <= 0) return ImVec2(-FLT_MAX, -FLT_MAX);
    // Window coordinates to framebuffer pixels (they differ on high-density screens), then
    // to the picture's pixels, top-left origin as the UI counts them.
    const double bufferX = windowX * double(bufferW) / windowW;
    const double bufferY = windowY * double(bufferH) / windowH;
    const double top = bufferH - p.y - p.height;
    return ImVec2(float((bufferX - p.x) * picture_.Width() / p.width),
                  float((bufferY - top) * picture_.Height() / p.height));
}

void LiveWindow::PollInput() {
    ImGui::SetCurrentContext(page_->ui().Context());
    WindowTarget::PollEvents();
    if (window_.ShouldClose()) {
        glfwSetWindowShouldClose(window_.Handle(), GLFW_FALSE);
        requests_.push_back({WindowKey::Quit, {}});
    }

    // The camera: a drag that starts outside the UI's windows orbits, the wheel zooms.
    GLFWwindow* handle = window_.Handle();
    const bool down = glfwGetMouseButton(handle, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS ||
                      glfwGetMouseButton(handle, GLFW_MOUSE_BUTTON_RIGHT) == GLFW_PRESS;
    double x = 0.0, y = 0.0;
    glfwGetCursorPos(handle, &x, &y);
    const bool overUi = ImGui::GetIO().WantCaptureMouse;
    Camera& camera = session_->host().camera();
    if (!dragging_) {
        if (down && !buttonWasDown_ && !overUi) {
            dragging_ = true;
            dragX_ = x;
            dragY_ = y;
        }
    } else if (!down) {
        dragging_ = false;
    } else if (x != dragX_ || y != dragY_) {
        OrbitCamera(camera, OrbitPivot(camera, session_->host().world()), (x - dragX_) * kOrbitDegreesPerPixel,
                    (y - dragY_) * kOrbitDegreesPerPixel);
        dragX_ = x;
        dragY_ = y;
    }
    buttonWasDown_ = down;
    if (wheel_ != 0.0) {
        if (!overUi) ZoomCamera(camera, OrbitPivot(camera, session_->host().world()), std::pow(kZoomPerNotch, wheel_));
        wheel_ = 0.0;
    }
}

void LiveWindow::HandleRequests() {
    // The page is switched between UI frames, and never under a page command of the script.
    if (settingsWanted_ && !page_->Driving()) {
        settingsWanted_ = false;
        ToggleSettings();
    }
    while (!requests_.empty()) {
        const Request request = requests_.front();
        requests_.pop_front();
        if (!request.key) {
            RunConsoleLine(request.consoleLine);
            continue;
        }
        switch (*request.key) {
            case WindowKey::PauseResume:
                paused_ = !paused_;
                stepOnce_ = false;
                break;
            case WindowKey::Step:
                if (paused_) stepOnce_ = true;
                break;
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
        }
    }
}

void LiveWindow::RequestStop(Stop stop) {
    session_->Flush();  // the frame on screen reaches the draw log
    stop_ = stop;
    requests_.clear();
}

void LiveWindow::ToggleSettings() {
    ui::SettingsHost& settings = page_->settings();
    if (settings.Attached()) {
        settings.Detach();
        session_->Record("page", "{\"closed\":true}");
        return;
    }
    const auto& plugins = session_->loader().plugins();
    for (auto it = plugins.rbegin(); it != plugins.rend(); ++it) {
        if (auto side = ui::SettingsSideOf((*it)->plugin)) {
            settings.Attach(side);
            session_->Record("page", "{\"open\":" + JsonString(settings.Title()) + "}");
            return;
        }
    }
    AddConsoleLine("(no loaded plug-in has a settings page)");
}

void LiveWindow::RunConsoleLine(const std::string& line) {
    AddConsoleLine("> " + line);
    // The answer, or why the line was refused, comes back through the console.
    session_->host().ExecuteConsoleLine(line);
}

void LiveWindow::AddConsoleLine(std::string line) {
    consoleLines_.push_back(std::move(line));
    while (consoleLines_.size() > kConsoleLinesKept) consoleLines_.pop_front();
    consoleScroll_ = true;
}

// [SECTION] UI: controls and console

void LiveWindow::DrawWindows() {
    DrawStatusPanel(facts_, [this] { DrawControls(); });
    DrawConsole();
}

void LiveWindow::DrawControls() {
    ImGui::Separator();
    if (paused_) {
        ImGui::TextColored(ImVec4(1.0f, 0.85f, 0.3f, 1.0f), "paused");
    } else {
        ImGui::TextUnformatted("running");
    }
    switch (scriptState_) {
        case ScriptState::Running:
            if (const Script::Step* step = run_ ? run_->current() : nullptr) {
                ImGui::SameLine();
                ImGui::TextDisabled("at line %d:", step->line);
                ImGui::SameLine();
                ImGui::TextUnformatted(step->text.c_str());
            }
            break;
        case ScriptState::Done:
            ImGui::SameLine();
            ImGui::TextDisabled("after the script's last line");
            break;
        case ScriptState::Refused:
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.4f, 0.35f, 1.0f));
            ImGui::TextWrapped("line %d refused: %s", refusal_.line, refusal_.why.c_str());
            ImGui::PopStyleColor();
            break;
    }
    if (ImGui::Button(paused_ ? "Resume" : "Pause")) requests_.push_back({WindowKey::PauseResume, {}});
    ImGui::SameLine();
    ImGui::BeginDisabled(!paused_);
    if (ImGui::Button("Step")) requests_.push_back({WindowKey::Step, {}});
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Restart")) requests_.push_back({WindowKey::Restart, {}});
    ImGui::SameLine();
    if (ImGui::Button(page_->settings().Attached() ? "Close settings" : "Settings"))
        requests_.push_back({WindowKey::Settings, {}});
    ImGui::TextDisabled("Space pause  Right step  R restart");
    ImGui::TextDisabled("F2 settings  Esc quit");
    ImGui::TextDisabled("drag: orbit the camera  wheel: zoom");
}

void LiveWindow::DrawConsole() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x - kStatusPanelMargin, display.y - kStatusPanelMargin), ImGuiCond_Always,
                            ImVec2(1.0f, 1.0f));
    ImGui::SetNextWindowSize(ImVec2(kConsoleWidth, kConsoleHeight), ImGuiCond_Always);
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoFocusOnAppearing;
    if (ImGui::Begin("Console###TestbedConsole", nullptr, flags)) {
        const float footer = ImGui::GetFrameHeightWithSpacing();
        ImGui::BeginChild("answers", ImVec2(0.0f, -footer));
        for (const std::string& line : consoleLines_) ImGui::TextUnformatted(line.c_str());
        if (consoleScroll_) {
            ImGui::SetScrollHereY(1.0f);
            consoleScroll_ = false;
        }
        ImGui::EndChild();
        ImGui::SetNextItemWidth(-FLT_MIN);
        if (ImGui::InputTextWithHint("##line", "console line, e.g. ring_size 40 (Enter runs it)", consoleInput_,
                                     sizeof consoleInput_, ImGuiInputTextFlags_EnterReturnsTrue)) {
            if (consoleInput_[0] != '\0') requests_.push_back({std::nullopt, consoleInput_});
            consoleInput_[0] = '\0';
            ImGui::SetKeyboardFocusHere(-1);  // stay in the field for the next line
        }
    }
    ImGui::End();
}

// [SECTION] Showing a frame

void LiveWindow::PresentFrame() {
    Session& session = *session_;
    const int64_t now = session.host().clock().Now();
    // Real time follows the virtual clock, a long stretch (a huge step, a `wait`) capped,
    // the first frame's too.
    const int64_t step = std::clamp<int64_t>(lastClock_ < 0 ? session.frameStep() : now - lastClock_, 0, kLongestStillNs);
    lastClock_ = now;
    Show(true);
    if (stopping()) return;
    if (!paused_) {
        // Real time: this frame stays on screen for its step of the virtual clock.
        const auto start = SteadyClock::now();
        deadline_ = (paced_ ? deadline_ : start) + std::chrono::nanoseconds(step);
        if (deadline_ < start - kFallBehindLimit) deadline_ = start;
        paced_ = true;
        WaitUntil(deadline_);
    }
    if (paused_ && !stepOnce_) {
        while (paused_ && !stepOnce_ && !stopping()) {
            const auto next = SteadyClock::now() + kPictureInterval;
            RedrawCanvas();
            Show(true);
            WaitUntil(next);
        }
        paced_ = false;  // resumed, or one step: time starts afresh
    }
    stepOnce_ = false;
}

void LiveWindow::TakeFrame() {
    scene_ = SceneFromSession(*session_);
    facts_ = StatusOf(*session_);
}

void LiveWindow::RedrawCanvas() {
    // A paused game still draws: the plug-in draws again at the same clock, so the ring and
    // crosses follow the camera and any setting changed meanwhile. Those calls are only
    // looked at; the journal (and so the draw log) keeps the game frame's own.
    Journal& journal = session_->host().journal();
    const std::vector<JournalEntry> kept = journal.entries();
    journal.Clear();
    session_->host().RenderFrame();
    TakeFrame();
    journal.Clear();
    for (const JournalEntry& entry : kept) journal.AddCanvas(entry);
}

void LiveWindow::Show(bool counted) {
    if (!page_->Driving()) RunUiFrame();
    DrawPicture();
    window_.SwapBuffers();
    lastShown_ = SteadyClock::now();
    PollInput();
    if (counted) {
        ++shown_;
        if (auto keys = options_.scriptedKeys.find(shown_); keys != options_.scriptedKeys.end())
            for (WindowKey key : keys->second) requests_.push_back({key, {}});
        if (options_.maxFrames > 0 && shown_ >= options_.maxFrames) requests_.push_back({WindowKey::Quit, {}});
    }
    HandleRequests();
}

void LiveWindow::WaitUntil(SteadyClock::time_point until) {
    const bool wasPaused = paused_;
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
        if (paused_ != wasPaused || stepOnce_ || stopping()) return;
    }
}

void LiveWindow::RunUiFrame() {
    ImGui::SetCurrentContext(page_->ui().Context());
    ImGui_ImplGlfw_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // The UI lives in the picture, at the camera's size, whatever the window's size.
    const Camera& camera = session_->host().camera();
    picture_.MakeCurrent();
    picture_.Fit(camera.width, camera.height);
    io.DisplaySize = ImVec2(float(camera.width), float(camera.height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    if (ImGui::IsMousePosValid(&io.MousePos)) io.MousePos = ToPicture(io.MousePos.x, io.MousePos.y);
    if (!(io.DeltaTime > 0.0f)) io.DeltaTime = 1.0f / 1000.0f;
    renderer_.BeginImGuiFrame();
    page_->DrawUiFrame();
    // Page commands' frames count on the UI host's fixed frame time.
    io.DeltaTime = 1.0f / 60.0f;
}

void LiveWindow::DrawPicture() {
    window_.MakeCurrent();
    scene_.camera = session_->host().camera();  // the view follows the mouse at once
    picture_.Fit(scene_.camera.width, scene_.camera.height);
    renderer_.Draw(scene_, page_->ui().DrawData(), picture_);

    const int bufferW = window_.Width(), bufferH = window_.Height();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, bufferW, bufferH);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.05f, 0.05f, 0.06f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const Placement p = PlacePicture(picture_.Width(), picture_.Height(), bufferW, bufferH);
    if (p.width > 0) {
        const bool sameSize = p.width == picture_.Width() && p.height == picture_.Height();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, picture_.Framebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, picture_.Width(), picture_.Height(), p.x, p.y, p.x + p.width, p.y + p.height,
                          GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        throw RenderError("showing the picture in the window failed: GL error " + std::to_string(error));
}

void LiveWindow::SaveScreenshot() {
    if (options_.screenshot.empty()) return;
    DrawPicture();  // the last picture again, into the back buffer, where it can be read
    std::error_code ignored;
    if (options_.screenshot.has_parent_path()) std::filesystem::create_directories(options_.screenshot.parent_path(), ignored);
    WritePng(window_.ReadPixels(), options_.screenshot);
    std::fprintf(stderr, "testbed: the window's picture is in %s\n", options_.screenshot.c_str());
}

// [SECTION] One run of the script

void LiveWindow::AttachUi() {
    ImGui::SetCurrentContext(page_->ui().Context());
    ImGuiIO& io = ImGui::GetIO();
    const auto getClipboard = io.GetClipboardTextFn;
    const auto setClipboard = io.SetClipboardTextFn;
    void* clipboardUser = io.ClipboardUserData;
    if (!ImGui_ImplGlfw_InitForOpenGL(window_.Handle(), true))
        throw RenderError("Dear ImGui's GLFW backend did not start");
    glfwBackend_ = true;
    // The UI host keeps its own clipboard: page commands read the texts a page draws through it.
    io.GetClipboardTextFn = getClipboard;
    io.SetClipboardTextFn = setClipboard;
    io.ClipboardUserData = clipboardUser;
    window_.MakeCurrent();
    renderer_.InitImGuiBackend();
    // Makes the font texture now: a page command may draw the UI before the first picture.
    renderer_.BeginImGuiFrame();
}

void LiveWindow::DetachUi() {
    if (!page_) return;
    ImGui::SetCurrentContext(page_->ui().Context());
    window_.MakeCurrent();
    renderer_.ShutdownImGuiBackend();
    if (glfwBackend_) ImGui_ImplGlfw_Shutdown();
    glfwBackend_ = false;
}

void LiveWindow::NoteScriptState(const ScriptRun& run) {
    if (run.state() == ScriptRun::State::Finished) scriptState_ = ScriptState::Done;
    if (run.state() != ScriptRun::State::Refused || scriptState_ == ScriptState::Refused) return;
    refusal_ = *run.refusal();
    scriptState_ = ScriptState::Refused;
    lastRunRefused_ = true;
    std::fprintf(stderr, "%s:%d: %s\n", options_.scriptPath.c_str(), refusal_.line, refusal_.why.c_str());
    AddConsoleLine("line " + std::to_string(refusal_.line) + " refused: " + refusal_.why);
}

bool LiveWindow::PlayOnce() {
    // Declared first, so it outlives the session, which may still write while unloading.
    std::optional<DrawLogWriter> log;
    if (options_.log) log.emplace(*options_.log);
    Workbench bench(options_.session);
    Session& session = bench.session();
    ui::SessionPage& page = bench.page();
    const Checked<Script> script = bench.Parse(options_.scriptText);
    if (!script) {  // checked before the window opened; a file cannot change under a string
        std::fprintf(stderr, "testbed: %s\n", script.refusal().why.c_str());
        lastRunRefused_ = true;
        return false;
    }
    if (log) session.SetLog(&*log);
    session.host().journal().setCallLogging(options_.callLogging);

    session_ = &session;
    page_ = &page;
    scriptState_ = ScriptState::Running;
    stop_ = Stop::None;
    lastRunRefused_ = false;
    lastClock_ = -1;
    paused_ = stepOnce_ = settingsWanted_ = false;
    paced_ = false;
    dragging_ = false;
    // Leaves the UI backends before the page's context goes, however the run ends.
    struct Leave {
        LiveWindow& window;
        ~Leave() {
            window.DetachUi();
            window.session_ = nullptr;
            window.page_ = nullptr;
            window.run_ = nullptr;
        }
    } leave{*this};
    AttachUi();
    page.SetWindowOwnsUiFrames(true);
    page.SetExtraUi([this] { DrawWindows(); });
    session.AddConsoleObserver([this](const std::string& line) { AddConsoleLine(line); });
    // The picture is taken while the frame's canvas calls are still in the journal.
    session.AddFrameObserver([this](Session&) { TakeFrame(); });

    // After the UI is attached: a run abandoned inside a page command finishes that line
    // (without frames) while the page can still draw.
    ScriptRun run(*script, session);
    run_ = &run;
    while (!stopping()) {
        const int before = session.frame();
        if (!run.done()) {
            run.StepFrame();
            NoteScriptState(run);
        } else {
            // After the last line the world goes on, frame after frame, until the window closes.
            session.RunFrame(session.frameStep());
        }
        if (session.frame() != before) PresentFrame();
    }
    return stop_ == Stop::Restart;
}

// [SECTION] Entry point

int RunLiveWindow(const LiveWindowOptions& options) {
    try {
        LiveWindow window(options);
        return window.Run();
    } catch (const RenderError& e) {
        std::fprintf(stderr, "testbed: the live window failed: %s\n", e.what());
        return 2;
    }
}

}  // namespace testbed
