// The clock family: game frames, the frame step, waits and the virtual clock's reading.
#include "CommandFamilies.h"
#include "CommandWords.h"

namespace testbed {

namespace {

// `frames`: a stepping cursor stops after each frame, a frame that failed included (the
// line is refused at the next step).
LineTask RunFrames(Session& s, int64_t count, std::optional<int64_t> step) {
    const int64_t each = step ? *step : s.frameStep();
    // The whole line or nothing: a clock that would run out refuses it first.
    if (MaybeRefused past = s.CheckClockAdvance(count, each)) co_return past;
    for (int64_t i = 0; i < count; ++i) {
        MaybeRefused refused = s.RunFrame(each);
        co_await EndOfFrame{};
        if (refused) co_return refused;
    }
    co_return {};
}

Checked<ScriptAction> ParseFrames(const Words& w) {
    const char* usage = "usage: frames COUNT [STEP], e.g. frames 60 or frames 10 1/30s";
    if (w.size() < 2 || w.size() > 3) return LineRefusal(usage);
    auto count = ParseInteger(w[1], 0, 10'000'000);
    if (!count) return LineRefusal(usage);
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
        return LineRefusal(isClock ? "usage: clock start DURATION, e.g. clock start 0s"
                                   : "usage: " + verb + " DURATION, e.g. " + verb + " 16ms");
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
            s.Flush();
            s.host().clock().SetVirtual(d);
            return {};
        });
    return Act([d](Session& s) -> MaybeRefused {
        if (MaybeRefused past = s.CheckClockAdvance(1, d)) return past;
        s.Flush();
        s.host().clock().Advance(d);
        return {};
    });
}

}  // namespace

void AddClockCommands(ScriptLanguage& language) {
    language.Add({"frames", "frames COUNT [STEP]", "run game frames; each advances the clock by the step", ParseFrames});
    language.Add({"step", "step DURATION", "set the frame step for later frames (default 16666667ns)",
                  ParseDurationCommand});
    language.Add({"wait", "wait DURATION", "advance the clock without running a frame", ParseDurationCommand});
    language.Add({"clock", "clock start DURATION", "set the virtual clock's reading (zero allowed)",
                  ParseDurationCommand});
}

}  // namespace testbed
