/** @file
  The lid switch of the integrated Intel controller: when its poller
  starts, the marks at the GOP's start, and the two UEFI variants (the
  driver reconnects the GOP to the target output, or the GOP switches by
  itself from the lid state).
**/

#include "DisplayBringup.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/EdidActive.h>
#include <Protocol/EdidDiscovered.h>
}

namespace Display {
namespace {

constexpr UINT32 kStepIntelPoller = 0x311;
constexpr UINT32 kStepGopStart = 0x312;
constexpr UINT32 kIntelPanelAdr = 0x80011400;
constexpr UINT32 kTrace = 0xF0F00000;
constexpr UINTN kWaitStepUs = 100000;

constinit EFI_HANDLE mMarkerHandle = nullptr;

const VgaRecord *IntelIgpu(const VgaTable *Table)
{
  return RecordByVendor(Table, ZR_SLOT_KIND_BUS0, ZR_PCI_VENDOR_INTEL);
}

EFI_HANDLE HandleOf(const VgaRecord &Record)
{
  return reinterpret_cast<EFI_HANDLE>(static_cast<UINTN>(Record.Handle));
}

VOID TraceStatus(EFI_STATUS Status)
{
  ReportProgress(kTrace + static_cast<UINT32>(Status & 0xFFFF));
}

/// The outputs after a reconnect: the first external one, else the last seen.
BOOLEAN PickExternal(const OutputList &Discovered, UINT32 *Target)
{
  BOOLEAN Any = FALSE;
  for (UINTN Index = 0; Index < Discovered.Count; Index++) {
    if (!Discovered.HasAdr[Index]) {
      continue;
    }
    ReportProgress(kTrace | (Discovered.Adr[Index] & 0xFFF));
    *Target = Discovered.Adr[Index];
    Any = TRUE;
    if (AdrKindIs(Discovered.Adr[Index], kAdrKindExternal)) {
      return TRUE;
    }
  }
  return Any;
}

}  // namespace

extern "C" VOID EFIAPI IntelUefiSwitchA(EFI_EVENT, VOID *Context)
{
  SwitchScope Switch;
  CurrentOutput Current = {};
  BOOLEAN &LidClosed = IntelLidClosed();
  if (!Switch.Entered() || !CommonSwitchStart(LidClosed, Current, &Switch.Picture)) {
    return;
  }
  EFI_HANDLE Igpu = static_cast<EFI_HANDLE>(Context);
  Switch.AtNotify([&] { WriteLidClosedState(LidClosed ? 1 : 0); });
  ReportProgress(0xF0F0E004);
  UINT32 Target = kIntelPanelAdr;
  if (LidClosed) {
    ReportProgress(0xF0F0E005);
    gBS->DisconnectController(Igpu, nullptr, nullptr);
    TraceStatus(gBS->ConnectController(Igpu, nullptr, nullptr, TRUE));
    OutputList Discovered = {};
    ListOutputs(&gEfiEdidDiscoveredProtocolGuid, Discovered);
    ReportProgress(kTrace + static_cast<UINT32>(Discovered.Count));
    if (Discovered.Count < 2) {
      Switch.CancelTimer();
      Target = WaitForDisplay(Igpu, LidClosed, kIntelPanelAdr);
    } else {
      PickExternal(Discovered, &Target);
    }
  } else {
    ReportProgress(0xF0F0E00A);
    ReportProgress(kTrace | (kIntelPanelAdr & 0xFFF));
    if (Current.Adr == kIntelPanelAdr) {
      ReportProgress(0xF0F0E00B);
      return;
    }
  }
  ReportProgress(0xF0F0E00C);
  Switch.AtNotify([] { WriteLidClosedState(LidIsClosed() ? 1 : 0); });
  gBS->DisconnectController(Igpu, nullptr, nullptr);
  AdrPath Remaining = MakeAdrPath(Target);
  TraceStatus(gBS->ConnectController(Igpu, nullptr, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(&Remaining), TRUE));
  ReportProgress(0xF0F0E00D);
  CurrentOutput After = {};
  if (FindCurrentOutput(After)) {
    ReportProgress(kTrace | (After.Adr & 0xFFF));
  }
  FinishSwitch(Switch);
}

extern "C" VOID EFIAPI IntelUefiSwitchB(EFI_EVENT, VOID *)
{
  if (LocateInterface(&gZrLidClosedAtBootMarkerGuid) != nullptr) {
    return;
  }
  SwitchScope Switch;
  CurrentOutput Start = {};
  BOOLEAN &LidClosed = IntelLidClosed();
  if (!Switch.Entered() || !CommonSwitchStart(LidClosed, Start, &Switch.Picture)) {
    return;
  }
  Switch.CancelTimer();
  Switch.AtNotify([&] { WriteLidClosedState(LidClosed ? 1 : 0); });
  ReportProgress(0xF0F0E002);
  EFI_HANDLE Found = nullptr;
  BOOLEAN LidMoved = FALSE;
  while (Found == nullptr) {
    gBS->Stall(kWaitStepUs);
    OutputList Active = {};
    ListOutputs(&gEfiEdidActiveProtocolGuid, Active);
    for (UINTN Index = 0; (Index < Active.Count) && (Found == nullptr); Index++) {
      UINT32 Adr = Active.HasAdr[Index] ? Active.Adr[Index] : 0;
      if (!LidMoved && ((Active.Handles[Index] != Start.Handle) || (Adr != Start.Adr))) {
        ReportProgress(0xF0F0E070);
        Found = Active.Handles[Index];
      } else if (LidMoved && LidClosed && AdrKindIs(Adr, kAdrKindExternal)) {
        ReportProgress(0xF0F0E071);
        Found = Active.Handles[Index];
      } else if (LidMoved && !LidClosed && AdrKindIs(Adr, kAdrKindInternalPanel)) {
        ReportProgress(0xF0F0E072);
        Found = Active.Handles[Index];
      }
    }
    BOOLEAN Closed = LidIsClosed();
    if ((Found == nullptr) && (Closed != LidClosed)) {
      ReportProgress(0xF0F0E003);
      LidClosed = Closed;
      LidMoved = TRUE;
      Switch.AtNotify([&] { WriteLidClosedState(LidClosed ? 1 : 0); });
    }
  }
  ReportProgress(0xF0F0E004);
  Switch.AtNotify([] { DeleteLidClosedState(); });
  gBS->ConnectController(Found, nullptr, nullptr, TRUE);
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Found, &gEfiGraphicsOutputProtocolGuid, reinterpret_cast<VOID **>(&Gop)))) {
    ReportProgress(0xF0F0E005);
    return;
  }
  ShowKeptPicture(Gop, Switch.Picture);
  ReportProgress(0xF0F0E006);
  OutputList Discovered = {};
  ListOutputs(&gEfiEdidDiscoveredProtocolGuid, Discovered);
  ReportProgress(kTrace + static_cast<UINT32>(Discovered.Count));
  Switch.RearmTimer(0xF0F0E010);
  ReportProgress(0xF0F0F000);
}

extern "C" VOID EFIAPI StartIntelLidPolling(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  VgaTable *Table = Inventory();
  const VgaRecord *Igpu = IntelIgpu(Table);
  if ((Table == nullptr) || (Table->HostBridgeIsIntel != 1) || (Igpu == nullptr) ||
      ((RecordBySlotKind(Table, ZR_SLOT_KIND_DGPU) != nullptr) && (Igpu->Primary != 1))) {
    return;
  }
  ReportCheckpoint(kStepIntelPoller, FALSE);
  IntelLidClosed() = LidIsClosed();
  if (BootType() == ZR_BOOT_TYPE_UEFI) {
    StartLidTimer(PcdGetBool(PcdIntelLidSwitchMode) ? IntelUefiSwitchB : IntelUefiSwitchA, HandleOf(*Igpu));
  } else if (LegacyBios() != nullptr) {
    StartIntelLegacy(LegacyBios(), *Igpu, IntelLidClosed());
    StartLidTimer(IntelLegacyTick, HandleOf(*Igpu));
  }
  ReportCheckpoint(kStepIntelPoller, TRUE);
}

extern "C" VOID EFIAPI MarkLidClosedAtGopStart(EFI_EVENT, VOID *)
{
  ReportCheckpoint(kStepGopStart, FALSE);
  if ((IntelIgpu(Inventory()) != nullptr) && LidIsClosed() && (mMarkerHandle == nullptr)) {
    gBS->InstallProtocolInterface(&mMarkerHandle, &gZrLidClosedAtBootMarkerGuid, EFI_NATIVE_INTERFACE, nullptr);
  }
  ReportCheckpoint(kStepGopStart, TRUE);
}

extern "C" VOID EFIAPI SwitchToExternalAtEdidReady(EFI_EVENT, VOID *)
{
  const VgaRecord *Igpu = IntelIgpu(Inventory());
  if ((Igpu == nullptr) || !LidIsClosed()) {
    return;
  }
  OutputList Discovered = {};
  ListOutputs(&gEfiEdidDiscoveredProtocolGuid, Discovered);
  for (UINTN Index = 0; Index < Discovered.Count; Index++) {
    if (DevicePathOf(Discovered.Handles[Index]) == nullptr) {
      break;
    }
    if (!Discovered.HasAdr[Index] || !AdrKindIs(Discovered.Adr[Index], kAdrKindExternal)) {
      continue;
    }
    if (mMarkerHandle != nullptr) {
      gBS->UninstallProtocolInterface(mMarkerHandle, &gZrLidClosedAtBootMarkerGuid, nullptr);
      mMarkerHandle = nullptr;
    }
    gBS->DisconnectController(HandleOf(*Igpu), nullptr, nullptr);
    WriteLidClosedState(1);
    gBS->ConnectController(HandleOf(*Igpu), nullptr, nullptr, TRUE);
    // The reconnect made new outputs; the handles listed are gone.
    break;
  }
}

}  // namespace Display
