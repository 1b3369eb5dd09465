#!/usr/bin/env bash
# Builds the Windows module (Orbwick.dll) with mingw-w64 and proves its Windows form under
# Wine: the export table and imports, loading through the exported record, one frame drawn
# exactly as the Linux build draws it, and unloading; that the Windows loader runs the
# same lifecycle checks, in the same order, as `testbed --check` on libOrbwick.so at the
# same level, and passes its deepest level (seeded worlds, 100 loads and unloads); and that
# a library whose record speaks the wrong API version is refused by both loaders under the
# same check name. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

fail() {
  echo "windows-check: FAIL: $*" >&2
  exit 1
}
step() { echo "== windows-check: $*"; }

# --- what it needs ------------------------------------------------------------------------
bash scripts/setup.sh full  # includes g++-mingw-w64-x86-64, wine64 and dpkg-dev
imgui_dir="$(bash scripts/fetch-imgui-source.sh)"
step "Dear ImGui source: $imgui_dir"

# Debian's wine64 puts no command on PATH: its loader sits beside its wine server.
wine="$(dpkg -L wine64 | grep '/wine64$' | head -n1)" || true
[[ -x "$wine" ]] || fail "wine64 is not installed (no wine64 loader in 'dpkg -L wine64')"
wineserver="$(dirname "$wine")/wineserver"
[[ -x "$wineserver" ]] || fail "no wineserver beside $wine"

# --- the Wine prefix -------------------------------------------------------------------------
# The prefix is kept in the build tree: making one takes longer than everything it is used
# for. It is made again when it was left unfinished (no marker file). Wine spends most of
# that time waiting, so a new prefix is made in the background while the module compiles.
prefix="$PWD/build/mingw/wine-prefix"
prefix_maker=""
cleanup() {
  [[ -z "$prefix_maker" ]] || kill "$prefix_maker" 2>/dev/null || true
  WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
}
trap cleanup EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [[ -f "$prefix/.orbwick-ready" ]]; then
  step "Wine prefix: $prefix (kept from an earlier run)"
else
  step "Wine prefix: $prefix (made in the background; a note about a missing 32-bit rundll32 is harmless)"
  rm -rf "$prefix"
  mkdir -p build/mingw
  timeout 300 "$wine" wineboot --init >/dev/null 2>&1 &
  prefix_maker=$!
fi

# --- the Linux build's draw log of the frame the Windows loader will draw -------------------
step "Linux reference frame (scenarios/windows-frame.script)"
bash scripts/configure.sh default  # the test programs and fixtures too
cmake --build --preset default --target testbed broken_api_version >/dev/null
mkdir -p build/mingw
linux_log=build/mingw/windows-frame.linux.jsonl
reference=build/mingw/windows-frame.ref
build/default/bin/testbed scenarios/windows-frame.script --log "$linux_log" >/dev/null
# Frame 1's canvas calls, one a line, numbers exactly as logged (shortest round-trip texts).
python3 - "$linux_log" "$reference" <<'EOF'
import json, sys
fields = {
    "SetColor": lambda r: r["color"],
    "ProjectF": lambda r: r["in"] + r["out"],
    "DrawLine": lambda r: r["from"] + r["to"] + [r["width"]],
}
lines = []
for text in open(sys.argv[1]):
    record = json.loads(text)
    if record.get("frame") == 1 and record.get("call") in fields:
        numbers = fields[record["call"]](record)
        lines.append(record["call"] + " " + " ".join(str(n) for n in numbers))
if not any(l.startswith("DrawLine") for l in lines):
    sys.exit("windows-check: the Linux reference frame drew no lines")
open(sys.argv[2], "w").write("\n".join(lines) + "\n")
EOF
step "reference: $(grep -c '^DrawLine' "$reference") lines, $(wc -l <"$reference") canvas calls"

# --- the cross-build ------------------------------------------------------------------------
step "mingw-w64 build (preset mingw)"
bash scripts/configure.sh mingw
cmake --build --preset mingw
bin=build/mingw/bin
broken=build/mingw/fixtures/broken_api_version.dll
objdump=x86_64-w64-mingw32-objdump

# --- the module's form: a PE32+ x86-64 DLL, its exports, its imports ------------------------
step "module form"
# (Outputs are read whole: grep -q on a pipe could cut objdump off under pipefail.)
for f in "$bin/Orbwick.dll" "$bin/TestbedHost.dll"; do
  headers="$($objdump -f -p "$f")"
  grep -q 'architecture: i386:x86-64' <<<"$headers" || fail "$f is not an x86-64 image"
  grep -q '^Magic.*(PE32+)' <<<"$headers" || fail "$f is not a PE32+ (64-bit) image"
  sed -n '/^Characteristics/,/^$/p' <<<"$headers" | grep -qx $'\tDLL' ||
    fail "$f is not marked as a DLL"
done
echo "Orbwick.dll and TestbedHost.dll: PE32+ x86-64 DLLs"

# Exactly the record, the two entry points and the plug-in base's members (GCC exports the
# type_info of a dllexport class with its vtable). Nothing of Dear ImGui or the testbed.
expected_exports="$(sort <<'EOF'
exports
getPlugin
deleteMe
_ZN9BakkesMod6Plugin15BakkesModPluginC1Ev
_ZN9BakkesMod6Plugin15BakkesModPluginC2Ev
_ZN9BakkesMod6Plugin15BakkesModPluginC1ERKS1_
_ZN9BakkesMod6Plugin15BakkesModPluginC2ERKS1_
_ZN9BakkesMod6Plugin15BakkesModPluginC1EOS1_
_ZN9BakkesMod6Plugin15BakkesModPluginC2EOS1_
_ZN9BakkesMod6Plugin15BakkesModPluginD1Ev
_ZN9BakkesMod6Plugin15BakkesModPluginD2Ev
_ZN9BakkesMod6Plugin15BakkesModPluginaSERKS1_
_ZN9BakkesMod6Plugin15BakkesModPluginaSEOS1_
_ZN9BakkesMod6Plugin15BakkesModPlugin6onLoadEv
_ZN9BakkesMod6Plugin15BakkesModPlugin8onUnloadEv
_ZTVN9BakkesMod6Plugin15BakkesModPluginE
_ZTIN9BakkesMod6Plugin15BakkesModPluginE
EOF
)"
pe_exports() {
  $objdump -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p' | sort
}
actual_exports="$(pe_exports "$bin/Orbwick.dll")"
if [[ "$actual_exports" != "$expected_exports" ]]; then
  echo "Orbwick.dll exports, unexpected (+) and missing (-):" >&2
  diff <(echo "$expected_exports") <(echo "$actual_exports") | grep '^[<>]' |
    sed 's/^>/+/; s/^</-/' | c++filt >&2 || true
  fail "Orbwick.dll does not export exactly the record, getPlugin, deleteMe and the plug-in base"
fi
echo "Orbwick.dll exports $(wc -l <<<"$actual_exports") names, as expected:"
c++filt <<<"$actual_exports" | sed 's/^/    /'

# Only system DLLs and the host library: the C++ runtime is linked in statically.
system_dlls='^(KERNEL32|USER32|msvcrt|ADVAPI32|ntdll)\.dll$'
for f in "$bin/Orbwick.dll" "$bin/TestbedHost.dll" "$bin/winloader.exe" "$broken"; do
  imports="$($objdump -p "$f" | awk '/DLL Name:/ {print $3}' | sort -u)"
  for dll in $imports; do
    if [[ "$dll" != TestbedHost.dll ]] && ! grep -Eiq "$system_dlls" <<<"$dll"; then
      fail "$f imports $dll (only system DLLs and TestbedHost.dll are allowed)"
    fi
  done
  echo "$(basename "$f") imports: $(echo $imports)"
done
grep -q 'DLL Name: TestbedHost.dll' <<<"$($objdump -p "$bin/Orbwick.dll")" ||
  fail "Orbwick.dll does not link against the host library TestbedHost.dll"

# --- under Wine: load, draw, unload; and a refusal ------------------------------------------
if [[ -n "$prefix_maker" ]]; then
  step "Wine prefix: waiting for it to be made"
  wait "$prefix_maker" || fail "Wine could not create its prefix"
  prefix_maker=""
  touch "$prefix/.orbwick-ready"
fi

# wine_run PROGRAM ARGS...: runs a Windows program under Wine; sets `output` and `status`.
# The output goes through a file, not a pipe: the Wine server that the first run starts
# keeps that run's standard output open for some seconds after the program ends, and reading
# a pipe would wait for it each time.
run_file="$PWD/build/mingw/wine-run.out"
wine_run() {
  set +e
  timeout 300 "$wine" "$@" >"$run_file" 2>&1
  status=$?
  set -e
  output="$(<"$run_file")"
}

# Level 2: the deepest level at which both loaders run the same checks (the top level adds
# the settings page's seeded input on Linux, where the page is built for it).
level=2
step "winloader Orbwick.dll under Wine (level $level)"
wine_run "$bin/winloader.exe" "$bin/Orbwick.dll" --expect-draw "$reference" --level $level
echo "$output"
((status == 0)) || fail "the Windows loader rejected Orbwick.dll (exit $status)"
grep -q '^verdict: PASS' <<<"$output" || fail "the Windows loader gave no PASS verdict for Orbwick.dll"
grep -q '\[pass\] frame .*all [0-9]* canvas calls match the reference' <<<"$output" ||
  fail "the frame was not compared with the Linux reference"
grep -q '\[pass\] settings ' <<<"$output" || fail "the settings page was not drawn"

# The lifecycle's checks (from 'open' on; the ELF side adds its file checks in front) carry
# the same names in the same order on both sides, skipped ones included.
check_names() { sed -n 's/^  \[\(pass\|warn\|FAIL\|skip\)\] \([^ ]*\).*/\2/p' | sed -n '/^open$/,$p'; }
windows_checks="$(check_names <<<"$output")"
linux_output="$(build/default/bin/testbed --check build/default/bin/libOrbwick.so --level $level 2>&1)" ||
  fail "testbed --check refused libOrbwick.so: $linux_output"
linux_checks="$(check_names <<<"$linux_output")"
if [[ "$windows_checks" != "$linux_checks" ]]; then
  diff <(echo "$linux_checks") <(echo "$windows_checks") >&2 || true
  fail "the Windows loader's lifecycle checks differ from testbed --check's (< Linux, > Windows)"
fi
echo "lifecycle checks at level $level, the same on both sides: $(echo $windows_checks)"

step "winloader Orbwick.dll under Wine at the top level"
wine_run "$bin/winloader.exe" "$bin/Orbwick.dll" --level 3
echo "$output" | grep -v '^         console:'
((status == 0)) || fail "the Windows loader rejected Orbwick.dll at the top level (exit $status)"
grep -q '^  \[pass\] cycles .*100 loads and unloads' <<<"$output" || fail "the top level ran no 100 load cycles"
grep -q '^  \[pass\] worlds .*250 worlds' <<<"$output" || fail "the top level ran no seeded worlds"

step "winloader skips what it is told to skip"
wine_run "$bin/winloader.exe" "$bin/Orbwick.dll" --skip frame,settings
((status == 0)) || fail "the Windows loader failed with --skip frame,settings (exit $status): $output"
[[ "$(sed -n 's/^  \[skip\] \([^ ]*\).*/\1/p' <<<"$output" | xargs)" == "frame settings" ]] ||
  fail "the Windows loader did not print frame and settings as [skip]: $output"

step "winloader never writes its report over its reference"
# The reference is read before the check and stays held until the run ends.
held_reference=build/mingw/held-reference.ref
cp "$reference" "$held_reference"
wine_run "$bin/winloader.exe" "$bin/Orbwick.dll" --expect-draw "$held_reference" --report "$held_reference"
((status == 2)) || fail "the Windows loader exited $status for --report over its reference, not 2: $output"
grep -qF "it is the reference '$held_reference' that the frame is compared with" <<<"$output" ||
  fail "the Windows loader did not say the report is its reference: $output"
cmp -s "$reference" "$held_reference" || fail "the Windows loader changed its reference"
echo "refused: $(grep -F 'cannot write the report' <<<"$output")"

step "winloader refuses an empty path or an empty check name, as testbed --check does"
for option in --report --only --skip; do
  for value in "" "file," ",frame"; do
    [[ "$option" == --report && -n "$value" ]] && continue
    wine_run "$bin/winloader.exe" "$bin/Orbwick.dll" "$option" "$value"
    ((status == 2)) || fail "the Windows loader exited $status for $option '$value', not 2: $output"
    grep -q "^winloader: $option" <<<"$output" || fail "the Windows loader did not name $option: $output"
  done
done
echo "--report '', --only/--skip '', 'file,' and ',frame': refused (exit 2)"

step "winloader refuses a record with the wrong API version"
reason="api-version: the record speaks API version 94; this host speaks 95"
wine_run "$bin/winloader.exe" "$broken"
echo "$output"
((status == 1)) || fail "the Windows loader exited $status for $broken, not 1"
grep -qF "$reason" <<<"$output" || fail "the Windows loader did not give the reason '$reason'"
grep -q '^verdict: FAIL' <<<"$output" || fail "the Windows loader gave no FAIL verdict for $broken"
windows_failed="$(sed -n 's/^  \[FAIL\] \([^ ]*\).*/\1/p' <<<"$output")"
set +e
linux_output="$(build/default/bin/testbed --check build/default/fixtures/libbroken_api_version.so 2>&1)"
status=$?
set -e
((status == 1)) || fail "testbed --check exited $status for libbroken_api_version.so, not 1"
linux_failed="$(sed -n 's/^  \[FAIL\] \([^ ]*\).*/\1/p' <<<"$linux_output")"
[[ "$windows_failed" == api-version && "$linux_failed" == api-version ]] ||
  fail "the wrong API version is refused as '$windows_failed' on Windows and '$linux_failed' on Linux"
echo "the wrong API version: refused as 'api-version' by both loaders"

step "PASS in $((SECONDS - started)) s"
