// Probes a library in a helper process before the host maps it into its own: a damaged
// library can crash the dynamic linker, or a library's static initialisers can crash, abort
// or hang. In the helper that costs the helper, and the host says why and goes on.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "../base/Refusal.h"
#include "Checks.h"

namespace testbed {

// The helper's answer when the system loader refuses the library (a dependency it cannot
// find, a broken file), and its exit status then.
inline constexpr std::string_view kProbeRefused = "probe refused: ";
inline constexpr int kProbeRefusedStatus = 3;

// How long the helper has to answer before it is killed and the library refused: 5 s unless
// changed for the whole process (a command-line option, or a test that waits it out on purpose).
inline constexpr int kDefaultProbeTimeoutSeconds = 5;
void SetProbeTimeoutSeconds(int seconds);
int ProbeTimeoutSeconds();
// A deadline beside the timeout, for a run that has one as a whole (`testbed --check`), and
// the words for it when it is reached.
void SetProbeDeadline(std::chrono::steady_clock::time_point deadline, std::string cause);

// The "probe" check: starts the probe program (testbed-probe, beside this program) on
// `path` with posix_spawn, and refuses the library when the system loader cannot map it
// there, when the helper dies by a signal, exits without answering, or does not answer
// within the timeout. A passed probe is remembered
// per file (device, inode, size, modification time): loading the same file again does not
// start another helper.
MaybeRefused ProbeLibrary(const std::string& path, CheckList& checks);

// The probe program's file: beside the running program, else where the build put it.
std::string ProbeProgramPath();

}  // namespace testbed
