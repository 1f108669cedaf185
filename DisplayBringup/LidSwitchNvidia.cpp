/** @file
  The lid switch of an NVIDIA controller: when its poller starts, the first
  switch for a lid closed at start, and the UEFI switch, which reconnects
  the GOP's child (or the controller) to the target output.
**/

#include "DisplayBringup.h"

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/EdidDiscovered.h>
}

namespace Display {
namespace {

constexpr UINT32 kStepNvidiaPoller = 0x317;
constexpr UINT32 kNvidiaPanelAdr = 0x80010400;
constexpr UINT32 kTrace = 0xF0F00000;

EFI_HANDLE SwitchedHandle(EFI_HANDLE Controller)
{
  EFI_HANDLE Child = FindControllerChild(Controller);
  return (Child != nullptr) ? Child : Controller;
}

/// The first output that is not the panel.
BOOLEAN FirstNonPanel(const OutputList &Discovered, UINT32 *Target)
{
  for (UINTN Index = 0; Index < Discovered.Count; Index++) {
    if (Discovered.HasAdr[Index] && !AdrKindIs(Discovered.Adr[Index], kAdrKindInternalPanel)) {
      *Target = Discovered.Adr[Index];
      return TRUE;
    }
  }
  return FALSE;
}

VOID Reconnect(EFI_HANDLE Device, UINT32 Target)
{
  gBS->DisconnectController(Device, nullptr, nullptr);
  AdrPath Remaining = MakeAdrPath(Target);
  EFI_STATUS Status =
    gBS->ConnectController(Device, nullptr, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(&Remaining), TRUE);
  ReportProgress(kTrace + static_cast<UINT32>(Status & 0xFFFF));
}

}  // namespace

VOID InitialNvidiaSwitch(EFI_HANDLE Controller)
{
  OutputList Discovered = {};
  ListOutputs(&gEfiEdidDiscoveredProtocolGuid, Discovered);
  UINT32 Target = 0;
  if (FirstNonPanel(Discovered, &Target)) {
    Reconnect(SwitchedHandle(Controller), Target);
  }
}

extern "C" VOID EFIAPI NvidiaUefiSwitch(EFI_EVENT, VOID *Context)
{
  SwitchScope Switch;
  CurrentOutput Current = {};
  EFI_HANDLE Controller = static_cast<EFI_HANDLE>(Context);
  BOOLEAN &LidClosed = NvidiaLidClosed();
  if (!Switch.Entered() || (DriverBindingOf(Controller) == nullptr) ||
      !CommonSwitchStart(LidClosed, Current, &Switch.Picture)) {
    return;
  }
  EFI_HANDLE Device = SwitchedHandle(Controller);
  Switch.AtNotify([] {});
  ReportProgress(0xF0F0E004);
  UINT32 Target = kNvidiaPanelAdr;
  if (LidClosed) {
    gBS->DisconnectController(Device, nullptr, nullptr);
    gBS->ConnectController(Device, nullptr, nullptr, TRUE);
    OutputList Discovered = {};
    ListOutputs(&gEfiEdidDiscoveredProtocolGuid, Discovered);
    ReportProgress(kTrace + static_cast<UINT32>(Discovered.Count));
    if (Discovered.Count == 0) {
      ReportProgress(0xF0F0E005);
      return;
    }
    if (Discovered.Count < 2) {
      Switch.CancelTimer();
      Target = WaitForDisplay(Device, LidClosed, kNvidiaPanelAdr);
    } else if (!FirstNonPanel(Discovered, &Target)) {
      return;
    }
  } else {
    ReportProgress(0xF0F0E00A);
    if (Current.Adr == kNvidiaPanelAdr) {
      ReportProgress(0xF0F0E00B);
      return;
    }
  }
  ReportProgress(0xF0F0E00C);
  Reconnect(Device, Target);
  ReportProgress(0xF0F0E00D);
  FinishSwitch(Switch);
}

extern "C" VOID EFIAPI StartNvidiaLidPolling(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  VgaTable *Table = Inventory();
  if ((Table == nullptr) || (Table->HostBridgeIsIntel != 1)) {
    return;
  }
  const VgaRecord *Dgpu = RecordByVendor(Table, ZR_SLOT_KIND_DGPU, ZR_PCI_VENDOR_NVIDIA);
  BOOLEAN Igpu = (RecordByVendor(Table, ZR_SLOT_KIND_BUS0, ZR_PCI_VENDOR_INTEL) != nullptr);
  if ((Dgpu == nullptr) || (Igpu && !HybridGraphics())) {
    return;
  }
  ReportCheckpoint(kStepNvidiaPoller, FALSE);
  EFI_HANDLE Controller = reinterpret_cast<EFI_HANDLE>(static_cast<UINTN>(Dgpu->Handle));
  NvidiaLidClosed() = LidIsClosed();
  ZR_LEGACY_BIOS_PROTOCOL *Bios = LegacyBios();
  if ((BootType(0xFF) != ZR_BOOT_TYPE_LEGACY) || (Bios == nullptr)) {
    if (NvidiaLidClosed()) {
      InitialNvidiaSwitch(Controller);
    }
    StartLidTimer(NvidiaUefiSwitch, Controller);
  } else {
    StartNvidiaLegacy(Bios, NvidiaLidClosed());
    StartLidTimer(NvidiaLegacyTick, Controller);
  }
  ReportCheckpoint(kStepNvidiaPoller, TRUE);
}

}  // namespace Display
