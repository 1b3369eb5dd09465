#!/usr/bin/env bash
# Installs the Debian packages that a group of jobs needs, when they are missing. Run as root
# (CI and the development machines are).
#
#   scripts/setup.sh demo   # building the testbed and the plug-in, and rendering a scenario
#   scripts/setup.sh full   # the demo's, and what every test needs (the default)
set -euo pipefail

group="${1:-full}"

# Building and rendering: the compiler and build tools, Dear ImGui, the command line (CLI11),
# world traces (nlohmann JSON), the rigid-body world (Bullet), OpenGL through EGL (Mesa, headless) or a GLFW window, and
# the picture files (stb, WebP, zlib).
demo=(
  cmake ninja-build g++ pkg-config
  libimgui-dev libstb-dev libcli11-dev
  libegl-dev libgl-dev libgl1 libgl1-mesa-dri libegl-mesa0 libglfw3-dev
  libwebp-dev zlib1g-dev
  nlohmann-json3-dev
  libbullet-dev
)
# The tests and benchmarks on top: GoogleTest and Google Benchmark, a virtual X server for
# the live window, and clang with its sanitizer and libFuzzer runtimes for the fuzz harnesses.
full=(
  "${demo[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb
  clang libclang-rt-14-dev
)
# The Windows module's cross-build and its loader run under Wine.
if [[ "${ORBWICK_WINDOWS:-1}" == 1 ]]; then
  full+=(g++-mingw-w64-x86-64 wine64 dpkg-dev python3)
fi

case "$group" in
  demo) packages=("${demo[@]}") ;;
  full) packages=("${full[@]}") ;;
  *)
    echo "usage: scripts/setup.sh [demo|full]" >&2
    exit 2
    ;;
esac

# One query for all of them (one per package takes seconds on a busy machine).
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '/ install ok installed$/ { print $1 }')" || true
missing=()
for p in "${packages[@]}"; do
  grep -qx -- "$p" <<<"$installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
