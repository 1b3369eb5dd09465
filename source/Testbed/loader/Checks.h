// Named checks of one plug-in library, as a plug-in validator reports them: every check
// has a name, passes with a detail (or with a warning) or fails with a reason, and one
// verdict closes the run. Warnings never change the verdict.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../host/Refusal.h"

namespace testbed {

struct CheckResult {
    std::string name;     // "file", "exports", "create", "frame", ...
    bool passed = false;
    std::string detail;   // what was seen when it passed, or why it failed
    bool warning = false; // passed, with something a reviewer would want to know (in detail)
};

class CheckList {
public:
    // Called as each check finishes, so a report is printed as the run goes: a crash in
    // the plug-in still leaves the checks before it on the screen.
    void SetObserver(std::function<void(const CheckResult&)> observer) { observer_ = std::move(observer); }

    // The check now running; a crash handler names it.
    void Begin(std::string name) { current_ = std::move(name); }
    const std::string& current() const { return current_; }

    void Pass(const std::string& name, std::string detail);
    // Passes the check with a warning: what the detail says does not stop the plug-in here,
    // but will bite somewhere (another host, another scene, a later unload).
    void Warn(const std::string& name, std::string detail);
    // Records the failure and returns it as the refusal a caller hands on.
    Refusal Fail(const std::string& name, std::string reason);

    bool failed() const { return firstFailure() != nullptr; }
    const CheckResult* firstFailure() const;
    size_t warnings() const;
    const std::vector<CheckResult>& results() const { return results_; }

private:
    void Add(CheckResult result);

    std::function<void(const CheckResult&)> observer_;
    std::string current_ = "start";
    std::vector<CheckResult> results_;
};

// "  [pass] frame         drew 42 lines ...", "  [warn] symbols       exports 946 symbols ..."
// or "  [FAIL] api-version   the record speaks ..."
void PrintCheck(std::FILE* out, const CheckResult& result);
// "verdict: PASS - LIBRARY: all 14 checks passed" (with ", 1 with a warning: symbols" when
// some warned) or "verdict: FAIL - LIBRARY: CHECK: REASON"; returns the exit status that goes
// with it: 0 or 1.
int PrintVerdict(std::FILE* out, const std::string& library, const CheckList& checks);
// The same run as JSON: {"library":…,"verdict":"pass"|"fail","warnings":N,
// "checks":[{"name":…,"passed":…,"warning":…,"detail":…}]}.
std::string JsonReport(const std::string& library, const CheckList& checks);

}  // namespace testbed
