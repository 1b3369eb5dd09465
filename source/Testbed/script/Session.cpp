// A testbed session: host, loader, virtual clock, frame loop, dynamics and the readers of the frame's record.
#include "Session.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace testbed {

namespace {
// The frame's motion as the host's frame step sees it: the world moves, then the follow camera
// looks where it went, both before the drawables, so that the plug-in's canvas projects with the
// view the frame is drawn from.
class MoveThenFollow final : public WorldMover {
public:
    MoveThenFollow(Dynamics& dynamics, CameraFollow& follow) : dynamics_(dynamics), follow_(follow) {}
    MaybeRefused MoveWorld(Host& host, int64_t stepNs) override {
        MaybeRefused failure = dynamics_.MoveWorld(host, stepNs);
        follow_.Update(host.camera(), host.world(), double(stepNs) / 1e9);
        return failure;
    }

private:
    Dynamics& dynamics_;
    CameraFollow& follow_;
};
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
    // The journal records every console line; the console itself shows them only on request.
    if (options_.echoConsole)
        host_.SetConsoleSink([](const std::string& line) { std::fprintf(stderr, "console: %s\n", line.c_str()); });
    else
        host_.SetConsoleSink({});
}

Session::~Session() {
    // Unload while the console still has somewhere to write. A fault still in a host the
    // session does not own is its owner's to take (the validator's).
    (void)UnloadAll();
    host_.SetConsoleSink(std::move(hostsSink_));
}

MaybeRefused Session::End() {
    MaybeRefused failed = TakePluginFault();
    if (MaybeRefused unloaded = UnloadAll(); unloaded && !failed) failed = std::move(unloaded);
    return failed;
}

MaybeRefused Session::UnloadAll() {
    ending_ = true;
    MaybeRefused failed;
    while (!loader_.plugins().empty())
        if (MaybeRefused refused = loader_.Unload(loader_.plugins().back()->name); refused && !failed)
            failed = std::move(refused);
    Flush();
    ending_ = false;
    return failed;
}

MaybeRefused Session::TakePluginFault() {
    if (std::optional<PluginFault> fault = host_.TakeFault()) return Refuse({}, fault->Message());
    return std::nullopt;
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
    // The entries are made from the journal's records only for a reader: a run without a log
    // reads nothing here.
    if (log_ || !consoleObservers_.empty()) {
        const std::vector<JournalEntry>& entries = journal.entries();
        if (log_) log_->Write(entries);
        if (!consoleObservers_.empty())
            for (const JournalEntry& entry : entries)
                if (entry.kind == JournalEntry::Kind::Console)
                    for (auto& observer : consoleObservers_) observer(std::string(entry.text));
    }
    journal.Clear();
}

void Session::Record(std::string_view key, std::string_view json) { host_.journal().AddTestbedRecord(key, json); }

MaybeRefused Session::CheckClockAdvance(int64_t count, int64_t step) {
    if (!host_.clock().After(count, step))
        return Refuse("clock", "this would take the clock past the largest reading it holds (" +
                                   std::to_string(INT64_MAX) + "ns); 'clock start' sets it back");
    return {};
}

MaybeRefused Session::CheckFrames(int64_t count, int64_t step) {
    if (MaybeRefused past = CheckClockAdvance(count, step)) return past;
    return dynamics_.CheckTicksPerFrame(host_.clock(), count, step);
}

MaybeRefused Session::RunFrame(int64_t step) {
    if (MaybeRefused past = CheckFrames(1, step)) {
        if (!frameFailure_) frameFailure_ = past;
        return past;
    }
    Flush();  // what came before the frame: its record holds the frame alone
    MoveThenFollow mover(dynamics_, cameraFollow_);
    if (MaybeRefused moving = RunFrameStep(host_, step, &mover); moving && !frameFailure_)
        frameFailure_ = std::move(moving);
    for (auto& observer : frameObservers_) observer(*this);
    MaybeRefused failed = std::exchange(observerFailure_, std::nullopt);
    // An exception a plug-in let out during the frame (a drawable, a hook, queued work) stops
    // the line that ran the frame; the host calls that plug-in no more.
    if (MaybeRefused fault = TakePluginFault(); fault && !failed) failed = std::move(fault);
    if (failed && !frameFailure_) frameFailure_ = failed;
    Flush();
    return failed;
}

bool Session::IsPluginName(const std::string& target) {
    return target.find('/') == std::string::npos && !(target.size() > 3 && target.ends_with(".so"));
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
