#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the testbed on the default
# scenario, rendering it headless. Outputs land in out/ (or the folder given first).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-out}"

# Each step's time, said at the end: installing packages is most of a first run's wait.
times=()
timed() {
  local name="$1" started=$SECONDS
  shift
  "$@"
  times+=("$name $((SECONDS - started)) s")
}

# Only what building and rendering need: no test tools, no Windows cross-build.
timed setup bash scripts/setup.sh demo
# A tree of its own (build/demo) with only the testbed and the plug-in, without debug
# information: the test command builds its trees apart.
timed configure bash scripts/configure.sh demo
# One compile per core: Ninja's own count (two more) is slower on a machine with few cores.
timed build env CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
  cmake --build --preset demo

mkdir -p "$out"
timed render ./build/demo/bin/testbed scenarios/default.script \
  --log "$out/draw-log.jsonl" --render "$out" --png-every 10
echo
echo "demo: pictures are in $out/:"
echo "  $out/contact-sheet.png    eight moments of the run side by side"
echo "  $out/animation.webp       the whole run (open it in a browser)"
echo "  $out/frames/              every tenth frame as PNG"
echo "  $out/settings-page.png    the settings page, as the scenario opened it"
echo "  $out/draw-log.jsonl       every canvas call, frame by frame"
echo "demo: $(IFS=,; echo "${times[*]}" | sed 's/,/, /g'); all $SECONDS s"
