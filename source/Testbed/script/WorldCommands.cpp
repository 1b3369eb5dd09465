// The world family: game state, ball, cars, hits, game events, the camera and motion.
#include <utility>
#include <vector>

#include "../host/BallHit.h"
#include "../host/GameEvents.h"
#include "CommandFamilies.h"
#include "CommandWords.h"
#include "DrawLog.h"

namespace testbed {

namespace {

// Like each parser here, this reads only words: whatever depends on the world is checked inside
// the returned action, which runs when the script reaches the line. w[0] is the command word
// itself, so "game offline" has size 2.
Checked<ScriptAction> ParseGame(const Words& w) {
    if (w.size() == 2) {
        // Stays empty for a word that is none of the three, and the line then falls through to the
        // usage refusal at the end.
        std::optional<GameState> state;
        if (w[1] == "menu") state = GameState::MainMenu;
        if (w[1] == "offline") state = GameState::OfflineGame;
        if (w[1] == "online") state = GameState::OnlineGame;
        if (state)
            return Act([state = *state](Session& s) -> MaybeRefused {
                s.host().world().SetState(state);
                return {};
            });
    }
    if (w.size() == 3 && w[1] == "event") {
        if (auto on = ParseSwitch(w[2], "on", "off"))
            return Act([on = *on](Session& s) -> MaybeRefused {
                // Only switching the event on is refused in the main menu; "game event off" goes
                // through in any state. The test sits in the action because an earlier line may
                // have changed the state by then.
                if (on && s.host().world().state() == GameState::MainMenu)
                    return LineRefusal("no game event in the main menu: use 'game offline' first");
                s.host().world().SetGameEvent(on);
                return {};
            });
    }
    return UsageRefusal();
}

// The ball is looked up again each time an action runs, never held from parsing, since other lines
// can place or remove it in between.
Checked<ScriptAction> ParseBall(const Words& w) {
    if (w.size() == 5 && (w[1] == "place" || w[1] == "velocity")) {
        // place and velocity share one word layout, three numbers from w[2], so they share a
        // branch; the flag picks the parser now and the effect later.
        const bool place = w[1] == "place";
        auto v = place ? ParsePosition(w, 2) : ParseVelocity(w, 2);
        if (!v) return v.refusal();
        return Act([v = *v, place](Session& s) -> MaybeRefused {
            World& world = s.host().world();
            // Placing can itself be refused by the world, and that refusal becomes the line's
            // result.
            if (place) return world.PlaceBall(v);
            // Unlike place, a velocity needs a ball that is already there: the lookup gives null
            // without one, and the line is refused rather than creating a ball.
            Actor* ball = world.FindMutable(world.ball());
            if (!ball) return LineRefusal("there is no ball");
            ball->velocity = v;
            return {};
        });
    }
    if (w.size() == 5 && w[1] == "spin") {
        auto spin = ParseVector(w, 2);
        if (!spin) return spin.refusal();
        return Act([spin = *spin](Session& s) -> MaybeRefused {
            World& world = s.host().world();
            Actor* ball = world.FindMutable(world.ball());
            if (!ball) return LineRefusal("there is no ball to spin");
            ball->angularVelocity = spin;
            return {};
        });
    }
    if (w.size() == 2 && w[1] == "remove")
        return Act([](Session& s) -> MaybeRefused {
            s.host().world().RemoveBall();
            return {};
        });
    return UsageRefusal();
}

// The optional car name is taken out first, so that every verb below can tell its forms apart by
// the number of words left, whether or not a name was given.
Checked<ScriptAction> ParseCar(const Words& w) {
    if (w.size() < 2) return UsageRefusal();
    const std::string verb = w[1];
    // A copy without the command and the verb, because TakeCarName removes the name from it. The
    // words passed along (on, off, ground, air) are values of the flip and wheels verbs, which
    // must not be mistaken for a car's name.
    Words args(w.begin() + 2, w.end());
    const std::string name = TakeCarName(args, {"on", "off", "ground", "air"});
    // Holds its own copy of the name. The actions copy this lambda in turn, so it still works
    // after ParseCar has returned.
    auto missingCar = [name] { return LineRefusal("there is no car named '" + name + "'"); };

    // Only place accepts six numbers; a velocity with six matches no branch and ends in the usage
    // refusal.
    if ((verb == "place" && (args.size() == 3 || args.size() == 6)) || (verb == "velocity" && args.size() == 3)) {
        const bool place = verb == "place";
        auto v = place ? ParsePosition(args, 0) : ParseVelocity(args, 0);
        if (!v) return v.refusal();
        // An orientation in degrees, as a path's keys take it; without one the car keeps its own.
        std::optional<Orientation> orientation;
        // The last three numbers are the angles, in the order yaw, pitch, roll: "car place local 0
        // 0 20 90 0 0" puts the car at (0, 0, 20) with a yaw of 90.
        if (args.size() == 6) {
            auto angles = ParseVector(args, 3);
            if (!angles) return angles.refusal();
            orientation = Orientation{angles->X, angles->Y, angles->Z};
        }
        return Act([=, v = *v](Session& s) -> MaybeRefused {
            World& world = s.host().world();
            // Guards both place and velocity, so in the menu a velocity line is told to start a
            // game rather than that its car is missing.
            if (world.state() == GameState::MainMenu)
                return LineRefusal("cars need a game: use 'game offline' first");
            if (place) {
                // PlaceCar hands back the car itself, so the rotation can be set after placing.
                Actor& car = world.PlaceCar(name, v);
                if (orientation) car.rotation = *orientation;
                return {};
            }
            Actor* car = world.FindCar(name);
            if (!car) return missingCar();
            car->velocity = v;
            return {};
        });
    }
    if (verb == "boost" && args.size() == 1) {
        auto amount = ParseFloat(args[0]);
        if (!amount) return amount.refusal();
        // Written as a negated range so that a NaN, for which every comparison is false, would be
        // refused too. Both ends are allowed: 0 and 100 pass, 100.5 does not.
        if (!(*amount >= 0.0f && *amount <= 100.0f))
            return LineRefusal("a car's boost is an amount from 0 to 100, not " + args[0]);
        return Act([=, amount = *amount](Session& s) -> MaybeRefused {
            Actor* car = s.host().world().FindCar(name);
            if (!car) return missingCar();
            car->boost = amount;
            return {};
        });
    }
    if (verb == "flip" && args.size() == 1) {
        // A word other than on or off gives no value here; the line then drops past the remaining
        // verbs to the usage refusal.
        if (auto on = ParseSwitch(args[0], "on", "off"))
            return Act([=, on = *on](Session& s) -> MaybeRefused {
                Actor* car = s.host().world().FindCar(name);
                if (!car) return missingCar();
                car->hasFlip = on;
                return {};
            });
    }
    if (verb == "wheels" && args.size() == 1) {
        // The first word given to ParseSwitch stands for true, so ground sets wheelsOnGround and
        // air clears it.
        if (auto ground = ParseSwitch(args[0], "ground", "air"))
            return Act([=, ground = *ground](Session& s) -> MaybeRefused {
                Actor* car = s.host().world().FindCar(name);
                if (!car) return missingCar();
                car->wheelsOnGround = ground;
                return {};
            });
    }
    if (verb == "remove" && args.empty())
        return Act([=](Session& s) -> MaybeRefused { return s.host().world().RemoveCar(name); });
    // Reached by an unknown verb, by a wrong number of words for a known one, and by a switch word
    // that was not recognised.
    return UsageRefusal();
}

// Reads the contact point or "null" first, then the options in any order. "at" is the index of the
// next unread word: 2 after "hit null", 4 after "hit X Y Z".
Checked<ScriptAction> ParseHit(const Words& w) {
    bool nullBlock = false;
    bool fromBall = false;
    Vector contact{};
    size_t at = 1;
    if (w.size() >= 2 && w[1] == "null") {
        nullBlock = true;
        at = 2;
    } else {
        auto v = ParsePosition(w, 1);
        // A bad contact point is reported together with the command's usage, keeping the reason
        // the position parser gave.
        if (!v) return UsageRefusal(v.refusal().why);
        contact = *v;
        at = 4;
    }
    std::string car = World::kLocalCarName;
    std::optional<uintptr_t> forgedAddress;
    while (at < w.size()) {
        // from-ball and ball describe the parameter block, so with null they match no branch and
        // the line is refused as a usage error; only "by" is open to both forms.
        if (w[at] == "from-ball" && !nullBlock) {
            fromBall = true;
            ++at;
        } else if (w[at] == "by" && at + 1 < w.size()) {
            car = w[at + 1];
            at += 2;
        } else if (w[at] == "ball" && at + 1 < w.size() && !nullBlock) {
            auto address = ParseAddress(w[at + 1]);
            if (!address) {
                return address.refusal();
            }
            forgedAddress = uintptr_t(*address);
            at += 2;
        } else {
            return UsageRefusal();
        }
    }
    // Everything parsed is captured by value, because the action runs after these locals are gone.
    return Act([=](Session& s) -> MaybeRefused {
        World& world = s.host().world();
        if (!world.CarAddress(car)) return LineRefusal("there is no car named '" + car + "' to hit the ball");
        // Left empty for "hit null": that is how FireBallHit is told there is no contact to
        // report.
        std::optional<Vector> point;
        if (!nullBlock) {
            // A forged address stands in for the ball, so no real ball is needed then. from-ball
            // still needs one, as its location is read below.
            if (!forgedAddress && !world.ball()) return LineRefusal("there is no ball to hit");
            point = contact;
            if (fromBall) {
                const Actor* live = world.Find(world.ball());
                if (!live) return LineRefusal("from-ball needs a ball");
                // The contact is an offset here: with the ball at (100, 0, 93), "hit 0 -90 0
                // from-ball" gives the point (100, -90, 93).
                point = live->location + contact;
            }
        }
        FireBallHit(s.host(), {car, point, forgedAddress, HitSource::Script});
        return {};
    });
}

Checked<ScriptAction> ParseFire(const Words& w) {
    if (w.size() < 2) return UsageRefusal();
    std::string name;
    if (w.size() == 2 && w[1] == "round-start") {
        name = kRoundStartEvent;
    } else if (w.size() == 2 && w[1] == "game-destroyed") {
        name = kGameDestroyedEvent;
    } else {
        // Any other words are joined with single spaces into one event name. The two short words
        // count only when alone: "fire round-start now" fires an event called "round-start now".
        for (size_t i = 1; i < w.size(); ++i) name += (i > 1 ? " " : "") + w[i];
    }
    return Act([name](Session& s) -> MaybeRefused {
        // Recorded before the hooks run, so in the journal this record comes ahead of whatever
        // they add.
        s.Record("fire", JsonString(name));
        s.host().FireEvent(name);
        return {};
    });
}

// A field of view in degrees, as the fixed camera and the follow cameras both take it.
Checked<float> ParseFov(const std::string& word) {
    // Both limits are excluded: 1 and 179 are refused, 90 passes.
    auto degrees = ParseFloat(word);
    if (!degrees || *degrees <= 1.0f || *degrees >= 179.0f) return LineRefusal("fov takes degrees between 1 and 179");
    return *degrees;
}

// `camera chase [CAR]` / `camera ball [CAR]`: the car must be there when the line runs; once
// following, a car that leaves the world only holds the camera where it is.
Checked<ScriptAction> ParseFollow(const Words& w) {
    if (w.size() > 3) return UsageRefusal();
    // ParseCamera calls this only for chase or ball, so anything that is not chase is ball.
    const CameraFollow::Mode mode = w[1] == "chase" ? CameraFollow::Mode::Chase : CameraFollow::Mode::Ball;
    const std::string car = w.size() == 3 ? w[2] : World::kLocalCarName;
    return Act([mode, car](Session& s) -> MaybeRefused {
        if (!s.host().world().CarAddress(car)) return LineRefusal("there is no car named '" + car + "' to follow");
        s.cameraFollow().Follow(mode, car);
        return {};
    });
}

// `camera rig [fov F] [distance D] [height H] [angle A]`: any of the follow cameras' settings, in
// any order, each at most once; the others keep what they were.
Checked<ScriptAction> ParseRig(const Words& w) {
    // Ties each word to the rig field it sets, so that one loop can look up, check and store all
    // four settings.
    struct Setting {
        const char* word;
        float CameraRig::*field;
    };
    constexpr Setting kSettings[] = {{"fov", &CameraRig::fovDegrees},
                                     {"distance", &CameraRig::distance},
                                     {"height", &CameraRig::height},
                                     {"angle", &CameraRig::angleDegrees}};
    // Changes are collected first and written only when the line runs, so a line refused at its
    // last setting alters nothing. "distance 300 angle -5" leaves two entries, and fov and height
    // are untouched.
    std::vector<std::pair<float CameraRig::*, float>> changes;
    // Steps over word and number pairs, starting after "camera rig".
    for (size_t i = 2; i < w.size(); i += 2) {
        const Setting* setting = nullptr;
        for (const Setting& k : kSettings)
            if (w[i] == k.word) setting = &k;
        if (!setting) return UsageRefusal("'" + w[i] + "' is not a setting of the rig");
        // Compares fields with those already collected. This comes before the check for a missing
        // number, so "fov 90 fov" is refused as a repeat.
        for (const auto& change : changes)
            if (change.first == setting->field) return LineRefusal("'" + w[i] + "' is named twice: each setting at most once");
        if (i + 1 >= w.size()) return LineRefusal(w[i] + " takes a number");
        const std::string& word = w[i + 1];
        float value = 0.0f;
        if (setting->field == &CameraRig::fovDegrees) {
            auto fov = ParseFov(word);
            if (!fov) return fov.refusal();
            value = *fov;
        } else {
            auto number = ParseFloat(word);
            if (!number) return number.refusal();
            value = *number;
            if (setting->field == &CameraRig::angleDegrees && !(value >= -89.0f && value <= 89.0f))
                return LineRefusal("angle takes degrees from -89 to 89, not " + word);
            // Only distance and height get here with a limit to meet: fov was handled above, and
            // the angle has its own range and may be negative.
            if (setting->field != &CameraRig::angleDegrees && !(value >= 0.0f))
                return LineRefusal(w[i] + " takes a length of 0 or more, not " + word);
        }
        changes.emplace_back(setting->field, value);
    }
    if (changes.empty()) return UsageRefusal();
    return Act([changes](Session& s) -> MaybeRefused {
        CameraRig& rig = s.cameraFollow().rig();
        for (const auto& [field, value] : changes) rig.*field = value;
        return {};
    });
}

// `largestPicture`: the largest side the run's renderer can make, 0 when the run makes no pictures.
Checked<ScriptAction> ParseCamera(const Words& w, int largestPicture) {
    // The sub-commands are sorted out by their second word first; what remains is read as the
    // fixed camera's at, look and fov.
    if (w.size() >= 2 && (w[1] == "chase" || w[1] == "ball")) return ParseFollow(w);
    if (w.size() >= 2 && w[1] == "rig") return ParseRig(w);
    if (w.size() == 4 && w[1] == "size") {
        auto width = ParseInteger(w[2], 16, 8192);
        auto height = ParseInteger(w[3], 16, 8192);
        if (!width || !height) {
            return LineRefusal("camera size takes two whole numbers from 16 to 8192");
        }
        // Checked while parsing, so a size the renderer cannot make is refused before the line
        // runs. With a limit of 4096, "camera size 8192 1080" is refused; a limit of 0 skips the
        // test.
        if (largestPicture > 0 && (*width > largestPicture || *height > largestPicture))
            return LineRefusal("camera size " + w[2] + " " + w[3] + " is larger than the renderer can make: at most " +
                               std::to_string(largestPicture) + " pixels a side");
        return Act([width = int(*width), height = int(*height)](Session& s) -> MaybeRefused {
            s.host().camera().width = width;
            s.host().camera().height = height;
            return {};
        });
    }
    // Empty means not named on the line, and the action leaves that part of the camera alone. If a
    // word is repeated, the later value replaces the earlier one.
    std::optional<Vector> at, look;
    std::optional<float> fov;
    size_t i = 1;
    while (i < w.size()) {
        // Needs three more words after the keyword: "camera at 0 0" has size 4 and 1 + 3 is not
        // below 4, so it ends as a usage error instead of reading past the end.
        if ((w[i] == "at" || w[i] == "look") && i + 3 < w.size()) {
            auto v = ParseVector(w, i + 1);
            if (!v) return v.refusal();
            (w[i] == "at" ? at : look) = *v;
            i += 4;
        } else if (w[i] == "fov" && i + 1 < w.size()) {
            auto degrees = ParseFov(w[i + 1]);
            if (!degrees) return degrees.refusal();
            fov = *degrees;
            i += 2;
        } else {
            return UsageRefusal();
        }
    }
    if (!at && !look && !fov) return UsageRefusal();
    return Act([=](Session& s) -> MaybeRefused {
        // The fixed camera: whatever followed a car stops here, leaving the view where it was.
        s.cameraFollow().Stop();
        Camera& camera = s.host().camera();
        // The location goes in before LookAt, so a line that gives both is aimed with the new
        // position already in place.
        if (at) camera.location = *at;
        if (look) camera.LookAt(*look);
        if (fov) camera.fovDegrees = *fov;
        return {};
    });
}

Checked<ScriptAction> ParseMotion(const Words& w) {
    if (w.size() == 2) {
        if (auto on = ParseSwitch(w[1], "on", "off"))
            return Act([on = *on](Session& s) -> MaybeRefused {
                // Switches only the per-frame motion; the ball and cars keep the velocities they
                // were given.
                s.dynamics().motion().Switch(on);
                return {};
            });
    }
    return UsageRefusal();
}

}  // namespace

// Each entry gives the command word, its usage forms, a help text and the parser called with the
// line's words. A form added to a parser needs its usage text changed here as well.
void AddWorldCommands(ScriptLanguage& language) {
    language.Add({"game", "game menu|offline|online | game event on|off",
                  "set the game state (a game brings a game event; the menu removes it, the ball and the cars), "
                  "or add/remove the game event alone",
                  ParseGame});
    language.Add({"ball", "ball place X Y Z | ball velocity VX VY VZ | ball remove | ball spin WX WY WZ",
                  "put the ball at a point (it needs a game event), give it a velocity (used with motion on), "
                  "remove it, or set its spin (rad/s about the world's axes; the ticked world turns it)",
                  ParseBall});
    language.Add({"car",
                  "car place [NAME] X Y Z [YAW PITCH ROLL] | car velocity [NAME] VX VY VZ | car boost [NAME] AMOUNT | "
                  "car flip [NAME] on|off | car wheels [NAME] ground|air | car remove [NAME]",
                  "place and change cars; NAME defaults to 'local', the player's car; a placed car keeps its "
                  "orientation unless the line gives one (degrees); a car's boost is from 0 to 100",
                  ParseCar});
    language.Add({"hit", "hit X Y Z [from-ball] [by CAR] [ball ADDRESS] | hit null [by CAR]",
                  "the car (default: local) hits the ball at the contact point (from-ball: measured from the ball's centre): "
                  "fires the ball-hit event's post-hooks with the parameter block; 'ball ADDRESS' forges the block's "
                  "ball address, 'null' sends no block",
                  ParseHit});
    language.Add({"fire", "fire round-start | fire game-destroyed | fire EVENT NAME",
                  "run the hooks of a game event by name", ParseFire});
    // ParseCamera needs the renderer's limit besides the words, so a lambda supplies it; the limit
    // is read out each time a camera line is parsed.
    language.Add({"camera",
                  "camera [at X Y Z] [look X Y Z] [fov DEGREES] | camera size WIDTH HEIGHT | camera chase [CAR] | "
                  "camera ball [CAR] | camera rig [fov F] [distance D] [height H] [angle A]",
                  "move and aim the camera (horizontal field of view; this ends any following), set the screen size, "
                  "follow a car (default: local) every frame from behind its heading (chase) or from behind it on "
                  "the line from the ball (ball), or set the follow cameras' rig (defaults fov 110, distance 270, "
                  "height 100, angle -3)",
                  [largestPicture = language.largestPicture()](const Words& w) { return ParseCamera(w, *largestPicture); }});
    language.Add({"motion", "motion on|off", "move the ball and cars by their velocity, gravity and floor bounces",
                  ParseMotion});
}

}  // namespace testbed
