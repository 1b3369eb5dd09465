#!/usr/bin/env bash
# Fetches Debian's Dear ImGui source package, the same version as the installed
# libimgui-dev, for the Windows cross-build (Debian ships no Windows binary of it).
#
# Uses a private apt sources file, lists folder and cache under build/, so the machine's
# own apt configuration and lists are never touched. Idempotent: a finished fetch is kept
# in build/imgui-src and reused. Prints the path of the unpacked source tree.
set -euo pipefail
cd "$(dirname "$0")/.."

root="$PWD/build/imgui-src"
link="$root/imgui"
if [[ -f "$link/imgui.cpp" ]]; then
  echo "$link"
  exit 0
fi

# The suite and mirror of the machine's own binary entries, so the source matches.
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
[[ -n "$suite" ]] || { echo "fetch-imgui-source: cannot tell the Debian suite" >&2; exit 1; }
mirror="http://deb.debian.org/debian"
for f in /etc/apt/sources.list.d/*.sources; do
  [[ -f "$f" ]] || continue
  uri="$(awk '/^URIs:/ {print $2; exit}' "$f")"
  if [[ "$uri" == */debian ]]; then mirror="$uri"; break; fi
done
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

# The same version as the installed headers when they are there.
version="$(dpkg-query -W -f='${source:Version}' libimgui-dev 2>/dev/null || true)"
package="imgui${version:+=$version}"

apt_dir="$root/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sourceparts"
echo "deb-src [signed-by=$keyring] $mirror $suite main" >"$apt_dir/sources.list"
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sourceparts"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=root"
)

echo "fetch-imgui-source: $package from $mirror $suite" >&2
apt-get -qq "${apt_opts[@]}" update >&2
work="$root/unpack"
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && apt-get -qq "${apt_opts[@]}" source "$package" >&2)

tree="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'imgui-*' | head -n1)"
[[ -n "$tree" && -f "$tree/imgui.cpp" ]] || { echo "fetch-imgui-source: no imgui.cpp in the source package" >&2; exit 1; }
ln -sfn "${tree#"$root"/}" "$link"
echo "$link"
