// The verdict and the report that close a validator's run over one plug-in library (`testbed
// --check`, the Windows loader): one line a check, one verdict, and the same run as JSON.
// Warnings never change the verdict; a skipped check is never counted as passed.
#pragma once

#include <cstdio>
#include <string>

#include "../loader/Checks.h"

namespace testbed {

// "  [pass] frame         drew 42 lines ... (0.4 ms)", "  [warn] symbols       exports 946
// symbols ... (1.2 ms)", "  [skip] settings      left out by --skip" or "  [FAIL] api-version
// the record speaks ... (0.0 ms)"
void PrintCheck(std::FILE* out, const CheckResult& result);
// "verdict: PASS - LIBRARY: all 14 checks passed" (with ", 1 with a warning: symbols" when
// some warned, "; 2 skipped: frame, settings" when some were left out) or "verdict: FAIL -
// LIBRARY: CHECK: REASON"; returns the exit status that goes with it: 0 or 1.
int PrintVerdict(std::FILE* out, const std::string& library, const CheckList& checks);
// The same run as JSON: {"library":…,"verdict":"pass"|"fail","warnings":N,
// "skipped":N,"checks":[{"name":…,"passed":…,"warning":…,"skipped":…,"ms":…,"detail":…}]}.
// Its strings are written as every JSON output of the testbed writes them (base/Json.h): a
// path under café/ reads back as "café/…", a byte of no UTF-8 sequence as U+FFFD.
std::string JsonReport(const std::string& library, const CheckList& checks);

}  // namespace testbed
