// The live window's console: the lines typed, their answers and refusals, and a field to type
// the next console line in.
#pragma once

#include <deque>
#include <functional>
#include <string>

namespace testbed {

inline constexpr size_t kConsoleLinesKept = 100;   // = older lines scroll away
inline constexpr float kConsoleWidth = 500.0f;     // = pixels, at the display's bottom-right corner
inline constexpr float kConsoleHeight = 150.0f;    // = pixels

class WindowConsole {
public:
    // Adds a line at the bottom and scrolls to it.
    void Add(std::string line);

    // Draws the console as a fixed Dear ImGui window at the display's bottom-right corner,
    // inside a UI frame. A line entered (Enter, not empty) goes to `entered`.
    void Draw(const std::function<void(const std::string&)>& entered);

    const std::deque<std::string>& lines() const { return lines_; }

private:
    std::deque<std::string> lines_;
    bool scroll_ = false;     // = scroll to the bottom at the next draw
    char input_[256] = {};    // = the line being typed
};

}  // namespace testbed
