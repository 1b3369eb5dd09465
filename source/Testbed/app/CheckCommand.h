// `testbed --check LIBRARY [--report FILE]`: the testbed as a plug-in validator.
#pragma once

#include <optional>

namespace testbed {

// Runs the check when the command line asks for one (`--check` among the arguments):
// returns its exit status (0 all passed, 1 a check failed, 2 a bad command line or an
// unwritable report), or nothing when the command line is not a check.
std::optional<int> RunCheckCommand(int argc, char** argv);

}  // namespace testbed
