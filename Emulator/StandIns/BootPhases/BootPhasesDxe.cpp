/** @file
  The platform's boot-phase signals. The real platform raises them from its
  boot manager; here they come in a row at the first ReadyToBoot, when the
  consoles are up: PreBootTasksReady, DisplayReady, then LatePostPhase.
  Each is an interface-less protocol installed on a new handle and
  uninstalled at once.

  opt/zr/boot-phases = "none" leaves them out, for boots that must not see them.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/EventGroup.h>
#include <Library/DebugLib.h>
#include <Library/QemuFwCfgLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace {

VOID RaiseSignal(EFI_GUID *Signal, CONST CHAR8 *Name)
{
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = gBS->InstallProtocolInterface(&Handle, Signal, EFI_NATIVE_INTERFACE, nullptr);
  if (!EFI_ERROR(Status)) {
    gBS->UninstallProtocolInterface(Handle, Signal, nullptr);
  }
  DEBUG((DEBUG_INFO, "ZR-PHASE %a (%r)\n", Name, Status));
}

BOOLEAN SignalsWanted()
{
  FIRMWARE_CONFIG_ITEM Item = {};
  UINTN Size = 0;
  if (RETURN_ERROR(QemuFwCfgFindFile("opt/zr/boot-phases", &Item, &Size)) || (Size != 4)) {
    return TRUE;
  }
  CHAR8 Text[4] = {};
  QemuFwCfgSelectItem(Item);
  QemuFwCfgReadBytes(sizeof(Text), Text);
  return !((Text[0] == 'n') && (Text[1] == 'o') && (Text[2] == 'n') && (Text[3] == 'e'));
}

VOID EFIAPI OnReadyToBoot(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  if (!SignalsWanted()) {
    return;
  }
  // Each signal's listeners run before the next one is raised.
  EFI_TPL Old = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->RestoreTPL(TPL_APPLICATION);
  RaiseSignal(&gZrPreBootTasksReadySignalGuid, "PreBootTasksReady");
  RaiseSignal(&gZrDisplayReadySignalGuid, "DisplayReady");
  RaiseSignal(&gZrLatePostPhaseSignalGuid, "LatePostPhase");
  gBS->RaiseTPL(Old);
}

}  // namespace

extern "C" EFI_STATUS EFIAPI BootPhasesDxeEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  EFI_EVENT Event = nullptr;
  return gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnReadyToBoot, nullptr, &gEfiEventReadyToBootGuid, &Event);
}
