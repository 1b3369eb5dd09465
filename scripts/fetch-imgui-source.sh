#!/usr/bin/env bash
# Fetches Debian's Dear ImGui source package, the same version as the installed
# libimgui-dev, for the Windows cross-build (Debian ships no Windows binary of it).
#
# The archive comes only from the machine's own apt configuration: the first enabled entry
# (deb or deb-src) that serves this release's "main" component. Without one the script stops
# and says so; it never falls back to an archive of its own choosing.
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

fail() { echo "fetch-imgui-source: $*" >&2; exit 1; }

suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
[[ -n "$suite" ]] || fail "cannot tell the Debian release (no VERSION_CODENAME in /etc/os-release)"

# Where apt keeps its sources on this machine.
eval "$(apt-config shell sources_list Dir::Etc::sourcelist/f sources_parts Dir::Etc::sourceparts/d)"
source_files=()
[[ -f "${sources_list:-}" ]] && source_files+=("$sources_list")
for f in "${sources_parts:-/nonexistent}"*.list "${sources_parts:-/nonexistent}"*.sources; do
  [[ -f "$f" ]] && source_files+=("$f")
done

# Prints "URI KEYRING" of the first entry for $suite with the main component; KEYRING is
# "-" when the entry names none. One-line ".list" entries and deb822 ".sources" stanzas.
find_entry() {
  local f
  for f in "${source_files[@]}"; do
    if [[ "$f" == *.sources ]]; then
      awk -v suite="$suite" '
        function check() {
          if (types ~ /(^| )deb(-src)?( |$)/ && (" " suites " ") ~ (" " suite " ") &&
              (" " comps " ") ~ / main / && enabled != "no" && uri != "") {
            print uri, (key == "" ? "-" : key); found = 1; exit
          }
        }
        function reset() { types = ""; suites = ""; comps = ""; uri = ""; key = ""; enabled = "" }
        BEGIN { reset() }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { check(); reset(); next }
        /^Types:/      { sub(/^Types:[ \t]*/, "");      types = $0 }
        /^URIs:/       { sub(/^URIs:[ \t]*/, "");       split($0, u, /[ \t]+/); uri = u[1] }
        /^Suites:/     { sub(/^Suites:[ \t]*/, "");     suites = $0 }
        /^Components:/ { sub(/^Components:[ \t]*/, ""); comps = $0 }
        /^Signed-By:/  { sub(/^Signed-By:[ \t]*/, "");  if ($0 ~ /^\//) key = $0 }
        /^Enabled:/    { sub(/^Enabled:[ \t]*/, "");    enabled = $0 }
        END { if (!found) check() }
      ' "$f"
    else
      awk -v suite="$suite" '
        /^[ \t]*(#|$)/ { next }
        $1 == "deb" || $1 == "deb-src" {
          key = "-"; i = 2
          if ($2 ~ /^\[/) {
            for (; i <= NF; i++) {
              if ($i ~ /^\[?signed-by=/) { k = $i; sub(/^\[?signed-by=/, "", k); sub(/\]$/, "", k); key = k }
              if ($i ~ /\]$/) { i++; break }
            }
          }
          uri = $i; s = $(i + 1); main = 0
          for (j = i + 2; j <= NF; j++) if ($j == "main") main = 1
          if (s == suite && main) { print uri, key; exit }
        }
      ' "$f"
    fi | head -n1
  done | head -n1
}

entry="$(find_entry)"
[[ -n "$entry" ]] || fail "this machine's apt sources have no entry for '$suite main'
  (looked in: ${source_files[*]:-no sources files}). Add the Debian archive for '$suite' to
  the apt configuration, then run this again."
read -r mirror keyring <<<"$entry"
if [[ "$keyring" == "-" ]]; then
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
fi
[[ -r "$keyring" ]] || fail "the keyring $keyring named for $mirror cannot be read"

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
[[ -n "$tree" && -f "$tree/imgui.cpp" ]] || fail "no imgui.cpp in the source package"
ln -sfn "${tree#"$root"/}" "$link"
echo "$link"
