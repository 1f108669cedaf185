/** @file
  The board's configuration tool outside SMM: at ReadyToBoot it lists every
  setting of the SMM registry with its live and "F10Repset" values, makes
  the writes fw_cfg asks for, and lists again. One line a setting:
    ZR-SETTING <pass> id=<id> name=<name> live=<v> repset=<v> readonly=<0|1>
  fw_cfg "opt/zr/setting-write-live" and "opt/zr/setting-write-repset":
  number, setting id << 8 | value.
**/

#include <Zr/Cxx.h>

#include "SettingsRequest.h"

extern "C" {
#include <Guid/EventGroup.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/QemuFwCfgSimpleParserLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/SmmCommunication.h>
}

namespace {

EFI_GUID gRequestGuid = ZR_BOARD_SETTINGS_REQUEST_GUID;

struct Message {
  EFI_GUID HeaderGuid;
  UINTN MessageLength;
  ZR_BOARD_SETTINGS_REQUEST Request;
};

EFI_STATUS Call(ZR_BOARD_SETTINGS_REQUEST &Request)
{
  Message *M = nullptr;
  EFI_STATUS Status = AcquireCommBuffer(reinterpret_cast<VOID **>(&M), sizeof(Message));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  CopyGuid(&M->HeaderGuid, &gRequestGuid);
  M->MessageLength = sizeof(M->Request);
  Request.Status = EFI_NOT_STARTED;
  CopyMem(&M->Request, &Request, sizeof(Request));
  UINTN Size = sizeof(*M);
  Status = SmmCommunicateAndRecycle(M, &Size);
  CopyMem(&Request, &M->Request, sizeof(Request));
  ReleaseCommBuffers();
  return EFI_ERROR(Status) ? Status : Request.Status;
}

UINT32 Count()
{
  ZR_BOARD_SETTINGS_REQUEST R = {};
  R.Command = SettingsCount;
  return EFI_ERROR(Call(R)) ? 0 : R.Count;
}

INTN ReadValue(UINT32 Index, BOOLEAN Repset)
{
  ZR_BOARD_SETTINGS_REQUEST R = {};
  R.Command = SettingGet;
  R.Index = Index;
  R.Repset = Repset ? 1 : 0;
  return EFI_ERROR(Call(R)) ? -1 : R.Value;
}

VOID List(CONST CHAR8 *Pass)
{
  UINT32 Total = Count();
  for (UINT32 Index = 0; Index < Total; Index++) {
    ZR_BOARD_SETTINGS_REQUEST R = {};
    R.Command = SettingDescribe;
    R.Index = Index;
    if (EFI_ERROR(Call(R))) {
      continue;
    }
    DEBUG((DEBUG_INFO, "ZR-SETTING %a id=%lu name=%s live=%d repset=%d readonly=%u\n", Pass, R.SettingId, R.Name,
           ReadValue(Index, FALSE), ReadValue(Index, TRUE), R.ReadOnly));
  }
  DEBUG((DEBUG_INFO, "ZR-SETTING %a count=%u\n", Pass, Total));
}

VOID Write(CONST CHAR8 *Item, BOOLEAN Repset)
{
  UINT64 Request = 0;
  if (RETURN_ERROR(QemuFwCfgParseUint64(Item, FALSE, &Request))) {
    return;
  }
  UINT64 Id = Request >> 8;
  UINT32 Total = Count();
  for (UINT32 Index = 0; Index < Total; Index++) {
    ZR_BOARD_SETTINGS_REQUEST R = {};
    R.Command = SettingDescribe;
    R.Index = Index;
    if (EFI_ERROR(Call(R)) || (R.SettingId != Id)) {
      continue;
    }
    R.Command = SettingSet;
    R.Repset = Repset ? 1 : 0;
    R.Value = static_cast<UINT8>(Request);
    EFI_STATUS Status = Call(R);
    DEBUG((DEBUG_INFO, "ZR-SETTING write id=%lu repset=%d value=%u status=%r\n", Id, Repset, R.Value, Status));
    return;
  }
  DEBUG((DEBUG_INFO, "ZR-SETTING write id=%lu status=%r\n", Id, EFI_NOT_FOUND));
}

VOID EFIAPI OnReadyToBoot(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  List("before");
  Write("opt/zr/setting-write-live", FALSE);
  Write("opt/zr/setting-write-repset", TRUE);
  List("after");
}

}  // namespace

extern "C" EFI_STATUS EFIAPI SettingsClientEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  EFI_EVENT Event = nullptr;
  return gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnReadyToBoot, nullptr, &gEfiEventReadyToBootGuid, &Event);
}
