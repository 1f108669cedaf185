/** @file
  Platform-mode stand-in of the board.

  The scenario answers each query through a fw_cfg file:
    opt/zr/manufacturing   boolean ("1", "true", ...): IsManufacturingMode
    opt/zr/fast-boot-mode  number: the mode GetFastBootMode reports (1 = fast)
    opt/zr/features        number, decimal or 0x hex: bit n set = feature n supported
  A missing file leaves its protocol uninstalled, as on a platform without
  that component; a file that does not parse is reported and treated alike.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/DebugLib.h>
#include <Library/QemuFwCfgSimpleParserLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/FastBootPolicy.h>
#include <Protocol/ManufacturingMode.h>
#include <Protocol/PlatformFeature.h>
}

namespace {

constexpr CHAR8 kManufacturingFile[] = "opt/zr/manufacturing";
constexpr CHAR8 kFastBootModeFile[] = "opt/zr/fast-boot-mode";
constexpr CHAR8 kFeaturesFile[] = "opt/zr/features";

constinit BOOLEAN gManufacturing = FALSE;
constinit UINT32 gFastBootMode = 0;
constinit UINT64 gFeatures = 0;

BOOLEAN EFIAPI IsManufacturingMode(VOID)
{
  return gManufacturing;
}

EFI_STATUS EFIAPI GetFastBootMode(UINT32 *Mode)
{
  if (Mode == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *Mode = gFastBootMode;
  return EFI_SUCCESS;
}

BOOLEAN EFIAPI IsFeatureSupported(UINTN FeatureId, UINTN Reserved1, UINTN Reserved2)
{
  (VOID) Reserved1;
  (VOID) Reserved2;
  return (FeatureId < 64) && ((gFeatures & (1ull << FeatureId)) != 0);
}

constinit ZR_MANUFACTURING_MODE_PROTOCOL gManufacturingMode = {IsManufacturingMode};
constinit ZR_FAST_BOOT_POLICY_PROTOCOL gFastBootPolicy = {GetFastBootMode};
constinit ZR_PLATFORM_FEATURE_PROTOCOL gPlatformFeature = {IsFeatureSupported};

/// Reads a number given in decimal or with a 0x prefix in hex.
RETURN_STATUS ParseNumber(CONST CHAR8 *File, UINT64 *Value)
{
  RETURN_STATUS Status = QemuFwCfgParseUint64(File, FALSE, Value);
  if (Status == RETURN_PROTOCOL_ERROR) {
    Status = QemuFwCfgParseUint64(File, TRUE, Value);
  }
  return Status;
}

/// Installs Interface when File answered; reports a file that did not parse.
VOID InstallWhenAnswered(CONST CHAR8 *File, RETURN_STATUS Parsed, EFI_GUID *Protocol, VOID *Interface)
{
  if ((Parsed == RETURN_NOT_FOUND) || (Parsed == RETURN_UNSUPPORTED)) {
    return;  // no such file, or no fw_cfg at all: the scenario does not ask for it
  }
  if (RETURN_ERROR(Parsed)) {
    DEBUG((DEBUG_ERROR, "ZR-MODES %a: unreadable (%r), component left out\n", File, Parsed));
    return;
  }
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = gBS->InstallMultipleProtocolInterfaces(&Handle, Protocol, Interface, nullptr);
  DEBUG((DEBUG_INFO, "ZR-MODES %a: %g installed (%r)\n", File, Protocol, Status));
}

}  // namespace

extern "C" EFI_STATUS EFIAPI PlatformModesDxeEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;

  RETURN_STATUS Parsed = QemuFwCfgParseBool(kManufacturingFile, &gManufacturing);
  InstallWhenAnswered(kManufacturingFile, Parsed, &gZrManufacturingModeProtocolGuid, &gManufacturingMode);

  UINT64 Mode = 0;
  Parsed = ParseNumber(kFastBootModeFile, &Mode);
  if (!RETURN_ERROR(Parsed) && (Mode > MAX_UINT32)) {
    Parsed = RETURN_PROTOCOL_ERROR;
  }
  gFastBootMode = static_cast<UINT32>(Mode);
  InstallWhenAnswered(kFastBootModeFile, Parsed, &gZrFastBootPolicyProtocolGuid, &gFastBootPolicy);

  Parsed = ParseNumber(kFeaturesFile, &gFeatures);
  InstallWhenAnswered(kFeaturesFile, Parsed, &gZrPlatformFeatureProtocolGuid, &gPlatformFeature);
  return EFI_SUCCESS;
}
