#!/usr/bin/env bash
# The golden check itself: a frozen log that differs from the run in one record, or that
# ends early, fails the check, and the failure names the first differing record (its line
# and frame, and both records). Each case freezes a doctored copy of SCRIPT's real log.
# usage: check_golden_log_test.sh TESTBED CHECK SCRIPT OUTDIR
set -euo pipefail
testbed=$1 check=$2 script=$3 outdir=$4
mkdir -p "$outdir"
real="$outdir/real.jsonl"
"$testbed" "$script" --calls --log "$real" >/dev/null 2>&1
records=$(wc -l <"$real")
failures=0

# expect NAME FROZEN_LOG_GZ PATTERN...: the check fails on FROZEN_LOG_GZ and its message
# holds every PATTERN (fixed strings).
expect() {
  local name=$1 frozen=$2
  shift 2
  local status=0 message
  message=$(bash "$check" "$testbed" "$script" "$frozen" "$outdir/run" 2>&1) || status=$?
  if ((status != 1)); then
    echo "FAIL $name: the check exited $status, not 1"
    failures=$((failures + 1))
    return
  fi
  for pattern in "$@"; do
    if ! grep -qF -- "$pattern" <<<"$message"; then
      echo "FAIL $name: the message lacks '$pattern':"
      echo "$message"
      failures=$((failures + 1))
    fi
  done
}

# One record changed: its width, in the middle of frame 1.
line=$(grep -n '"call":"DrawLine"' "$real" | sed -n 5p | cut -d: -f1)
original=$(sed -n "${line}p" "$real")
changed=${original/\"width\":8/\"width\":9}
[[ "$changed" != "$original" ]] || { echo "FAIL: record $line draws no line of width 8"; exit 1; }
sed "${line}s/\"width\":8/\"width\":9/" "$real" | gzip -c >"$outdir/changed.gz"
expect "one record changed" "$outdir/changed.gz" "first difference at record $line (frame 1)" \
  "expected: $changed" "actual:   $original"

# The frozen log ends early: the first record it lacks is shown.
head -n 100 "$real" | gzip -c >"$outdir/short.gz"
expect "frozen log shorter" "$outdir/short.gz" "first difference at record 101" \
  "expected: (none: the frozen log ends here)" "actual:   $(sed -n 101p "$real")"

# The run ends early: the frozen record it lacks is shown.
{ cat "$real"; echo '{"frame":7,"clock_ns":1,"call":"DrawLine"}'; } | gzip -c >"$outdir/long.gz"
expect "new log shorter" "$outdir/long.gz" "first difference at record $((records + 1)) (frame 7)" \
  'expected: {"frame":7,"clock_ns":1,"call":"DrawLine"}' "actual:   (none: the new log ends here)"

# Same records, one byte fewer (no last line end): still a failure.
head -c -1 "$real" | gzip -c >"$outdir/no-line-end.gz"
expect "last line end missing" "$outdir/no-line-end.gz" "EOF on"

# The real log passes.
gzip -c "$real" >"$outdir/same.gz"
if ! bash "$check" "$testbed" "$script" "$outdir/same.gz" "$outdir/run" >/dev/null 2>&1; then
  echo "FAIL: the check refused the run's own log"
  failures=$((failures + 1))
fi

if ((failures)); then exit 1; fi
echo "golden check: 5 cases passed"
