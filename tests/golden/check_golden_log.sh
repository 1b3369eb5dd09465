#!/usr/bin/env bash
# Golden draw logs: runs one frozen copy of a scenario through the testbed program with host
# calls logged and compares the log's SHA-256 with the digest recorded when it was frozen.
# Any change to what the plug-in draws, to the host calls it makes, or to how the testbed
# writes its log moves the digest. On a mismatch the log is kept for a diff.
# usage: check_golden_log.sh TESTBED SCRIPT DIGESTS OUTDIR
set -euo pipefail
testbed=$1 script=$2 digests=$3 outdir=$4
name=$(basename "$script")
log="$outdir/$name.jsonl"
mkdir -p "$outdir"
"$testbed" "$script" --calls --log "$log" >/dev/null
expected=$(awk -v n="$name" '$2 == n { print $1 }' "$digests")
actual=$(sha256sum "$log" | cut -d' ' -f1)
if [[ -z "$expected" ]]; then
  echo "golden: no digest recorded for $name in $digests" >&2
  exit 1
fi
if [[ "$actual" != "$expected" ]]; then
  echo "golden: the draw log of $name changed" >&2
  echo "  expected sha256 $expected" >&2
  echo "  actual   sha256 $actual" >&2
  echo "  log kept at $log" >&2
  exit 1
fi
echo "golden: $name unchanged ($(wc -l <"$log") records)"
rm -f "$log"
