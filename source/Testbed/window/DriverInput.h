// Driver input: the player's keyboard and gamepad as the local car's controls, the same
// `controls` a script line sets, and the free-play help that lists them.
//
// Index of this file
//   [SECTION] The mapping (pure: no window, no device)
//   [SECTION] The `controls` line for a set of controls
//   [SECTION] Reading the devices
//   [SECTION] Key names for scripted held keys
//   [SECTION] The free-play help
//
// The mapping, in the testbed's signs (host/World.h `CarControls`; the camera's +Y is to the
// right of the screen, so "right" is towards +Y):
//
//   input                             keyboard     gamepad (GLFW's standard mapping)
//   throttle / reverse                W / S        right trigger - left trigger, each 0..1
//     (in the air: nose down / up)    W / S        left stick Y (pushed forward: nose down)
//   steer (in the air: yaw)           A / D        left stick X
//   air roll left / right             Q / E        left / right shoulder
//   jump (a dodge with a direction)   Space        A
//   boost                             Left Shift   B
//   handbrake (powerslide)            Left Ctrl    X
//   ball camera on / off              C            Y   (a press toggles)
//
// D and the stick to the right give steer +1 and yaw +1 (the nose turns towards +Y). W gives
// throttle +1 and pitch -1 (nose down), S throttle -1 and pitch +1. Roll +1 makes the roll
// angle fall, which lowers the car's right side (+Y) as seen from behind: E and the right
// shoulder are roll +1 (air roll right), Q and the left shoulder roll -1 (air roll left), so a
// dodge with E goes right, as with D.
//
// The stick has a radial dead zone of 0.1: while the stick lies within 0.1 of its centre both
// of its axes read 0; outside it they pass as they are (not rescaled), so a value the pad
// reports is the value the car gets. Keyboard and pad together: on each axis the larger
// magnitude wins (the keyboard on a tie), and the buttons are held when either holds them.
#pragma once

// The key and gamepad declarations only: no OpenGL header comes in through this one.
#ifndef GLFW_INCLUDE_NONE
#define GLFW_INCLUDE_NONE
#endif
#include <GLFW/glfw3.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "../host/World.h"

namespace testbed {

// [SECTION] The mapping (pure: no window, no device)

// The keyboard keys free play reads, each true while held.
struct DriverKeys {
    bool w = false;       // throttle; in the air: nose down
    bool s = false;       // reverse; in the air: nose up
    bool a = false;       // steer / yaw left
    bool d = false;       // steer / yaw right
    bool q = false;       // air roll left
    bool e = false;       // air roll right
    bool space = false;   // jump
    bool lshift = false;  // boost
    bool lctrl = false;   // handbrake
    bool c = false;       // ball camera (a press toggles it)
};

// Within this distance of its centre the stick reads as centred.
inline constexpr float kStickDeadZone = 0.1f;

CarControls ControlsFromKeys(const DriverKeys& keys);
CarControls ControlsFromGamepad(const GLFWgamepadstate& pad);
// Per axis the larger magnitude (`a`'s on a tie); each button held in either.
CarControls Combined(const CarControls& a, const CarControls& b);

// Whether the ball camera's keys are down this frame: C, or Y on the pad.
bool BallCameraHeld(const DriverKeys& keys, const GLFWgamepadstate* pad);

// The ball camera as C / Y toggle it: a press switches it, however long the key stays down.
class BallCameraToggle {
public:
    // This frame's state of the toggle's keys; true on the frame they go down (the camera switched).
    bool Update(bool held);
    bool on() const { return on_; }
    void Set(bool on) { on_ = on; }

private:
    bool held_ = false;
    bool on_ = false;
};

// [SECTION] The `controls` line for a set of controls

// The script line that sets `controls` on `car`: "controls throttle 1 steer -0.5 jump", the
// inputs that are not 0 or released in the command's own order (throttle, steer, pitch, yaw,
// roll, jump, boost, handbrake), numbers as the shortest text that reads back to the same
// float; "controls none" when nothing is held. The car's name is written only when it is not
// the local car.
std::string ControlsLine(std::string_view car, const CarControls& controls);

// [SECTION] Reading the devices

// The keys held, asked of `down` (a GLFW key code -> held), so a test can hold keys by name.
template <typename IsDown>
DriverKeys KeysFrom(IsDown&& down) {
    DriverKeys keys;
    keys.w = down(GLFW_KEY_W);
    keys.s = down(GLFW_KEY_S);
    keys.a = down(GLFW_KEY_A);
    keys.d = down(GLFW_KEY_D);
    keys.q = down(GLFW_KEY_Q);
    keys.e = down(GLFW_KEY_E);
    keys.space = down(GLFW_KEY_SPACE);
    keys.lshift = down(GLFW_KEY_LEFT_SHIFT);
    keys.lctrl = down(GLFW_KEY_LEFT_CONTROL);
    keys.c = down(GLFW_KEY_C);
    return keys;
}

// What the player holds this frame, read from the window's keys and the first gamepad present.
struct DriverReading {
    DriverKeys keys;
    std::optional<GLFWgamepadstate> pad;   // unset without a gamepad

    CarControls Controls() const;
    bool BallCameraHeld() const { return testbed::BallCameraHeld(keys, pad ? &*pad : nullptr); }
};

// Reads the held keys from `window` (glfwGetKey) and the first joystick that GLFW knows as a
// gamepad. GLFW must be initialised; call it on the thread that polls the window's events.
DriverReading ReadDriver(GLFWwindow* window);

// [SECTION] Key names for scripted held keys

// A physical key's GLFW code by its name: "w", "a", "s", "d", "q", "e", "c", "space", "lshift",
// "lctrl", "p", "right", "r", "f1", "f2", "escape" (or "esc"), "backspace", "1" to "9";
// nullopt for any other name.
std::optional<int> GlfwKeyCode(std::string_view name);

// [SECTION] The free-play help

// One row of the help F1 shows: the keyboard's keys, the pad's (empty: none), what they do.
struct HelpRow {
    std::string_view keys;
    std::string_view pad;
    std::string_view what;
};

// The driving keys, then the window's own, in the order the help lists them. Plain ASCII, which
// every font the window may draw with holds.
std::span<const HelpRow> FreePlayHelp();

// The help as a Markdown table (header included), as docs/testbed.md quotes it.
std::string FreePlayHelpMarkdown();

}  // namespace testbed
