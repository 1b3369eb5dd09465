#!/usr/bin/env bash
# No program or shared library under a folder looks for the libraries it needs in the folder
# it is started from: every entry of each ELF file's RUNPATH (and RPATH) is an absolute folder
# or starts at the file's own ($ORIGIN). The system loader reads an empty entry, and a relative
# one, from the current folder, so a library lying there (a libEGL.so.1 in the user's folder)
# would be loaded in place of the system's and its initialiser run.
#   library_search_path.sh ROOT [--prune FOLDER]... [--expect FILE]...
# Reads every regular file under ROOT but the pruned folders (relative to ROOT: where other
# tests write while this one reads); each expected file (absolute, or relative to ROOT) must
# be among the ELF files read, so that a scan that found nothing, or the wrong tree, cannot
# pass.
set -euo pipefail
export LC_ALL=C
root=${1:?usage: library_search_path.sh ROOT [--prune FOLDER]... [--expect FILE]...}
shift
prune=()
expect=()
while (($#)); do
  case "$1" in
    --prune) prune+=(-path "$root/$2" -prune -o); shift 2 ;;
    --expect) [[ "$2" == /* ]] && expect+=("$2") || expect+=("$root/$2"); shift 2 ;;
    *) echo "library_search_path.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done

# ELF files by their first four bytes (0x7f 'E' 'L' 'F'), whatever their names.
elf=()
while IFS= read -r -d '' file; do
  magic=
  IFS= read -r -n 4 -d '' magic <"$file" || true
  [[ "$magic" == $'\x7f'ELF ]] && elf+=("$file")
done < <(find "$root" "${prune[@]}" -type f -print0)

failed=0
for file in "${expect[@]}"; do
  if ! printf '%s\n' "${elf[@]}" | grep -qxF -- "$file"; then
    echo "FAIL: $file is not among the ELF files under $root"
    failed=1
  fi
done
if ((${#elf[@]} == 0)); then
  echo "FAIL: no ELF file under $root"
  exit 1
fi

# One readelf for all; it names each file before its dynamic section only when given several.
if ! sections=$(readelf -d -W -- "${elf[@]}" 2>&1); then
  printf '%s\n' "$sections"
  echo "FAIL: readelf could not read the files under $root"
  exit 1
fi
((${#elf[@]} > 1)) || sections="File: ${elf[0]}"$'\n'"$sections"

# A line for each file whose path has an empty or a relative entry: awk's split keeps the empty
# fields (a leading, doubled or trailing ':'), as the loader does.
offending=$(awk '
    /^File: / { file = substr($0, 7); next }
    /\((RPATH|RUNPATH)\)/ {
        kind = ($0 ~ /\(RUNPATH\)/) ? "RUNPATH" : "RPATH"
        value = $0
        sub(/^[^[]*\[/, "", value)
        sub(/\][ \t]*$/, "", value)
        n = split(value, entries, ":")
        empty = (n == 0); relative = ""
        for (i = 1; i <= n; i++)
            if (entries[i] == "") empty++
            else if (entries[i] !~ /^\// && entries[i] !~ /^\$(ORIGIN|\{ORIGIN\})(\/|$)/)
                relative = relative " \"" entries[i] "\""
        if (empty || relative != "")
            print file ": " kind " [" value "] takes in the current folder:" \
                  (empty ? " " empty " empty entr" (empty == 1 ? "y" : "ies") : "") \
                  (relative != "" ? " relative" relative : "")
    }
' <<<"$sections")
if [[ -n "$offending" ]]; then
  while IFS= read -r line; do echo "FAIL: $line"; done <<<"$offending"
  failed=1
fi
((failed == 0)) || exit 1
echo "none of the ${#elf[@]} ELF files under $root looks for libraries in the current folder"
