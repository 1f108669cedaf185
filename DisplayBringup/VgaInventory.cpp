/** @file
  The controller inventory, built whenever the boot manager connects the
  consoles: the table of display controllers, the primary choice, the
  board subsystem ids (also for S3 resume) and the message to SMM.
**/

#include "DisplayBringup.h"

#include <Zr/Pool.h>

extern "C" {
#include <Guid/EventGroup.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/HobLib.h>
#include <Library/IoLib.h>
#include <Library/PcdLib.h>
#include <Library/S3BootScriptLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/PciIo.h>
#include <Protocol/PlatformBds.h>
#include <Protocol/SmmCommunication.h>
}

namespace Display {
namespace {

constexpr UINT32 kStepInventory = 0x305;
constexpr UINT32 kStepSmmMessage = 0x303;
constexpr UINT8 kDisplayControllerClass = 3;
constexpr UINTN kConfigDwords = 16;
constexpr UINTN kConfigSpaceBytes = 256;
constexpr UINTN kClassCodeByte = 11;
constexpr UINTN kMaxPciNodes = 3;
constexpr UINT8 kPchRootPortFirst = 0x1B;
constexpr UINT8 kPchRootPortLast = 0x1D;
constexpr UINTN kRootPortNumberRegister = 0x4C;
constexpr UINTN kDeviceCapabilities2 = 0x24;
constexpr UINTN kDeviceControl2 = 0x28;
constexpr UINT32 kLtrSupported = BIT11;
constexpr UINT16 kLtrEnabled = BIT10;
constexpr UINT32 kPanelAdr = 0x80010100;
constexpr UINT32 kSystemTableRevision2 = 0x1FFFF;

constinit VgaTable mTable = {};
constinit ZR_BDS_CONNECT_CONSOLES mConnectConsoles = nullptr;
constinit AdrPath mPanelAdrNode = {{{ACPI_DEVICE_PATH, ACPI_ADR_DP, {sizeof(ACPI_ADR_DEVICE_PATH), 0}}, kPanelAdr},
                                   {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}}};

template <typename T>
UINT64 AddressOf(T *Pointer)
{
  return static_cast<UINT64>(reinterpret_cast<UINTN>(Pointer));
}

VOID FillRootPort(VgaRecord &Record, Zr::ByteView Path)
{
  PciNodeSummary Nodes = SummarizePciNodes(Path);
  if ((mTable.HostBridgeNotIntel == 1) || (Record.Bus != 0)) {
    Record.RootPortDevice = Nodes.FirstDevice;
    Record.RootPortFunction = Nodes.FirstFunction;
  }
  if ((mTable.HostBridgeIsIntel == 1) && (Record.Bus != 0) && (Nodes.FirstDevice >= kPchRootPortFirst) &&
      (Nodes.FirstDevice <= kPchRootPortLast)) {
    UINT32 Capabilities = MmioRead32(ConfigBaseOf(0, Nodes.FirstDevice, Nodes.FirstFunction) + kRootPortNumberRegister);
    Record.RootPortNumber = (Capabilities >> 24) - 1;
  }
  if ((Record.RootPortDevice != ZR_ROOT_PORT_NONE) && (Record.RootPortFunction != ZR_ROOT_PORT_NONE)) {
    Record.RootPortConfigBase = ConfigBaseOf(0, Record.RootPortDevice, Record.RootPortFunction);
  }
}

VOID FillPciExpressDetails(VgaRecord &Record, EFI_PCI_IO_PROTOCOL *PciIo, Zr::ByteView Path)
{
  if ((Record.VendorId | (static_cast<UINT32>(Record.DeviceId) << 16)) == PcdGet32(PcdGraphicsPlatformController)) {
    Record.PlatformFlag = PcdGetBool(PcdGraphicsPlatformFlag) ? 1 : 0;
  } else if (SummarizePciNodes(Path).Count > kMaxPciNodes) {
    Record.SlotKind = ZR_SLOT_KIND_DEEP;
  }
  UINT8 Config[kConfigSpaceBytes] = {};
  if (EFI_ERROR(PciIo->Pci.Read(PciIo, EfiPciIoWidthUint32, 0, sizeof(Config) / sizeof(UINT32), Config))) {
    return;
  }
  Zr::ByteView View(Config);
  UINT8 Capability = FindPciCapability(View, kPciExpressCapabilityId);
  UINT32 Capabilities2 = 0;
  UINT16 Control2 = 0;
  if ((Capability != 0) && Zr::ReadLe(View, Capability + kDeviceCapabilities2, &Capabilities2) &&
      Zr::ReadLe(View, Capability + kDeviceControl2, &Control2)) {
    Record.LtrSupported = (Capabilities2 & kLtrSupported) ? 1 : 0;
    Record.LtrEnabled = (Control2 & kLtrEnabled) ? 1 : 0;
  }
}

BOOLEAN AddController(EFI_HANDLE Handle, UINTN Slot)
{
  EFI_PCI_IO_PROTOCOL *PciIo = nullptr;
  UINT32 Config[kConfigDwords] = {};
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiPciIoProtocolGuid, reinterpret_cast<VOID **>(&PciIo))) ||
      EFI_ERROR(PciIo->Pci.Read(PciIo, EfiPciIoWidthUint32, 0, kConfigDwords, Config)) ||
      (reinterpret_cast<UINT8 *>(Config)[kClassCodeByte] != kDisplayControllerClass)) {
    return FALSE;
  }
  UINTN Segment = 0, Bus = 0, Device = 0, Function = 0;
  PciIo->GetLocation(PciIo, &Segment, &Bus, &Device, &Function);
  EFI_DEVICE_PATH_PROTOCOL *Path = DevicePathOf(Handle);
  Zr::ByteView PathView = PathBytes(Path);

  VgaRecord &Record = mTable.Controllers[Slot];
  Record.Present = 1;
  Record.VendorId = static_cast<UINT16>(Config[0]);
  Record.DeviceId = static_cast<UINT16>(Config[0] >> 16);
  Record.Bus = static_cast<UINT8>(Bus);
  Record.Device = static_cast<UINT8>(Device);
  Record.Function = static_cast<UINT8>(Function);
  Record.Handle = AddressOf(Handle);
  Record.RomImage = AddressOf(PciIo->RomImage);
  Record.RomSize = PciIo->RomSize;
  Record.PciIo = AddressOf(PciIo);
  Record.DevicePath = AddressOf(Path);
  Record.PanelAdrNode = AddressOf(&mPanelAdrNode);
  Record.SlotKind = (Bus == 0) ? ZR_SLOT_KIND_BUS0 : ZR_SLOT_KIND_BEHIND_BRIDGE;
  Record.RootPortNumber = ZR_ROOT_PORT_NONE;
  Record.RootPortDevice = ZR_ROOT_PORT_NONE;
  Record.RootPortFunction = ZR_ROOT_PORT_NONE;
  Record.PlatformFlag = 0xFF;
  FillRootPort(Record, PathView);
  Record.ConfigBase = ConfigBaseOf(Record.Bus, Record.Device, Record.Function);
  Record.SubsystemIdOffset = SubsystemIdOffsetOf(Record.VendorId);
  Record.ModeNumber = ModeNumberOf(Record.VendorId);

  // A ROM larger than the address space can hold is not walked past its end.
  OptionRomImages Images = {};
  if ((PciIo->RomImage != nullptr) && (PciIo->RomSize != 0) && (PciIo->RomSize <= MAX_UINTN)) {
    Images =
      WalkOptionRom(Zr::ByteView(static_cast<CONST UINT8 *>(PciIo->RomImage), static_cast<UINTN>(PciIo->RomSize)));
  }
  Record.HasLegacyImage = Images.HasLegacy;
  Record.LegacyImageSize = Images.LegacySize;
  Record.HasEfiImage = Images.HasEfi;
  Record.EfiImageSize = Images.EfiSize;
  Record.HasBothImages = (Images.HasLegacy && Images.HasEfi) ? 1 : 0;

  if (Record.SlotKind != ZR_SLOT_KIND_BUS0) {
    FillPciExpressDetails(Record, PciIo, PathView);
  }
  return TRUE;
}

VOID DropDeepOptionRoms()
{
  for (VgaRecord &Record : mTable.Controllers) {
    auto *PciIo = reinterpret_cast<EFI_PCI_IO_PROTOCOL *>(static_cast<UINTN>(Record.PciIo));
    if ((Record.Present == 1) && (Record.SlotKind == ZR_SLOT_KIND_DEEP) && (PciIo != nullptr) &&
        (PciIo->RomImage != nullptr)) {
      Record.RomImage = 0;
      Record.RomSize = 0;
      PciIo->RomImage = nullptr;
      PciIo->RomSize = 0;
    }
  }
}

VOID SaveMemWrite8(UINT64 Address)
{
  UINT8 Value = MmioRead8(static_cast<UINTN>(Address));
  S3BootScriptSaveMemWrite(S3BootScriptWidthUint8, Address, 1, &Value);
}

VOID AssignSubsystemIds()
{
  auto *Ids = Locate<ZR_BOARD_SUBSYSTEM_ID_PROTOCOL>(&gZrBoardSubsystemIdProtocolGuid);
  if (Ids != nullptr) {
    UINT8 PanelFlag = 0;
    Zr::PoolPtr<UINT8> Setup;
    UINTN Size = 0;
    if (!EFI_ERROR(ReadGfxInitSetup(Setup.Slot(), &Size)) && (Size > kGfxInitPanelFlag)) {
      PanelFlag = Setup[kGfxInitPanelFlag];
    }
    if (NeedsIdBOverride(mTable, PanelFlag, PcdGet32(PcdPlatformId))) {
      Ids->IdB = 0x8772;
    }
  }
  AssignSubsystemIdValues(mTable, FormSubsystemIds(Ids));
  // Bus numbers before the ids, so that S3 resume reaches the controllers.
  RegisterWrite Writes[kMaxRegisterWrites];
  UINTN Count = PlanSubsystemIdWrites(mTable, Writes);
  for (UINTN Index = 0; Index < Count; Index++) {
    if (Writes[Index].Width == 1) {
      SaveMemWrite8(Writes[Index].Address);
    } else {
      UINT32 Value = Writes[Index].Value;
      MmioWrite32(static_cast<UINTN>(Writes[Index].Address), Value);
      S3BootScriptSaveMemWrite(S3BootScriptWidthUint32, Writes[Index].Address, 1, &Value);
    }
  }
}

VOID WriteControllerFacts()
{
  ZR_GRAPHICS_INFO_BUFFER *Buffer = GraphicsInfo();
  UINTN Primary = 0;
  if ((Buffer == nullptr) || EFI_ERROR(FindPrimaryController(&mTable, &Primary))) {
    return;
  }
  if (mTable.HostBridgeIsIntel == 1) {
    Buffer->PrimaryControllerKind = (mTable.Controllers[Primary].VendorId != ZR_PCI_VENDOR_INTEL)
                                      ? ZR_PRIMARY_CONTROLLER_OTHER
                                      : ZR_PRIMARY_CONTROLLER_INTEL;
    Buffer->GraphicsPcdFlag = PcdGetBool(PcdGraphicsPlatformFlag) ? 1 : 0;
  } else {
    Buffer->PrimaryControllerKind = EFI_ERROR(FindControllerBySlotKind(&mTable, ZR_SLOT_KIND_BUS0, nullptr))
                                      ? ZR_PRIMARY_CONTROLLER_NONE
                                      : ZR_PRIMARY_CONTROLLER_OTHER;
  }
}

UINT16 HandoffWord(VOID *Hob, UINTN Offset)
{
  UINT16 Value = 0;
  if (Hob != nullptr) {
    Zr::ReadLe(Zr::ByteView(static_cast<CONST UINT8 *>(GET_GUID_HOB_DATA(Hob)), GET_GUID_HOB_DATA_SIZE(Hob)), Offset,
               &Value);
  }
  return Value;
}

VOID SendInventoryToSmm()
{
  ReportCheckpoint(kStepSmmMessage, FALSE);
  constexpr UINTN kHeader = OFFSET_OF(EFI_SMM_COMMUNICATE_HEADER, Data);
  UINTN Size = kHeader + sizeof(ZR_VGA_INVENTORY_SMM_BODY);
  VOID *Buffer = nullptr;
  if (!EFI_ERROR(AcquireCommBuffer(&Buffer, Size))) {
    auto *Header = static_cast<EFI_SMM_COMMUNICATE_HEADER *>(Buffer);
    CopyGuid(&Header->HeaderGuid, &gZrVgaInventorySmmMessageGuid);
    Header->MessageLength = sizeof(ZR_VGA_INVENTORY_SMM_BODY);
    VOID *Hob = GetFirstGuidHob(&gZrVgaHandoffHobGuid);
    ZR_VGA_INVENTORY_SMM_BODY Body = {AddressOf(&mTable), HandoffWord(Hob, ZR_VGA_HANDOFF_HOB_WORD_1D),
                                      HandoffWord(Hob, ZR_VGA_HANDOFF_HOB_WORD_1F)};
    CopyMem(Header->Data, &Body, sizeof(Body));
    SmmCommunicateAndRecycle(Buffer, &Size);
    ReleaseCommBuffers();
  }
  ReportCheckpoint(kStepSmmMessage, TRUE);
}

}  // namespace

EFI_STATUS BuildVgaInventory()
{
  ReportCheckpoint(kStepInventory, FALSE);
  ZeroMem(&mTable, sizeof(mTable));
  BOOLEAN Intel = (MmioRead16(static_cast<UINTN>(kEcamBase)) == ZR_PCI_VENDOR_INTEL);
  mTable.HostBridgeIsIntel = Intel ? 1 : 0;
  mTable.HostBridgeNotIntel = Intel ? 0 : 1;

  UINTN Count = 0;
  EFI_HANDLE *Handles = nullptr;
  if (!EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiPciIoProtocolGuid, nullptr, &Count, &Handles))) {
    UINTN Found = 0;
    for (UINTN Index = 0; (Index < Count) && (Found < ZR_VGA_MAX_CONTROLLERS); Index++) {
      if (AddController(Handles[Index], Found)) {
        Found++;
      }
    }
    FreePool(Handles);
  }
  EFI_HANDLE Handle = nullptr;
  gBS->InstallProtocolInterface(&Handle, &gZrVgaInventoryProtocolGuid, EFI_NATIVE_INTERFACE, &mTable);
  DropDeepOptionRoms();
  ChoosePrimary(mTable);
  AssignSubsystemIds();
  SignalProtocol(&gZrVgaInventoryReadySignalGuid);
  WriteControllerFacts();
  SendInventoryToSmm();

  EFI_EVENT Event = nullptr;
  if (gST->Hdr.Revision > kSystemTableRevision2) {
    gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, SetVgaCommand, nullptr, &gEfiEventReadyToBootGuid, &Event);
  }
  EFI_STATUS Status =
    gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, SetConsoleOutput, nullptr, &gEfiEndOfDxeEventGroupGuid, &Event);
  ReportCheckpoint(kStepInventory, TRUE);
  return Status;
}

namespace {

extern "C" EFI_STATUS EFIAPI ConnectConsolesWrapper(VOID)
{
  BuildVgaInventory();
  return (mConnectConsoles != nullptr) ? mConnectConsoles() : EFI_SUCCESS;
}

}  // namespace

extern "C" VOID EFIAPI HookConnectConsoles(EFI_EVENT, VOID *)
{
  auto *Bds = Locate<ZR_PLATFORM_BDS_PROTOCOL>(&gZrPlatformBdsProtocolGuid);
  if ((Bds == nullptr) || (Bds->ConnectConsoles == ConnectConsolesWrapper)) {
    return;
  }
  mConnectConsoles = Bds->ConnectConsoles;
  Bds->ConnectConsoles = ConnectConsolesWrapper;
}

}  // namespace Display
