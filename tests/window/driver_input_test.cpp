// Driver input without a device: held keys and gamepad states as the car's controls, the two
// together, the `controls` line they write read back by the script, and the help F1 shows.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "Testbed/physics/Rotation.h"
#include "Testbed/script/Script.h"
#include "Testbed/window/DriverInput.h"
#include "TestWorld.h"

namespace testbed {

// A failure shows the controls as the line that would set them.
static void PrintTo(const CarControls& c, std::ostream* out) { *out << ControlsLine("local", c); }

namespace {

// The keys named held, through the same key codes the window asks GLFW about.
DriverKeys Held(std::initializer_list<const char*> names) {
    // A set, so a name given twice counts once. The codes live only in this function, and the
    // lambda below borrows them.
    std::set<int> codes;
    for (const char* name : names) {
        const std::optional<int> code = GlfwKeyCode(name);
        // An unknown name fails the test by name but doesn't stop it. It is then left out, because
        // reading an empty optional would be undefined, and the names after it are still looked
        // up.
        EXPECT_TRUE(code) << name;
        if (code) codes.insert(*code);
    }
    // KeysFrom asks a yes-or-no question per key code, so the test answers from the set where the
    // window would answer from GLFW. The lambda captures a local by reference and must not be kept
    // past this call.
    return KeysFrom([&](int key) { return codes.count(key) > 0; });
}

// The five axes are given in full and the buttons default to released. A case that wants only the
// handbrake still has to pass false for jump and boost before it.
CarControls Make(float throttle, float steer, float pitch, float yaw, float roll, bool jump = false,
                 bool boost = false, bool handbrake = false) {
    // The values are matched by position. The order must follow the fields of CarControls, and two
    // swapped floats would still compile.
    return {throttle, steer, pitch, yaw, roll, jump, boost, handbrake};
}

// A pad at rest (sticks centred, triggers out at -1, nothing pressed) with the changes given.
struct Pad {
    // Zero-filling leaves the buttons released and the sticks centred, but it would put both
    // triggers half way, which is why the constructor sets them.
    GLFWgamepadstate state{};
    Pad() {
        // GLFW reports a trigger from -1 (out) to 1 (full). Left at 0, the two would cancel while
        // untouched, yet a full right trigger would give 1 - 0.5 = 0.5 throttle where the table
        // expects 1.
        state.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] = -1.0f;
        state.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER] = -1.0f;
    }
    // Returns the pad itself so that changes chain. On a temporary Pad the reference lasts only to
    // the end of the full expression, so the tables copy the result into a Pad of their own. The
    // index isn't checked and must be a GLFW axis.
    Pad& Axis(int axis, float value) {
        state.axes[axis] = value;
        return *this;
    }
    // Chains as Axis does, so a case can hold two buttons at once. It takes a GLFW button index,
    // also unchecked.
    Pad& Press(int button) {
        state.buttons[button] = GLFW_PRESS;
        return *this;
    }
};

TEST(DriverInput, HeldKeysDriveTheCar) {
    struct Case {
        const char* label;
        // The list only points at its elements. They live as long as the table because the rows
        // are brace-initialised in place; giving Case a constructor that takes the list would
        // leave this pointing at dead storage.
        std::initializer_list<const char*> keys;
        CarControls expected;
    };
    // One key feeds a ground control and an air control together: W is throttle 1 and pitch -1, D
    // is steer 1 and yaw 1. Opposite keys add up to 0, and an empty {} as the expected value means
    // controls at rest.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"W: throttle, nose down in the air", {"w"}, Make(1, 0, -1, 0, 0)},
        {"S: reverse, nose up in the air", {"s"}, Make(-1, 0, 1, 0, 0)},
        {"W and S cancel", {"w", "s"}, {}},
        {"A: steer and yaw left", {"a"}, Make(0, -1, 0, -1, 0)},
        {"D: steer and yaw right, towards +Y", {"d"}, Make(0, 1, 0, 1, 0)},
        {"A and D cancel", {"a", "d"}, {}},
        {"Q: air roll left", {"q"}, Make(0, 0, 0, 0, -1)},
        {"E: air roll right", {"e"}, Make(0, 0, 0, 0, 1)},
        {"Q and E cancel", {"q", "e"}, {}},
        {"Space: jump", {"space"}, Make(0, 0, 0, 0, 0, true)},
        {"Left Shift: boost", {"lshift"}, Make(0, 0, 0, 0, 0, false, true)},
        {"Left Ctrl: handbrake", {"lctrl"}, Make(0, 0, 0, 0, 0, false, false, true)},
        {"C toggles the camera and drives nothing", {"c"}, {}},
        {"keys that are not the car's", {"p", "r", "f1", "esc", "1"}, {}},
        {"all at once", {"w", "d", "e", "space", "lshift", "lctrl"}, Make(1, 1, -1, 1, 1, true, true, true)},
    };
    for (const Case& c : cases) EXPECT_EQ(ControlsFromKeys(Held(c.keys)), c.expected) << c.label;
}

TEST(DriverInput, KeyNamesGiveTheirGlfwCodes) {
    struct Case {
        const char* name;
        std::optional<int> code;
    };
    // The rows with nullopt fix the limits of the naming: names are case-sensitive ("W" is none),
    // digits run from 1 to 9, and near misses such as "shift" are not accepted for "lshift". "esc"
    // and "escape" give the same code.
    const Case cases[] = {
        {"w", GLFW_KEY_W},           {"a", GLFW_KEY_A},
        {"s", GLFW_KEY_S},           {"d", GLFW_KEY_D},
        {"q", GLFW_KEY_Q},           {"e", GLFW_KEY_E},
        {"c", GLFW_KEY_C},           {"space", GLFW_KEY_SPACE},
        {"lshift", GLFW_KEY_LEFT_SHIFT}, {"lctrl", GLFW_KEY_LEFT_CONTROL},
        {"p", GLFW_KEY_P},           {"right", GLFW_KEY_RIGHT},
        {"r", GLFW_KEY_R},           {"f1", GLFW_KEY_F1},
        {"f2", GLFW_KEY_F2},         {"escape", GLFW_KEY_ESCAPE},
        {"esc", GLFW_KEY_ESCAPE},    {"backspace", GLFW_KEY_BACKSPACE},
        {"1", GLFW_KEY_1},           {"5", GLFW_KEY_5},
        {"9", GLFW_KEY_9},           {"0", std::nullopt},
        {"10", std::nullopt},        {"W", std::nullopt},
        {"", std::nullopt},          {"f3", std::nullopt},
        {"shift", std::nullopt},     {"spacebar", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(GlfwKeyCode(c.name), c.code) << '"' << c.name << '"';
}

TEST(DriverInput, GamepadStatesDriveTheCar) {
    constexpr int RT = GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER, LT = GLFW_GAMEPAD_AXIS_LEFT_TRIGGER;
    // X and Y are the left stick's axes here. The X and Y in the labels about the handbrake and
    // the camera are buttons, named by their full GLFW constants.
    constexpr int X = GLFW_GAMEPAD_AXIS_LEFT_X, Y = GLFW_GAMEPAD_AXIS_LEFT_Y;
    struct Case {
        const char* label;
        Pad pad;
        CarControls expected;
    };
    // A trigger counts as (value + 1) / 2 and throttle is right less left: 1 and -0.5 give 1 -
    // 0.25 = 0.75. The dead zone goes by the stick's length: (0.07, -0.07) is about 0.099 long and
    // reads as rest, (0.08, 0.08) about 0.113 and passes unscaled. Exactly 0.1 passes too. GLFW's
    // stick Y is negative when pushed forward, so it becomes pitch without a change of sign.
    const Case cases[] = {
        {"at rest", Pad(), {}},
        {"right trigger full: throttle", Pad().Axis(RT, 1), Make(1, 0, 0, 0, 0)},
        {"right trigger half way", Pad().Axis(RT, 0), Make(0.5f, 0, 0, 0, 0)},
        {"left trigger full: reverse", Pad().Axis(LT, 1), Make(-1, 0, 0, 0, 0)},
        {"both triggers: right less left", Pad().Axis(RT, 1).Axis(LT, -0.5f), Make(0.75f, 0, 0, 0, 0)},
        {"both triggers full cancel", Pad().Axis(RT, 1).Axis(LT, 1), {}},
        {"stick right: steer and yaw", Pad().Axis(X, 0.6f), Make(0, 0.6f, 0, 0.6f, 0)},
        {"stick forward: nose down", Pad().Axis(Y, -1), Make(0, 0, -1, 0, 0)},
        {"stick back and left", Pad().Axis(X, -0.25f).Axis(Y, 0.5f), Make(0, -0.25f, 0.5f, -0.25f, 0)},
        {"stick inside the dead zone", Pad().Axis(X, 0.07f).Axis(Y, -0.07f), {}},
        {"stick just inside on one axis", Pad().Axis(X, 0.099f), {}},
        // The zone is round: each axis under 0.1, the stick past it, both pass as they are.
        {"stick past the round zone on the diagonal", Pad().Axis(X, 0.08f).Axis(Y, 0.08f),
         Make(0, 0.08f, 0.08f, 0.08f, 0)},
        {"stick on the zone's edge", Pad().Axis(X, 0.1f), Make(0, 0.1f, 0, 0.1f, 0)},
        {"the right stick drives nothing", Pad().Axis(GLFW_GAMEPAD_AXIS_RIGHT_X, 1).Axis(GLFW_GAMEPAD_AXIS_RIGHT_Y, 1), {}},
        {"left shoulder: air roll left", Pad().Press(GLFW_GAMEPAD_BUTTON_LEFT_BUMPER), Make(0, 0, 0, 0, -1)},
        {"right shoulder: air roll right", Pad().Press(GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER), Make(0, 0, 0, 0, 1)},
        {"both shoulders cancel",
         Pad().Press(GLFW_GAMEPAD_BUTTON_LEFT_BUMPER).Press(GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER), {}},
        {"A: jump", Pad().Press(GLFW_GAMEPAD_BUTTON_A), Make(0, 0, 0, 0, 0, true)},
        {"B: boost", Pad().Press(GLFW_GAMEPAD_BUTTON_B), Make(0, 0, 0, 0, 0, false, true)},
        {"X: handbrake", Pad().Press(GLFW_GAMEPAD_BUTTON_X), Make(0, 0, 0, 0, 0, false, false, true)},
        {"Y toggles the camera and drives nothing", Pad().Press(GLFW_GAMEPAD_BUTTON_Y), {}},
        {"a pad past its range is held to it", Pad().Axis(X, 1.5f).Axis(RT, 1.2f), Make(1, 1, 0, 1, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(ControlsFromGamepad(c.pad.state), c.expected) << c.label;
}

TEST(DriverInput, KeyboardAndPadTogetherTakeTheLargerOnEachAxis) {
    struct Case {
        const char* label;
        std::initializer_list<const char*> keys;
        Pad pad;
        CarControls expected;
    };
    // Larger means larger in size, with the sign kept: D at 1 against a stick at -0.4 gives 1, not
    // 0.6. With W held and the right trigger half way, throttle is 1 over 0.5, while steer takes
    // the stick's 0.3 over the keys' 0. Buttons are on if either device holds them.
    const Case cases[] = {
        {"the pad alone", {}, Pad().Axis(GLFW_GAMEPAD_AXIS_LEFT_X, -0.4f), Make(0, -0.4f, 0, -0.4f, 0)},
        {"the keys alone", {"a"}, Pad(), Make(0, -1, 0, -1, 0)},
        {"a key beats a smaller stick", {"d"}, Pad().Axis(GLFW_GAMEPAD_AXIS_LEFT_X, -0.4f), Make(0, 1, 0, 1, 0)},
        {"a stick beats a smaller nothing, per axis", {"w"},
         Pad().Axis(GLFW_GAMEPAD_AXIS_LEFT_X, 0.3f).Axis(GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER, 0),
         Make(1, 0.3f, -1, 0.3f, 0)},
        {"a tie goes to the keys", {"s"}, Pad().Axis(GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER, 1), Make(-1, 0, 1, 0, 0)},
        {"buttons from either", {"space"}, Pad().Press(GLFW_GAMEPAD_BUTTON_B).Press(GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER),
         Make(0, 0, 0, 0, 1, true, true, false)},
    };
    for (const Case& c : cases) {
        const DriverReading reading{Held(c.keys), c.pad.state};
        EXPECT_EQ(reading.Controls(), c.expected) << c.label;
        // The same result put together by hand, so the reading and Combined can't drift apart. The
        // keys go first because the order settles ties: in the S and right trigger row, swapping
        // the arguments could turn -1 into 1.
        EXPECT_EQ(Combined(ControlsFromKeys(reading.keys), ControlsFromGamepad(c.pad.state)), c.expected) << c.label;
    }
    // Without a pad, the keys as they are.
    EXPECT_EQ((DriverReading{Held({"w", "q"}), std::nullopt}.Controls()), Make(1, 0, -1, 0, -1));
}

TEST(DriverInput, TheBallCameraTogglesOncePerPressOfCOrY) {
    // A null pad stands for no gamepad, and the keys alone decide.
    EXPECT_TRUE(BallCameraHeld(Held({"c"}), nullptr));
    EXPECT_FALSE(BallCameraHeld(Held({"space"}), nullptr));
    // Named objects, since the calls below take the address of their state. The pad with A pressed
    // shows that only the right button counts, not just some button.
    const Pad y = Pad().Press(GLFW_GAMEPAD_BUTTON_Y), a = Pad().Press(GLFW_GAMEPAD_BUTTON_A);
    EXPECT_TRUE(BallCameraHeld({}, &y.state));
    EXPECT_FALSE(BallCameraHeld({}, &a.state));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_TRUE((DriverReading{{}, y.state}.BallCameraHeld()));

    // Held over three frames, released, pressed again: it switches on the first frame of each press.
    BallCameraToggle toggle;
    // Three columns read by frame: what goes in, what Update returns, and the state after it.
    // Frame 1 switches the camera on, frame 4's release leaves it on, and frame 5's new press
    // switches it off. The loop takes its length from this array, so the other two must be as
    // long.
    const bool held[] = {false, true, true, true, false, true, false};
    const bool switched[] = {false, true, false, false, false, true, false};
    const bool on[] = {false, true, true, true, true, false, false};
    for (size_t frame = 0; frame < std::size(held); ++frame) {
        // Update runs once per frame and before on() is read: it compares with the frame before,
        // so a second call in the same frame would no longer see a new press.
        EXPECT_EQ(toggle.Update(held[frame]), switched[frame]) << "frame " << frame;
        EXPECT_EQ(toggle.on(), on[frame]) << "frame " << frame;
    }
}

// A world where the local car and one named "other" can be driven, high in the air.
std::unique_ptr<Session> DrivableWorld() {
    // The caller owns the session, and a new one is built on each call, so nothing a test does to
    // the cars carries over to the next.
    auto session = testworld::NewSession();
    testworld::RunScript(ScriptLanguage(), *session,
                         "game offline\n"
                         "car place 0 0 1000\n"
                         "car place other 500 0 1000\n"
                         "physics on\n");
    return session;
}

TEST(DriverInput, TheControlsLineReadsBackAsTheSameControls) {
    struct Case {
        const char* car;
        CarControls controls;
        const char* line;
    };
    // Axes at zero are left out, and "none" is written when nothing remains; negative zero counts
    // as zero. The local car goes unnamed. 0.099999994 is the float just below 0.1f, which six
    // digits would round up to 0.1, and 1e-45 is the shortest text for the smallest positive
    // float.
    const Case cases[] = {
        {"local", {}, "controls none"},
        {"other", {}, "controls other none"},
        {"local", Make(1, -0.5f, 0, 0, 0, true), "controls throttle 1 steer -0.5 jump"},
        {"local", Make(-0.0f, 0, -0.0f, 0, 0), "controls none"},
        {"other", Make(0.1f, 0.3f, -0.7f, 0.3f, 1, false, true, true),
         "controls other throttle 0.1 steer 0.3 pitch -0.7 yaw 0.3 roll 1 boost handbrake"},
        // Floats whose shortest text is long, or that a fixed number of digits would round.
        {"local", Make(1.0f / 3.0f, -2.0f / 3.0f, 0.099999994f, 1e-45f, -0.12345679f, false, false, true),
         "controls throttle 0.33333334 steer -0.6666667 pitch 0.099999994 yaw 1e-45 roll -0.12345679 handbrake"},
    };
    const std::unique_ptr<Session> session = DrivableWorld();
    for (const Case& c : cases) {
        const std::string line = ControlsLine(c.car, c.controls);
        EXPECT_EQ(line, c.line);
        // Something else held first, so that a line which sets nothing would be seen.
        session->host().world().FindCar(c.car)->controls = Make(0.25f, 0.25f, 0.25f, 0.25f, 0.25f, true, true, true);
        // The line comes without a newline, so one is added. If it doesn't run, the comparison is
        // skipped, as the car may still hold the values set above.
        if (!testworld::RunScript(ScriptLanguage(), *session, line + "\n")) continue;
        // Equality covers the fields the line leaves out as well: "controls throttle 1 steer -0.5
        // jump" has to clear the 0.25 pitch and the held boost, not just set what it names.
        EXPECT_EQ(session->host().world().FindCar(c.car)->controls, c.controls) << line;
    }
}

// The signs as the car feels them: a key's line, played in the air for a few frames, turns the
// car the way the help says, as seen from behind it (the camera's +Y on the right).
TEST(DriverInput, KeysTurnTheCarInTheAirTheWayTheirNamesSay) {
    struct Case {
        const char* label;
        std::initializer_list<const char*> keys;
        int rightSideUp;   // +1: the car's right side (+Y) rises, its left side goes down; -1 the other way
        int noseTowardsY;  // +1: the nose turns towards +Y, to the right
        int noseUp;
    };
    const Case cases[] = {
        {"Q: air roll left, the left side goes down", {"q"}, 1, 0, 0},
        {"E: air roll right, the right side goes down", {"e"}, -1, 0, 0},
        {"D: yaw right", {"d"}, 0, 1, 0},
        {"A: yaw left", {"a"}, 0, -1, 0},
        {"W: nose down", {"w"}, 0, 0, -1},
        {"S: nose up", {"s"}, 0, 0, 1},
    };
    // Reduces a component of a unit vector to a direction, with a band that counts as no turn: at
    // 0.01, 0.05 gives 1 and -0.004 gives 0. The band is about half a degree, so small drift on
    // the other axes doesn't fail a case.
    auto sign = [](float v, float tolerance) { return v > tolerance ? 1 : v < -tolerance ? -1 : 0; };
    for (const Case& c : cases) {
        // A new world per case, because a turn adds up: the roll left by Q would otherwise be the
        // starting attitude for E.
        const std::unique_ptr<Session> session = DrivableWorld();
        const std::string line = ControlsLine("local", ControlsFromKeys(Held(c.keys)));
        // The controls line stays in force while the frames after it run, so the key acts as held
        // for all ten.
        if (!testworld::RunScript(ScriptLanguage(), *session, line + "\nframes 10\n")) continue;
        const Quaternion turn = Quaternion::FromOrientation(session->host().world().FindCar("local")->rotation);
        // The car's own right (+Y) and nose (+X) carried into the world. Roll shows in the height
        // of the right side, yaw in the nose's Y and pitch in the nose's Z, so each case also
        // checks that the other two stay at 0.
        const Vector right = turn.Rotate({0, 1, 0}), nose = turn.Rotate({1, 0, 0});
        EXPECT_EQ(sign(right.Z, 0.01f), c.rightSideUp) << c.label << " (" << line << ")";
        EXPECT_EQ(sign(nose.Y, 0.01f), c.noseTowardsY) << c.label << " (" << line << ")";
        EXPECT_EQ(sign(nose.Z, 0.01f), c.noseUp) << c.label << " (" << line << ")";
    }
}

TEST(DriverInput, TheHelpListsEveryKeyAndTheDocsQuoteIt) {
    // Each key free play or the window answers to has its row.
    const char* const keys[] = {"W / S", "A / D", "Q / E", "Space",  "Left Shift", "Left Ctrl", "C", "P",
                                "Right arrow", "R", "Backspace", "1 - 9", "F1", "F2", "Esc"};
    // Checked one way only: a listed key without a row fails, while a row in the help that this
    // list lacks passes. A new key has to be added here by hand.
    for (const char* key : keys) {
        bool found = false;
        for (const HelpRow& row : FreePlayHelp()) found = found || row.keys == key;
        EXPECT_TRUE(found) << key;
    }
    std::ifstream docs(std::string(SOURCE_DIR) + "/docs/testbed.md");
    // Stops here if the file can't be opened, since the search below would otherwise blame the
    // table for a missing file.
    ASSERT_TRUE(docs) << "docs/testbed.md";
    std::stringstream text;
    text << docs.rdbuf();
    // The whole table is searched for as one string, so a changed space or row order fails too.
    // The message prints the current table, ready to be copied into the docs.
    EXPECT_NE(text.str().find(FreePlayHelpMarkdown()), std::string::npos)
        << "docs/testbed.md should hold the free-play table as the window shows it:\n"
        << FreePlayHelpMarkdown();
}

}  // namespace
}  // namespace testbed
