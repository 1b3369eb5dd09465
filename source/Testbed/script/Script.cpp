// Console scripts: parsing every line first, then running them against a session.
//
// Index: [SECTION] words · [SECTION] commands · [SECTION] parse and run
#include "Script.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../host/ConsoleLine.h"
#include "PhysicsCommands.h"

namespace testbed {

// [SECTION] words ------------------------------------------------------------------------------

namespace {

using Words = std::vector<std::string>;

std::optional<Vector> ParseVector(const Words& w, size_t at, std::string* error) {
    if (w.size() < at + 3) {
        *error = "expected three numbers X Y Z";
        return std::nullopt;
    }
    Vector v;
    float* parts[] = {&v.X, &v.Y, &v.Z};
    for (size_t i = 0; i < 3; ++i) {
        auto number = ParseFloat(w[at + i]);
        if (!number) {
            *error = number.refusal().why;
            return std::nullopt;
        }
        *parts[i] = *number;
    }
    return v;
}

std::optional<bool> ParseSwitch(const std::string& word, const char* on, const char* off) {
    if (word == on) return true;
    if (word == off) return false;
    return std::nullopt;
}

std::string VectorJson(Vector v) {
    return "[" + FormatFloat(v.X) + "," + FormatFloat(v.Y) + "," + FormatFloat(v.Z) + "]";
}

// Splits an optional leading car name off "[NAME] rest...": names are words that are not
// numbers and not one of the command's own keywords.
std::string TakeCarName(Words& args, std::initializer_list<const char*> keywords) {
    if (args.empty() || ParseFloat(args.front())) return World::kLocalCarName;
    for (const char* k : keywords)
        if (args.front() == k) return World::kLocalCarName;
    std::string name = args.front();
    args.erase(args.begin());
    return name;
}

bool Refuse(std::string* error, std::string reason) {
    *error = std::move(reason);
    return false;
}

constexpr const char* kRoundStartEvent = "Function TAGame.GameEvent_Soccar_TA.StartRound";
constexpr const char* kGameDestroyedEvent = "Function TAGame.GameEvent_Soccar_TA.Destroyed";
constexpr const char* kBallHitEvent = "Function TAGame.Car_TA.OnHitBall";

// The ball-hit event's parameter block as the game lays it out: the ball object's
// address in the first 8 bytes, the contact point as three floats at bytes 8 to 19.
struct alignas(8) HitParameterBlock {
    unsigned char bytes[24] = {};
};

// [SECTION] commands ----------------------------------------------------------------------------

std::optional<ScriptAction> ParsePlugin(const Words& w, std::string* error) {
    if (w.size() == 3 && w[1] == "load") {
        const std::string target = w[2];
        return ScriptAction([target](Session& s, std::string* e) {
            std::string reason;
            LoadedPlugin* p = s.loader().Load(s.ResolvePluginPath(target), &reason);
            if (!p) return Refuse(e, reason);
            s.Record("loaded", "{\"name\":" + JsonString(p->name) + ",\"display_name\":" +
                                   JsonString(p->displayName) + ",\"version\":" + JsonString(p->version) + "}");
            return true;
        });
    }
    if (w.size() == 3 && w[1] == "unload") {
        const std::string name = w[2];
        return ScriptAction([name](Session& s, std::string* e) {
            std::string reason;
            if (!s.loader().Unload(name, &reason)) return Refuse(e, reason);
            s.Record("unloaded", JsonString(name));
            return true;
        });
    }
    if (w.size() == 2 && w[1] == "list") {
        return ScriptAction([](Session& s, std::string*) {
            for (const auto& p : s.loader().plugins()) {
                s.host().Print("plugin " + p->name + " (" + p->displayName + " " + p->version + ")");
                for (const Registration& r : s.host().RegistrationsOf(p->pluginId)) {
                    std::string line = "  " + std::string(RegistrationKindName(r.kind));
                    if (!r.name.empty()) line += " " + r.name;
                    if (r.kind == Registration::Kind::Variable) {
                        if (const Variable* v = s.host().variables().Find(r.name)) {
                            line += " = " + v->text + " (default " + v->defaultText;
                            if (v->hasMin) line += ", min " + VariableManager::FormatNumber(v->min);
                            if (v->hasMax) line += ", max " + VariableManager::FormatNumber(v->max);
                            line += ") \"" + v->description + "\"";
                        }
                    }
                    s.host().Print(line);
                }
            }
            return true;
        });
    }
    *error = "usage: plugin load NAME|PATH, plugin unload NAME, plugin list";
    return std::nullopt;
}

std::optional<ScriptAction> ParseGame(const Words& w, std::string* error) {
    if (w.size() == 2) {
        std::optional<GameState> state;
        if (w[1] == "menu") state = GameState::MainMenu;
        if (w[1] == "offline") state = GameState::OfflineGame;
        if (w[1] == "online") state = GameState::OnlineGame;
        if (state)
            return ScriptAction([state = *state](Session& s, std::string*) {
                s.host().world().SetState(state);
                return true;
            });
    }
    if (w.size() == 3 && w[1] == "event") {
        if (auto on = ParseSwitch(w[2], "on", "off"))
            return ScriptAction([on = *on](Session& s, std::string* e) {
                if (on && s.host().world().state() == GameState::MainMenu)
                    return Refuse(e, "no game event in the main menu: use 'game offline' first");
                s.host().world().SetGameEvent(on);
                return true;
            });
    }
    *error = "usage: game menu|offline|online, game event on|off";
    return std::nullopt;
}

std::optional<ScriptAction> ParseBall(const Words& w, std::string* error) {
    if (w.size() == 5 && (w[1] == "place" || w[1] == "velocity")) {
        auto v = ParseVector(w, 2, error);
        if (!v) return std::nullopt;
        const bool place = w[1] == "place";
        return ScriptAction([v = *v, place](Session& s, std::string* e) {
            World& world = s.host().world();
            if (place) {
                if (!world.PlaceBall(v)) return Refuse(e, "no game event to put a ball in: use 'game offline' first");
                return true;
            }
            Actor* ball = world.FindMutable(world.ball());
            if (!ball) return Refuse(e, "there is no ball");
            ball->velocity = v;
            return true;
        });
    }
    if (w.size() == 2 && w[1] == "remove")
        return ScriptAction([](Session& s, std::string*) {
            s.host().world().RemoveBall();
            return true;
        });
    *error = "usage: ball place X Y Z, ball velocity VX VY VZ, ball remove";
    return std::nullopt;
}

std::optional<ScriptAction> ParseCar(const Words& w, std::string* error) {
    const std::string usage =
        "usage: car place [NAME] X Y Z, car velocity [NAME] VX VY VZ, car flip [NAME] on|off, "
        "car wheels [NAME] ground|air, car remove [NAME]";
    if (w.size() < 2) {
        *error = usage;
        return std::nullopt;
    }
    const std::string verb = w[1];
    Words args(w.begin() + 2, w.end());
    const std::string name = TakeCarName(args, {"on", "off", "ground", "air"});
    auto missingCar = [name](std::string* e) { return Refuse(e, "there is no car named '" + name + "'"); };

    if ((verb == "place" || verb == "velocity") && args.size() == 3) {
        auto v = ParseVector(args, 0, error);
        if (!v) return std::nullopt;
        const bool place = verb == "place";
        return ScriptAction([=, v = *v](Session& s, std::string* e) {
            World& world = s.host().world();
            if (world.state() == GameState::MainMenu)
                return Refuse(e, "cars need a game: use 'game offline' first");
            if (place) {
                world.PlaceCar(name, v);
                return true;
            }
            Actor* car = world.FindCar(name);
            if (!car) return missingCar(e);
            car->velocity = v;
            return true;
        });
    }
    if (verb == "flip" && args.size() == 1) {
        if (auto on = ParseSwitch(args[0], "on", "off"))
            return ScriptAction([=, on = *on](Session& s, std::string* e) {
                Actor* car = s.host().world().FindCar(name);
                if (!car) return missingCar(e);
                car->hasFlip = on;
                return true;
            });
    }
    if (verb == "wheels" && args.size() == 1) {
        if (auto ground = ParseSwitch(args[0], "ground", "air"))
            return ScriptAction([=, ground = *ground](Session& s, std::string* e) {
                Actor* car = s.host().world().FindCar(name);
                if (!car) return missingCar(e);
                car->wheelsOnGround = ground;
                return true;
            });
    }
    if (verb == "remove" && args.empty())
        return ScriptAction([=](Session& s, std::string* e) {
            if (!s.host().world().RemoveCar(name)) return missingCar(e);
            return true;
        });
    *error = usage;
    return std::nullopt;
}

std::optional<ScriptAction> ParseHit(const Words& w, std::string* error) {
    const std::string usage =
        "usage: hit X Y Z [from-ball] [by CAR] [ball ADDRESS], hit null [by CAR]";
    bool nullBlock = false;
    bool fromBall = false;
    Vector contact{};
    size_t at = 1;
    if (w.size() >= 2 && w[1] == "null") {
        nullBlock = true;
        at = 2;
    } else {
        auto v = ParseVector(w, 1, error);
        if (!v) {
            *error += "; " + usage;
            return std::nullopt;
        }
        contact = *v;
        at = 4;
    }
    std::string car = World::kLocalCarName;
    std::optional<uintptr_t> forgedAddress;
    while (at < w.size()) {
        if (w[at] == "from-ball" && !nullBlock) {
            fromBall = true;
            ++at;
        } else if (w[at] == "by" && at + 1 < w.size()) {
            car = w[at + 1];
            at += 2;
        } else if (w[at] == "ball" && at + 1 < w.size() && !nullBlock) {
            auto address = ParseAddress(w[at + 1]);
            if (!address) {
                *error = address.refusal().why;
                return std::nullopt;
            }
            forgedAddress = uintptr_t(*address);
            at += 2;
        } else {
            *error = usage;
            return std::nullopt;
        }
    }
    return ScriptAction([=](Session& s, std::string* e) {
        World& world = s.host().world();
        const uintptr_t caller = world.CarAddress(car);
        if (!caller) return Refuse(e, "there is no car named '" + car + "' to hit the ball");
        HitParameterBlock block;
        Vector point = contact;
        if (!nullBlock) {
            const uintptr_t ball = forgedAddress ? *forgedAddress : world.ball();
            if (!forgedAddress && !ball) return Refuse(e, "there is no ball to hit");
            if (fromBall) {
                const Actor* live = world.Find(world.ball());
                if (!live) return Refuse(e, "from-ball needs a ball");
                point = live->location + contact;
            }
            const uint64_t ballWord = ball;
            std::memcpy(block.bytes, &ballWord, 8);
            std::memcpy(block.bytes + 8, &point, 12);
        }
        s.Record("hit", "{\"car\":" + JsonString(car) +
                            (nullBlock ? std::string(",\"block\":null") : ",\"contact\":" + VectorJson(point)) +
                            (forgedAddress ? ",\"ball\":" + std::to_string(*forgedAddress) : std::string()) + "}");
        ++s.hitsFired;
        s.host().FireEvent(kBallHitEvent, caller, nullBlock ? nullptr : block.bytes);
        return true;
    });
}

std::optional<ScriptAction> ParseFire(const Words& w, std::string* error) {
    if (w.size() < 2) {
        *error = "usage: fire round-start|game-destroyed|EVENT NAME";
        return std::nullopt;
    }
    std::string name;
    if (w.size() == 2 && w[1] == "round-start") {
        name = kRoundStartEvent;
    } else if (w.size() == 2 && w[1] == "game-destroyed") {
        name = kGameDestroyedEvent;
    } else {
        for (size_t i = 1; i < w.size(); ++i) name += (i > 1 ? " " : "") + w[i];
    }
    return ScriptAction([name](Session& s, std::string*) {
        s.Record("fire", JsonString(name));
        s.host().FireEvent(name);
        return true;
    });
}

std::optional<ScriptAction> ParseCamera(const Words& w, std::string* error) {
    const std::string usage = "usage: camera [at X Y Z] [look X Y Z] [fov DEGREES], camera size WIDTH HEIGHT";
    if (w.size() == 4 && w[1] == "size") {
        auto width = ParseInteger(w[2], 16, 8192);
        auto height = ParseInteger(w[3], 16, 8192);
        if (!width || !height) {
            *error = "camera size takes two whole numbers from 16 to 8192";
            return std::nullopt;
        }
        return ScriptAction([width = int(*width), height = int(*height)](Session& s, std::string*) {
            s.host().camera().width = width;
            s.host().camera().height = height;
            return true;
        });
    }
    std::optional<Vector> at, look;
    std::optional<float> fov;
    size_t i = 1;
    while (i < w.size()) {
        if ((w[i] == "at" || w[i] == "look") && i + 3 < w.size()) {
            auto v = ParseVector(w, i + 1, error);
            if (!v) return std::nullopt;
            (w[i] == "at" ? at : look) = v;
            i += 4;
        } else if (w[i] == "fov" && i + 1 < w.size()) {
            auto degrees = ParseFloat(w[i + 1]);
            if (degrees) fov = *degrees;
            if (!degrees || *fov <= 1.0f || *fov >= 179.0f) {
                *error = "fov takes degrees between 1 and 179";
                return std::nullopt;
            }
            i += 2;
        } else {
            *error = usage;
            return std::nullopt;
        }
    }
    if (!at && !look && !fov) {
        *error = usage;
        return std::nullopt;
    }
    return ScriptAction([=](Session& s, std::string*) {
        Camera& camera = s.host().camera();
        if (at) camera.location = *at;
        if (look) camera.LookAt(*look);
        if (fov) camera.fovDegrees = *fov;
        return true;
    });
}

std::optional<ScriptAction> ParseFrames(const Words& w, std::string* error) {
    auto count = w.size() >= 2 ? ParseInteger(w[1], 0, 10'000'000) : Checked<int64_t>(Refuse({}, {}));
    if (!count || w.size() > 3) {
        *error = "usage: frames COUNT [STEP], e.g. frames 60 or frames 10 1/30s";
        return std::nullopt;
    }
    std::optional<int64_t> step;
    if (w.size() == 3) {
        auto parsed = ParseDuration(w[2]);
        if (!parsed) {
            *error = parsed.refusal().why;
            return std::nullopt;
        }
        step = *parsed;
    }
    return ScriptAction([count = int(*count), step](Session& s, std::string*) {
        for (int i = 0; i < count; ++i) s.RunFrame(step ? *step : s.frameStep());
        return true;
    });
}

std::optional<ScriptAction> ParseDurationCommand(const Words& w, std::string* error) {
    const std::string& verb = w[0];
    const bool isClock = verb == "clock";
    const size_t valueAt = isClock ? 2 : 1;
    if (w.size() != valueAt + 1 || (isClock && w[1] != "start")) {
        *error = isClock ? "usage: clock start DURATION, e.g. clock start 0s"
                         : "usage: " + verb + " DURATION, e.g. " + verb + " 16ms";
        return std::nullopt;
    }
    auto duration = ParseDuration(w[valueAt]);
    if (!duration) {
        *error = duration.refusal().why;
        return std::nullopt;
    }
    if (verb == "step" && *duration == 0) {
        *error = "'" + w[valueAt] + "' is not a positive duration like 16ms, 1/60s or 250000ns";
        return std::nullopt;
    }
    return ScriptAction([verb, d = *duration](Session& s, std::string*) {
        Clock& clock = s.host().clock();
        if (verb == "clock") {
            s.Flush();
            clock.SetVirtual(d);
        } else if (verb == "step") {
            s.SetFrameStep(d);
        } else {
            s.Flush();
            clock.Advance(d);
        }
        return true;
    });
}

std::optional<ScriptAction> ParseLog(const Words& w, std::string* error) {
    if (w.size() == 3 && w[1] == "calls") {
        if (auto on = ParseSwitch(w[2], "on", "off"))
            return ScriptAction([on = *on](Session& s, std::string*) {
                s.Flush();
                s.host().journal().setCallLogging(on);
                return true;
            });
    }
    *error = "usage: log calls on|off";
    return std::nullopt;
}

std::optional<ScriptAction> ParseMotion(const Words& w, std::string* error) {
    if (w.size() == 2) {
        if (auto on = ParseSwitch(w[1], "on", "off"))
            return ScriptAction([on = *on](Session& s, std::string*) {
                s.host().world().motion = on;
                return true;
            });
    }
    *error = "usage: motion on|off";
    return std::nullopt;
}

std::optional<ScriptAction> ParseVariableRemove(const Words& w, std::string* error) {
    if (w.size() != 3 || w[1] != "remove") {
        *error = "usage: variable remove NAME";
        return std::nullopt;
    }
    const std::string name = w[2];
    return ScriptAction([name](Session& s, std::string* e) {
        if (!s.host().variables().Remove(name)) return Refuse(e, "there is no variable named '" + name + "'");
        return true;
    });
}

}  // namespace

// [SECTION] parse and run ------------------------------------------------------------------

ScriptLanguage::ScriptLanguage() {
    Add({"plugin", "plugin load NAME|PATH | plugin unload NAME | plugin list",
         "load a plug-in library through the loader (NAME means libNAME.so beside the testbed), "
         "unload it, or list what each plug-in registered",
         ParsePlugin});
    Add({"game", "game menu|offline|online | game event on|off",
         "set the game state (a game brings a game event; the menu removes it, the ball and the cars), "
         "or add/remove the game event alone",
         ParseGame});
    Add({"ball", "ball place X Y Z | ball velocity VX VY VZ | ball remove",
         "put the ball at a point (it needs a game event), give it a velocity (used with motion on), or remove it",
         ParseBall});
    Add({"car", "car place|velocity [NAME] X Y Z | car flip [NAME] on|off | car wheels [NAME] ground|air | car remove [NAME]",
         "place and change cars; NAME defaults to 'local', the player's car", ParseCar});
    Add({"hit", "hit X Y Z [from-ball] [by CAR] [ball ADDRESS] | hit null [by CAR]",
         "the car (default: local) hits the ball at the contact point (from-ball: measured from the ball's centre): "
         "fires the ball-hit event's post-hooks with the parameter block; 'ball ADDRESS' forges the block's "
         "ball address, 'null' sends no block",
         ParseHit});
    Add({"fire", "fire round-start | fire game-destroyed | fire EVENT NAME",
         "run the hooks of a game event by name", ParseFire});
    Add({"camera", "camera [at X Y Z] [look X Y Z] [fov DEGREES] | camera size WIDTH HEIGHT",
         "move and aim the camera (horizontal field of view), or set the screen size", ParseCamera});
    Add({"frames", "frames COUNT [STEP]", "run game frames; each advances the clock by the step", ParseFrames});
    Add({"step", "step DURATION", "set the frame step for later frames (default 16666667ns)",
         ParseDurationCommand});
    Add({"wait", "wait DURATION", "advance the clock without running a frame", ParseDurationCommand});
    Add({"clock", "clock start DURATION", "set the virtual clock's reading (zero allowed)",
         ParseDurationCommand});
    Add({"log", "log calls on|off", "interleave the plug-ins' host calls in the draw log", ParseLog});
    Add({"motion", "motion on|off", "move the ball and cars by their velocity, gravity and floor bounces",
         ParseMotion});
    Add({"variable", "variable remove NAME", "take a console variable off the host", ParseVariableRemove});
    AddPhysicsCommands(*this);
}

void ScriptLanguage::Add(ScriptCommand command) {
    std::erase_if(commands_, [&](const ScriptCommand& c) { return c.name == command.name; });
    commands_.push_back(std::move(command));
}

const ScriptCommand* ScriptLanguage::Find(std::string_view name) const {
    for (const ScriptCommand& c : commands_)
        if (c.name == name) return &c;
    return nullptr;
}

std::optional<Script> Script::Parse(std::string_view text, const ScriptLanguage& language,
                                    std::vector<ScriptError>* errors) {
    Script script;
    std::vector<ScriptError> found;
    for (const ParseScope& scope : language.parseScopes()) scope.begin();
    int number = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        ++number;
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::string error;
        auto words = SplitConsoleLine(line, &error);
        if (!words) {
            found.push_back({number, error});
            continue;
        }
        // Blank lines and comments ('#' or '//' as the first word) do nothing.
        if (words->empty() || words->front().starts_with("//") ||
            (words->front().starts_with("#") && line.find_first_not_of(" \t") == line.find('#')))
            continue;

        const std::string& first = words->front();
        for (const ParseScope& scope : language.parseScopes()) scope.atLine(number);
        if (const ScriptCommand* command = language.Find(first)) {
            auto action = command->parse(*words, &error);
            if (!action) {
                found.push_back({number, error});
                continue;
            }
            const int frames = first == "frames" ? ParseInt((*words)[1]).value() : 0;
            script.steps_.push_back({number, std::string(line), std::move(*action), frames});
        } else {
            // A host console line: checked when it runs, against what is registered then.
            std::string consoleLine(line);
            script.steps_.push_back({number, consoleLine, [consoleLine](Session& s, std::string* e) {
                                         return s.host().ExecuteConsoleLine(consoleLine, e);
                                     }});
        }
        if (end == text.size()) break;
    }
    for (const ParseScope& scope : language.parseScopes())
        if (auto open = scope.end()) found.push_back(*open);
    std::stable_sort(found.begin(), found.end(), [](const ScriptError& a, const ScriptError& b) { return a.line < b.line; });
    if (!found.empty()) {
        if (errors) *errors = std::move(found);
        return std::nullopt;
    }
    return script;
}

int Script::PlannedFrames() const {
    int total = 0;
    for (const Step& step : steps_) total += step.frames;
    return total;
}

bool Script::Run(Session& session, ScriptError* error) const {
    for (const Step& step : steps_) {
        std::string reason;
        bool done = step.action(session, &reason);
        if (MaybeRefused failure = session.TakeFrameFailure()) {
            done = false;
            reason = failure->Message();
        }
        if (!done) {
            session.Flush();
            if (error) *error = {step.line, reason};
            return false;
        }
    }
    session.Flush();
    return true;
}

}  // namespace testbed
