#!/usr/bin/env bash
# Configures a build tree from its CMake preset (scripts/configure.sh PRESET). The presets use
# Ninja; CMake refuses to switch a tree's generator in place, so a tree that an older checkout
# configured with Make loses its CMake cache and objects first, and is built again. What else
# the tree holds stays (the fuzz corpus, the Wine prefix).
set -euo pipefail
cd "$(dirname "$0")/.."

preset="$1"
# Every preset builds in build/<its name>.
tree="build/$preset"
cache="$tree/CMakeCache.txt"
if [[ -f "$cache" ]] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
  echo "configure: $tree was made by another generator; clearing its CMake cache"
  rm -rf "$cache" "$tree/CMakeFiles"
fi
# A tree made with another compiler (the sanitizer trees were GCC's before they were clang's):
# CMake deletes the cache and configures again without the preset's settings, so the tree is
# configured afresh from its preset.
status=0
output="$(cmake --preset "$preset" 2>&1 >/dev/null)" || status=$?
if grep -q 'require your cache to be deleted' <<<"$output"; then
  echo "configure: $tree was made with another compiler; configuring it afresh"
  cmake --preset "$preset" --fresh >/dev/null
elif ((status)); then
  printf '%s\n' "$output" >&2
  exit "$status"
elif [[ -n "$output" ]]; then
  printf '%s\n' "$output" >&2
fi
