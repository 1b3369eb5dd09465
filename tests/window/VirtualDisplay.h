// A virtual X server of a test's own (Xvfb), for running the live window without a screen.
#pragma once

#include <sys/types.h>

#include <string>

namespace window_test {

// Starts Xvfb with one screen of the given size. Xvfb picks a free display number itself and
// writes it back through a pipe (-displayfd), so two servers started at the same time, by
// these tests or anything else on the machine, never race for the same number. The server
// is stopped when the object goes.
class VirtualDisplay {
public:
    // `log` receives the server's own output. On failure, name() is empty and error() says why.
    VirtualDisplay(const std::string& screen, const std::string& log);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }  // e.g. ":3", for DISPLAY
    const std::string& error() const { return error_; }

    // Whether the Xvfb program is installed.
    static bool Available();

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

}  // namespace window_test
