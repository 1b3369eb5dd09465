// The live window's input: keys and buttons become requests (pause, step, restart, settings,
// quit, a console line), and the mouse orbits and zooms the camera.
//
// Requests are queued where they arise (a GLFW key callback, a button in the UI, a scripted
// press) and handled by the window between UI frames, never in the middle of one.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "../host/Camera.h"
#include "../host/World.h"
#include "../render/WindowTarget.h"

namespace testbed {

// Keys the window answers to, also usable as scripted presses (`--window-keys`).
enum class WindowKey {
    PauseResume,   // Space
    Step,          // Right arrow: one game frame while paused
    Restart,       // R: a fresh session from the top of the script
    Settings,      // F2: open or close the plug-in's settings page
    Quit,          // Esc
    // Free play's own keys (there Space is the car's jump and P pauses):
    Help,          // F1: the keys, in the window
    ResetShot,     // Backspace: the current shot again
    BallCamera,    // the ball camera on or off (C and the gamepad's Y are read as held keys)
    Shot1, Shot2, Shot3, Shot4, Shot5, Shot6, Shot7, Shot8, Shot9,  // 1 to 9
};

// What a physical key (a GLFW key code) does in the window: P pauses in free play, where Space
// is the car's; nothing for a key the window leaves to the car or to nobody.
std::optional<WindowKey> WindowKeyOf(int glfwKey, bool freePlay);

// "space", "right", "r", "f2", "escape" (or "esc"); nullopt for anything else.
std::optional<WindowKey> ParseWindowKey(std::string_view name);

// A key (or button) press, or a console line typed.
struct WindowRequest {
    std::optional<WindowKey> key;   // unset for a console line
    std::string consoleLine;
};

// Paused or running, and a single step asked for while paused.
struct PlayControl {
    bool paused = false;
    bool stepOnce = false;   // = run one game frame, then hold again

    void PauseResume() {
        paused = !paused;
        stepOnce = false;
    }
    void Step() {
        if (paused) stepOnce = true;
    }
};

class WindowInput {
public:
    // Installs the window's key and scroll callbacks. Install before Dear ImGui's GLFW backend,
    // which then passes every key and wheel event on to these.
    explicit WindowInput(WindowTarget& window);
    ~WindowInput();
    WindowInput(const WindowInput&) = delete;
    WindowInput& operator=(const WindowInput&) = delete;

    // Takes the window system's events. Closing the window asks to quit. A drag that starts
    // outside the UI's windows orbits the camera around OrbitPivot, the wheel zooms towards
    // it. The UI's Dear ImGui context must be current.
    void Poll(Camera& camera, const World& world);

    void Push(WindowRequest request) { requests_.push_back(std::move(request)); }
    void Press(WindowKey key) { requests_.push_back({key, {}}); }
    // The oldest request not yet handled, taken off the queue.
    std::optional<WindowRequest> Next();
    void Clear() { requests_.clear(); }

    // A new run: no drag under way.
    void ForgetDrag() { dragging_ = false; }
    // Free play: the keys of the car are the car's, and the window's own move (P pauses).
    void SetFreePlay(bool on) { freePlay_ = on; }

private:
    static void OnKey(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void OnScroll(GLFWwindow* window, double x, double y);

    WindowTarget& window_;
    std::deque<WindowRequest> requests_;
    bool dragging_ = false;
    bool buttonWasDown_ = false;
    double dragX_ = 0.0, dragY_ = 0.0;
    double wheel_ = 0.0;   // wheel notches since the last poll
    bool freePlay_ = false;
};

}  // namespace testbed
