// The plug-in's side of `testbed --check` in a child process: the testbed started again in
// a hidden mode, `testbed --isolated-check LIBRARY LEVEL SEED SKIPPED SCENE`, that runs every
// call into the plug-in and reports each step and check over descriptor 3 (CheckChannel.h).
// A plug-in that crashes, exits or hangs takes only this process; the parent names the
// check and the call that was running.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace testbed {

inline constexpr const char* kIsolatedCheckMode = "--isolated-check";
inline constexpr int kCheckChannelDescriptor = 3;

// The child's command line, argv[0] first.
// `scene` is an author's scene script for the frame check, or empty for the fixed scene.
std::vector<std::string> IsolatedCheckArguments(const std::string& program, const std::string& library, int level,
                                                uint32_t seed, const std::set<std::string>& skipped,
                                                const std::string& scene);

// The hidden mode's main: argv as the program got it, argv[1] being kIsolatedCheckMode.
// Returns 0 when it ran to its end (its checks say the rest), 2 for a bad command line.
int RunIsolatedCheck(int argc, char** argv);

}  // namespace testbed
