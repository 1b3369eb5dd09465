// Progress of long work on a terminal: count, rate and time left on one line.
#include "Progress.h"

#include <cmath>

namespace testbed {

Progress::Progress(std::string what, long long total, std::FILE* out, Clock::duration quiet)
    : what_(std::move(what)), total_(total), out_(out), quiet_(quiet), start_(Clock::now()) {}

// With 120 of 480 done after 2 s, the rate is 60 frames/s and the remaining 360 give "6 s left".
std::string Progress::Line(const std::string& what, long long done, long long total, double elapsedSeconds) {
    char text[160];
    int n = total > 0 ? std::snprintf(text, sizeof text, "%s: %lld of %lld frames", what.c_str(), done, total)
                      : std::snprintf(text, sizeof text, "%s: %lld frames", what.c_str(), done);
    std::string line(text, std::size_t(std::max(n, 0)));
    // Both must be positive, so that the rate is above zero when it divides the remaining count.
    if (elapsedSeconds > 0.0 && done > 0) {
        const double rate = double(done) / elapsedSeconds;
        n = std::snprintf(text, sizeof text, ", %.0f frames/s", rate);
        line.append(text, std::size_t(std::max(n, 0)));
        // A count past the total drops the time left, which would come out negative.
        if (total > 0 && done <= total) {
            n = std::snprintf(text, sizeof text, ", %.0f s left", std::ceil(double(total - done) / rate));
            line.append(text, std::size_t(std::max(n, 0)));
        }
    }
    return line;
}

void Progress::Update(long long done) {
    // Stored before the early returns, so Finish draws the latest count even when this call draws
    // nothing.
    done_ = done;
    const Clock::time_point now = Clock::now();
    if (now - start_ < quiet_) return;
    // The first draw skips this limit: lastDraw_ holds no real time until then.
    if (printed_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    Draw(now);
}

void Progress::Finish() {
    if (!printed_) return;
    Draw(Clock::now());
    std::fputc('\n', out_);
    std::fflush(out_);
}

void Progress::Draw(Clock::time_point now) {
    const std::string line = Line(what_, done_, total_, std::chrono::duration<double>(now - start_).count());
    // Blank the tail of a longer previous line (the time left can get shorter).
    const std::size_t pad = lastWidth_ > line.size() ? lastWidth_ - line.size() : 0;
    // An empty string padded to width pad prints that many spaces: 40 characters after 43 blank 3.
    std::fprintf(out_, "\r%s%*s", line.c_str(), int(pad), "");
    std::fflush(out_);
    // Leaves out the padding, whose columns are already blank.
    lastWidth_ = line.size();
    lastDraw_ = now;
    printed_ = true;
}

}  // namespace testbed
