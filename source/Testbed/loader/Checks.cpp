// Named checks of one plug-in library: the list, its printed form and its JSON report.
#include "Checks.h"

namespace testbed {

void CheckList::Begin(std::string name) {
    current_ = std::move(name);
    since_ = std::chrono::steady_clock::now();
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
    results_.push_back(std::move(result));
    if (observer_) observer_(results_.back());
}

void CheckList::Skip(const std::string& name, std::string why) {
    CheckResult result{name, false, std::move(why)};
    result.skipped = true;
    since_ = std::chrono::steady_clock::now();
    Add(std::move(result));
}

void CheckList::Pass(const std::string& name, std::string detail) {
    Add({name, true, std::move(detail)});
}

void CheckList::Warn(const std::string& name, std::string detail) {
    Add({name, true, std::move(detail), true});
}

Refusal CheckList::Fail(const std::string& name, std::string reason) {
    Add({name, false, reason});
    return Refuse(name, std::move(reason), RefusalKind::Check);
}

const CheckResult* CheckList::firstFailure() const {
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

void PrintCheck(std::FILE* out, const CheckResult& result) {
    if (result.skipped) {
        std::fprintf(out, "  [skip] %-13s %s\n", result.name.c_str(), result.detail.c_str());
        return;
    }
    const char* state = !result.passed ? "FAIL" : result.warning ? "warn" : "pass";
    std::fprintf(out, "  [%s] %-13s %s (%.1f ms)\n", state, result.name.c_str(), result.detail.c_str(), result.ms);
}

int PrintVerdict(std::FILE* out, const std::string& library, const CheckList& checks) {
    if (const CheckResult* failure = checks.firstFailure()) {
        std::fprintf(out, "verdict: FAIL - %s: %s: %s\n", library.c_str(), failure->name.c_str(),
                     failure->detail.c_str());
        return 1;
    }
    std::string warned;
    for (const CheckResult& r : checks.results())
        if (r.warning) warned += (warned.empty() ? "" : ", ") + r.name;
    if (!warned.empty())
        warned = ", " + std::to_string(checks.warnings()) +
                 (checks.warnings() == 1 ? " with a warning: " : " with warnings: ") + warned;
    std::string skipped;
    size_t skips = 0;
    for (const CheckResult& r : checks.results())
        if (r.skipped) skipped += (skips++ == 0 ? "" : ", ") + r.name;
    if (skips > 0) skipped = "; " + std::to_string(skips) + " skipped: " + skipped;
    std::fprintf(out, "verdict: PASS - %s: all %zu checks passed%s%s\n", library.c_str(), checks.passed(),
                 warned.c_str(), skipped.c_str());
    return 0;
}

namespace {

// A JSON string; bytes that are not printable ASCII are escaped, so any detail (a system
// loader's message, a path) keeps the report valid.
std::string Json(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        }
    }
    return out + "\"";
}

std::string Milliseconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ms);
    return text;
}

}  // namespace

std::string JsonReport(const std::string& library, const CheckList& checks) {
    size_t skipped = 0;
    for (const CheckResult& r : checks.results()) skipped += r.skipped;
    std::string out = "{\"library\":" + Json(library) + ",\"verdict\":" +
                      (checks.failed() ? "\"fail\"" : "\"pass\"") +
                      ",\"warnings\":" + std::to_string(checks.warnings()) +
                      ",\"skipped\":" + std::to_string(skipped) + ",\"checks\":[";
    bool first = true;
    for (const CheckResult& r : checks.results()) {
        out += first ? "" : ",";
        first = false;
        out += "{\"name\":" + Json(r.name) + ",\"passed\":" + (r.passed ? "true" : "false") +
               ",\"warning\":" + (r.warning ? "true" : "false") + ",\"skipped\":" + (r.skipped ? "true" : "false") +
               ",\"ms\":" + Milliseconds(r.ms) + ",\"detail\":" + Json(r.detail) + "}";
    }
    return out + "]}\n";
}

}  // namespace testbed
