#!/usr/bin/env bash
# Builds the libFuzzer harnesses (in the asan preset's tree, build/asan) and runs each for
# SECONDS (default 60), one after the other, or all at once with FUZZ_JOBS=all. Each starts
# from its seeds in fuzz/corpus (and, for the library-file check, libraries made by the build)
# and keeps what it learns in build/asan/fuzz/corpus. A finding is written to
# build/asan/fuzz/findings and fails the run; every harness's last lines are in
# build/asan/fuzz/logs.
#
#   scripts/fuzz.sh [SECONDS]
#   FUZZ_JOBS=all FUZZ_NICE=19 scripts/fuzz.sh 1800   # long runs side by side, politely
#   FUZZ_SEED=1 FUZZ_JOBS=all scripts/fuzz.sh 30       # the test command's short runs
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS]   (a whole number of seconds per harness)" >&2
  exit 2
fi
jobs="${FUZZ_JOBS:-1}"
nice_level="${FUZZ_NICE:-0}"
# An input that runs longer than FUZZ_TIMEOUT seconds is a finding (a hang). Inputs take
# milliseconds; the margin is for a machine so busy that a low-priority run waits its turn.
timeout="${FUZZ_TIMEOUT:-60}"
# A fixed random seed (FUZZ_SEED) makes a short run take the same path on the same build.
seed_option=()
[[ -n "${FUZZ_SEED:-}" ]] && seed_option=(-seed="$FUZZ_SEED")

build=build/asan
work="$build/fuzz"
# name | extra libFuzzer options | generated seeds
harnesses=(
  "script|-dict=fuzz/script.dict -max_len=4096|"
  "console_line|-dict=fuzz/script.dict -max_len=256|"
  "hit_block|-max_len=24|"
  "library_file|-max_len=16384|$build/fuzz-seeds/library_file"
  "trace|-dict=fuzz/trace.dict -max_len=4096|"
)

bash scripts/configure.sh asan
targets=()
for entry in "${harnesses[@]}"; do targets+=("fuzz_${entry%%|*}"); done
cmake --build --preset asan --target "${targets[@]}"
mkdir -p "$work/logs" "$work/findings"

run_one() {
  local name="$1" options="$2" generated="$3"
  local corpus="$work/corpus/$name"
  mkdir -p "$corpus"
  local seeds=()
  [[ -d "fuzz/corpus/$name" ]] && seeds+=("fuzz/corpus/$name")
  [[ -n "$generated" ]] && seeds+=("$generated")
  # New inputs go to the first folder only: the seeds in the repository stay as they are.
  # shellcheck disable=SC2086
  nice -n "$nice_level" "$build/bin/fuzz_$name" $options \
    -max_total_time="$seconds" -timeout="$timeout" -print_final_stats=1 "${seed_option[@]}" \
    -artifact_prefix="$work/findings/$name-" \
    "$corpus" "${seeds[@]}" >"$work/logs/$name.log" 2>&1
}

pids=()
names=()
failed=0
for entry in "${harnesses[@]}"; do
  IFS='|' read -r name options generated <<<"$entry"
  echo "fuzz: $name for ${seconds}s"
  if [[ "$jobs" == all ]]; then
    run_one "$name" "$options" "$generated" &
    pids+=($!)
    names+=("$name")
  elif ! run_one "$name" "$options" "$generated"; then
    echo "fuzz: $name FOUND A FAULT; see $work/logs/$name.log and $work/findings/" >&2
    failed=$((failed + 1))
  fi
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "fuzz: ${names[$i]} FOUND A FAULT; see $work/logs/${names[$i]}.log and $work/findings/" >&2
    failed=$((failed + 1))
  fi
done

# The last progress line of each run: executions, coverage (cov: edges, ft: features),
# corpus size and speed.
for entry in "${harnesses[@]}"; do
  IFS='|' read -r name _ _ <<<"$entry"
  last=$(grep -E '^#[0-9]+' "$work/logs/$name.log" | tail -n 1 || true)
  echo "fuzz: $name: ${last:-no progress line}"
done
echo "fuzz: $(( ${#harnesses[@]} - failed )) passed, $failed failed"
((failed == 0))
