// The live window's input: key callbacks into requests, mouse drags and the wheel into the camera.
#include "WindowInput.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cmath>

#include "OrbitCamera.h"

namespace testbed {

namespace {

// Turns window events into queued requests and mouse movement into camera changes. GLFW's
// callbacks find their WindowInput through the window's user pointer; key presses join the queue,
// while wheel movement is summed up until Poll. Poll takes the events first, then reads the mouse
// buttons and pointer itself and moves the camera at once. Requests wait in order until the window
// fetches them with Next.
constexpr double kOrbitDegreesPerPixel = 0.3;   // mouse drag
// Applied as a power: two notches in leave 0.88 * 0.88 = 0.7744 of the distance, one notch out
// multiplies it by about 1.136.
constexpr double kZoomPerNotch = 0.88;          // distance kept per wheel notch towards the screen

}  // namespace

std::optional<WindowKey> ParseWindowKey(std::string_view name) {
    if (name == "space") return WindowKey::PauseResume;
    if (name == "right") return WindowKey::Step;
    if (name == "r") return WindowKey::Restart;
    if (name == "f2") return WindowKey::Settings;
    if (name == "escape" || name == "esc") return WindowKey::Quit;
    return std::nullopt;
}

// Space and P trade places between the modes, and the key of the other mode gives nothing. The
// keys after the switch exist in free play only.
std::optional<WindowKey> WindowKeyOf(int key, bool freePlay) {
    switch (key) {
        case GLFW_KEY_SPACE: return freePlay ? std::nullopt : std::optional(WindowKey::PauseResume);
        case GLFW_KEY_P: return freePlay ? std::optional(WindowKey::PauseResume) : std::nullopt;
        case GLFW_KEY_RIGHT: return WindowKey::Step;
        case GLFW_KEY_R: return WindowKey::Restart;
        case GLFW_KEY_F2: return WindowKey::Settings;
        case GLFW_KEY_ESCAPE: return WindowKey::Quit;
        default: break;
    }
    if (!freePlay) return std::nullopt;
    if (key == GLFW_KEY_F1) return WindowKey::Help;
    if (key == GLFW_KEY_BACKSPACE) return WindowKey::ResetShot;
    // Relies on Shot1 to Shot9 standing in sequence in the enum, as the digit keys do in GLFW: key
    // 3 is Shot1 + 2, which is Shot3.
    if (key >= GLFW_KEY_1 && key <= GLFW_KEY_9) return WindowKey(int(WindowKey::Shot1) + (key - GLFW_KEY_1));
    return std::nullopt;
}

// The window has a single user pointer, so only one WindowInput at a time can serve it.
WindowInput::WindowInput(WindowTarget& window) : window_(window) {
    glfwSetWindowUserPointer(window_.Handle(), this);
    glfwSetKeyCallback(window_.Handle(), &WindowInput::OnKey);
    glfwSetScrollCallback(window_.Handle(), &WindowInput::OnScroll);
}

// The callbacks stay installed; with the pointer cleared they find no object and return.
WindowInput::~WindowInput() { glfwSetWindowUserPointer(window_.Handle(), nullptr); }

void WindowInput::OnKey(GLFWwindow* window, int key, int, int action, int) {
    auto* self = static_cast<WindowInput*>(glfwGetWindowUserPointer(window));
    if (!self || action == GLFW_RELEASE) return;
    // Keys typed into a text field (the console, a slider being edited) are the field's.
    if (ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput) return;
    const std::optional<WindowKey> pressed = WindowKeyOf(key, self->freePlay_);
    // Held down, Right keeps stepping; every other key acts once a press.
    if (pressed && (action == GLFW_PRESS || *pressed == WindowKey::Step)) self->Press(*pressed);
}

void WindowInput::OnScroll(GLFWwindow* window, double, double y) {
    // Adding up notches equals zooming once for each, as the powers multiply.
    if (auto* self = static_cast<WindowInput*>(glfwGetWindowUserPointer(window))) self->wheel_ += y;
}

std::optional<WindowRequest> WindowInput::Next() {
    if (requests_.empty()) return std::nullopt;
    WindowRequest request = std::move(requests_.front());
    requests_.pop_front();
    return request;
}

void WindowInput::Poll(Camera& camera, const World& world) {
    WindowTarget::PollEvents();
    if (window_.ShouldClose()) {
        // The flag is taken back so that one close gives one Quit request, not another at every
        // poll.
        glfwSetWindowShouldClose(window_.Handle(), GLFW_FALSE);
        Press(WindowKey::Quit);
    }

    GLFWwindow* handle = window_.Handle();
    const bool down = glfwGetMouseButton(handle, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS ||
                      glfwGetMouseButton(handle, GLFW_MOUSE_BUTTON_RIGHT) == GLFW_PRESS;
    double x = 0.0, y = 0.0;
    glfwGetCursorPos(handle, &x, &y);
    const bool overUi = ImGui::GetIO().WantCaptureMouse;
    if (!dragging_) {
        // Only a fresh press outside the UI starts a drag. A button pressed over a panel and then
        // moved off it does not, because buttonWasDown_ is already set. Once started, a drag goes
        // on over the panels too.
        if (down && !buttonWasDown_ && !overUi) {
            dragging_ = true;
            dragX_ = x;
            dragY_ = y;
        }
    } else if (!down) {
        dragging_ = false;
    } else if (x != dragX_ || y != dragY_) {
        // Turns by the movement since the last position handled: 10 pixels to the right make 3
        // degrees.
        OrbitCamera(camera, OrbitPivot(camera, world), (x - dragX_) * kOrbitDegreesPerPixel,
                    (y - dragY_) * kOrbitDegreesPerPixel);
        dragX_ = x;
        dragY_ = y;
    }
    buttonWasDown_ = down;
    if (wheel_ != 0.0) {
        if (!overUi) ZoomCamera(camera, OrbitPivot(camera, world), std::pow(kZoomPerNotch, wheel_));
        // Notches turned over the UI are dropped too; kept, they would zoom the camera once the
        // pointer left the panel.
        wheel_ = 0.0;
    }
}

}  // namespace testbed
