#!/usr/bin/env bash
# A library lying in the folder the testbed is started from is not loaded, in a script's run
# that loads a plug-in or in a check (the testbed, and the check's child): a stand-in that
# leaves a mark when mapped is planted there under the name of every library the testbed and
# the probe need, and the marks are looked for. Libraries the programs need symbol versions of
# (the C and C++ runtime's, zlib) are left out: the loader would refuse a stand-in without
# those versions before any initialiser ran. (The probe needs nothing else but the host
# library, which lies beside it: its RUNPATH is library_search_path.sh's to read.)
#   working_folder_library.sh TESTBED STAND_IN PLUGIN SCRATCH_DIR
set -euo pipefail
testbed=$1
stand_in=$2
plugin=$3
scratch=$4
probe=$(dirname "$testbed")/testbed-probe
mark=$scratch/loaded-from-the-working-folder
rm -rf "$scratch"
mkdir -p "$scratch"
# What the loader finds depends on the programs alone, not on the environment of this test.
unset LD_LIBRARY_PATH LD_PRELOAD

needed=$(readelf -d -W "$testbed" "$probe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | sort -u)
versioned=$(readelf -V -W "$testbed" "$probe" | sed -n 's/.* File: \([^ ]*\) .*/\1/p' | sort -u)
names=$(comm -23 <(printf '%s\n' "$needed") <(printf '%s\n' "$versioned"))
if ! grep -qx 'libEGL.so.1' <<<"$names"; then
  echo "FAIL: $testbed does not need libEGL.so.1; the libraries it needs are:" $names
  exit 1
fi
for name in $names; do
  cp "$stand_in" "$scratch/$name"
done
echo "planted in $scratch:" $names
printf 'plugin load %s\nframes 1\n' "$plugin" >"$scratch/load.script"

failed=0
run() {
  local status=0 output
  output=$(cd "$scratch" && exec "$@" 2>&1) || status=$?
  if [[ -e "$mark" ]]; then
    echo "FAIL: '$*' in $scratch loaded a library from there, in:"
    sort "$mark" | uniq -c
    rm -f "$mark"
    failed=1
  elif ((status != 0)); then
    printf '%s\n' "$output"
    echo "FAIL: '$*' in $scratch exited with status $status"
    failed=1
  fi
}
run "$testbed" load.script
run "$testbed" --check "$plugin" --only probe,load
((failed == 0)) || exit 1
echo "no program of the testbed loaded a library from the folder it was started in"
