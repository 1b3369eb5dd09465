// The live window's input: key callbacks into requests, mouse drags and the wheel into the camera.
#include "WindowInput.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cmath>

#include "OrbitCamera.h"

namespace testbed {

namespace {

constexpr double kOrbitDegreesPerPixel = 0.3;   // mouse drag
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

WindowInput::WindowInput(WindowTarget& window) : window_(window) {
    glfwSetWindowUserPointer(window_.Handle(), this);
    glfwSetKeyCallback(window_.Handle(), &WindowInput::OnKey);
    glfwSetScrollCallback(window_.Handle(), &WindowInput::OnScroll);
}

WindowInput::~WindowInput() { glfwSetWindowUserPointer(window_.Handle(), nullptr); }

void WindowInput::OnKey(GLFWwindow* window, int key, int, int action, int) {
    auto* self = static_cast<WindowInput*>(glfwGetWindowUserPointer(window));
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
    if (pressed) self->Press(*pressed);
}

void WindowInput::OnScroll(GLFWwindow* window, double, double y) {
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
        if (down && !buttonWasDown_ && !overUi) {
            dragging_ = true;
            dragX_ = x;
            dragY_ = y;
        }
    } else if (!down) {
        dragging_ = false;
    } else if (x != dragX_ || y != dragY_) {
        OrbitCamera(camera, OrbitPivot(camera, world), (x - dragX_) * kOrbitDegreesPerPixel,
                    (y - dragY_) * kOrbitDegreesPerPixel);
        dragX_ = x;
        dragY_ = y;
    }
    buttonWasDown_ = down;
    if (wheel_ != 0.0) {
        if (!overUi) ZoomCamera(camera, OrbitPivot(camera, world), std::pow(kZoomPerNotch, wheel_));
        wheel_ = 0.0;
    }
}

}  // namespace testbed
