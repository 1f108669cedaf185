/** @file
  The notebook's internal panel as its graphics driver publishes it: an
  output child of the primary controller with the panel's _ADR node and the
  EDID the panel reports, and the integrated graphics OpRegion that the
  graphics driver fills with the brightness map ("ZR-OPREGION ..." once the
  late POST phase has run).

  opt/zr/graphics/panel = 1 attaches the panel; without it the board has no
  internal display.
**/

#include "PanelOutput.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/QemuFwCfgSimpleParserLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/DevicePath.h>
#include <Protocol/EdidDiscovered.h>
#include <Protocol/IgdOpRegion.h>
#include <Protocol/PlatformGopPolicy.h>
}

namespace {

constexpr UINT32 kPanelAdr = 0x80010400;  ///< bits 11:8 = 4: internal flat panel
constexpr UINTN kOpRegionPages = 2;
constexpr UINTN kEdidSize = 128;
constexpr CHAR8 kPanelKnob[] = "opt/zr/graphics/panel";

struct EdidBytes {
  UINTN Offset;
  UINT8 Bytes[18];
  UINTN Count;
};

/// The panel's EDID 1.4 in pieces: header, id "ZRP" 0x1234, a digital
/// 8-bit input, 31 x 17 cm, 1920 x 1080 at 60 Hz, two dummy descriptors and
/// the manufacturer's brightness descriptor (tag 3: duty 12, 110, 255 at
/// 10, 60 and 200 cd/m2; line A 2, B 3, L2 300 cd/m2).
constexpr EdidBytes kPanelEdid[] = {
  {0, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x6A, 0x50, 0x34, 0x12}, 12},
  {18, {0x01, 0x04, 0xA5, 31, 17}, 5},
  {54,
   {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x36, 0xAE, 0x10, 0x00, 0x00, 0x1E},
   18},
  {72, {0x00, 0x00, 0x00, 0x10}, 4},
  {90, {0x00, 0x00, 0x00, 0x10}, 4},
  {108, {0x00, 0x00, 0x00, 0x03, 0x00, 12, 110, 255, 10, 60, 100, 0x00, 2, 3, 150, 0x00, 0x00}, 17},
};

constinit UINT8 mEdid[kEdidSize] = {};
constinit EFI_EDID_DISCOVERED_PROTOCOL mDiscovered = {};
constinit ZR_IGD_OPREGION_PROTOCOL mOpRegion = {};

VOID BuildEdid()
{
  for (const EdidBytes &Piece : kPanelEdid) {
    CopyMem(&mEdid[Piece.Offset], Piece.Bytes, Piece.Count);
  }
  UINT8 Sum = 0;
  for (UINTN Index = 0; Index + 1 < kEdidSize; Index++) {
    Sum = static_cast<UINT8>(Sum + mEdid[Index]);
  }
  mEdid[kEdidSize - 1] = static_cast<UINT8>(0x100 - Sum);
}

BOOLEAN PanelAttached()
{
  BOOLEAN Value = FALSE;
  return !RETURN_ERROR(QemuFwCfgParseBool(kPanelKnob, &Value)) && Value;
}

UINT32 Read32(UINTN Offset)
{
  UINT32 Value = 0;
  CopyMem(&Value, mOpRegion.OpRegion + Offset, sizeof(Value));
  return Value;
}

extern "C" VOID EFIAPI DumpOpRegion(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  DEBUG((DEBUG_INFO, "ZR-OPREGION bclp=0x%08x cblv=0x%08x bclm=", Read32(ZR_OPREGION_BCLP_OFFSET),
         Read32(ZR_OPREGION_CBLV_OFFSET)));
  for (UINTN Index = 0; Index < ZR_OPREGION_BCLM_ENTRIES; Index++) {
    UINT16 Entry = 0;
    CopyMem(&Entry, mOpRegion.OpRegion + ZR_OPREGION_BCLM_OFFSET + 2 * Index, sizeof(Entry));
    DEBUG((DEBUG_INFO, "%04x", Entry));
  }
  DEBUG((DEBUG_INFO, "\n"));
}

extern "C" VOID EFIAPI OnLatePostPhase(EFI_EVENT Event, VOID *)
{
  VOID *Interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrLatePostPhaseSignalGuid, nullptr, &Interface))) {
    return;
  }
  gBS->CloseEvent(Event);
  // Queued behind the graphics driver's own notification of this phase.
  EFI_EVENT Dump = nullptr;
  if (!EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, DumpOpRegion, nullptr, &Dump))) {
    gBS->SignalEvent(Dump);
  }
}

constinit VOID *mLateRegistration = nullptr;

}  // namespace

VOID InstallOpRegion()
{
  EFI_PHYSICAL_ADDRESS Address = 0xFFFFFFFF;
  if (EFI_ERROR(gBS->AllocatePages(AllocateMaxAddress, EfiACPIMemoryNVS, kOpRegionPages, &Address))) {
    return;
  }
  mOpRegion.OpRegion = reinterpret_cast<UINT8 *>(static_cast<UINTN>(Address));
  ZeroMem(mOpRegion.OpRegion, EFI_PAGES_TO_SIZE(kOpRegionPages));
  EFI_HANDLE Handle = nullptr;
  gBS->InstallProtocolInterface(&Handle, &gZrIgdOpRegionProtocolGuid, EFI_NATIVE_INTERFACE, &mOpRegion);
  EFI_EVENT Event = nullptr;
  if (!EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnLatePostPhase, nullptr, &Event))) {
    gBS->RegisterProtocolNotify(&gZrLatePostPhaseSignalGuid, Event, &mLateRegistration);
  }
}

VOID InstallPanelOutput(CONST EFI_DEVICE_PATH_PROTOCOL *ControllerPath)
{
  if ((ControllerPath == nullptr) || !PanelAttached()) {
    return;
  }
  ACPI_ADR_DEVICE_PATH Node = {};
  Node.Header.Type = ACPI_DEVICE_PATH;
  Node.Header.SubType = ACPI_ADR_DP;
  SetDevicePathNodeLength(&Node.Header, sizeof(Node));
  Node.ADR = kPanelAdr;
  EFI_DEVICE_PATH_PROTOCOL *Path = AppendDevicePathNode(ControllerPath, &Node.Header);
  if (Path == nullptr) {
    return;
  }
  BuildEdid();
  mDiscovered.SizeOfEdid = kEdidSize;
  mDiscovered.Edid = mEdid;
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = gBS->InstallMultipleProtocolInterfaces(&Handle, &gEfiDevicePathProtocolGuid, Path,
                                                             &gEfiEdidDiscoveredProtocolGuid, &mDiscovered, nullptr);
  DEBUG((DEBUG_INFO, "ZR-VGA panel output %r\n", Status));
}
