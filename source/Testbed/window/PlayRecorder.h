// Free play written down as a script (`--record-play FILE`): the set-up it started from, then,
// frame by frame, the lines the player's input became (controls, shots, cameras, console lines)
// and each displayed frame's clock step. Replayed headless (`testbed FILE --log LOG`), it plays
// the same frames.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testbed {

class PlayRecorder {
public:
    // A play from the top: the set-up's lines as they were given, but for a plug-in's relative
    // path, made absolute from `scriptFolder` (where the set-up's script lies), and a played
    // trace's, from the current folder, so that the play replays from any folder. A restart
    // begins again.
    void Begin(std::string_view setUp, const std::string& scriptFolder = {});
    // A line run before the next frame.
    void Line(std::string_view line);
    // A displayed frame of `stepNs`: runs of equal frames are written as one `frames N STEP`.
    void Frame(int64_t stepNs);
    // The script so far.
    std::string Text() const;

private:
    void Fold(std::string& into) const;
    std::string text_;
    int64_t pendingStep_ = 0;
    int64_t pendingFrames_ = 0;
};

}  // namespace testbed
