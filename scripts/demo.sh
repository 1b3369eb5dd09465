#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the testbed on the default
# scenario. Its outputs land in out/ (or the folder given as the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-out}"

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default

mkdir -p "$out"
./build/default/bin/testbed scenarios/default.script --log "$out/draw-log.jsonl"
echo "demo: the draw log is in $out/draw-log.jsonl"
