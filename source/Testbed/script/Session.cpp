// A testbed session: host, loader, virtual clock, frame loop and draw log.
#include "Session.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace testbed {

namespace {

// The `hit` record: the car, the contact point (or a block that was not sent), a forged
// ball address, and whether the world's own play fired it.
std::string HitRecord(const BallHit& hit) {
    std::string json = "{\"car\":" + JsonString(hit.car);
    if (hit.contact)
        json += ",\"contact\":[" + FormatFloat(hit.contact->X) + "," + FormatFloat(hit.contact->Y) + "," +
                FormatFloat(hit.contact->Z) + "]";
    else
        json += ",\"block\":null";
    if (hit.ballAddress) json += ",\"ball\":" + std::to_string(*hit.ballAddress);
    if (hit.source == HitSource::Contact || hit.source == HitSource::Trace) json += ",\"from\":\"contact\"";
    return json + "}";
}

}  // namespace

Session::Session(SessionOptions options) : Session(std::move(options), std::make_unique<Host>(), nullptr) {}

Session::Session(SessionOptions options, Host& host) : Session(std::move(options), nullptr, &host) {}

Session::Session(SessionOptions options, std::unique_ptr<Host> owned, Host* host)
    : options_(std::move(options)),
      ownedHost_(std::move(owned)),
      host_(ownedHost_ ? *ownedHost_ : *host),
      loader_(host_) {
    if (ownedHost_)
        host_.clock().SetVirtual(kDefaultClockStartNs);
    else
        hostsSink_ = host_.consoleSink();
    host_.SetConsoleSink([this](const std::string& line) {
        if (options_.echoConsole) std::fprintf(stderr, "console: %s\n", line.c_str());
        if (log_) {
            Flush();  // keep the console's answer after the calls that led to it
            log_->Console(frame_, host_.clock().Now(), line);
        }
        for (auto& observer : consoleObservers_) observer(line);
    });
    hitObserver_ = host_.AddBallHitObserver([this](const BallHit& hit) {
        Record("hit", HitRecord(hit));
        ++hitsFired_;
    });
}

Session::~Session() {
    // Unload while the console still has somewhere to write.
    while (!loader_.plugins().empty()) loader_.Unload(loader_.plugins().back()->name);
    host_.RemoveBallHitObserver(hitObserver_);
    host_.SetConsoleSink(std::move(hostsSink_));
}

void Session::AddFrameObserver(std::function<void(Session&)> observer) {
    frameObservers_.push_back(std::move(observer));
}

void Session::FailFrame(Refusal refusal) {
    if (!observerFailure_) observerFailure_ = std::move(refusal);
}

void Session::AddConsoleObserver(std::function<void(const std::string&)> observer) {
    consoleObservers_.push_back(std::move(observer));
}

void Session::Flush() {
    Journal& journal = host_.journal();
    if (log_) {
        const int64_t now = host_.clock().Now();
        for (const JournalEntry& entry : journal.entries()) log_->Entry(frame_, now, entry);
    }
    journal.Clear();
}

void Session::Record(std::string_view key, std::string_view json) {
    Flush();
    if (log_) log_->Record(frame_, host_.clock().Now(), key, json);
}

MaybeRefused Session::CheckClockAdvance(int64_t count, int64_t step) {
    if (!host_.clock().After(count, step))
        return Refuse("clock", "this would take the clock past the largest reading it holds (" +
                                   std::to_string(INT64_MAX) + "ns); 'clock start' sets it back");
    return {};
}

MaybeRefused Session::CheckFrames(int64_t count, int64_t step) {
    if (MaybeRefused past = CheckClockAdvance(count, step)) return past;
    if (count <= 0) return {};
    // The first frame catches up with all the clock ran ahead (a wait, a clock set forward);
    // a later frame runs one step's worth, as the second does, give or take a tick.
    const PhysicsWorld& physics = play_.physics();
    int64_t most = physics.TicksDueBy(*host_.clock().After(1, step));
    if (count > 1) {
        const int64_t second = physics.TicksDueBy(*host_.clock().After(2, step)) - most;
        most = std::max(most, second);
    }
    if (most > PhysicsWorld::kMostTicksInOneFrame)
        return Refuse("frames", "this frame would run " + std::to_string(most) +
                                    " physics ticks, more than an hour of play (" +
                                    std::to_string(PhysicsWorld::kMostTicksInOneFrame) +
                                    "); 'physics on' starts the ticks again from the clock's reading");
    return {};
}

MaybeRefused Session::RunFrame(int64_t step) {
    if (MaybeRefused past = CheckFrames(1, step)) {
        if (!frameFailure_) frameFailure_ = past;
        return past;
    }
    Flush();
    RunFrameStep(host_, step, this);
    for (auto& observer : frameObservers_) observer(*this);
    MaybeRefused failed = std::exchange(observerFailure_, std::nullopt);
    // An exception a plug-in let out during the frame (a drawable, a hook, queued work) stops
    // the line that ran the frame; the host calls that plug-in no more.
    if (std::optional<PluginFault> fault = host_.TakeFault(); fault && !failed) failed = Refuse({}, fault->Message());
    if (failed && !frameFailure_) frameFailure_ = failed;
    Flush();
    return failed;
}

bool Session::IsPluginName(const std::string& target) {
    return target.find('/') == std::string::npos && !(target.size() > 3 && target.ends_with(".so"));
}

void Session::FrameBegun() {
    ++frame_;
    if (log_) log_->FrameStart(frame_, host_.clock().Now());
}

void Session::MoveWorld(int64_t stepNs) {
    if (play_.drivesWorld()) {
        MaybeRefused failure = play_.Advance(host_);
        if (failure && !frameFailure_) frameFailure_ = std::move(failure);
    } else {
        play_.motion().Step(host_.world(), stepNs);
    }
}

std::string Session::ResolvePluginPath(const std::string& nameOrPath) const {
    if (!IsPluginName(nameOrPath)) {
        if (nameOrPath.front() == '/' || options_.scriptDir.empty()) return nameOrPath;
        return options_.scriptDir + "/" + nameOrPath;
    }
    const std::string dir = options_.pluginDir.empty() ? "." : options_.pluginDir;
    return dir + "/lib" + nameOrPath + ".so";
}

}  // namespace testbed
