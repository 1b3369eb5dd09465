#!/usr/bin/env bash
# Runs every test: installs what is missing, builds and tests the default build, then the
# AddressSanitizer + UndefinedBehaviorSanitizer build, the ThreadSanitizer build of the UI and
# window tests, the Windows module, and a short run of each fuzz harness.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default

# Any sanitizer report fails the run: ASan and UBSan abort on the first report, and
# LeakSanitizer reports leaks at exit with a non-zero status.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cmake --preset asan >/dev/null
cmake --build --preset asan
# The render tests run here too, `testbed --render` among them: a part of the picture path
# left running at exit is reported as a leak.
ctest --preset asan --label-exclude "window"
# The window tests run with every memory and undefined-behaviour check but the leak check at
# exit: GLFW's glfwTerminate unloads Mesa's GLX driver, which loses two small objects there,
# and the driver has no frame pointers, so their stacks cannot be told from ours by any
# suppression. Everything of ours the window uses is leak-checked by the tests above.
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:halt_on_error=1" ctest --preset asan --label-regex "window"

# ThreadSanitizer on the tests where two threads meet: the settings page on its UI thread and
# the live window (labels `ui` and `window`). Only their programs are built. A race halts the
# program at its first report and fails the test. The suppressions name only Mesa, each with why.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizers/tsan.supp"
cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan

# The Windows module: cross-built with mingw-w64, its exports checked, loaded under Wine.
if [[ "${ORBWICK_WINDOWS:-1}" == 1 ]]; then
  bash scripts/windows-check.sh
fi

# The fuzz harnesses (clang, libFuzzer), each for 40 seconds: their seeds first, then new
# inputs from a fixed random seed. A finding fails the run.
FUZZ_SEED=1 bash scripts/fuzz.sh 40
