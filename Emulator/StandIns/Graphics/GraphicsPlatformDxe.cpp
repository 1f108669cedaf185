/** @file
  The graphics side of the board's platform: the boot manager's console
  connection (called once PCI enumeration is complete, before EndOfDxe, as
  the platform's boot manager does), the ACPI buffer service announced after
  the graphics driver started, the EC register read behind the lid state,
  a dump of the controller inventory for the board tests ("ZR-VGA ..."
  lines), the board's subsystem ids for its graphics controllers, the slot
  kind of a controller in the board's discrete-GPU slot (behind the
  processor's PCI Express port 00:01.0) and the OpRegion. The display controller's outputs come from the GOP driver that
  the graphics driver starts (DisplayGop).
**/

#include <Zr/Cxx.h>

#include "IgdOpRegion.h"

extern "C" {
#include <Guid/VgaInventory.h>
#include <Library/DebugLib.h>
#include <Library/EcRamAccessLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/BoardSubsystemId.h>
#include <Protocol/EcRegister.h>
#include <Protocol/PciEnumerationComplete.h>
#include <Protocol/PlatformBds.h>
}

namespace {

extern "C" EFI_STATUS EFIAPI ConnectConsoles(VOID)
{
  DEBUG((DEBUG_INFO, "ZR-VGA consoles connected\n"));
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI ReadEcRegister(UINT8 Register, UINT8 *Value)
{
  return EcReadRamByte(Register, Value);
}

constexpr UINT8 kPegDevice = 1;  // the processor's PCI Express port 00:01.0
constexpr UINT8 kPegFunction = 0;

constinit ZR_PLATFORM_BDS_PROTOCOL mBds = {};
constinit ZR_EC_REGISTER_PROTOCOL mEc = {nullptr, ReadEcRegister};
/// Subsystem vendor 0x5A52 with three distinct ids for the controllers.
constinit ZR_BOARD_SUBSYSTEM_ID_PROTOCOL mSubsystemIds = {0, 0x5A52, {}, 0x8701, 0x8702, 0x8703};
constinit VOID *mPciRegistration = nullptr;
constinit VOID *mInventoryRegistration = nullptr;

extern "C" VOID EFIAPI OnConnectConsoles(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  // Whatever the graphics driver put in the slot runs here.
  mBds.ConnectConsoles();
}

extern "C" VOID EFIAPI OnPciEnumerated(EFI_EVENT Event, VOID *)
{
  VOID *Interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiPciEnumerationCompleteProtocolGuid, nullptr, &Interface))) {
    return;
  }
  gBS->CloseEvent(Event);
  // The ACPI buffer service is announced again: on the notebook it appears
  // after the graphics driver has started, here its stand-in starts first.
  EFI_HANDLE Named = nullptr;
  UINTN Size = sizeof(Named);
  VOID *NamedInterface = nullptr;
  if (!EFI_ERROR(gBS->LocateHandle(ByProtocol, &gZrAcpiNamedBufferProtocolGuid, nullptr, &Size, &Named)) &&
      !EFI_ERROR(gBS->HandleProtocol(Named, &gZrAcpiNamedBufferProtocolGuid, &NamedInterface))) {
    gBS->ReinstallProtocolInterface(Named, &gZrAcpiNamedBufferProtocolGuid, NamedInterface, NamedInterface);
  }
  // The boot manager's interface appears now, so that drivers waiting for
  // it hook the console connection before it runs (their notifications are
  // queued ahead of the connection's).
  EFI_HANDLE Handle = nullptr;
  gBS->InstallProtocolInterface(&Handle, &gZrPlatformBdsProtocolGuid, EFI_NATIVE_INTERFACE, &mBds);
  EFI_EVENT Connect = nullptr;
  if (!EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnConnectConsoles, nullptr, &Connect))) {
    gBS->SignalEvent(Connect);
  }
}

extern "C" VOID EFIAPI OnInventoryReady(EFI_EVENT, VOID *)
{
  ZR_VGA_INVENTORY_TABLE *Table = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrVgaInventoryProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Table)))) {
    return;
  }
  DEBUG((DEBUG_INFO, "ZR-VGA host intel=%u other=%u\n", Table->HostBridgeIsIntel, Table->HostBridgeNotIntel));
  for (UINTN Index = 0; Index < ZR_VGA_MAX_CONTROLLERS; Index++) {
    ZR_VGA_CONTROLLER_RECORD &R = Table->Controllers[Index];
    if (R.Present != 1) {
      continue;
    }
    if ((R.SlotKind == ZR_SLOT_KIND_BEHIND_BRIDGE) && (R.RootPortDevice == kPegDevice) &&
        (R.RootPortFunction == kPegFunction)) {
      R.SlotKind = ZR_SLOT_KIND_DGPU;
    }
    DEBUG((DEBUG_INFO,
           "ZR-VGA controller %u vendor=0x%04x device=0x%04x at=%02x:%02x.%x primary=%u slot=0x%02x mode=0x%x "
           "legacy=%u efi=%u ssid=0x%08x\n",
           Index, R.VendorId, R.DeviceId, R.Bus, R.Device, R.Function, R.Primary, R.SlotKind, R.ModeNumber,
           R.HasLegacyImage, R.HasEfiImage, R.SubsystemIds));
  }
  DEBUG((DEBUG_INFO, "ZR-VGA end\n"));
}

VOID Notify(EFI_GUID *Protocol, EFI_EVENT_NOTIFY Function, VOID **Registration)
{
  EFI_EVENT Event = nullptr;
  if (!EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Function, nullptr, &Event))) {
    gBS->RegisterProtocolNotify(Protocol, Event, Registration);
  }
}

}  // namespace

extern "C" EFI_STATUS EFIAPI GraphicsPlatformDxeEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  mBds.ConnectConsoles = ConnectConsoles;
  Notify(&gEfiPciEnumerationCompleteProtocolGuid, OnPciEnumerated, &mPciRegistration);
  Notify(&gZrVgaInventoryReadySignalGuid, OnInventoryReady, &mInventoryRegistration);
  InstallOpRegion();
  EFI_HANDLE Ids = nullptr;
  gBS->InstallProtocolInterface(&Ids, &gZrBoardSubsystemIdProtocolGuid, EFI_NATIVE_INTERFACE, &mSubsystemIds);
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallProtocolInterface(&Handle, &gZrEcRegisterProtocolGuid, EFI_NATIVE_INTERFACE, &mEc);
}
