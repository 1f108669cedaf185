/** @file
  The update callback: the bundle inside the manager's image is walked and
  every entry meant for the camera's method is applied, at TPL_APPLICATION.
  The outcome reaches the manager through ReportUpdateStatus only.
**/

#include "CameraFwUpdate.h"

#include <Zr/Tpl.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/FmpDeviceUpdateLib.h>
#include <Library/HiiLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

extern "C" UINT8 CameraFwUpdateStrings[];

namespace Camera {

BOOLEAN NextBundleEntry(Zr::ByteView Bundle, UINTN Offset, ZR_UPDATE_IMAGE_HEADER **Entry)
{
  if (!Bundle.Holds(Offset, sizeof(ZR_UPDATE_IMAGE_HEADER))) {
    return FALSE;
  }
  auto *Header = reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(const_cast<UINT8 *>(Bundle.Data() + Offset));
  UINT32 ImageSize = Header->Capsule.CapsuleImageSize;
  UINT32 HeaderSize = Header->Capsule.HeaderSize;
  // An entry that would not advance, or that reaches past the bundle, ends the walk.
  if ((ImageSize < sizeof(ZR_UPDATE_IMAGE_HEADER)) || !Bundle.Holds(Offset, ImageSize) ||
      (HeaderSize < sizeof(ZR_UPDATE_IMAGE_HEADER)) || (HeaderSize > ImageSize)) {
    return FALSE;
  }
  *Entry = Header;
  return TRUE;
}

VOID BroadcastCameraUpdated()
{
  EFI_HANDLE Handle = nullptr;
  if (!EFI_ERROR(gBS->InstallProtocolInterface(&Handle, &gZrCameraUpdatedSignalGuid, EFI_NATIVE_INTERFACE, nullptr))) {
    gBS->UninstallProtocolInterface(Handle, &gZrCameraUpdatedSignalGuid, nullptr);
  }
}

namespace {

constexpr UINTN kStepPauseUs = 50;

}  // namespace

VOID BeginCameraUpdate(CONST EFI_GUID &Device)
{
  SetDeviceUpdateProgressTexts(&gZrCameraStringsGuid, gCamera.CurrentText, gCamera.NewText);
  gCamera.Manager->ReportUpdateStatus(const_cast<EFI_GUID *>(&Device), gCamera.AttemptVersion,
                                      ZR_LAST_ATTEMPT_UNSUCCESSFUL, gCamera.CameraRecordVersion);
}

VOID ShowUnchangedProgress()
{
  for (UINTN Percent = 5; Percent <= 100; Percent += 5) {
    ShowDeviceUpdateProgress(Percent);
    gBS->Stall(kStepPauseUs);
  }
}

EFI_STATUS CompleteCameraUpdate(CONST EFI_GUID &Device, UINT8 Method)
{
  EFI_STATUS Status = gCamera.Manager->ReportUpdateStatus(const_cast<EFI_GUID *>(&Device), gCamera.AttemptVersion,
                                                          ZR_LAST_ATTEMPT_SUCCESS, gCamera.AttemptVersion);
  BroadcastCameraUpdated();
  RewriteCameraInfo(Method, gCamera.NewVersion);
  return Status;
}

EFI_STATUS ApplyCameraImages(Zr::ByteView Bundle, CONST EFI_GUID &Guid)
{
  Zr::ApplicationTplScope Tpl;
  EFI_STATUS Result = EFI_NOT_FOUND;
  ZR_UPDATE_IMAGE_HEADER *Entry = nullptr;
  for (UINTN Offset = 0; (Offset < Bundle.Size()) && NextBundleEntry(Bundle, Offset, &Entry);
       Offset += Entry->Capsule.CapsuleImageSize) {
    PcdSet64S(PcdCurrentUpdateImage, reinterpret_cast<UINT64>(Entry));
    // Entries lie at any offset of the bundle: compared byte-wise.
    if (CompareMem(&Entry->Capsule.CapsuleGuid, &Guid, sizeof(EFI_GUID)) != 0) {
      continue;
    }
    if (CompareGuid(&Guid, &gZrCameraDirectImageGuid)) {
      Result = UpdateCameraDirect(Entry, Entry->Capsule.CapsuleImageSize);
      continue;
    }
    if ((gCamera.FmpDriverImage == nullptr) &&
        (EFI_ERROR(StartVendorFmpDriver()) || (gCamera.FmpDriverImage == nullptr))) {
      continue;
    }
    gCamera.NewVersion = Entry->Version;
    SetVersionText(&gCamera.NewText, gCamera.NewVersion);
    Result = UpdateCameraViaFmp(reinterpret_cast<UINT8 *>(Entry) + Entry->Capsule.HeaderSize,
                                Entry->Capsule.CapsuleImageSize - Entry->Capsule.HeaderSize);
  }
  return Result;
}

EFI_STATUS EFIAPI CameraUpdateCallback(ZR_UPDATE_IMAGE_HEADER *Image)
{
  if (Image == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (gCamera.Strings == nullptr) {
    gCamera.Strings = HiiAddPackages(&gZrCameraStringsGuid, nullptr, CameraFwUpdateStrings, nullptr);
    if (gCamera.Strings == nullptr) {
      return EFI_NOT_READY;
    }
  }
  SetDeviceUpdateProgressTexts(&gZrCameraStringsGuid, nullptr, nullptr);
  gCamera.AttemptVersion = Image->Version;
  UINT32 HeaderSize = Image->Capsule.HeaderSize;
  UINT32 ImageSize = Image->Capsule.CapsuleImageSize;
  if (HeaderSize > ImageSize) {
    return EFI_SUCCESS;  // nothing inside
  }
  Zr::ByteView Bundle(reinterpret_cast<CONST UINT8 *>(Image) + HeaderSize, ImageSize - HeaderSize);
  if (CompareGuid(&Image->Capsule.CapsuleGuid, &gZrCameraDirectImageGuid)) {
    ApplyCameraImages(Bundle, gZrCameraDirectImageGuid);
  } else if (CompareGuid(&Image->Capsule.CapsuleGuid, &gZrCameraFmpImageGuid)) {
    ApplyCameraImages(Bundle, gZrCameraFmpImageGuid);
  }
  return EFI_SUCCESS;
}

}  // namespace Camera
