// Refusal: the one way the testbed says no to something a user caused (a bad script line, a
// broken library file, a malformed value, an output it cannot write), returned by value.
//
// Everything a user can get wrong comes back as a Refusal, never as an exception, a bool with
// an out-parameter or an exit() deep inside: the caller decides what follows (the program
// turns it into its exit status, a live window shows it on its console, a test reads it).
// Exceptions stay only where a library forces them on us.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace testbed {

// What kind of failure a refusal is; the program's exit status follows from it.
enum class RefusalKind {
    Line,    // a script line or console line was refused                 (exit 1)
    Check,   // a library or other input failed a named check             (exit 1)
    Usage,   // a bad command line                                        (exit 2)
    File,    // a file that cannot be read, or an output that cannot be written (exit 2)
    Interrupted,  // the run was stopped by SIGINT (base/StopSignal.h)        (exit 130)
    Terminated,   // the run was stopped by SIGTERM                           (exit 143)
};

struct Refusal {
    std::string what;   // what was checked: a check's name, a command, an option, a file
    std::string why;    // the reason, in words for the user
    int line = 0;       // the script line it came from, 1-based; 0 when no line is involved
    RefusalKind kind = RefusalKind::Line;
    std::vector<Refusal> parts;  // the refusals this one gathers (every bad line of a script)

    // "what: why" — the caller adds the file and line where it has them.
    std::string Message() const { return what.empty() ? why : what + ": " + why; }
    // The exit status a program ends with after this refusal.
    // A stopped run ends as a shell reports a process a signal ended: 128 + the signal.
    int ExitStatus() const {
        switch (kind) {
            case RefusalKind::Line:
            case RefusalKind::Check: return 1;
            case RefusalKind::Usage:
            case RefusalKind::File: return 2;
            case RefusalKind::Interrupted: return 128 + 2;   // SIGINT
            case RefusalKind::Terminated: return 128 + 15;   // SIGTERM
        }
        return 1;
    }
};

// Builds a refusal without naming every field: Refuse("ring_size", "not a number").
inline Refusal Refuse(std::string what, std::string why, RefusalKind kind = RefusalKind::Line) {
    return Refusal{std::move(what), std::move(why), 0, kind, {}};
}

// An operation that returns nothing but may be refused: empty when it was done.
using MaybeRefused = std::optional<Refusal>;

// A value, or the refusal that stood in its way.
template <class T>
class Checked {
public:
    Checked(T value) : state_(std::move(value)) {}   // NOLINT: implicit on purpose, like optional
    Checked(Refusal refusal) : state_(std::move(refusal)) {}  // NOLINT

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Refusal& refusal() const { return std::get<1>(state_); }

private:
    std::variant<T, Refusal> state_;
};

}  // namespace testbed
