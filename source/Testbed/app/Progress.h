// Progress of long work on a terminal: one line, redrawn in place, with the count done, the
// rate and the time left ("rendering: 120 of 480 frames, 61 frames/s, 6 s left").
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace testbed {

class Progress {
public:
    using Clock = std::chrono::steady_clock;

    // `what` starts the line ("rendering"); `total` = 0 when the end is not known (no time
    // left is shown then). Nothing is printed for work that ends within `quiet` of its start,
    // so short runs stay silent.
    Progress(std::string what, long long total, std::FILE* out = stderr,
             Clock::duration quiet = std::chrono::milliseconds(500));

    // `done` units finished so far. Redraws at most every tenth of a second.
    void Update(long long done);
    // Redraws the last count and ends the line, if anything was printed.
    void Finish();

    // The line for `done` units after `elapsed` (without the leading carriage return).
    static std::string Line(const std::string& what, long long done, long long total, double elapsedSeconds);

private:
    void Draw(Clock::time_point now);

    std::string what_;
    long long total_;
    std::FILE* out_;
    Clock::duration quiet_;
    Clock::time_point start_;
    Clock::time_point lastDraw_{};
    long long done_ = 0;
    std::size_t lastWidth_ = 0;   // = characters of the previous line, to blank what is left of it
    bool printed_ = false;
};

}  // namespace testbed
