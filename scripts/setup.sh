#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Orbwick need, when
# they are missing. Run as root (CI and the development machines are).
set -euo pipefail

packages=(
  cmake make g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libimgui-dev libstb-dev libcli11-dev
  libegl-dev libgl-dev libgl1 libgl1-mesa-dri libegl-mesa0 libglfw3-dev
  libwebp-dev zlib1g-dev
  nlohmann-json3-dev
  xvfb xauth
  # The fuzz harnesses: clang and its sanitizer and libFuzzer runtimes.
  clang libclang-rt-14-dev
)
# The Windows module's cross-build and its loader run under Wine.
if [[ "${ORBWICK_WINDOWS:-1}" == 1 ]]; then
  packages+=(g++-mingw-w64-x86-64 wine64 dpkg-dev python3)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
