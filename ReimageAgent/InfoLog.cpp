/** @file
  What a run leaves in OsRecoveryInfoLog: the kept manifests, the stage
  that failed and whether the embedded device was refreshed. The variable
  is only updated when it exists, and always with the size it has.
**/

#include <Zr/Pool.h>

#include "InfoLogRecord.h"
#include "ReimageAgent.h"

extern "C" {
#include <Library/UefiRuntimeServicesTableLib.h>
}

namespace Recovery {
namespace {

constexpr UINT32 kInfoLogAttributes =
  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

template <typename Change>
EFI_STATUS UpdateInfoLog(Change Edit)
{
  CHAR16 *Name = Wide(ZR_OS_RECOVERY_INFO_LOG_NAME);
  UINTN Size = 0;
  EFI_STATUS Status = gRT->GetVariable(Name, &gZrOsRecoveryInfoLogGuid, nullptr, &Size, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return (Status == EFI_SUCCESS) ? EFI_NOT_FOUND : Status;
  }
  Zr::PoolPtr<UINT8> Stored = Zr::AllocateZeroed<UINT8>(Size);
  if (!Stored) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = gRT->GetVariable(Name, &gZrOsRecoveryInfoLogGuid, nullptr, &Size, Stored.Get());
  if (EFI_ERROR(Status)) {
    return Status;
  }
  EditInfoLog(Zr::MutableByteView(Stored.Get(), Size), Edit);
  return gRT->SetVariable(Name, &gZrOsRecoveryInfoLogGuid, kInfoLogAttributes, Size, Stored.Get());
}

}  // namespace

EFI_STATUS RecordManifestList()
{
  LoggedManifest Logged[ZR_OS_RECOVERY_MAX_MANIFESTS] = {};
  UINTN Count = 0;
  ManifestRecord *CONST *List = ManifestList(&Count);
  for (UINTN Index = 0; (Index < Count) && (Index < Zr::CountOf(Logged)); Index++) {
    Logged[Index] = {List[Index]->AgentVersion, List[Index]->Source};
  }
  return UpdateInfoLog(
    [&](ZR_OS_RECOVERY_INFO_LOG &Record) { SetManifestList(Record, Zr::Span<CONST LoggedManifest>(Logged, Count)); });
}

EFI_STATUS RecordFailureStage(UINT32 Stage)
{
  return UpdateInfoLog([Stage](ZR_OS_RECOVERY_INFO_LOG &Record) { Record.FailureStage = Stage; });
}

EFI_STATUS RecordEmbeddedDeviceUpdated()
{
  return UpdateInfoLog([](ZR_OS_RECOVERY_INFO_LOG &Record) { Record.EmbeddedDeviceUpdated = 1; });
}

}  // namespace Recovery
