/** @file
  The lid switch of an AMD controller: when its poller starts and the UEFI
  switch through the GOP driver's own Start with the target output.
**/

#include "DisplayBringup.h"

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/DriverBinding.h>
#include <Protocol/EdidActive.h>
#include <Protocol/EdidDiscovered.h>
}

namespace Display {
namespace {

constexpr UINT32 kStepAmdPoller = 0x313;
constexpr UINT32 kAmdPanelAdr = 0x80010400;
constexpr UINT32 kTrace = 0xF0F00000;

const VgaRecord *PolledAmd(const VgaTable *Table)
{
  if (Table->HostBridgeIsIntel == 1) {
    return DrivenAmdDgpu(Table);
  }
  const VgaRecord *Bus0 = RecordByVendor(Table, ZR_SLOT_KIND_BUS0, ZR_PCI_VENDOR_AMD);
  return (Bus0 != nullptr) ? Bus0 : RecordByVendor(Table, ZR_SLOT_KIND_DGPU, ZR_PCI_VENDOR_AMD);
}

}  // namespace

const VgaRecord *DrivenAmdDgpu(const VgaTable *Table)
{
  const VgaRecord *Dgpu = RecordByVendor(Table, ZR_SLOT_KIND_DGPU, ZR_PCI_VENDOR_AMD);
  BOOLEAN Igpu = (RecordByVendor(Table, ZR_SLOT_KIND_BUS0, ZR_PCI_VENDOR_INTEL) != nullptr);
  return ((Dgpu != nullptr) && (!Igpu || HybridGraphics())) ? Dgpu : nullptr;
}

extern "C" VOID EFIAPI AmdUefiSwitch(EFI_EVENT, VOID *Context)
{
  SwitchScope Switch;
  CurrentOutput Current = {};
  EFI_HANDLE Controller = static_cast<EFI_HANDLE>(Context);
  EFI_DRIVER_BINDING_PROTOCOL *Binding = DriverBindingOf(Controller);
  BOOLEAN &LidClosed = AmdLidClosed();
  if (!Switch.Entered() || (Binding == nullptr) || !CommonSwitchStart(LidClosed, Current, &Switch.Picture) ||
      (Current.Adr == 0)) {
    return;  // without an _ADR of the current output there is nothing to compare
  }
  Switch.AtNotify([] {});
  UINT32 Target = kAmdPanelAdr;
  if (!LidClosed) {
    if (Current.Adr == kAmdPanelAdr) {
      return;
    }
  } else {
    Binding->Start(Binding, Controller, nullptr);
    OutputList Discovered = {};
    ListOutputs(&gEfiEdidDiscoveredProtocolGuid, Discovered);
    ReportProgress(kTrace + static_cast<UINT32>(Discovered.Count));
    BOOLEAN Found = FALSE;
    for (UINTN Index = 0; (Index < Discovered.Count) && !Found; Index++) {
      if (Discovered.HasAdr[Index] && (Discovered.Adr[Index] != kAmdPanelAdr)) {
        Target = Discovered.Adr[Index];
        Found = TRUE;
      }
    }
    if (!Found) {
      return;
    }
  }
  AdrPath Remaining = MakeAdrPath(Target);
  Binding->Start(Binding, Controller, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(&Remaining));
  OutputList Active = {};
  ListOutputs(&gEfiEdidActiveProtocolGuid, Active);
  if (Active.Count != 0) {
    EFI_HANDLE Last = Active.Handles[Active.Count - 1];
    gBS->ConnectController(Controller, nullptr, DevicePathOf(Last), TRUE);
    EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = nullptr;
    if (!EFI_ERROR(gBS->HandleProtocol(Last, &gEfiGraphicsOutputProtocolGuid, reinterpret_cast<VOID **>(&Gop)))) {
      ShowKeptPicture(Gop, Switch.Picture);
    }
  }
  ReportProgress(0xF0F000FF);
}

extern "C" VOID EFIAPI StartAmdLidPolling(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  VgaTable *Table = Inventory();
  const VgaRecord *Amd = (Table != nullptr) ? PolledAmd(Table) : nullptr;
  if (Amd == nullptr) {
    return;
  }
  ReportCheckpoint(kStepAmdPoller, FALSE);
  EFI_HANDLE Controller = reinterpret_cast<EFI_HANDLE>(static_cast<UINTN>(Amd->Handle));
  AmdLidClosed() = LidIsClosed();
  if (BootType() == ZR_BOOT_TYPE_UEFI) {
    StartLidTimer(AmdUefiSwitch, Controller);
  } else if (LegacyBios() != nullptr) {
    StartAmdLegacy(LegacyBios(), AmdLidClosed());
    StartLidTimer(AmdLegacyTick, Controller);
  }
  ReportCheckpoint(kStepAmdPoller, TRUE);
}

}  // namespace Display
