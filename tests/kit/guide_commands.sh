#!/usr/bin/env bash
# Runs the commands docs/writing-a-plugin.md gives for building the example plug-in from the
# installed kit: the ```sh block after the marker line "<!-- kit test runs this -->", with the
# guide's variables set for this build tree, and checks what they printed, and that the
# guide's run-time packages hold every library the installed kit needs. First it checks
# that the example's files the guide shows are the files in examples/car-ball-line.
# The guide's text is the test: a command changed there is a command run here.
#   guide_commands.sh GUIDE BUILD_DIR SCRATCH_DIR   (run from the source folder)
set -euo pipefail
guide=$1
export BUILD=$2
scratch=$3
# Both folders with a space and a letter outside ASCII in their names: the kit's path reaches
# pkg-config's answers and CMake's package files, the work folder's the guide's own commands.
export KIT="$scratch/kit für Tests" WORK="$scratch/wörk space"
rm -rf "$KIT" "$WORK"
mkdir -p "$WORK"

commands=$(awk '
    /<!-- kit test runs this -->/ { armed = 1; next }
    armed && /^```sh$/ { inside = 1; next }
    inside && /^```$/ { inside = 0; armed = 0; next }
    inside { print }
' "$guide")
if [ -z "$commands" ]; then
    echo "no marked command block in $guide" >&2
    exit 1
fi
printf '%s\n' "--- the guide's commands:" "$commands" "---"

# The guide shows the example's files whole: each marked block must be the file as it is.
for file in CarBallLine.cpp CMakeLists.txt; do
    shown=$(awk -v marker="<!-- the example's $file -->" '
        index($0, marker) == 1 { armed = 1; next }
        armed && /^```/ && !inside { inside = 1; next }
        inside && /^```$/ { exit }
        inside { print }
    ' "$guide")
    if [ "$shown" != "$(cat "examples/car-ball-line/$file")" ]; then
        echo "FAILED: the guide's $file is not examples/car-ball-line/$file" >&2
        diff <(printf '%s\n' "$shown") "examples/car-ball-line/$file" >&2 || true
        exit 1
    fi
done

output=$WORK/commands.out
if ! bash -euo pipefail -c "$commands" >"$output" 2>&1; then
    cat "$output"
    echo "FAILED: a command from the guide failed" >&2
    exit 1
fi
cat "$output"

# What the guide promises: the example passes every check, twice (built with CMake and with
# pkg-config), with no warning; and the kit holds no path into this build or source tree.
passes=$(grep -c '^verdict: PASS - .*libCarBallLine.so: all [0-9]* checks passed$' "$output" || true)
if [ "$passes" != 2 ]; then
    echo "FAILED: expected two passing verdicts for libCarBallLine.so, saw $passes" >&2
    exit 1
fi
if grep -q '\[warn\]' "$output"; then
    echo "FAILED: the example drew a warning" >&2
    exit 1
fi
if grep -rlF "$(cd "$BUILD" && pwd)" "$KIT/lib/cmake" "$KIT/lib/pkgconfig"; then
    echo "FAILED: the installed package files name the build tree" >&2
    exit 1
fi
# The installed programs and library look for libraries beside them or in the kit, never in
# the folder they are started from.
if ! bash "$(dirname "$0")/library_search_path.sh" "$KIT" --expect bin/testbed --expect bin/testbed-probe \
        --expect lib/libTestbedHost.so; then
  echo "FAILED: a program or library of the installed kit looks for libraries in the current folder" >&2
  exit 1
fi

# The kit holds free play's built-in shots, and the installed testbed takes them from there
# (the refusal of too many shots names the folder it found four in).
if ! diff -r scenarios/shots "$KIT/share/orbwick-testbed/shots" >&2; then
  echo "FAILED: the kit's shots are not scenarios/shots" >&2
  exit 1
fi
mkdir -p "$WORK/six-shots"
for n in 1 2 3 4 5 6; do echo "car boost 50" >"$WORK/six-shots/0$n-boost.script"; done
refused=$(env -u DISPLAY "$KIT/bin/testbed" --free-play --shots "$WORK/six-shots" 2>&1 || true)
if ! grep -qF "10 shots (4 built in, in '$KIT/bin/../share/orbwick-testbed/shots'" <<<"$refused"; then
  echo "FAILED: the installed testbed did not find the kit's shots: $refused" >&2
  exit 1
fi

# Every library that the installed programs and library need comes from a package that the
# guide's run-time line lists (a sanitized tree's runtime aside: a kit handed to others is
# built without it).
packages=$(awk -v marker="<!-- the kit's run-time packages -->" '
    index($0, marker) == 1 { armed = 1; next }
    armed && /^```sh$/ { inside = 1; next }
    inside && /^```$/ { exit }
    inside { print }
' "$guide" | sed -n 's/^apt-get install --no-install-recommends //p' | tr ' ' '\n' | grep . || true)
if [ -z "$packages" ]; then
  echo "FAILED: $guide gives no 'apt-get install --no-install-recommends' line of run-time packages" >&2
  exit 1
fi
# The package that installed a library, by the path the system loader found it at or the file
# that path leads to, with or without /usr in front (Debian's /lib is /usr/lib).
owner() {
  local real candidate
  for real in "$1" "$(readlink -f "$1")"; do
    for candidate in "$real" "${real#/usr}" "/usr${real#/usr}"; do
      if dpkg-query -S "$candidate" >/dev/null 2>&1; then
        dpkg-query -S "$candidate" | head -n 1 | cut -d: -f1
        return 0
      fi
    done
  done
  return 1
}
unlisted=0
for file in "$KIT/bin/testbed" "$KIT/bin/testbed-probe" "$KIT/lib/libTestbedHost.so"; do
  found=$(ldd "$file")
  for name in $(readelf -d -W "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
    case "$name" in
      libTestbedHost.so | libclang_rt.* | libasan.so* | libubsan.so* | libtsan.so*) continue ;;
    esac
    path=$(awk -v name="$name" '$1 == name && $2 == "=>" { print $3; exit }' <<<"$found")
    if [ -z "$path" ] || [ "$path" = not ]; then
      echo "FAILED: $file needs $name, which the system loader does not find" >&2
      unlisted=1
    elif ! package=$(owner "$path"); then
      echo "FAILED: $file needs $name ($path), which no package installed" >&2
      unlisted=1
    elif ! grep -qxF -- "$package" <<<"$packages"; then
      echo "FAILED: $file needs $name, from the package $package, which the guide's run-time line does not list" >&2
      unlisted=1
    else
      echo "$(basename "$file") needs $name: $package"
    fi
  done
done
((unlisted == 0)) || exit 1
echo "the guide's commands built and checked the example from the installed kit"
