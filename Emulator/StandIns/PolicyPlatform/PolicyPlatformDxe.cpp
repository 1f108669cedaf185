/** @file
  The board's platform services around the boot-time policies: the cover
  sensor and store, the recall list, power control and platform events;
  and, at ReadyToBoot, the evidence the policies leave (the DMAR table and
  the PCR 7 action events) as debug-log lines.
**/

#include "PolicyPlatform.h"

extern "C" {
#include <Guid/EventGroup.h>
#include <Library/QemuFwCfgLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace {

VOID EFIAPI OnReadyToBoot(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  DumpPolicyEvidence();
}

}  // namespace

UINT8 HexValue(CHAR8 Character)
{
  if ((Character >= '0') && (Character <= '9')) {
    return static_cast<UINT8>(Character - '0');
  }
  if ((Character >= 'a') && (Character <= 'f')) {
    return static_cast<UINT8>(Character - 'a' + 10);
  }
  if ((Character >= 'A') && (Character <= 'F')) {
    return static_cast<UINT8>(Character - 'A' + 10);
  }
  return 0;
}

BOOLEAN ReadFwCfgText(CONST CHAR8 *File, CHAR8 *Buffer, UINTN Capacity, UINTN *Size)
{
  FIRMWARE_CONFIG_ITEM Item = {};
  if (RETURN_ERROR(QemuFwCfgFindFile(File, &Item, Size)) || (*Size > Capacity)) {
    return FALSE;
  }
  QemuFwCfgSelectItem(Item);
  QemuFwCfgReadBytes(*Size, Buffer);
  return TRUE;
}

extern "C" EFI_STATUS EFIAPI PolicyPlatformDxeEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  InstallCoverPlatform();
  InstallBatteryPlatform();
  // After the policies' own ReadyToBoot work (TPL_NOTIFY), so it sees their result.
  EFI_EVENT Event = nullptr;
  gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnReadyToBoot, nullptr, &gEfiEventReadyToBootGuid, &Event);
  return EFI_SUCCESS;
}
