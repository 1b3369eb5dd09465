// The verdict and the report of a validator's run: printed, and as JSON (strings through the
// one JSON writer, so a library's path or a system loader's message reads back as it was).
#include "Verdict.h"

#include "../base/Json.h"

namespace testbed {

// A skipped check is printed without a time and returns early, so its `passed` and `warning` flags
// are never looked at here.
void PrintCheck(std::FILE* out, const CheckResult& result) {
    if (result.skipped) {
        std::fprintf(out, "  [skip] %-13s %s\n", result.name.c_str(), result.detail.c_str());
        return;
    }
    // Failure outranks a warning: a check carrying both prints as FAIL, and "warn" is left for
    // checks that passed.
    const char* state = !result.passed ? "FAIL" : result.warning ? "warn" : "pass";
    std::fprintf(out, "  [%s] %-13s %s (%.1f ms)\n", state, result.name.c_str(), result.detail.c_str(), result.ms);
}

int PrintVerdict(std::FILE* out, const std::string& library, const CheckList& checks) {
    // Only the first failure is named, and the return comes before warnings and skips are
    // gathered, so a failing verdict lists neither.
    if (const CheckResult* failure = checks.firstFailure()) {
        std::fprintf(out, "verdict: FAIL - %s: %s: %s\n", library.c_str(), failure->name.c_str(),
                     failure->detail.c_str());
        return 1;
    }
    std::string warned;
    for (const CheckResult& r : checks.results())
        if (r.warning) warned += (warned.empty() ? "" : ", ") + r.name;
    // The count goes in front of the names already joined: "symbols, frame" becomes ", 2 with
    // warnings: symbols, frame". With no warnings the string stays empty and adds nothing to the
    // line.
    if (!warned.empty())
        warned = ", " + std::to_string(checks.warnings()) +
                 (checks.warnings() == 1 ? " with a warning: " : " with warnings: ") + warned;
    std::string skipped;
    size_t skips = 0;
    // `skips++` counts and picks the separator at once: the first name sees 0 and gets no comma.
    for (const CheckResult& r : checks.results())
        if (r.skipped) skipped += (skips++ == 0 ? "" : ", ") + r.name;
    if (skips > 0) skipped = "; " + std::to_string(skips) + " skipped: " + skipped;
    std::fprintf(out, "verdict: PASS - %s: all %zu checks passed%s%s\n", library.c_str(), checks.passed(),
                 warned.c_str(), skipped.c_str());
    return 0;
}

namespace {

// Three decimals, so 0.4 becomes "0.400"; the text goes into the JSON unquoted, as a number.
std::string Milliseconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ms);
    return text;
}

}  // namespace

std::string JsonReport(const std::string& library, const CheckList& checks) {
    size_t skipped = 0;
    // The flag adds as 0 or 1.
    for (const CheckResult& r : checks.results()) skipped += r.skipped;
    std::string out = "{\"library\":" + JsonString(library) + ",\"verdict\":" +
                      (checks.failed() ? "\"fail\"" : "\"pass\"") +
                      ",\"warnings\":" + std::to_string(checks.warnings()) +
                      ",\"skipped\":" + std::to_string(skipped) + ",\"checks\":[";
    // The comma goes before each object but the first, so an empty list still closes as a valid
    // `[]`.
    bool first = true;
    for (const CheckResult& r : checks.results()) {
        out += first ? "" : ",";
        first = false;
        out += "{\"name\":" + JsonString(r.name) + ",\"passed\":" + (r.passed ? "true" : "false") +
               ",\"warning\":" + (r.warning ? "true" : "false") + ",\"skipped\":" + (r.skipped ? "true" : "false") +
               ",\"ms\":" + Milliseconds(r.ms) + ",\"detail\":" + JsonString(r.detail) + "}";
    }
    return out + "]}\n";
}

}  // namespace testbed
