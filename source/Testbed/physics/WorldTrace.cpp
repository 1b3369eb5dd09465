// World traces: writing, reading and playing back the ticked world, one JSON line a tick.
#include "WorldTrace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "../base/InputFiles.h"
#include "../base/Json.h"
#include "../base/Numbers.h"
#include "../base/OutputFiles.h"
#include "../base/TimeSum.h"
#include "../host/WorldLimits.h"

namespace testbed {

// [SECTION] writing -------------------------------------------------------------------------

namespace {

// Floats and names as every output of the testbed writes them (base/Json.h): the physics never
// makes non-finite numbers from finite ones it can store, but a trace line stays JSON
// regardless, and a car's name of any bytes stays valid UTF-8 (bad bytes as \ufffd).
std::string Triple(float a, float b, float c) { return JsonFloats({a, b, c}); }
// The order inside the list is fixed here as X, Y, Z, and VectorField relies on the same order
// when it reads the line back.
std::string Triple(Vector v) { return JsonFloats({v.X, v.Y, v.Z}); }
std::string Name(const std::string& text) { return JsonString(text); }
// Yields the two JSON literals, without quotes, because Reader::Bool accepts a JSON boolean only
// and refuses the string "true".
const char* Bool(bool value) { return value ? "true" : "false"; }

// Appends the five axes into one string and then the three buttons. The keys must match those that
// Reader::Controls looks up: that reader treats an absent key as a released control, so a misspelt
// one would be lost without a refusal.
std::string ControlsObject(const CarControls& c) {
    std::string out = "{\"throttle\":";
    AppendJsonFloat(out, c.throttle);
    out += ",\"steer\":";
    AppendJsonFloat(out, c.steer);
    out += ",\"pitch\":";
    AppendJsonFloat(out, c.pitch);
    out += ",\"yaw\":";
    AppendJsonFloat(out, c.yaw);
    out += ",\"roll\":";
    AppendJsonFloat(out, c.roll);
    return out + ",\"jump\":" + Bool(c.jump) + ",\"boost\":" + Bool(c.boost) + ",\"handbrake\":" +
           Bool(c.handbrake) + "}";
}

}  // namespace

// Copies everything out of the world and the report, so the tick stays good after the world moves
// on. With no ball, ballLocation stays empty and both ball velocities stay zero.
TraceTick CaptureTick(const World& world, const TickReport& report) {
    TraceTick tick;
    tick.timeNs = report.sinceStartNs;
    if (const Actor* ball = world.Find(world.ball(), ActorKind::Ball)) {
        tick.ballLocation = ball->location;
        tick.ballVelocity = ball->velocity;
        tick.ballAngularVelocity = ball->angularVelocity;
    }
    // The braces fill TraceCar by position, in the order its fields are declared. Location,
    // velocity and angular velocity share a type, as do the two flags, so a reordering of the
    // struct would still compile and put values in the wrong fields.
    for (const auto& [address, car] : world.Cars())
        tick.cars.push_back({car->name, car->location, car->rotation, car->hasFlip, car->wheelsOnGround,
                             car->velocity, car->angularVelocity, car->boost, car->controls});
    for (const ContactHit& hit : report.hits) tick.hits.push_back({hit.car, hit.point});
    return tick;
}

// Builds the record in memory with its closing newline, which lets TraceRecorder::Write count and
// take back whole lines. A world with no ball, cars or hits still gets all its keys: "ball" is
// null and both lists are empty, since ParseTraceLine demands each of them.
std::string TraceLine(const TraceTick& tick) {
    std::string line = "{\"time_ns\":" + std::to_string(tick.timeNs) + ",\"ball\":";
    // The null arm is wrapped in std::string because both arms of the conditional need a common
    // type.
    line += tick.ballLocation ? "{\"location\":" + Triple(*tick.ballLocation) + ",\"velocity\":" +
                                    Triple(tick.ballVelocity) + ",\"angular_velocity\":" +
                                    Triple(tick.ballAngularVelocity) + "}"
                              : std::string("null");
    line += ",\"cars\":[";
    for (size_t i = 0; i < tick.cars.size(); ++i) {
        const TraceCar& car = tick.cars[i];
        // The comma goes before every element but the first, so the list never ends in one. The
        // std::string in the middle is needed because two character pointers can't be added.
        // Rotation goes out as yaw, pitch, roll.
        line += (i ? ",{" : "{") + std::string("\"name\":") + Name(car.name) + ",\"location\":" +
                Triple(car.location) + ",\"velocity\":" + Triple(car.velocity) + ",\"rotation\":" +
                Triple(car.rotation.yaw, car.rotation.pitch, car.rotation.roll) +
                ",\"angular_velocity\":" + Triple(car.angularVelocity) + ",\"has_flip\":" + Bool(car.hasFlip) +
                ",\"wheels_on_ground\":" + Bool(car.wheelsOnGround) + ",\"boost\":" + FormatFloat(car.boost) +
                ",\"controls\":" + ControlsObject(car.controls) + "}";
    }
    line += "],\"hits\":[";
    for (size_t i = 0; i < tick.hits.size(); ++i)
        line += (i ? ",{" : "{") + std::string("\"car\":") + Name(tick.hits[i].car) +
                ",\"contact\":" + Triple(tick.hits[i].contact) + "}";
    return line + "]}\n";
}

// [SECTION] reading -------------------------------------------------------------------------

namespace {

using Json = nlohmann::json;

// Builds a line's JSON value as nlohmann's own parser does, but keeps the sign of "-0": that
// parser reads it as the integer 0, so a negative zero the writer wrote (a float FloatText
// writes as "-0") would read back as +0, another float.
class LineBuilder final : public nlohmann::json_sax<Json> {
public:
    // The outermost value, complete only once sax_parse has returned true. After a failed parse it
    // may hold half a line, which is why ParseLine doesn't return it then.
    Json root;

    // Every value event returns true to keep the parser going. Only parse_error returns false,
    // which makes sax_parse itself return false.
    bool null() override { return Add(nullptr); }
    bool boolean(bool value) override { return Add(value); }
    bool number_integer(number_integer_t value) override {
        // Negative integers come here, positive ones to number_unsigned: a 0 here was "-0". The
        // line's time is a count, where "-0" is 0 as it always was.
        const bool time = open_.size() == 1 && open_.back()->is_object() && key_ == "time_ns";
        // A "-0" in a velocity is stored as the double -0.0 and keeps its sign through the cast to
        // float, while "-5" stays the integer -5. The time is exempt because ParseTraceLine
        // insists on an integer, and a -0.0 there would be refused.
        return value == 0 && !time ? Add(-0.0) : Add(value);
    }
    bool number_unsigned(number_unsigned_t value) override { return Add(value); }
    bool number_float(number_float_t value, const string_t&) override { return Add(value); }
    bool string(string_t& value) override { return Add(std::move(value)); }
    bool binary(binary_t& value) override { return Add(Json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return Open(Json::object()); }
    // The name is held until the value's own event arrives, when Place uses it. Nested objects
    // overwrite it, which does no harm, since each later member of the outer object brings its own
    // key event first.
    bool key(string_t& name) override {
        key_ = std::move(name);
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(Json::array()); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

private:
    // Containers being filled, innermost last. An object's members sit in a map and an array's
    // element is appended only once the element before it is closed, so the pointers stay good.
    std::vector<Json*> open_;
    // Name of the member whose value comes next; it means nothing while an array is the innermost
    // container.
    std::string key_;

    // Puts a value where the parser stands: at the root when nothing is open, at the end of the
    // innermost array, or under the last key of the innermost object. Returns the address of the
    // stored value, not of the argument, so that Open can go on filling it.
    Json* Place(Json value) {
        if (open_.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& container = *open_.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        // The lookup creates the member when it is new and finds the old one when the key repeats,
        // so {"a":1,"a":2} ends up with a as 2.
        Json& member = container[key_];
        member = std::move(value);
        return &member;
    }
    bool Add(Json value) {
        Place(std::move(value));
        return true;
    }
    bool Open(Json container) {
        // The container is stored in its parent while still empty and filled there, so closing it
        // has nothing to move.
        open_.push_back(Place(std::move(container)));
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }
};

// The line's JSON value; discarded when it is not JSON.
Json ParseLine(std::string_view line) {
    LineBuilder builder;
    // A discarded value can't be confused with the valid JSON line "null". Text after the first
    // complete value also fails the parse, so two records on one line are not accepted.
    if (!Json::sax_parse(line, &builder)) return Json(Json::value_t::discarded);
    return std::move(builder.root);
}

// Field readers: each says what is wrong with the field it was asked for.
struct Reader {
    // Set only by a reader that fails, so it has meaning just after a false, null or empty result.
    // Callers put the name of the enclosing object in front of it.
    std::string error;

    // The pointer looks into `object` and lives no longer than that value does. A key that is
    // present with null counts as found; judging the type is left to the caller.
    const Json* Field(const Json& object, const char* key) {
        auto it = object.find(key);
        if (it == object.end()) {
            error = std::string("missing \"") + key + "\"";
            return nullptr;
        }
        return &*it;
    }
    // Takes integers as well as fractions, so 5 and 5.0 read the same. The three names get their
    // own test only to be refused with the more exact of the two messages.
    std::optional<float> Float(const Json& value, const std::string& what) {
        // FormatFloat writes a non-finite value as its name; a trace holds finite numbers only.
        const bool nonFinite = value == "NaN" || value == "Infinity" || value == "-Infinity";
        if (!value.is_number() && !nonFinite) {
            error = what + " is not a number";
            return std::nullopt;
        }
        // The finite test comes after the narrowing because a double can be too large for a float:
        // 1e39 is finite as read, becomes infinity here and is refused.
        const float f = nonFinite ? NAN : float(value.get<double>());
        if (!std::isfinite(f)) {
            error = what + " is not a finite 32-bit number";
            return std::nullopt;
        }
        return f;
    }
    // On failure `out` may already hold the first one or two numbers, so callers must not use it
    // after a false.
    bool Triple(const Json& object, const char* key, float out[3]) {
        const Json* value = Field(object, key);
        if (!value) return false;
        if (!value->is_array() || value->size() != 3) {
            error = std::string("\"") + key + "\" is not a list of three numbers";
            return false;
        }
        for (size_t i = 0; i < 3; ++i) {
            auto f = Float((*value)[i], std::string("\"") + key + "\"[" + std::to_string(i) + "]");
            if (!f) return false;
            out[i] = *f;
        }
        return true;
    }
    bool VectorField(const Json& object, const char* key, Vector& out) {
        // Read into a local first, so `out` changes only when all three numbers are good.
        float v[3];
        if (!Triple(object, key, v)) return false;
        out = {v[0], v[1], v[2]};
        return true;
    }
    bool Bool(const Json& object, const char* key, bool& out) {
        const Json* value = Field(object, key);
        if (!value) return false;
        if (!value->is_boolean()) {
            error = std::string("\"") + key + "\" is not true or false";
            return false;
        }
        out = value->get<bool>();
        return true;
    }
    bool Text(const Json& object, const char* key, std::string& out) {
        const Json* value = Field(object, key);
        if (!value) return false;
        // An empty name is refused too, as cars and hits are matched by name.
        if (!value->is_string() || value->get<std::string>().empty()) {
            error = std::string("\"") + key + "\" is not a name";
            return false;
        }
        out = value->get<std::string>();
        return true;
    }
    // Fields that traces written before cars were driven lack: a missing one keeps `out` as it
    // is (its default), a present one must be good.
    bool OptionalVector(const Json& object, const char* key, Vector& out) {
        return !object.contains(key) || VectorField(object, key, out);
    }
    bool OptionalBool(const Json& object, const char* key, bool& out) {
        return !object.contains(key) || Bool(object, key, out);
    }
    // A number from `low` to `high`, when it is there.
    bool OptionalInRange(const Json& object, const char* key, float low, float high, float& out) {
        auto it = object.find(key);
        if (it == object.end()) return true;
        auto f = Float(*it, std::string("\"") + key + "\"");
        if (!f) return false;
        // Both ends belong to the range: a boost of 100 passes and 100.5 is refused. `out` is
        // assigned only after this test, so a refused value never reaches it.
        if (!(*f >= low && *f <= high)) {
            error = std::string("\"") + key + "\" is not a number from " + FloatText(low) + " to " + FloatText(high);
            return false;
        }
        out = *f;
        return true;
    }
    // Without "controls" the axes and buttons keep their defaults, and the same holds for each key
    // missing inside it.
    bool Controls(const Json& object, CarControls& out) {
        auto it = object.find("controls");
        if (it == object.end()) return true;
        if (!it->is_object()) {
            error = "\"controls\" is not an object";
            return false;
        }
        const Json& c = *it;
        if (!OptionalInRange(c, "throttle", -1, 1, out.throttle) || !OptionalInRange(c, "steer", -1, 1, out.steer) ||
            !OptionalInRange(c, "pitch", -1, 1, out.pitch) || !OptionalInRange(c, "yaw", -1, 1, out.yaw) ||
            !OptionalInRange(c, "roll", -1, 1, out.roll) || !OptionalBool(c, "jump", out.jump) ||
            !OptionalBool(c, "boost", out.boost) || !OptionalBool(c, "handbrake", out.handbrake)) {
            // The caller adds its own prefix, so a bad button reads as: car: controls: "jump" is
            // not true or false.
            error = "controls: " + error;
            return false;
        }
        return true;
    }
    // Null means failure in both cases, a missing key or a value of another type, and `error`
    // tells which. An empty list is a good one.
    const Json* List(const Json& object, const char* key) {
        const Json* value = Field(object, key);
        if (value && !value->is_array()) {
            error = std::string("\"") + key + "\" is not a list";
            return nullptr;
        }
        return value;
    }
};

}  // namespace

// Checks the fields in turn and refuses at the first bad one, so a caller gets either a complete
// tick or a reason, never a partly filled tick. Keys it doesn't know are ignored.
Checked<TraceTick> ParseTraceLine(std::string_view line) {
    const Json json = ParseLine(line);
    if (json.is_discarded()) return Refuse("trace", "not a JSON line");
    if (!json.is_object()) return Refuse("trace", "not a JSON object");
    Reader read;
    TraceTick tick;
    const Json* time = read.Field(json, "time_ns");
    if (!time) return Refuse("trace", read.error);
    // A count from 2^63 up to 2^64 - 1 is held unsigned and turns negative as int64_t, so the
    // second test refuses it as well. A fraction such as 1.5 fails the first.
    if (!time->is_number_integer() || time->get<int64_t>() < 0)
        return Refuse("trace", "\"time_ns\" is not a whole number of nanoseconds from 0");
    tick.timeNs = time->get<int64_t>();

    const Json* ball = read.Field(json, "ball");
    if (!ball) return Refuse("trace", read.error);
    // The key must be there even without a ball: null says that there is none, whereas a missing
    // "ball" was refused just above.
    if (!ball->is_null()) {
        if (!ball->is_object()) return Refuse("trace", "\"ball\" is neither an object nor null");
        Vector location;
        if (!read.VectorField(*ball, "location", location) || !read.VectorField(*ball, "velocity", tick.ballVelocity) ||
            !read.OptionalVector(*ball, "angular_velocity", tick.ballAngularVelocity))
            return Refuse("trace", "ball: " + read.error);
        // The shape of the field is proved by now; these checks hold the numbers to the world's
        // limits, and a result that is set is the refusal.
        if (MaybeRefused outside = CheckPosition(location, {})) return Refuse("trace", "ball: " + outside->why);
        if (MaybeRefused fast = CheckVelocity(tick.ballVelocity, {})) return Refuse("trace", "ball: " + fast->why);
        tick.ballLocation = location;
    }

    const Json* cars = read.List(json, "cars");
    if (!cars) return Refuse("trace", read.error);
    for (const Json& entry : *cars) {
        if (!entry.is_object()) return Refuse("trace", "a car is not an object");
        TraceCar car;
        float rotation[3];
        // The chain stops at the first failure, so read.error belongs to that field. Name,
        // location, rotation and the two flags are required; the rest may be absent.
        if (!read.Text(entry, "name", car.name) || !read.VectorField(entry, "location", car.location) ||
            !read.Triple(entry, "rotation", rotation) || !read.Bool(entry, "has_flip", car.hasFlip) ||
            !read.Bool(entry, "wheels_on_ground", car.wheelsOnGround) ||
            !read.OptionalVector(entry, "velocity", car.velocity) ||
            !read.OptionalVector(entry, "angular_velocity", car.angularVelocity) ||
            !read.OptionalInRange(entry, "boost", 0, 100, car.boost) || !read.Controls(entry, car.controls))
            return Refuse("trace", "car: " + read.error);
        if (MaybeRefused outside = CheckPosition(car.location, {})) return Refuse("trace", "car: " + outside->why);
        if (MaybeRefused fast = CheckVelocity(car.velocity, {})) return Refuse("trace", "car: " + fast->why);
        // Filled by position from the list that TraceLine writes as yaw, pitch, roll.
        car.rotation = {rotation[0], rotation[1], rotation[2]};
        tick.cars.push_back(std::move(car));
    }

    // Hits name cars of the same line: looked up by name, so a line with many cars and hits
    // reads in time linear in its length.
    std::unordered_set<std::string_view> names;
    // The set holds views into the names in tick.cars, so it is filled only after the last car is
    // in. A later push_back could move the strings and leave the views dangling.
    names.reserve(tick.cars.size());
    for (const TraceCar& car : tick.cars) names.insert(car.name);
    const Json* hits = read.List(json, "hits");
    if (!hits) return Refuse("trace", read.error);
    for (const Json& entry : *hits) {
        if (!entry.is_object()) return Refuse("trace", "a hit is not an object");
        TraceHit hit;
        if (!read.Text(entry, "car", hit.car) || !read.VectorField(entry, "contact", hit.contact))
            return Refuse("trace", "hit: " + read.error);
        if (MaybeRefused outside = CheckPosition(hit.contact, {})) return Refuse("trace", "hit: " + outside->why);
        if (!names.contains(hit.car)) return Refuse("trace", "hit: the car '" + hit.car + "' is not in the line's cars");
        tick.hits.push_back(std::move(hit));
    }
    // Tested on the finished list, so a line with no ball and an empty "hits" passes.
    if (!tick.hits.empty() && !tick.ballLocation) return Refuse("trace", "a hit without a ball");
    return tick;
}

Checked<std::vector<TraceTick>> ParseTrace(std::string_view text, const std::string& name) {
    std::vector<TraceTick> ticks;
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        auto tick = ParseTraceLine(line);
        if (!tick) return Refuse(name + ":" + std::to_string(number), tick.refusal().why);
        // Compared with the last tick kept. Equal times are allowed, and TracePlayer then applies
        // both in file order.
        if (!ticks.empty() && tick->timeNs < ticks.back().timeNs)
            return Refuse(name + ":" + std::to_string(number),
                          "time goes backwards (" + std::to_string(tick->timeNs) + " ns after " +
                              std::to_string(ticks.back().timeNs) + " ns)");
        ticks.push_back(std::move(*tick));
    }
    return ticks;
}

Checked<TraceFile> ReadTrace(const std::string& path) {
    Checked<InputText> input = ReadInputFile(path, kTraceInput);
    if (!input) return input.refusal();
    Checked<std::vector<TraceTick>> ticks = ParseTrace(input->text, path);
    if (!ticks) return ticks.refusal();
    // The claim travels with the ticks, so the file stays claimed for as long as the caller holds
    // the result.
    return TraceFile{std::move(*ticks), std::move(input->claim)};
}

// [SECTION] playing -------------------------------------------------------------------------

MaybeRefused ApplyTick(World& world, const TraceTick& tick) {
    // PlaceBall comes first because it makes sure there is a ball to find, and the velocities are
    // set on that ball afterwards.
    if (tick.ballLocation) {
        if (MaybeRefused refused = world.PlaceBall(*tick.ballLocation)) return Refuse("world play", refused->why);
        Actor* ball = world.FindMutable(world.ball());
        ball->velocity = tick.ballVelocity;
        ball->angularVelocity = tick.ballAngularVelocity;
    } else {
        world.RemoveBall();
    }
    if (!tick.cars.empty() && world.state() == GameState::MainMenu)
        return Refuse("world play", "the trace's cars need a game: use 'game offline' first");
    // Only cars named in the tick are touched; others in the world stay as they are. A car already
    // there isn't placed again but has its state overwritten, location included.
    for (const TraceCar& entry : tick.cars) {
        Actor* car = world.FindCar(entry.name);
        if (!car) car = &world.PlaceCar(entry.name, entry.location);
        car->location = entry.location;
        car->rotation = entry.rotation;
        car->hasFlip = entry.hasFlip;
        car->wheelsOnGround = entry.wheelsOnGround;
        car->velocity = entry.velocity;
        car->angularVelocity = entry.angularVelocity;
        car->boost = entry.boost;
        car->controls = entry.controls;
    }
    return std::nullopt;
}

MaybeRefused TracePlayer::AdvanceTo(World& world, int64_t nowNs,
                                    const std::function<void(const TraceTick&)>& played) {
    // Relies on the ticks being in time order, as the first one not yet due ends the loop. With a
    // start of 1000 and ticks at 0, 8 and 16, a clock of 1010 plays two and leaves the third for a
    // later call.
    while (next_ < ticks_.size()) {
        const std::optional<int64_t> due = TimeAfter(startNs_, ticks_[next_].timeNs);
        if (!due || *due > nowNs) break;
        // The position moves on before the tick is applied, so a refused tick isn't tried again by
        // the next call.
        const TraceTick& tick = ticks_[next_++];
        if (MaybeRefused refused = ApplyTick(world, tick)) return refused;
        if (played) played(tick);
    }
    return std::nullopt;
}

// [SECTION] recording -----------------------------------------------------------------------

TraceRecorder::~TraceRecorder() { (void)Close(); }

MaybeRefused TraceRecorder::Open(const std::string& path) {
    (void)Close();
    // The earlier file is closed and its claim given back before this one is asked for. If this is
    // refused, the recorder stays closed.
    Checked<OpenedOutput> output = OpenOutputFile(path, "the trace");
    if (!output) return output.refusal();
    fd_ = output->fd;
    claim_ = std::move(output->claim);
    path_ = path;
    // Counts the bytes of whole lines since opening, which is the length Write cuts the file back
    // to.
    written_ = 0;
    return std::nullopt;
}

MaybeRefused TraceRecorder::Write(const TraceTick& tick) {
    if (fd_ < 0) return Refuse(path_, "the trace is not open", RefusalKind::File);
    const std::string line = TraceLine(tick);
    size_t done = 0;
    // A write may take only part of the line, so the rest is sent again from `done`. A signal that
    // interrupts it before any byte is out just repeats the call.
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The reason is taken first, since the truncate and close below may change errno. A
            // result of 0 counts as failure too, or the loop might never end.
            const std::string reason = n < 0 ? std::strerror(errno) : "nothing was written";
            // Take back the part of the line that got out: the file keeps whole records.
            if (done > 0) {
                // With 300 bytes of whole lines on file and 120 bytes of the next one out, this
                // cuts the file back to 300.
                [[maybe_unused]] const int ignored = ::ftruncate(fd_, written_);
            }
            ::close(fd_);
            fd_ = -1;
            claim_.Release();
            return Refuse(path_, "writing the trace failed: " + reason, RefusalKind::File);
        }
        done += size_t(n);
    }
    // Advanced only once the full line is out, so it always marks the end of a record.
    written_ += int64_t(line.size());
    return std::nullopt;
}

// Can be called at any time: without an open file it does nothing and reports no failure, which
// the destructor and Open rely on.
MaybeRefused TraceRecorder::Close() {
    if (fd_ < 0) return std::nullopt;
    const int result = ::close(fd_);
    // The descriptor is given up even when close reports an error, as its number may already
    // belong to another file and must not be closed twice.
    fd_ = -1;
    claim_.Release();
    if (result != 0) return Refuse(path_, std::string("closing the trace failed: ") + std::strerror(errno), RefusalKind::File);
    return std::nullopt;
}

}  // namespace testbed
