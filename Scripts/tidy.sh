#!/usr/bin/env bash
# make tidy: clang-tidy's bugprone and static-analyzer checks over the
# product's C++ sources. The compile database is bear's record of the
# hardware build (RELEASE, IA32 and X64) in a build directory of its own,
# $ZR_BUILD/tidy, so later runs rebuild and analyse only what changed there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/setup.sh"
export ZR_BUILD="${ZR_BUILD:-$(cd "$here/.." && pwd)/Build}/tidy"
mkdir -p "$ZR_BUILD"
# shellcheck source=edk2env.sh
. "$here/edk2env.sh"
jobs="${ZR_JOBS:-$(nproc)}"
log="$ZR_BUILD/tidy-build.log"
raw="$ZR_BUILD/bear.json"
# The EDK II modules with our additions, prepared as for make images.
python3 "$here/ExtendedModules.py" "$EDK2_SRC" "$WORKSPACE"
echo "[tidy] recording the hardware build (log: $log)"
cd "$WORKSPACE"
if ! bear --append --output "$raw" -- \
    build -p ZrPkg/ZrPkg.dsc -a IA32 -a X64 -t GCC5 -b RELEASE -n "$jobs" -q >"$log" 2>&1; then
  zr_build_errors "$log" >&2
  echo "[tidy] build failed, see $log" >&2
  exit 1
fi
python3 "$here/Tidy.py" "$raw" "$ZR_BUILD/database" "$zr_root" "$WORKSPACE/pkgs/ZrPkg" "$jobs"
