// The clock family: game frames, the frame step, waits and the virtual clock's reading.
#include "CommandFamilies.h"
#include "CommandWords.h"

namespace testbed {

namespace {

Checked<ScriptAction> ParseFrames(const Words& w) {
    if (w.size() < 2 || w.size() > 3) return UsageRefusal();
    auto count = ParseInteger(w[1], 0, 10'000'000);
    if (!count) return UsageRefusal();
    std::optional<int64_t> step;
    if (w.size() == 3) {
        auto parsed = ParseDuration(w[2]);
        if (!parsed) return parsed.refusal();
        step = *parsed;
    }
    return ScriptAction{[count = *count, step](Session& s) -> MaybeRefused {
                            const int64_t each = step ? *step : s.frameStep();
                            // The whole line or nothing: a clock that would run out refuses it first.
                            if (MaybeRefused past = s.CheckClockAdvance(count, each)) return past;
                            for (int64_t i = 0; i < count; ++i)
                                if (MaybeRefused refused = s.RunFrame(each)) return refused;
                            return {};
                        },
                        *count};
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
    language.Add({"frames", "frames COUNT [STEP]", "run game frames; each advances the clock by the step (e.g. frames 60, frames 10 1/30s)", ParseFrames});
    language.Add({"step", "step DURATION", "set the frame step for later frames (default 16666667ns; e.g. step 16ms)",
                  ParseDurationCommand});
    language.Add({"wait", "wait DURATION", "advance the clock without running a frame (e.g. wait 250ms)", ParseDurationCommand});
    language.Add({"clock", "clock start DURATION", "set the virtual clock's reading (zero allowed; e.g. clock start 0s)",
                  ParseDurationCommand});
}

}  // namespace testbed
