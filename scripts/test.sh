#!/usr/bin/env bash
# Runs every test: installs what is missing, builds and tests the default build (GCC), then the
# AddressSanitizer + UndefinedBehaviorSanitizer build (clang, with the fuzz harnesses), the
# ThreadSanitizer build of the UI and window tests (clang), the Windows module, and a short
# run of the fuzz harnesses side by side.
# Ends with one line per stage giving its time (also when a stage fails), so a slow stage shows.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_lines=()
stage_name=""
stage_started=""
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%6.1f s", b - a }'; }
# stage NAME: ends the stage running (if any) and begins NAME.
stage() {
  [[ -n "$stage_name" ]] && stage_lines+=("$(printf 'test: %-22s %s' "$stage_name" "$(elapsed "$stage_started")")")
  stage_name="$1"
  stage_started="$(now)"
  [[ -n "$stage_name" ]] && echo "== test: $stage_name"
  return 0
}
all_started="$(now)"
summary() {
  local status=$?
  local failed="$stage_name"
  [[ -n "$failed" ]] && stage_lines+=("$(printf 'test: %-22s %s%s' "$failed" "$(elapsed "$stage_started")" \
    "$( ((status)) && echo '  FAILED')")")
  echo
  printf '%s\n' "${stage_lines[@]}"
  printf 'test: %-22s %s%s\n' "all" "$(elapsed "$all_started")" "$( ((status)) && echo '  FAILED')"
}
trap summary EXIT

stage "setup"
bash scripts/setup.sh full

# The builds run one compile per core (unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise):
# Ninja's own count, two more than the cores, made a two-core build a tenth to a third
# slower. The tests run side by side, one per core and at least the presets' four: many of
# them mostly wait on the processes and X servers they start. Twice that many where the
# sanitizer's own work does not fill the cores (the default and ThreadSanitizer tests): on two
# cores the default tests took 17.8 s eight at a time against 20.1 s four at a time; the
# AddressSanitizer tests took no less.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
test_jobs="$(nproc)"
((test_jobs >= 4)) || test_jobs=4
waiting_test_jobs=$((2 * test_jobs))

stage "build default"
bash scripts/configure.sh default
cmake --build --preset default
stage "test default"
ctest --preset default --parallel "$waiting_test_jobs"

# Any sanitizer report fails the run: ASan and UBSan abort on the first report, and
# LeakSanitizer reports leaks at exit with a non-zero status.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
stage "build asan"
bash scripts/configure.sh asan
cmake --build --preset asan
# Every test runs here, the render tests with `testbed --render` and the live window's
# included: a part of the picture or window path left running at exit is reported as a leak.
stage "test asan"
ctest --preset asan --parallel "$test_jobs"

# ThreadSanitizer on the tests where two threads meet: the settings page on its UI thread and
# the live window (labels `ui` and `window`). Only their programs are built. A race halts the
# program at its first report and fails the test. The suppressions name only Mesa, each with why.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizers/tsan.supp"
stage "build tsan"
bash scripts/configure.sh tsan
cmake --build --preset tsan
stage "test tsan"
ctest --preset tsan --parallel "$waiting_test_jobs"

# The Windows module: cross-built with mingw-w64, its exports checked, loaded under Wine.
if [[ "${ORBWICK_WINDOWS:-1}" == 1 ]]; then
  stage "windows"
  bash scripts/windows-check.sh
fi

# The fuzz harnesses (libFuzzer, built in the asan tree above): each replays its seeds, then
# runs on new inputs from a fixed random seed for FUZZ_SECONDS, all side by side. A finding
# fails the run.
stage "fuzz"
FUZZ_SEED=1 FUZZ_JOBS=all bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
stage ""
