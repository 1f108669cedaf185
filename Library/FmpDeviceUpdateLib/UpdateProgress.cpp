/** @file
  The progress callback that SetImage reports through: one line of the
  module's package, its title and the two version texts, drawn by the
  update manager.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/FmpDeviceUpdateLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/FirmwareUpdateManager.h>
}

namespace {

constinit EFI_GUID gPackage = {};
constinit CHAR16 *gCurrentText = nullptr;
constinit CHAR16 *gNewText = nullptr;
constinit ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *gManager = nullptr;

constexpr UINTN kStallAfterStepUs = 50;

}  // namespace

extern "C" VOID EFIAPI SetDeviceUpdateProgressTexts(CONST EFI_GUID *PackageGuid, CHAR16 *CurrentText, CHAR16 *NewText)
{
  if (PackageGuid != nullptr) {
    gPackage = *PackageGuid;
  }
  gCurrentText = CurrentText;
  gNewText = NewText;
}

extern "C" EFI_STATUS EFIAPI ShowDeviceUpdateProgress(UINTN Completion)
{
  if ((gManager == nullptr) && EFI_ERROR(gBS->LocateProtocol(&gZrFirmwareUpdateManagerProtocolGuid, nullptr,
                                                             reinterpret_cast<VOID **>(&gManager)))) {
    gManager = nullptr;
    return EFI_NOT_READY;
  }
  EFI_STATUS Status = gManager->ShowUpdateProgress(
    &gPackage, ZR_DEVICE_PROGRESS_LINE_ID, ZR_DEVICE_PROGRESS_LINE_ID, ZR_DEVICE_PROGRESS_LINE_ID,
    ZR_DEVICE_PROGRESS_TITLE_ID, gCurrentText, gNewText, static_cast<UINT8>(Completion > 100 ? 100 : Completion), 0);
  gBS->Stall(kStallAfterStepUs);
  return Status;
}
