/** @file
  The ME update: the update manager's callback, the shared flash of normal
  updates and restores, its progress screen and the wait for the ME's final
  verdict.
**/

#include <Zr/Tpl.h>

#include "EngineReflash.h"
#include "MeReplies.h"
#include "MeUpdateClient.h"
#include "UpdateImages.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DevFwUpdateLib.h>
#include <Library/DevicePathLib.h>
#include <Library/HiiLib.h>
#include <Library/PcdLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/PlatformBds.h>
}

namespace EngineReflash {

CONST EFI_GUID kMeImageGuid = {0xDA876D4B, 0x4345, 0x4936, {0x93, 0x14, 0xEC, 0x9D, 0x65, 0x5F, 0xFD, 0x96}};

constinit UpdateContext gContext = {};

namespace {

constexpr UINTN kPollStallUs = 250'000;
constexpr UINTN kPollMarkMs = 30000;
constexpr UINTN kPollStepMs = 250;
constexpr UINTN kFirstPollStallUs = 100'000;
constexpr UINTN kSameVersionStepUs = 50;
constexpr UINT32 kRuleEnabled = 1;

VOID ReportMe(UINT32 Attempt, UINT32 Status, UINT32 Current)
{
  if (gContext.Manager != nullptr) {
    gContext.Manager->ReportUpdateStatus(const_cast<EFI_GUID *>(&kMeImageGuid), Attempt, Status, Current);
  }
}

}  // namespace

CHAR16 *VersionText(const MeImage::MeVersion &Version)
{
  constexpr UINTN kChars = 32;
  Zr::PoolPtr<CHAR16> Text = Zr::AllocateZeroed<CHAR16>(kChars);
  if (Text) {
    UnicodeSPrint(Text.Get(), kChars * sizeof(CHAR16), u"%d.%d.%d.%d"_c16, Version.Major, Version.Minor, Version.Hotfix,
                  Version.Build);
  }
  return Text.Release();
}

VOID ReleaseVersionTexts()
{
  for (CHAR16 *&Text : gContext.VersionTexts) {
    FreeAndNull(reinterpret_cast<VOID **>(&Text));
  }
}

EFI_STATUS PrepareUpdateContext()
{
  gContext.Manager = GetFirmwareUpdateManager();
  if (gContext.Manager == nullptr) {
    return EFI_NOT_FOUND;
  }
  MeImage::MeVersion Running = {};
  if (MeClient::GetPartitionVersion(MeImage::kFtpr, &Running) != MeClient::kOk) {
    Running = {};
  }
  FreeAndNull(reinterpret_cast<VOID **>(&gContext.VersionTexts[0]));
  gContext.VersionTexts[0] = VersionText(Running);
  Zr::PoolPtr<EFI_HII_HANDLE> Handles(HiiGetHiiHandles(&gZrMeUpdateStringsGuid));
  if (!Handles || (Handles[0] == nullptr)) {
    HiiAddPackages(&gZrMeUpdateStringsGuid, gImageHandle, EngineReflashStrings, nullptr);
  }
  return EFI_SUCCESS;
}

VOID ShowPercent(UINT8 Percent)
{
  if ((gContext.Manager == nullptr) || (Percent == gContext.LastPercent)) {
    return;
  }
  gContext.LastPercent = Percent;
  BOOLEAN Ish = gContext.Mode == kModeIsh;
  gContext.Manager->ShowUpdateProgress(&gZrMeUpdateStringsGuid, kStrEmpty, kStrEmpty, kStrEmpty,
                                       Ish ? kStrIshTitle : kStrMeTitle, gContext.VersionTexts[Ish ? 2 : 0],
                                       gContext.VersionTexts[Ish ? 3 : 1], Percent,
                                       Ish ? 0 : static_cast<UINT8>(gContext.Recovery));
}

VOID ShowMeUpdateProgress(UINTN Done, UINTN Total)
{
  if (Total != 0) {
    ShowPercent(static_cast<UINT8>(MIN(Done * 50 / Total, 100u)));
  }
}

EFI_STATUS WaitForUpdateEnd(BOOLEAN StallFirst)
{
  if (StallFirst) {
    gBS->Stall(kFirstPollStallUs);
  }
  UINTN WaitedMs = 0;
  UINT32 PercentAtMark = 0;
  for (;;) {
    BOOLEAN InProgress = FALSE;
    UINT32 Percent = 0, Reset = 0;
    MeClient::Code Final = MeClient::kOk;
    if (MeClient::FwuGetStatus(&InProgress, &Percent, &Final, &Reset) != MeClient::kOk) {
      return EFI_DEVICE_ERROR;
    }
    if (!InProgress) {
      // The update is over; only a final status of 0 means it took.
      if (Final != MeClient::kOk) {
        DEBUG((DEBUG_ERROR, "ME update ended with client code %u\n", Final));
        return EFI_DEVICE_ERROR;
      }
      ShowPercent(100);
      return EFI_SUCCESS;
    }
    ShowPercent(static_cast<UINT8>(50 + MIN(Percent, 100u) / 2));
    gBS->Stall(kPollStallUs);
    WaitedMs += kPollStepMs;
    if (WaitedMs >= kPollMarkMs) {
      if (Percent == PercentAtMark) {
        return EFI_TIMEOUT;
      }
      PercentAtMark = Percent;
      WaitedMs = 0;
    }
  }
}

namespace {

EFI_STATUS FlashMeImage(Zr::ByteView Payload)
{
  UINT32 NewDword = 0, RunningDword = 0;
  EFI_STATUS Status = EFI_SUCCESS;
  UINT32 Rule = 0;
  MeImage::MeVersion Running = {}, New = {};
  BOOLEAN RuleOk = (MeClient::GetLocalUpdateRule(&Rule) == MeClient::kOk) && (Rule == kRuleEnabled);
  if (!RuleOk) {
    Status = EFI_DEVICE_ERROR;
  } else {
    MeClient::GetPartitionVersion(MeImage::kFtpr, &Running);
    RunningDword = MeReply::VersionDword(Running);
    if (MeImage::GetImagePartitionVersion(Payload, MeImage::kFtpr, &New) != MeClient::kOk) {
      Status = EFI_DEVICE_ERROR;
    } else {
      FreeAndNull(reinterpret_cast<VOID **>(&gContext.VersionTexts[1]));
      gContext.VersionTexts[1] = VersionText(New);
      NewDword = MeReply::VersionDword(New);
    }
  }

  if (!EFI_ERROR(Status) && MeReply::SameVersion(New, Running) && (PcdGet8(PcdMeState) == kMeStateNormal)) {
    for (UINT8 Percent = 1; Percent <= 100; Percent++) {
      ShowPercent(Percent);
      gBS->Stall(kSameVersionStepUs);
    }
  } else if (!EFI_ERROR(Status)) {
    Status = (MeClient::FwuFullUpdate(Payload, ShowMeUpdateProgress) == MeClient::kOk) ? WaitForUpdateEnd(TRUE)
                                                                                       : EFI_DEVICE_ERROR;
  }

  BOOLEAN Ok = !EFI_ERROR(Status);
  ReportMe(NewDword, Ok ? ZR_LAST_ATTEMPT_SUCCESS : ZR_LAST_ATTEMPT_UNSUCCESSFUL, Ok ? NewDword : RunningDword);
  ReleaseVersionTexts();
  return Status;
}

}  // namespace

EFI_STATUS UpdateMeFirmware(VOID *Image, UINTN Size, BOOLEAN Recovery)
{
  gContext.Recovery = Recovery;
  gContext.LastPercent = 0;
  if (IsFastBootActive()) {
    ConnectUsbHostsOnce();
  }
  EFI_STATUS Status = PrepareUpdateContext();
  if (EFI_ERROR(Status)) {
    return Status;
  }

  Status = EFI_NOT_FOUND;
  if ((Image != nullptr) && (Size > ZR_UPDATE_IMAGE_FIXED_PAYLOAD_OFFSET)) {
    Status = Recovery ? gContext.Manager->VerifyImage(static_cast<ZR_UPDATE_IMAGE_HEADER *>(Image), Size) : EFI_SUCCESS;
  }
  if (EFI_ERROR(Status)) {
    LogMeEvent(kEventImageInvalid);
  } else {
    Zr::ByteView Payload(static_cast<CONST UINT8 *>(Image) + ZR_UPDATE_IMAGE_FIXED_PAYLOAD_OFFSET,
                         Size - ZR_UPDATE_IMAGE_FIXED_PAYLOAD_OFFSET);
    SetMeRecoveryState(kStateUpdateStarted);
    SignalFirmwareUpdateActive(TRUE);
    SetLocalUpdateRule(1);
    gContext.Mode = kModeMe;
    {
      Zr::RaisedTplScope Raised(TPL_NOTIFY);
      Status = FlashMeImage(Payload);
    }
    gContext.Mode = kModeIdle;
    if (EFI_ERROR(Status)) {
      SetMeRecoveryState(kStateUpdateFailed);
      LogMeEvent(kEventFlashFailed);
    }
  }

  if (EFI_ERROR(Status)) {
    DEBUG((DEBUG_ERROR, "ME update failed: %r\n", Status));
    ShowUpdateFailedNotice(Recovery);
  } else {
    SetMeRecoveryState(kStateUpdateFinished);
    LogMeEvent(kEventFlashSucceeded);
  }
  SignalFirmwareUpdateActive(FALSE);
  ReleaseVersionTexts();  // also when nothing was flashed
  return Status;
}

VOID ConnectBootDevices()
{
  if (!IsFastBootActive()) {
    return;
  }
  ConnectNvmeControllers(TRUE);
  ZR_PLATFORM_BDS_PROTOCOL *Bds = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrPlatformBdsProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Bds))) ||
      (Bds->BootDevicePath == nullptr) || (Bds->ConnectList == nullptr)) {
    return;
  }
  for (ZR_BDS_CONNECT_ENTRY *Entry = Bds->ConnectList; Entry->DevicePath != nullptr; Entry++) {
    if (Entry->DevicePath != Bds->BootDevicePath) {
      continue;
    }
    EFI_DEVICE_PATH_PROTOCOL *Remaining = Bds->BootDevicePath;
    EFI_HANDLE Handle = nullptr;
    if (!EFI_ERROR(gBS->LocateDevicePath(&gEfiDevicePathProtocolGuid, &Remaining, &Handle))) {
      gBS->ConnectController(Handle, nullptr, nullptr, TRUE);
    }
    return;
  }
}

EFI_STATUS EFIAPI MeUpdateCallback(ZR_UPDATE_IMAGE_HEADER *Image)
{
  ConnectBootDevices();
  if (Image == nullptr) {
    return EFI_SUCCESS;
  }
  if (!CompareGuid(&Image->Capsule.CapsuleGuid, &kMeImageGuid)) {
    return EFI_UNSUPPORTED;
  }
  BOOLEAN Enabled = IsMeEnabled(), Override = IsDescriptorOverrideActive(), Rollback = IsRollbackAllowed();
  if (!Enabled || Override || !Rollback) {
    DEBUG((DEBUG_INFO, "ME update not allowed now: enabled %d, descriptor override %d, rollback allowed %d\n", Enabled,
           Override, Rollback));
    return EFI_SUCCESS;
  }
  return UpdateMeFirmware(Image, Image->Capsule.CapsuleImageSize, FALSE);
}

}  // namespace EngineReflash
