// The clock family: game frames, the frame step, waits and the virtual clock's reading.
#include "CommandFamilies.h"
#include "CommandWords.h"
#include "Session.h"

namespace testbed {

namespace {

// `frames`: a stepping cursor stops after each frame, a frame that failed included (the
// line is refused at the next step).
LineTask RunFrames(Session& s, int64_t count, std::optional<int64_t> step) {
    const int64_t each = step ? *step : s.frameStep();
    // The whole line or nothing: a clock that would run out refuses it first.
    if (MaybeRefused past = s.CheckFrames(count, each)) co_return past;
    for (int64_t i = 0; i < count; ++i) {
        MaybeRefused refused = s.RunFrame(each);
        co_await EndOfFrame{};
        if (refused) co_return refused;
    }
    co_return {};
}

// `frames COUNT ticks`: each frame moves the clock to the next physics tick's time, so that
// frame k shows tick k (1/120 s is no whole number of nanoseconds: a fixed step would drift).
LineTask RunTickFrames(Session& s, int64_t count) {
    PhysicsWorld& physics = s.dynamics().physics();
    if (!physics.running()) co_return LineRefusal("frames on ticks need the ticked world: use 'physics on' first");
    const int64_t now = s.host().clock().Now();
    const std::optional<int64_t> last = physics.TickAfterNs(now, count);
    if (count > 0) {
        // The whole line or nothing, through the one clock sum; the first frame catches up
        // with whatever the clock ran ahead since the last tick, and is held to an hour.
        if (MaybeRefused past = s.CheckClockAdvance(1, last ? *last - now : INT64_MAX)) co_return past;
        if (MaybeRefused tooMany = s.CheckFrames(1, physics.NextTickNs(now) - now)) co_return tooMany;
    }
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = s.host().clock().Now();
        MaybeRefused refused = s.RunFrame(physics.NextTickNs(at) - at);
        co_await EndOfFrame{};
        if (refused) co_return refused;
    }
    co_return {};
}

ScriptAction TickFrames(int64_t count) {
    return ScriptAction{[count](Session& s) { return RunTickFrames(s, count); }, count};
}

Checked<ScriptAction> ParseFrames(const Words& w) {
    if (w.size() < 2 || w.size() > 3) return UsageRefusal();
    auto count = ParseInteger(w[1], 0, 10'000'000);
    if (!count) return UsageRefusal();
    if (w.size() == 3 && w[2] == "ticks") return TickFrames(*count);
    std::optional<int64_t> step;
    if (w.size() == 3) {
        auto parsed = ParseDuration(w[2]);
        if (!parsed) return parsed.refusal();
        step = *parsed;
    }
    return ScriptAction{[count = *count, step](Session& s) { return RunFrames(s, count, step); }, *count};
}

Checked<ScriptAction> ParseDurationCommand(const Words& w) {
    const std::string& verb = w[0];
    const bool isClock = verb == "clock";
    const size_t valueAt = isClock ? 2 : 1;
    if (w.size() != valueAt + 1 || (isClock && w[1] != "start"))
        return UsageRefusal();
    auto duration = ParseDuration(w[valueAt]);
    if (!duration) return duration.refusal();
    const int64_t d = *duration;
    if (verb == "step") {
        if (d == 0) return LineRefusal("'" + w[valueAt] + "' is not a positive duration like 16ms, 1/60s or 250000ns");
        return Act([d](Session& s) -> MaybeRefused {
            s.SetFrameStep(d);
            return {};
        });
    }
    if (isClock)
        return Act([d](Session& s) -> MaybeRefused {
            s.host().clock().SetVirtual(d);
            return {};
        });
    return Act([d](Session& s) -> MaybeRefused {
        if (MaybeRefused past = s.CheckClockAdvance(1, d)) return past;
        s.host().clock().Advance(d);
        return {};
    });
}

}  // namespace

void AddClockCommands(ScriptLanguage& language) {
    language.Add({"frames", "frames COUNT [STEP|ticks]",
                  "run game frames; each advances the clock by the step, or with 'ticks' to the next physics "
                  "tick's time (needs physics on) (e.g. frames 60, frames 10 1/30s, frames 12 ticks)",
                  ParseFrames});
    language.Add({"step", "step DURATION", "set the frame step for later frames (default 16666667ns; e.g. step 16ms)",
                  ParseDurationCommand});
    language.Add({"wait", "wait DURATION", "advance the clock without running a frame (e.g. wait 250ms)", ParseDurationCommand});
    language.Add({"clock", "clock start DURATION", "set the virtual clock's reading (zero allowed; e.g. clock start 0s)",
                  ParseDurationCommand});
}

}  // namespace testbed
