#!/usr/bin/env bash
# Builds every libFuzzer target under Tests/Fuzz with clang (ASan + UBSan) and
# runs each briefly from its seed corpus with a fixed seed.
#
#   Tests/Fuzz/run.sh [TARGET...]
#
# FUZZ_SECONDS  run time per target (default 30)
# FUZZ_SEED     libFuzzer seed (default 1)
# ZR_BUILD      build directory; binaries and corpora go to $ZR_BUILD/fuzz
#
# Exit status 0 when every target ran its time without a finding.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="${ZR_BUILD:-$root/Build}/fuzz"
seconds="${FUZZ_SECONDS:-30}"
seed="${FUZZ_SEED:-1}"
edk2="$root/Build/edk2-src/edk2"
[ -d "$edk2/MdePkg/Include" ] || "$root/Scripts/setup.sh"

# Target name -> its source and the product sources it exercises.
declare -A sources=(
  [load_option]="LoadOptionFuzz.cpp ../../Library/ZrBootOptionLib/LoadOptionFormat.cpp ../../Library/ZrBootOptionLib/DevicePathNodes.cpp"
  [device_path]="DevicePathFuzz.cpp ../../Library/ZrBootOptionLib/DevicePathNodes.cpp ../../Library/ZrBootOptionLib/PathInstances.cpp"
  [diag_text]="DiagTextFuzz.cpp DiagFuzzSupport.cpp ../../RemoteDiagRunner/DiagText.cpp"
  [camera_image]="CameraImageFuzz.cpp CameraFuzzSupport.cpp ../../Emulator/DeviceModels/Core/CameraIsp.cpp $(printf '../../CameraFwUpdate/%s.cpp ' BankFamilyFlash BigNumber CameraImageFormat CameraRsa DigestRecovery DualBankUpdate DualRegionFlash FlashCore IspTransport OnePassFlash Sha256 SpiFlash CameraDiscovery)"
  [me_image]="MeImageFuzz.cpp ../../EngineReflash/MeImageLayout.cpp"
  [me_reply]="MeReplyFuzz.cpp ../../EngineReflash/MeReplies.cpp ../../EngineReflash/MeImageLayout.cpp"
  [capsule]="CapsuleFuzz.cpp ../../Library/DevFwUpdateLib/DeviceImageLayout.cpp ../../EngineReflash/UpdateImages.cpp"
  [pd_image]="PdImageFuzz.cpp ../../TypeCPdUpdate/PdImageLayout.cpp"
  [usb_port_config]="UsbPortConfigFuzz.cpp ../../SettingsSmm/UsbFactoryConfigSmm/UsbPortConfig.cpp"
  [display_data]="DisplayDataFuzz.cpp ../../DisplayBringup/OptionRom.cpp ../../DisplayBringup/VersionText.cpp ../../DisplayBringup/EdidRepair.cpp ../../DisplayBringup/BrightnessCurve.cpp"
  [setup_forms]="SetupFormsFuzz.cpp ../../ConfigForms/ConfigHeader.cpp ../../ConfigForms/IfrScan.cpp"
  [recovery_parsing]="RecoveryParsingFuzz.cpp ../../ReimageAgent/ManifestText.cpp ../../ReimageAgent/RecoveryPaths.cpp ../../ReimageAgent/DownloadUrl.cpp ../../Library/ZrNetworkSetupLib/Ipv4Text.cpp"
)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(printf '%s\n' "${!sources[@]}" | sort)

flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -fno-exceptions -fno-rtti -fshort-wchar -D_Static_assert=static_assert "-DEFIAPI="
  -Wall -Werror -Wno-unused-function
  -I"$root/Include" -I"$root/Library/ZrBootOptionLib" -I"$root/ReimageAgent" -I"$root/RemoteDiagRunner"
  -I"$root/CameraFwUpdate" -I"$root/Emulator/DeviceModels/Include"
  -I"$root/EngineReflash" -I"$root/Library/DevFwUpdateLib" -I"$root/TypeCPdUpdate"
  -I"$root/SettingsSmm/UsbFactoryConfigSmm" -I"$root/DisplayBringup"
  -I"$root/ConfigForms"
  -I"$edk2/MdePkg/Include" -I"$edk2/MdePkg/Include/X64" -I"$edk2/MdeModulePkg/Include")

mkdir -p "$build"
python3 "$here/seeds.py" "$build/seeds"
for target in "${targets[@]}"; do
  [ -n "${sources[$target]:-}" ] || { echo "[fuzz] unknown target $target" >&2; exit 2; }
  files=()
  for file in ${sources[$target]} FuzzSupport.cpp; do files+=("$here/$file"); done
  echo "[fuzz] building $target"
  clang++ "${flags[@]}" "${files[@]}" -o "$build/$target"
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  cp -n "$build/seeds/$target"/* "$corpus"/ 2>/dev/null || true
  echo "[fuzz] running $target for ${seconds}s (seed $seed)"
  "$build/$target" -seed="$seed" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/$target-" "$corpus"
done
echo "[fuzz] all targets ran without a finding"
