#!/usr/bin/env bash
# Builds the emulated board's firmware: OVMF with the ZrPkg images, the
# stand-ins and the device models. Prints where the flash images are.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/setup.sh"
# shellcheck source=edk2env.sh
. "$here/edk2env.sh"
python3 "$here/BoardSources.py" "$EDK2_SRC" "$WORKSPACE/board"
# The glyphs that the translated texts need beyond the console's own.
python3 "$here/BoardFont.py" "$here/.." \
  "$EDK2_SRC/MdeModulePkg/Universal/Console/GraphicsConsoleDxe/LaffStd.c" \
  /usr/share/unifont/unifont.hex "$WORKSPACE/board/BoardFont.hpk"
jobs="${ZR_JOBS:-$(nproc)}"
# ZR_BOARD_DEFINES: further -D NAME defines (make bench: -D ZR_WITHOUT_IMAGES).
read -ra defines <<< "${ZR_BOARD_DEFINES:-}"
log="$ZR_BUILD/board-build.log"
echo "[board] building the firmware (log: $log)"
cd "$WORKSPACE"
if ! build -a IA32 -a X64 -t GCC5 -b DEBUG -p board/ZrBoard.dsc -n "$jobs" -q \
    -D SMM_REQUIRE -D SECURE_BOOT_ENABLE -D TPM2_ENABLE \
    -D NETWORK_HTTP_BOOT_ENABLE -D NETWORK_TLS_ENABLE "${defines[@]}" >"$log" 2>&1; then
  zr_build_errors "$log" >&2
  echo "[board] build failed, see $log" >&2
  exit 1
fi
echo "[board] firmware: $WORKSPACE/Build/ZrBoard/DEBUG_GCC5/FV"
