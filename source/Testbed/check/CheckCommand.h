// `testbed --check LIBRARY [--report FILE]`: the testbed as a plug-in validator.
#pragma once

#include <string>

namespace testbed {

// Checks the library, printing every check and the verdict; with `reportPath`, writes the
// JSON report too. Returns the exit status: 0 all passed, 1 a check failed, 2 the report
// could not be written.
int RunCheckCommand(const std::string& library, const std::string& reportPath);

}  // namespace testbed
