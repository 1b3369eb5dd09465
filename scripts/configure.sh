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
cmake --preset "$preset" >/dev/null
