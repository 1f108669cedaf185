/** @file
  Manufacturing mode, fast boot and the console-ownership bracket.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/ConsoleOwnership.h>
#include <Protocol/FastBootPolicy.h>
#include <Protocol/ManufacturingMode.h>
}

namespace {

constinit ZR_CONSOLE_OWNERSHIP_PROTOCOL *gConsoleOwner = nullptr;

template <typename T>
T *Locate(EFI_GUID *Guid)
{
  VOID *Interface = nullptr;
  return EFI_ERROR(gBS->LocateProtocol(Guid, nullptr, &Interface)) ? nullptr : static_cast<T *>(Interface);
}

/// Markers have no interface, so only the status tells whether one is installed.
BOOLEAN IsInstalled(EFI_GUID *Guid)
{
  VOID *Interface = nullptr;
  return !EFI_ERROR(gBS->LocateProtocol(Guid, nullptr, &Interface));
}

ZR_CONSOLE_OWNERSHIP_PROTOCOL *ConsoleOwner()
{
  if (gConsoleOwner == nullptr) {
    gConsoleOwner = Locate<ZR_CONSOLE_OWNERSHIP_PROTOCOL>(&gZrConsoleOwnershipProtocolGuid);
  }
  return gConsoleOwner;
}

}  // namespace

extern "C" BOOLEAN EFIAPI InManufacturingMode(VOID)
{
  auto *Mode = Locate<ZR_MANUFACTURING_MODE_PROTOCOL>(&gZrManufacturingModeProtocolGuid);
  return (Mode != nullptr) && Mode->IsManufacturingMode();
}

extern "C" BOOLEAN EFIAPI IsFastBootActive(VOID)
{
  if (IsInstalled(&gZrPendingWorkMarkerGuid)) {
    return FALSE;
  }
  if ((ExtCmosRead(ZR_EXT_CMOS_FAST_BOOT) & ZR_EXT_CMOS_FAST_BOOT_FLAG) == 0) {
    return FALSE;
  }
  auto *Policy = Locate<ZR_FAST_BOOT_POLICY_PROTOCOL>(&gZrFastBootPolicyProtocolGuid);
  if (Policy == nullptr) {
    return TRUE;
  }
  UINT32 Mode = 5;  // not fast, unless the policy says so
  if (EFI_ERROR(Policy->GetFastBootMode(&Mode))) {
    return TRUE;
  }
  return Mode == ZR_FAST_BOOT_MODE_FAST;
}

extern "C" VOID EFIAPI BeginConsoleDialog(VOID)
{
  if (ConsoleOwner() != nullptr) {
    gConsoleOwner->AcquireConsole(&gEfiCallerIdGuid);
  }
}

extern "C" VOID EFIAPI EndConsoleDialog(VOID)
{
  if (ConsoleOwner() != nullptr) {
    gConsoleOwner->ReleaseConsole(&gEfiCallerIdGuid);
  }
}
