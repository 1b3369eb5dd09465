// Named checks of one plug-in library: the list the lifecycle and the validator record in.
#include "Checks.h"

namespace testbed {

void CheckList::Begin(std::string name) {
    current_ = std::move(name);
    since_ = std::chrono::steady_clock::now();
    // The empty call text marks the start of a check, as opposed to a call into the plug-in, which
    // Calling reports with its text.
    if (progress_) progress_(current_, "");
}

void CheckList::Calling(const std::string& what) {
    if (progress_) progress_(current_, what);
}

void CheckList::Add(CheckResult result, bool timed) {
    if (timed) {
        // A check's time runs from its Begin, or from the check before it where it has none.
        const auto now = std::chrono::steady_clock::now();
        result.ms = std::chrono::duration<double, std::milli>(now - since_).count();
        since_ = now;
    }
    // Stored before the observer runs, because the observer is handed the stored element; a later
    // push_back may reallocate, so that reference must not be kept.
    results_.push_back(std::move(result));
    if (observer_) observer_(results_.back());
}

void CheckList::Skip(const std::string& name, std::string why) {
    CheckResult result{name, false, std::move(why)};
    result.skipped = true;
    // Restarting the clock makes the skipped check's time close to zero instead of charging it
    // with whatever ran since the last check.
    since_ = std::chrono::steady_clock::now();
    Add(std::move(result));
}

void CheckList::Pass(const std::string& name, std::string detail) {
    Add({name, true, std::move(detail)});
}

void CheckList::Warn(const std::string& name, std::string detail) {
    // The last field sets the warning while passed stays true, so the check counts in both
    // passed() and warnings().
    Add({name, true, std::move(detail), true});
}

Refusal CheckList::Fail(const std::string& name, std::string reason) {
    Add({name, false, reason});
    return Refuse(name, std::move(reason), RefusalKind::Check);
}

void CheckList::Overturn(const std::string& name, std::string reason) {
    for (CheckResult& r : results_) {
        if (r.name != name) continue;
        r.passed = false;
        r.warning = false;
        r.skipped = false;
        r.detail = std::move(reason);
        // The observer hears of this name again, now as a failure; ms keeps the time recorded
        // before.
        if (observer_) observer_(r);
        return;
    }
    Fail(name, std::move(reason));
}

const CheckResult* CheckList::firstFailure() const {
    // A skipped check also has passed false, so it must be ruled out here or it would make
    // failed() true.
    for (const CheckResult& r : results_)
        if (!r.passed && !r.skipped) return &r;
    return nullptr;
}

size_t CheckList::passed() const {
    size_t count = 0;
    for (const CheckResult& r : results_) count += r.passed;
    return count;
}

bool CheckList::Has(const std::string& name) const {
    for (const CheckResult& r : results_)
        if (r.name == name) return true;
    return false;
}

size_t CheckList::warnings() const {
    size_t count = 0;
    for (const CheckResult& r : results_) count += r.warning;
    return count;
}

}  // namespace testbed
