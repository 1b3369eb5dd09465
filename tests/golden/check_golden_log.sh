#!/usr/bin/env bash
# Golden draw logs: runs one frozen copy of a scenario through the testbed program with host
# calls logged and compares the log, byte for byte, with the log kept beside the scenario
# (SCRIPT's name with .jsonl.gz: the frozen log, compressed). Any change to what the plug-in
# draws, to the host calls it makes, or to how the testbed writes its log fails the check;
# on a mismatch the first differing record is printed (its line and frame, and both
# records) and the new log is kept for a full diff.
# usage: check_golden_log.sh TESTBED SCRIPT GOLDEN_LOG_GZ OUTDIR
set -euo pipefail
testbed=$1 script=$2 golden=$3 outdir=$4
name=$(basename "$script")
log="$outdir/$name.jsonl"
expected="$outdir/$name.golden.jsonl"
mkdir -p "$outdir"
if [[ ! -f "$golden" ]]; then
  echo "golden: no frozen log for $name at $golden" >&2
  exit 1
fi
gzip -dc "$golden" >"$expected"
"$testbed" "$script" --calls --log "$log" >/dev/null

if ! cmp -s "$expected" "$log"; then
  echo "golden: the draw log of $name changed" >&2
  # The first record (line) that differs, with both versions; a log that ends early shows
  # as a missing record. Prints the line number, then the frozen and the new record.
  first=$(awk -v other="$log" '
    { if ((getline got < other) <= 0) { print NR; print $0; print "(none: the new log ends here)"; found = 1; exit }
      if (got != $0) { print NR; print $0; print got; found = 1; exit } }
    END { if (!found && (getline got < other) > 0) { print NR + 1; print "(none: the frozen log ends here)"; print got } }
    ' "$expected")
  if [[ -n "$first" ]]; then
    line=$(sed -n 1p <<<"$first") want=$(sed -n 2p <<<"$first") got=$(sed -n 3p <<<"$first")
    if [[ "$want" == "(none"* ]]; then record=$got; else record=$want; fi
    frame=$(sed -n 's/^{"frame":\([0-9]*\).*/\1/p' <<<"$record")
    echo "  first difference at record $line${frame:+ (frame $frame)}" >&2
    echo "  expected: $want" >&2
    echo "  actual:   $got" >&2
  else
    # Same records, other bytes (a line end).
    echo "  $(cmp "$expected" "$log" 2>&1 || true)" >&2
  fi
  echo "  frozen log $golden; new log kept at $log" >&2
  rm -f "$expected"
  exit 1
fi
echo "golden: $name unchanged ($(wc -l <"$log") records)"
rm -f "$log" "$expected"
