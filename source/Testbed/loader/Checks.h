// Named checks of one plug-in library, as a plug-in validator records them: every check
// has a name, passes with a detail (or with a warning), fails with a reason or is skipped
// because the user left it out. The lifecycle records its checks here; the verdict and the
// report that close a run are the validator's (check/Verdict.h).
#pragma once

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../base/Refusal.h"

namespace testbed {

struct CheckResult {
    std::string name;     // "file", "exports", "create", "frame", ...
    bool passed = false;
    std::string detail;   // what was seen when it passed, or why it failed
    bool warning = false; // passed, with something a reviewer would want to know (in detail)
    bool skipped = false; // left out by the user (--only, --skip): neither passed nor failed
    double ms = 0;        // how long it ran, in milliseconds
};

class CheckList {
public:
    // Called as each check finishes, so a report is printed as the run goes: a crash in
    // the plug-in still leaves the checks before it on the screen.
    void SetObserver(std::function<void(const CheckResult&)> observer) { observer_ = std::move(observer); }

    // Called as a check begins and before each call into the plug-in ("onLoad", "cycle 7:
    // onUnload"), so that whoever watches the run knows what was running when it stopped.
    void SetProgressObserver(std::function<void(const std::string& check, const std::string& call)> observer) {
        progress_ = std::move(observer);
    }

    // The check now running, named when the plug-in takes the process down; its time
    // starts here.
    void Begin(std::string name);
    const std::string& current() const { return current_; }
    // The plug-in is about to be called (`what`: the entry point, and where in a longer run).
    void Calling(const std::string& what);

    // The checks the user left out: each is recorded with Skip instead of being run.
    void SetSkipped(std::set<std::string> names) { skipped_ = std::move(names); }
    bool Skips(const std::string& name) const { return skipped_.count(name) > 0; }
    // Records `name` as skipped: left out by the user, or with nothing to check (`why`).
    void Skip(const std::string& name, std::string why = "left out by the choice of checks (--only, --skip)");

    void Pass(const std::string& name, std::string detail);
    // Passes the check with a warning: what the detail says does not stop the plug-in here,
    // but will bite somewhere (another host, another scene, a later unload).
    void Warn(const std::string& name, std::string detail);
    // Records the failure and returns it as the refusal a caller hands on.
    Refusal Fail(const std::string& name, std::string reason);
    // What came after `name` passed shows that it did not (the process it ran in ended
    // badly after its last check): its result becomes this failure, in its place, so that
    // each check is in the list once. Where `name` has no result yet it is recorded as Fail.
    void Overturn(const std::string& name, std::string reason);
    // A result as another process recorded it, time included; the next check's time here
    // starts from it.
    void Record(CheckResult result) {
        since_ = std::chrono::steady_clock::now();
        Add(std::move(result), false);
    }

    bool failed() const { return firstFailure() != nullptr; }
    const CheckResult* firstFailure() const;
    size_t warnings() const;
    size_t passed() const;
    bool Has(const std::string& name) const;
    const std::vector<CheckResult>& results() const { return results_; }

private:
    void Add(CheckResult result, bool timed = true);

    std::function<void(const CheckResult&)> observer_;
    std::function<void(const std::string&, const std::string&)> progress_;
    std::string current_ = "start";
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
    std::set<std::string> skipped_;
    std::vector<CheckResult> results_;
};

}  // namespace testbed
