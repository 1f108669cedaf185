/** @file
  Entry of TypeCPdUpdate: once the platform's controller inventory is there,
  the controllers are registered, PdFirmwareUpdateProtocol is installed and
  recovery is scheduled for controllers whose firmware is not running.
**/

#include "TypeCPdUpdate.h"

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
}

namespace TypeCPd {

namespace {

VOID EFIAPI TypeCUpdaterStart(EFI_EVENT Event, VOID *)
{
  UINTN Count = 0;
  ZR_PD_CONTROLLER_RECORD *Records = nullptr;
  EFI_STATUS Status = GetControllersCached(&Count, &Records);
  if (EFI_ERROR(Status)) {
    return;  // the inventory may still come; the notification stays
  }
  if (Event != nullptr) {
    gBS->CloseEvent(Event);
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    HandshakeAround(Records[Index], kHandshakeBefore);
  }
  if (!EFI_ERROR(RegisterPdDevices(Count, Records))) {
    InstallPdFirmwareUpdateProtocol();
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    HandshakeAround(Records[Index], kHandshakeAfter);
  }
  ScheduleRecovery();
}

}  // namespace

}  // namespace TypeCPd

extern "C" EFI_STATUS EFIAPI TypeCPdUpdateEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  VOID *Inventory = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gZrPdControllerInventoryProtocolGuid, nullptr, &Inventory))) {
    TypeCPd::TypeCUpdaterStart(nullptr, nullptr);
    return EFI_SUCCESS;
  }
  EFI_EVENT Event = nullptr;
  EFI_STATUS Status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, TypeCPd::TypeCUpdaterStart, nullptr, &Event);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  VOID *Registration = nullptr;
  Status = gBS->RegisterProtocolNotify(&gZrPdControllerInventoryProtocolGuid, Event, &Registration);
  if (EFI_ERROR(Status)) {
    gBS->CloseEvent(Event);
  }
  return Status;
}

// The update flow shows these by number; the tools number them by order.
static_assert(STRING_TOKEN(STR_TITLE) == 2, "string 2");
static_assert(STRING_TOKEN(STR_CONTROLLER_NAME) == 3, "string 3");
static_assert(STRING_TOKEN(STR_FAILED_BELOW) == 4, "string 4");
static_assert(STRING_TOKEN(STR_EMPTY) == 5, "string 5");
static_assert(STRING_TOKEN(STR_INFO_1) == 6, "string 6");
static_assert(STRING_TOKEN(STR_INFO_2) == 7, "string 7");
static_assert(STRING_TOKEN(STR_INFO_3) == 8, "string 8");
static_assert(STRING_TOKEN(STR_INFO_4) == 9, "string 9");
static_assert(STRING_TOKEN(STR_INFO_5) == 10, "string 10");
static_assert(STRING_TOKEN(STR_INFO_6) == 11, "string 11");
static_assert(STRING_TOKEN(STR_INFO_7) == 12, "string 12");
static_assert(STRING_TOKEN(STR_INFO_8) == 13, "string 13");
static_assert(STRING_TOKEN(STR_INFO_9) == 14, "string 14");
static_assert(STRING_TOKEN(STR_INFO_10) == 15, "string 15");
static_assert(STRING_TOKEN(STR_INFO_11) == 16, "string 16");
static_assert(STRING_TOKEN(STR_INFO_15) == 17, "string 17");
static_assert(STRING_TOKEN(STR_INFO_12) == 18, "string 18");
static_assert(STRING_TOKEN(STR_INFO_13) == 19, "string 19");
static_assert(STRING_TOKEN(STR_INFO_14) == 20, "string 20");
