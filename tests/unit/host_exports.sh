#!/usr/bin/env bash
# The host library's export table holds the host's operations and the world's state, and
# nothing of base/ or of the other testbed utilities; the base's state (the claims on open
# files) is not in the library at all, not even hidden.
#   host_exports.sh LIBTESTBEDHOST.so LIBTESTBED_BASE.a
set -euo pipefail
library="$1"
base="$2"
failed=0

# Defined, global or weak, demangled, without the parameter list: "testbed::ParseFloat".
exported="$(nm -D --defined-only -C "$library" | awk '$2 ~ /^[A-Z]$/' | cut -d' ' -f3- | sed 's/(.*//' | sort -u)"
if [[ -z "$exported" ]]; then
  echo "FAIL: $library exports nothing (nm -D --defined-only gave no global symbols)"
  exit 1
fi

# What a plug-in needs of it must still be there, or an empty table would pass.
for needed in 'GameWrapper::GetLocalCar' 'CanvasWrapper::DrawLine' 'CVarWrapper::getFloatValue' \
              'MonotonicNow' 'testbed::Host::Print' 'testbed::World::PlaceCar' 'testbed::Journal::AddCall'; do
  if ! grep -qxF -- "$needed" <<<"$exported"; then
    echo "FAIL: $library does not export $needed"
    failed=1
  fi
done

# Every function and object base/ defines, by name, and the utilities named by hand (inline
# ones are not always in the archive: testbed::Refuse, the Refusal's members, Checked's).
base_names="$(nm -C --defined-only --extern-only "$base" 2>/dev/null | awk 'NF >= 3 && $2 ~ /^[TDBRVW]$/' | cut -d' ' -f3- |
              sed 's/(.*//' | grep '^testbed::' | sort -u)"
if [[ -z "$base_names" ]]; then
  echo "FAIL: $base defines nothing"
  exit 1
fi
while IFS= read -r name; do
  if grep -qxF -- "$name" <<<"$base_names"; then
    echo "FAIL: $library exports $name, which is base/'s"
    failed=1
  fi
done <<<"$exported"
by_hand='^testbed::(Refuse|Refusal|Checked<|MaybeRefused|TimeAfter|Lock|LockGuard|Parse[A-Z]|FloatText|FormatFloat|SaturatingInt|Json|OpenOutputFile|WriteOutputFile|ReplaceOutputFile|RemoveOldOutput|ClaimStandardOutput|OpenInputFile|ReadInputFile|InputFile|ClaimFile|ClaimOf|FileClaim|MappedFileOf|RegularFileIdentity|Camera)\b'
if grep -E -- "$by_hand" <<<"$exported"; then
  echo "FAIL: $library exports the testbed utilities above"
  failed=1
fi
# The standard library's instantiations are the library's own business.
if grep -E -- '^(std|__gnu_cxx)::|^(typeinfo|typeinfo name|vtable|VTT) for (std|__gnu_cxx)::' <<<"$exported"; then
  echo "FAIL: $library exports the standard library's code above"
  failed=1
fi

# The claims on open files live in the program that uses them: the library does not carry
# the file rules even as hidden code (its full symbol table, not only the dynamic one).
if nm -C --defined-only "$library" | grep -E ' testbed::(ClaimFile|ClaimOf|OpenOutputFile|OpenInputFile)\('; then
  echo "FAIL: $library carries the file rules (and with them a set of claims of its own)"
  failed=1
fi

if ((failed == 0)); then
  echo "$(wc -l <<<"$exported") names exported, none of base/"
fi
exit "$failed"
