#!/usr/bin/env bash
# Bullet, the rigid-body engine of the physics room, stays out of everything that is built for
# Windows too (the host library, the loader, the check room, the Windows loader, the base, the
# plug-in): none of their sources includes a Bullet header, no library or program named needs
# a Bullet library, and no library, program or archive named holds or calls Bullet's code.
#   bullet_kept_out.sh --sources DIR... --binaries FILE...
set -euo pipefail

sources=()
binaries=()
list=
for argument in "$@"; do
  case "$argument" in
    --sources | --binaries) list=$argument ;;
    *)
      case "$list" in
        --sources) sources+=("$argument") ;;
        --binaries) binaries+=("$argument") ;;
        *)
          echo "usage: bullet_kept_out.sh --sources DIR... --binaries FILE..." >&2
          exit 2
          ;;
      esac
      ;;
  esac
done
if ((${#sources[@]} == 0 || ${#binaries[@]} == 0)); then
  echo "usage: bullet_kept_out.sh --sources DIR... --binaries FILE..." >&2
  exit 2
fi
failed=0

# A Bullet header: its two common headers, or one in the folder of one of its libraries, as
# pkg-config's include folder (/usr/include/bullet) reaches them or from /usr/include.
header='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](bullet/)?(btBullet[A-Za-z]*Common\.h|LinearMath/|BulletCollision/|BulletDynamics/|BulletSoftBody/|Bullet3[A-Za-z]*/)'
# A Bullet library (Debian's libbullet3.24), in single or double precision.
library='^lib(Bullet[A-Za-z0-9_]*|LinearMath)(-float64)?\.so'
# A symbol of Bullet's, demangled: its classes' members and data, its functions.
symbol='^((vtable|typeinfo|typeinfo name|VTT) for )?bt[A-Z][A-Za-z0-9_]*(::|\(|<|$)'

# The patterns themselves, on what Debian's Bullet ships and on what is ours: a pattern that
# matched nothing would let everything through.
while IFS='|' read -r pattern expected text; do
  if grep -qE -- "${!pattern}" <<<"$text"; then got=match; else got=none; fi
  if [[ "$got" != "$expected" ]]; then
    echo "FAIL: the $pattern pattern gives '$got' for '$text', not '$expected'"
    failed=1
  fi
done <<'CASES'
header|match|#include <btBulletDynamicsCommon.h>
header|match|#include "btBulletCollisionCommon.h"
header|match|  #  include <LinearMath/btVector3.h>
header|match|#include <BulletCollision/CollisionShapes/btBoxShape.h>
header|match|#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
header|match|#include <Bullet3Common/b3Vector3.h>
header|match|#include <bullet/btBulletDynamicsCommon.h>
header|none|#include "../host/BallHit.h"
header|none|// #include <btBulletDynamicsCommon.h> is what the physics room does
header|none|#include "BulletinBoard.h"
library|match|libBulletDynamics.so.3.24
library|match|libBulletCollision.so.3.24
library|match|libLinearMath.so.3.24
library|match|libBullet3Common-float64.so.3.24
library|match|libBulletSoftBody.so
library|none|libTestbedHost.so
library|none|libstdc++.so.6
symbol|match|btDiscreteDynamicsWorld::stepSimulation(float, int, float)
symbol|match|vtable for btDefaultCollisionConfiguration
symbol|match|btAlignedAllocInternal(unsigned long, int)
symbol|match|btAlignedObjectArray<btVector3>::reserve(int)
symbol|none|testbed::World::PlaceCar(std::basic_string_view<char, std::char_traits<char> >, Vector)
symbol|none|bth_lookup
CASES

for folder in "${sources[@]}"; do
  if ! find "$folder" -type f \( -name '*.h' -o -name '*.cpp' \) | grep -q .; then
    echo "FAIL: $folder holds no source (was the room moved?)"
    failed=1
    continue
  fi
  if grep -rnE --include='*.h' --include='*.cpp' --include='*.hpp' --include='*.inl' -- "$header" "$folder"; then
    echo "FAIL: the lines above in $folder include Bullet's headers"
    failed=1
  fi
done

for file in "${binaries[@]}"; do
  if [[ ! -f "$file" ]]; then
    echo "FAIL: $file does not exist"
    failed=1
    continue
  fi
  if [[ "$file" != *.a ]]; then
    needed=$(readelf -d -W "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
    if ! grep -qx 'libc.so.6' <<<"$needed"; then
      echo "FAIL: readelf found no NEEDED libc.so.6 in $file; it found:" $needed
      failed=1
    fi
    if grep -E -- "$library" <<<"$needed"; then
      echo "FAIL: $file needs the Bullet libraries above"
      failed=1
    fi
  fi
  # Defined and undefined, in the full symbol table (an archive's too) and the dynamic one: a
  # static copy of Bullet's code, or a call into it, shows here.
  names=$( { nm -C "$file" 2>/dev/null || true; [[ "$file" == *.a ]] || nm -D -C "$file"; } |
          sed -E 's/^([0-9a-f]{8,16}| {8,16}) [A-Za-z?-] //' | sort -u)
  bullets=$(grep -E -- "$symbol" <<<"$names" || true)
  if [[ -z "$names" ]]; then
    echo "FAIL: nm found no symbols in $file"
    failed=1
  elif [[ -n "$bullets" ]]; then
    head -n 20 <<<"$bullets"
    echo "FAIL: $file holds or calls Bullet's code: $(wc -l <<<"$bullets") symbols, the first above"
    failed=1
  fi
done

if ((failed == 0)); then
  echo "no Bullet in ${#sources[@]} source folders and ${#binaries[@]} libraries, programs and archives"
fi
exit "$failed"
