// Real-play commands: physics, controls, paths, dodges and world traces.
//
// A driven car holds what its last `controls` line set, tick after tick, until the next one.
// A path spans lines: `path begin [CAR]`, then one `key` line per keyframe, then `path end`.
// The keys are gathered while the script is parsed, so a bad key refuses its own line and
// the whole path is handed to the car at once when `path end` runs.
#include "PhysicsCommands.h"

#include <memory>
#include <set>

#include "../base/Numbers.h"
#include "../physics/CarPath.h"
#include "../physics/WorldTrace.h"
#include "CommandWords.h"
#include "Session.h"

namespace testbed {

namespace {

Checked<float> FiniteWord(const std::string& word) {
    auto number = ParseFloat(word);
    if (!number) return LineRefusal("'" + word + "' is not a finite number");
    return *number;
}

// The path being written, between its `path begin` and `path end` lines.
struct OpenPath {
    int beginLine = 0;
    std::string car;
    CarPath path;
    bool refusedKey = false;  // a key line was refused: the script is refused already
};

struct PathParsing {
    std::optional<OpenPath> open;
    int line = 0;  // the line being parsed, counted as lines reach these parsers
};

Checked<ScriptAction> ParsePhysics(const Words& w) {
    if (w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
        const bool on = w[1] == "on";
        return Act([on](Session& s) -> MaybeRefused {
            if (!on) {
                s.dynamics().StopPhysics();
                return {};
            }
            if (MaybeRefused closing = s.dynamics().StartPhysics(s.host())) return LineRefusal(closing->Message());
            return {};
        });
    }
    if (w.size() == 3 && w[1] == "ground" && (w[2] == "floor" || w[2] == "any")) {
        const GroundMeaning meaning = w[2] == "floor" ? GroundMeaning::Floor : GroundMeaning::Any;
        return Act([meaning](Session& s) -> MaybeRefused {
            s.dynamics().physics().SetGroundMeaning(meaning);
            return {};
        });
    }
    if (w.size() == 3 && w[1] == "arena" && (w[2] == "floor" || w[2] == "box")) {
        const Arena arena = w[2] == "floor" ? Arena::Floor : Arena::Box;
        return Act([arena](Session& s) -> MaybeRefused {
            s.dynamics().physics().SetArena(arena);
            return {};
        });
    }
    return UsageRefusal();
}

// The inputs a `controls` line names: the axes take a number in -1..1, the buttons stand alone.
struct AxisInput {
    const char* word;
    float CarControls::*field;
};
struct ButtonInput {
    const char* word;
    bool CarControls::*field;
};
constexpr AxisInput kAxes[] = {{"throttle", &CarControls::throttle}, {"steer", &CarControls::steer},
                               {"pitch", &CarControls::pitch},       {"yaw", &CarControls::yaw},
                               {"roll", &CarControls::roll}};
constexpr ButtonInput kButtons[] = {
    {"jump", &CarControls::jump}, {"boost", &CarControls::boost}, {"handbrake", &CarControls::handbrake}};

// `controls [CAR] INPUTS...` or `controls [CAR] none`: the whole of what the driver holds, so an
// input the line leaves out is released. The words are checked here; the car and the ticked
// world when the line runs.
Checked<ScriptAction> ParseControls(const Words& w) {
    Words args(w.begin() + 1, w.end());
    const std::string car =
        TakeCarName(args, {"throttle", "steer", "pitch", "yaw", "roll", "jump", "boost", "handbrake", "none"});
    CarControls controls;
    if (!(args.size() == 1 && args[0] == "none")) {
        std::set<std::string> named;
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& word = args[i];
            const AxisInput* axis = nullptr;
            const ButtonInput* button = nullptr;
            for (const AxisInput& a : kAxes)
                if (word == a.word) axis = &a;
            for (const ButtonInput& b : kButtons)
                if (word == b.word) button = &b;
            if (word == "none") return UsageRefusal("'none' stands alone: it releases every input");
            if (!axis && !button) return UsageRefusal("'" + word + "' is not an input");
            if (!named.insert(word).second) return LineRefusal("'" + word + "' is named twice: each input at most once");
            if (button) {
                controls.*button->field = true;
                continue;
            }
            if (i + 1 >= args.size()) return LineRefusal(word + " takes a number from -1 to 1");
            const std::string& value = args[++i];
            auto number = ParseFloat(value);
            if (!number) return number.refusal();
            if (!(*number >= -1.0f && *number <= 1.0f))
                return LineRefusal(word + " takes a number from -1 to 1, not " + value);
            controls.*axis->field = *number;
        }
    }
    return Act([car, controls](Session& s) -> MaybeRefused {
        if (!s.dynamics().physics().running())
            return LineRefusal("controls drive cars in the ticked world: use 'physics on' first");
        Actor* driven = s.host().world().FindCar(car);
        if (!driven) return LineRefusal("there is no car named '" + car + "'");
        driven->controls = controls;
        return {};
    });
}

Checked<ScriptAction> ParseDodge(const Words& w) {
    if (w.size() > 2) return UsageRefusal();
    const std::string car = w.size() == 2 ? w[1] : World::kLocalCarName;
    return Act([car](Session& s) -> MaybeRefused {
        if (!s.dynamics().physics().running()) return LineRefusal("a dodge needs the ticked world: use 'physics on' first");
        if (MaybeRefused refused = s.dynamics().physics().Dodge(s.host().world(), car)) return LineRefusal(refused->why);
        return {};
    });
}

Checked<ScriptAction> ParseWorld(const Words& w) {
    if (w.size() == 3 && w[1] == "record") {
        const std::string target = w[2];
        return Act([target](Session& s) -> MaybeRefused {
            MaybeRefused refused = target == "off" ? s.dynamics().StopRecording() : s.dynamics().StartRecording(target);
            if (!refused) return {};
            // A trace that cannot be written keeps its kind: the run ends with exit status 2.
            Refusal line = LineRefusal(refused->Message());
            line.kind = refused->kind;
            return line;
        });
    }
    if (w.size() == 3 && w[1] == "play") {
        auto trace = ReadTrace(w[2]);
        if (!trace) {
            // A file that cannot be read keeps its kind (exit status 2); a bad line in it is
            // the script line's fault (exit status 1).
            Refusal line = LineRefusal(trace.refusal().Message());
            line.kind = trace.refusal().kind;
            return line;
        }
        // The line holds the trace, and its claim: while the script lives, no output of the
        // run may overwrite the file it plays.
        auto played = std::make_shared<const TraceFile>(std::move(*trace));
        return Act([played](Session& s) -> MaybeRefused {
            if (s.host().world().state() == GameState::MainMenu)
                return LineRefusal("a trace plays into a game: use 'game offline' first");
            if (MaybeRefused refused = s.dynamics().Play(played->ticks, s.host().clock().Now()))
                return LineRefusal(refused->why);
            return {};
        });
    }
    return UsageRefusal();
}

// `path begin [CAR]` opens a path for the `key` lines that follow; `path end` closes it and,
// when it holds two keys or more, sets the car on it as the line runs.
Checked<ScriptAction> ParsePath(PathParsing& parsing, const Words& w) {
    if (w.size() <= 3 && w.size() >= 2 && w[1] == "begin") {
        if (parsing.open) {
            return LineRefusal("the path begun on line " + std::to_string(parsing.open->beginLine) +
                               " is still open: end it with 'path end' first");
        }
        parsing.open = OpenPath{parsing.line, w.size() == 3 ? w[2] : World::kLocalCarName, {}};
        return Act([](Session&) -> MaybeRefused { return {}; });
    }
    if (w.size() == 2 && w[1] == "end") {
        if (!parsing.open) return LineRefusal("no path is open: start one with 'path begin [CAR]'");
        OpenPath done = std::move(*parsing.open);
        parsing.open.reset();
        if (done.refusedKey) return Act([](Session&) -> MaybeRefused { return {}; });
        if (done.path.keys().size() < 2) return LineRefusal("a path needs two keys or more");
        return Act([done = std::move(done)](Session& s) -> MaybeRefused {
            if (!s.dynamics().physics().running())
                return LineRefusal("paths move cars in the ticked world: use 'physics on' first");
            if (!s.host().world().FindCar(done.car)) return LineRefusal("there is no car named '" + done.car + "'");
            s.dynamics().physics().FollowPath(done.car, done.path, s.host().clock().Now());
            return {};
        });
    }
    return UsageRefusal();
}

// A `key` line adds its keyframe to the open path while the script is parsed; a refused key
// marks the path, so that its `path end` sets nothing.
Checked<ScriptAction> ParseKey(PathParsing& parsing, const Words& w) {
    if (!parsing.open) return LineRefusal("'key' belongs inside a path: start one with 'path begin [CAR]'");
    auto refuse = [&](Refusal refusal) -> Checked<ScriptAction> {
        parsing.open->refusedKey = true;
        return refusal;
    };
    if (w.size() != 5 && w.size() != 8) return refuse(UsageRefusal());
    float numbers[7] = {};
    for (size_t i = 1; i < w.size(); ++i) {
        auto number = FiniteWord(w[i]);
        if (!number) return refuse(number.refusal());
        numbers[i - 1] = *number;
    }
    const PathKey key{numbers[0], {numbers[1], numbers[2], numbers[3]}, {numbers[4], numbers[5], numbers[6]}};
    if (MaybeRefused refused = parsing.open->path.Add(key)) return refuse(LineRefusal(refused->why));
    return Act([](Session&) -> MaybeRefused { return {}; });
}

// At the end of the script: a path still open refuses its `path begin` line.
MaybeRefused UnendedPath(PathParsing& parsing) {
    if (!parsing.open) return {};
    Refusal open = LineRefusal("this path is never ended: add 'path end'");
    open.line = parsing.open->beginLine;
    parsing.open.reset();
    return open;
}

}  // namespace

void AddPhysicsCommands(ScriptLanguage& language) {
    language.Add({"physics", "physics on|off | physics ground floor|any | physics arena floor|box",
                  "the ticked world: ball and cars move in fixed 1/120 s ticks, cars' boxes hit the ball, "
                  "and the world sets each car's flip and wheels; 'ground' says which wheel contacts the "
                  "host reports as wheels on the ground: the floor's only (the default), or the ball's too; "
                  "'arena' gives the world its surfaces from the next tick on: the open floor (the default), "
                  "or the floor closed by four walls and a ceiling",
                  ParsePhysics});
    language.Add({"controls",
                  "controls [CAR] [throttle T] [steer S] [pitch P] [yaw Y] [roll R] [jump] [boost] [handbrake] | "
                  "controls [CAR] none",
                  "what the driver of the car (default: local) holds from this line on, until the car's next "
                  "'controls' line: the axes from -1 to 1 (one not named is 0), the buttons named are held (the "
                  "rest released); 'none', or no input at all, releases everything. Needs 'physics on'; a car on "
                  "a path takes its controls once the path ends",
                  ParseControls});
    language.Add({"dodge", "dodge [CAR]", "the car (default: local) dodges: in the air it spends its flip",
                  ParseDodge});
    language.Add({"world", "world record FILE | world record off | world play FILE",
                  "write every tick to a trace file (JSON Lines), stop writing, or play a trace back "
                  "in place of the world's own physics",
                  ParseWorld});

    // A path spans lines: its parsers share what has been written of it so far.
    auto parsing = std::make_shared<PathParsing>();
    language.Add({"path", "path begin [CAR] | path end",
                  "start a car's path (default: local); 'key' lines follow; 'path end' sets the car on it "
                  "from that moment",
                  [parsing](const Words& w) { return ParsePath(*parsing, w); }});
    language.Add({"key", "key SECONDS X Y Z [YAW PITCH ROLL]",
                  "a keyframe of the open path: seconds from the path's start, the car's position and "
                  "orientation in degrees",
                  [parsing](const Words& w) { return ParseKey(*parsing, w); }});
    language.AddParseScope({[parsing] { *parsing = {}; },
                            [parsing](int line) { parsing->line = line; },
                            [parsing] { return UnendedPath(*parsing); }});
}

}  // namespace testbed
