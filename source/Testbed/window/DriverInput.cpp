// Driver input: the player's keyboard and gamepad as the local car's controls (see the header
// for the mapping and its signs).
#include "DriverInput.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "../base/Numbers.h"

namespace testbed {

// [SECTION] The mapping

namespace {

// Two opposite keys as one axis: both held (or neither) is 0.
float KeyAxis(bool negative, bool positive) { return float(int(positive) - int(negative)); }

// GLFW reports every axis from -1 to 1; a pad that overshoots is held to the range, which is
// also all a `controls` line takes.
float Axis(const GLFWgamepadstate& pad, int axis) { return std::clamp(pad.axes[axis], -1.0f, 1.0f); }

// A trigger rests at -1 and is full at 1: as a pedal, from 0 to 1.
float Trigger(const GLFWgamepadstate& pad, int axis) { return (Axis(pad, axis) + 1.0f) * 0.5f; }

// GLFW stores each button as a byte, GLFW_PRESS or GLFW_RELEASE; the comparison turns it into a
// bool.
bool Button(const GLFWgamepadstate& pad, int button) { return pad.buttons[button] == GLFW_PRESS; }

// Compares magnitudes but returns the signed value: 0.5 and -0.8 give -0.8. The strict comparison
// keeps a on a tie, so 1 and -1 give 1.
float Larger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

}  // namespace

// Ground and air controls are filled in together, whatever the car is doing: W alone gives
// throttle 1 and pitch -1, and W with S gives 0 for both.
CarControls ControlsFromKeys(const DriverKeys& keys) {
    CarControls c;
    c.throttle = KeyAxis(keys.s, keys.w);
    c.pitch = KeyAxis(keys.w, keys.s);  // W tips the nose down in the air
    c.steer = KeyAxis(keys.a, keys.d);
    c.yaw = c.steer;
    c.roll = KeyAxis(keys.q, keys.e);
    c.jump = keys.space;
    c.boost = keys.lshift;
    c.handbrake = keys.lctrl;
    return c;
}

CarControls ControlsFromGamepad(const GLFWgamepadstate& pad) {
    CarControls c;
    // Each trigger is scaled to 0..1 before subtracting, so the difference stays within -1..1. A
    // right trigger at 0 with the left at rest (-1) gives 0.5 - 0 = 0.5; both pulled fully cancel
    // to 0.
    c.throttle = Trigger(pad, GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER) - Trigger(pad, GLFW_GAMEPAD_AXIS_LEFT_TRIGGER);
    const float x = Axis(pad, GLFW_GAMEPAD_AXIS_LEFT_X), y = Axis(pad, GLFW_GAMEPAD_AXIS_LEFT_Y);
    // The test is on the distance from the centre, not on each axis: (0.05, 0.05) is about 0.07
    // away and is dropped, while (0.05, 0.5) passes and keeps its small steer of 0.05.
    if (std::hypot(x, y) >= kStickDeadZone) {
        c.steer = x;
        c.yaw = x;
        c.pitch = y;  // GLFW's Y is -1 pushed forward: nose down, pitch -1
    }
    c.roll = KeyAxis(Button(pad, GLFW_GAMEPAD_BUTTON_LEFT_BUMPER), Button(pad, GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER));
    c.jump = Button(pad, GLFW_GAMEPAD_BUTTON_A);
    c.boost = Button(pad, GLFW_GAMEPAD_BUTTON_B);
    c.handbrake = Button(pad, GLFW_GAMEPAD_BUTTON_X);
    return c;
}

// Each axis is chosen on its own, so steering from the keys can go with throttle from the pad.
// Opposite inputs do not cancel: throttle 1 in a and -0.4 in b gives 1.
CarControls Combined(const CarControls& a, const CarControls& b) {
    CarControls c;
    c.throttle = Larger(a.throttle, b.throttle);
    c.steer = Larger(a.steer, b.steer);
    c.pitch = Larger(a.pitch, b.pitch);
    c.yaw = Larger(a.yaw, b.yaw);
    c.roll = Larger(a.roll, b.roll);
    c.jump = a.jump || b.jump;
    c.boost = a.boost || b.boost;
    c.handbrake = a.handbrake || b.handbrake;
    return c;
}

// A null pad means no gamepad, and is tested before it is dereferenced.
bool BallCameraHeld(const DriverKeys& keys, const GLFWgamepadstate* pad) {
    return keys.c || (pad && Button(*pad, GLFW_GAMEPAD_BUTTON_Y));
}

// Needs one call per frame, released frames included, since a press is found by comparing with the
// previous call. Held states false, true, true, false, true switch on the second and the fifth
// call.
bool BallCameraToggle::Update(bool held) {
    const bool pressed = held && !held_;
    held_ = held;
    if (pressed) on_ = !on_;
    return pressed;
}

// [SECTION] The `controls` line

std::string ControlsLine(std::string_view car, const CarControls& controls) {
    // Equal controls must give equal text: free play compares this line with the last one it ran
    // and runs it only when it differs.
    std::string line = "controls";
    if (car != World::kLocalCarName) (line += ' ') += car;
    const std::pair<const char*, float> axes[] = {{"throttle", controls.throttle},
                                                  {"steer", controls.steer},
                                                  {"pitch", controls.pitch},
                                                  {"yaw", controls.yaw},
                                                  {"roll", controls.roll}};
    const std::pair<const char*, bool> buttons[] = {
        {"jump", controls.jump}, {"boost", controls.boost}, {"handbrake", controls.handbrake}};
    bool any = false;
    for (const auto& [word, value] : axes) {
        if (value == 0.0f) continue;  // -0 too: the line's silence reads as +0, the same control
        ((line += ' ') += word) += ' ';
        line += FloatText(value);
        any = true;
    }
    for (const auto& [word, held] : buttons) {
        if (!held) continue;
        (line += ' ') += word;
        any = true;
    }
    // Without this word, letting go of everything would leave a bare command with no inputs named.
    if (!any) line += " none";
    return line;
}

// [SECTION] Reading the devices

CarControls DriverReading::Controls() const {
    // The keys go in as the first argument, which is what lets the keyboard win a tie.
    const CarControls fromKeys = ControlsFromKeys(keys);
    return pad ? Combined(fromKeys, ControlsFromGamepad(*pad)) : fromKeys;
}

DriverReading ReadDriver(GLFWwindow* window) {
    DriverReading reading;
    reading.keys = KeysFrom([window](int key) { return glfwGetKey(window, key) == GLFW_PRESS; });
    for (int joystick = GLFW_JOYSTICK_1; joystick <= GLFW_JOYSTICK_LAST; ++joystick) {
        GLFWgamepadstate state;
        // A joystick without a gamepad mapping, or one whose state can't be read, is passed over
        // and the search goes on. The state is copied only after a successful read, as it is
        // uninitialised until then.
        if (glfwJoystickIsGamepad(joystick) && glfwGetGamepadState(joystick, &state)) {
            reading.pad = state;
            break;
        }
    }
    return reading;
}

// [SECTION] Key names

std::optional<int> GlfwKeyCode(std::string_view name) {
    static constexpr std::pair<std::string_view, int> kNames[] = {
        {"w", GLFW_KEY_W},           {"a", GLFW_KEY_A},
        {"s", GLFW_KEY_S},           {"d", GLFW_KEY_D},
        {"q", GLFW_KEY_Q},           {"e", GLFW_KEY_E},
        {"c", GLFW_KEY_C},           {"space", GLFW_KEY_SPACE},
        {"lshift", GLFW_KEY_LEFT_SHIFT}, {"lctrl", GLFW_KEY_LEFT_CONTROL},
        {"p", GLFW_KEY_P},           {"right", GLFW_KEY_RIGHT},
        {"r", GLFW_KEY_R},           {"f1", GLFW_KEY_F1},
        {"f2", GLFW_KEY_F2},         {"escape", GLFW_KEY_ESCAPE},
        {"esc", GLFW_KEY_ESCAPE},    {"backspace", GLFW_KEY_BACKSPACE},
    };
    // The match is exact and case-sensitive, so "W" finds nothing.
    for (const auto& [word, code] : kNames)
        if (name == word) return code;
    // GLFW's digit codes are consecutive: "3" gives GLFW_KEY_1 + 2, which is GLFW_KEY_3. "0" and
    // "10" fall through to nullopt.
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '9') return GLFW_KEY_1 + (name[0] - '1');
    return std::nullopt;
}

// [SECTION] The free-play help

std::span<const HelpRow> FreePlayHelp() {
    // Static storage keeps the returned span valid after the call. W / S has two rows because the
    // pad splits its work between the triggers and the stick.
    static constexpr HelpRow kRows[] = {
        {"W / S", "right / left trigger", "throttle / reverse; in the air: nose down / up"},
        {"A / D", "left stick left / right", "steer; in the air: yaw"},
        {"W / S", "left stick forward / back", "in the air: nose down / up"},
        {"Q / E", "left / right shoulder", "air roll left / right"},
        {"Space", "A", "jump; again in the air with a direction: dodge"},
        {"Left Shift", "B", "boost"},
        {"Left Ctrl", "X", "handbrake (powerslide)"},
        {"C", "Y", "ball camera on / off"},
        {"P", "", "pause / resume"},
        {"Right arrow", "", "while paused: one frame"},
        {"R", "", "restart"},
        {"Backspace", "", "reset the current shot"},
        {"1 - 9", "", "the shots"},
        {"F1", "", "this help"},
        {"F2", "", "settings"},
        {"Esc", "", "quit"},
    };
    return kRows;
}

std::string FreePlayHelpMarkdown() {
    // The three columns here must match the three fields each row writes below. Cell text goes in
    // unescaped, so a vertical bar in a help row would split its cell.
    std::string table = "| keys | gamepad | does |\n|---|---|---|\n";
    for (const HelpRow& row : FreePlayHelp()) {
        table += "| ";
        table += row.keys;
        table += " | ";
        table += row.pad;
        table += " | ";
        table += row.what;
        table += " |\n";
    }
    return table;
}

}  // namespace testbed
