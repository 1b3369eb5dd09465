// A testbed session: host, loader, virtual clock, frame loop and draw log.
#include "Session.h"

#include <cstdint>
#include <cstdio>

namespace testbed {

Session::Session(SessionOptions options) : options_(std::move(options)), loader_(host_) {
    host_.clock().SetVirtual(kDefaultClockStartNs);
    host_.SetConsoleSink([this](const std::string& line) {
        if (options_.echoConsole) std::fprintf(stderr, "console: %s\n", line.c_str());
        if (log_) {
            Flush();  // keep the console's answer after the calls that led to it
            log_->Console(frame_, host_.clock().Now(), line);
        }
        for (auto& observer : consoleObservers_) observer(line);
    });
}

Session::~Session() {
    // Unload while the console still has somewhere to write.
    while (!loader_.plugins().empty()) loader_.Unload(loader_.plugins().back()->name);
    host_.SetConsoleSink({});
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
    int64_t total = 0, after = 0;
    if (__builtin_mul_overflow(count, step, &total) || __builtin_add_overflow(host_.clock().Now(), total, &after))
        return Refuse("clock", "this would take the clock past the largest reading it holds (" +
                                   std::to_string(INT64_MAX) + "ns); 'clock start' sets it back");
    return {};
}

MaybeRefused Session::RunFrame(int64_t step) {
    if (MaybeRefused past = CheckClockAdvance(1, step)) {
        if (!frameFailure_) frameFailure_ = past;
        return past;
    }
    Flush();
    host_.clock().Advance(step);
    ++frame_;
    if (log_) log_->FrameStart(frame_, host_.clock().Now());
    host_.RunQueuedWork();
    if (play_.drivesWorld()) {
        MaybeRefused failure = play_.Advance(*this);
        if (failure && !frameFailure_) frameFailure_ = std::move(failure);
    } else {
        host_.world().Step(double(step) / 1e9);
    }
    host_.RenderFrame();
    for (auto& observer : frameObservers_) observer(*this);
    MaybeRefused failed = std::exchange(observerFailure_, std::nullopt);
    if (failed && !frameFailure_) frameFailure_ = failed;
    Flush();
    return failed;
}

std::string Session::ResolvePluginPath(const std::string& nameOrPath) const {
    if (nameOrPath.find('/') != std::string::npos) return nameOrPath;
    if (nameOrPath.size() > 3 && nameOrPath.ends_with(".so")) return nameOrPath;
    const std::string dir = options_.pluginDir.empty() ? "." : options_.pluginDir;
    return dir + "/lib" + nameOrPath + ".so";
}

}  // namespace testbed
