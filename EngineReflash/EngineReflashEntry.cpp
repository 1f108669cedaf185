/** @file
  Entry of EngineReflash: the ME status capture, the device registrations at
  PreBootTasksReadySignal, the recovery check at DisplayReadySignal and the
  SMBIOS marker at EndOfDxe.
**/

#include "EngineReflash.h"
#include "MeReplies.h"
#include "MeUpdateClient.h"

extern "C" {
#include <Guid/EventGroup.h>
#include <Library/DevFwUpdateLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

namespace EngineReflash {

namespace {

constexpr UINT32 kRegisterFlags = 5;

VOID RegisterMeDevice()
{
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *Manager = GetFirmwareUpdateManager();
  if (Manager == nullptr) {
    return;
  }
  MeImage::MeVersion Running = {};
  UINT32 Version =
    (MeClient::GetPartitionVersion(MeImage::kFtpr, &Running) == MeClient::kOk) ? MeReply::VersionDword(Running) : 0;
  EFI_GUID Guid = kMeImageGuid;
  Manager->RegisterDevice(&Guid, ZR_UPDATE_DEVICE_KIND, Version, ZR_UPDATE_DEVICE_COUNT, ZR_UPDATE_DEVICE_CLASS,
                          kRegisterFlags, const_cast<CHAR8 *>("Intel (R) Management Engine"),
                          const_cast<CHAR8 *>("MePending"), MeUpdateCallback);
}

VOID EFIAPI OnPreBootTasksReady(EFI_EVENT Event, VOID *)
{
  RegisterMeDevice();
  RegisterIshDevice();
  if (ReadBoardStrap() != 0xFF) {
    RegisterPdtDevice();
  }
  if (Event != nullptr) {
    gBS->CloseEvent(Event);
  }
}

VOID EFIAPI OnDisplayReady(EFI_EVENT Event, VOID *)
{
  if (Event != nullptr) {
    gBS->CloseEvent(Event);
  }
  MeRecoveryCheck();
  SetLocalUpdateRule(0);
}

}  // namespace

}  // namespace EngineReflash

extern "C" EFI_STATUS EFIAPI EngineReflashEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  using namespace EngineReflash;
  CaptureMeStatus();
  CachePlatformFeatureProtocol(nullptr, nullptr);
  CacheSmbios();
  CacheCryptoService();

  VOID *Registration = nullptr;
  EFI_STATUS Status = RegisterProtocolNotifyHandler(&gZrPreBootTasksReadySignalGuid, TPL_NOTIFY, OnPreBootTasksReady,
                                                    nullptr, &Registration);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  RunNowOrAtDisplayReady(OnDisplayReady);
  EFI_EVENT EndOfDxe = nullptr;
  gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, AppendMeSmbiosMarker, nullptr, &gEfiEndOfDxeEventGroupGuid,
                     &EndOfDxe);
  return EFI_SUCCESS;
}

// The package's string ids are fixed; the tools number them by order.
static_assert(STRING_TOKEN(STR_ME_TITLE) == EngineReflash::kStrMeTitle, "string 2");
static_assert(STRING_TOKEN(STR_ISH_TITLE) == EngineReflash::kStrIshTitle, "string 3");
static_assert(STRING_TOKEN(STR_RESERVED_4) == 4, "string 4");
static_assert(STRING_TOKEN(STR_EMPTY) == EngineReflash::kStrEmpty, "string 5");
static_assert(STRING_TOKEN(STR_RESERVED_6) == 6, "string 6");
static_assert(STRING_TOKEN(STR_RESTORE_FAILED_1) == EngineReflash::kStrRestoreFailed1, "string 7");
static_assert(STRING_TOKEN(STR_RESTORE_FAILED_2) == EngineReflash::kStrRestoreFailed2, "string 8");
static_assert(STRING_TOKEN(STR_RESTORE_FAILED_3) == EngineReflash::kStrRestoreFailed3, "string 9");
static_assert(STRING_TOKEN(STR_RESTORE_FAILED_4) == EngineReflash::kStrRestoreFailed4, "string 10");
static_assert(STRING_TOKEN(STR_UPDATE_FAILED_1) == EngineReflash::kStrUpdateFailed1, "string 11");
static_assert(STRING_TOKEN(STR_UPDATE_FAILED_2) == EngineReflash::kStrUpdateFailed2, "string 12");
static_assert(STRING_TOKEN(STR_CORRUPTION) == EngineReflash::kStrCorruption, "string 13");
static_assert(STRING_TOKEN(STR_DISABLED_1) == EngineReflash::kStrDisabled1, "string 14");
static_assert(STRING_TOKEN(STR_DISABLED_2) == EngineReflash::kStrDisabled2, "string 15");
static_assert(STRING_TOKEN(STR_DISABLED_3) == EngineReflash::kStrDisabled3, "string 16");
static_assert(STRING_TOKEN(STR_DISABLED_4) == EngineReflash::kStrDisabled4, "string 17");
static_assert(STRING_TOKEN(STR_CONTINUE_BOOT) == EngineReflash::kStrContinueBoot, "string 18");
static_assert(STRING_TOKEN(STR_CONTINUE_RESTORE) == EngineReflash::kStrContinueRestore, "string 19");
static_assert(STRING_TOKEN(STR_CONTINUE) == EngineReflash::kStrContinue, "string 20");
static_assert(STRING_TOKEN(STR_PDT_TITLE) == EngineReflash::kStrPdtTitle, "string 21");
static_assert(STRING_TOKEN(STR_PDT_NOTE) == EngineReflash::kStrPdtNote, "string 22");
