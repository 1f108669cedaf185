#!/usr/bin/env bash
# Builds the deliverables for real hardware from ZrPkg.dsc (IA32 and X64),
# copies each one's .efi into $ZR_BUILD/Images and checks them: the 24 are
# there, none links Emulator/, and their sizes alone and after LZMA.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/setup.sh"
# shellcheck source=edk2env.sh
. "$here/edk2env.sh"
target="${ZR_TARGET:-RELEASE}"
jobs="${ZR_JOBS:-$(nproc)}"
log="$ZR_BUILD/images-build.log"
echo "[images] building ZrPkg.dsc, $target, IA32 and X64 (log: $log)"
python3 "$here/ExtendedModules.py" "$EDK2_SRC" "$WORKSPACE"
cd "$WORKSPACE"
if ! build -p ZrPkg/ZrPkg.dsc -a IA32 -a X64 -t GCC5 -b "$target" -n "$jobs" -q >"$log" 2>&1; then
  zr_build_errors "$log" >&2
  echo "[images] build failed, see $log" >&2
  exit 1
fi
python3 "$here/CopyImages.py" "$zr_root/ZrPkg.dsc" "$WORKSPACE" "$target" "$ZR_BUILD/Images"
python3 "$here/ImageCheck.py" "$zr_root/ZrPkg.dsc" "$target" "$ZR_BUILD"
