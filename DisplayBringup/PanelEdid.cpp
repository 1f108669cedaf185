/** @file
  The internal panel's EDID: fetched from the panel output's EDID Discovered
  protocol or through the video BIOS, kept in the graphics information
  buffer, repaired, and remembered for setup.
**/

#include "DisplayBringup.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/IoLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/EdidDiscovered.h>
#include <Protocol/EdidOverride.h>
}

namespace Display {
namespace {

constexpr UINT32 kStepEdid = 0x30E;
constexpr UINTN kLegacyEdidAttempts = 12;
constexpr EFI_PHYSICAL_ADDRESS kLegacyBufferLimit = 0x7FFFF;
constexpr UINT16 kVbeDdc = 0x4F15;
constexpr UINT16 kVbeSuccess = 0x004F;
constexpr UINTN kLegacyRomSegment = 0xC0000;
constexpr UINTN kLegacyRomPcirPointer = 0x18;
constexpr UINTN kPcirVendor = 4;
constexpr UINT8 kFailMarkByte19 = 0x55;
constexpr UINTN kFailMarkOffset19 = 19;
constexpr UINTN kFailMarkOffset108 = 108;

constinit UINT8 mOverrideEdid[kEdidMaxSize] = {};
constinit EFI_HANDLE mOverrideHandle = nullptr;

extern "C" EFI_STATUS EFIAPI GetOverrideEdid(EFI_EDID_OVERRIDE_PROTOCOL *, EFI_HANDLE *, UINT32 *Attributes,
                                             UINTN *EdidSize, UINT8 **Edid)
{
  *Attributes = 0;
  *EdidSize = kEdidMaxSize;
  *Edid = mOverrideEdid;
  return EFI_SUCCESS;
}

constinit EFI_EDID_OVERRIDE_PROTOCOL mOverride = {GetOverrideEdid};

BOOLEAN HasPanelNode(CONST EFI_DEVICE_PATH_PROTOCOL *Path)
{
  UINT32 Adr = 0;
  // Only the last _ADR counts as the output; an inner one names a bridge.
  return LastAdrOf(PathBytes(Path), &Adr) && AdrKindIs(Adr, kAdrKindInternalPanel);
}

/// The controller selector of the video BIOS at C000:0.
UINT16 DdcSelector()
{
  UINT16 Pcir = MmioRead16(kLegacyRomSegment + kLegacyRomPcirPointer);
  UINT16 Vendor = MmioRead16(kLegacyRomSegment + Pcir + kPcirVendor);
  switch (Vendor) {
  case ZR_PCI_VENDOR_AMD: return 0xFF;
  case ZR_PCI_VENDOR_NVIDIA: return 0;
  default: return 2;
  }
}

PanelGpuFacts GpuFacts(const VgaTable *Table)
{
  PanelGpuFacts Facts = {FALSE, DiscreteGpu::None};
  if (Table == nullptr) {
    return Facts;
  }
  Facts.IntelOnBus0 = (RecordByVendor(Table, ZR_SLOT_KIND_BUS0, ZR_PCI_VENDOR_INTEL) != nullptr);
  BOOLEAN Amd = FALSE;
  for (const VgaRecord &Record : Table->Controllers) {
    if (IsProcessorPortDgpu(Record) && (Record.VendorId == ZR_PCI_VENDOR_NVIDIA)) {
      Facts.Discrete = DiscreteGpu::Nvidia;
    }
    Amd = Amd || (IsProcessorPortDgpu(Record) && (Record.VendorId == ZR_PCI_VENDOR_AMD));
  }
  if ((Facts.Discrete == DiscreteGpu::None) && Amd) {
    Facts.Discrete = DiscreteGpu::Amd;
  }
  return Facts;
}

}  // namespace

EFI_STATUS ReadLegacyEdid(ZR_LEGACY_BIOS_PROTOCOL *Bios, ZR_GRAPHICS_INFO_BUFFER *Buffer)
{
  EFI_PHYSICAL_ADDRESS Page = kLegacyBufferLimit;
  BOOLEAN HavePage = !EFI_ERROR(gBS->AllocatePages(AllocateMaxAddress, EfiBootServicesCode, 1, &Page));
  BOOLEAN Read = FALSE;
  if (HavePage) {
    UINT8 *Edid = reinterpret_cast<UINT8 *>(static_cast<UINTN>(Page));
    ZeroMem(Edid, kEdidMaxSize);
    UINT16 Selector = DdcSelector();
    for (UINTN Attempt = 0; (Attempt < kLegacyEdidAttempts) && !Read; Attempt++) {
      ZR_LEGACY_REGISTER_SET Regs = {};
      Regs.X.AX = kVbeDdc;
      Regs.X.BX = 1;
      Regs.X.CX = Selector;
      Regs.X.DX = 0;
      Regs.X.ES = static_cast<UINT16>(Page >> 4);
      Regs.X.DI = static_cast<UINT16>(Page & 0xF);
      Read = VideoBiosCall(Bios, Regs) && (Regs.X.AX == kVbeSuccess);
      if (!Read && LidIsClosed()) {
        break;
      }
    }
    if (Read) {
      UINT32 Size = (Edid[kEdidExtensionCount] != 0) ? kEdidMaxSize : kEdidBlockSize;
      Buffer->EdidSize = Size;
      CopyMem(Buffer->Edid, Edid, Size);
    }
    gBS->FreePages(Page, 1);
  }
  if (!Read) {
    Buffer->Edid[kFailMarkOffset19] = kFailMarkByte19;
    Buffer->Edid[kFailMarkOffset108] = 1;
    return EFI_DEVICE_ERROR;
  }
  return EFI_SUCCESS;
}

EFI_STATUS AcquireEdid(ZR_GRAPHICS_INFO_BUFFER *Buffer)
{
  EFI_STATUS PathStatus = EFI_NOT_FOUND;
  if (BootType() == ZR_BOOT_TYPE_UEFI) {
    UINTN Count = 0;
    EFI_HANDLE *Handles = nullptr;
    if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiEdidDiscoveredProtocolGuid, nullptr, &Count, &Handles))) {
      return EFI_DEVICE_ERROR;
    }
    Zr::PoolPtr<EFI_HANDLE> Owned(Handles);
    BOOLEAN PathMissing = FALSE;
    for (UINTN Index = 0; (Index < Count) && !PathMissing; Index++) {
      EFI_DEVICE_PATH_PROTOCOL *Path = DevicePathOf(Handles[Index]);
      EFI_EDID_DISCOVERED_PROTOCOL *Discovered = nullptr;
      if (Path == nullptr) {
        PathMissing = TRUE;  // the legacy read is tried instead
        PathStatus = EFI_UNSUPPORTED;
      } else if (HasPanelNode(Path) && !EFI_ERROR(gBS->HandleProtocol(Handles[Index], &gEfiEdidDiscoveredProtocolGuid,
                                                                      reinterpret_cast<VOID **>(&Discovered)))) {
        // An EDID longer than the buffer's area keeps what fits.
        UINT32 Size = EdidCopySize(Discovered->SizeOfEdid);
        if ((Size != 0) && (Discovered->Edid != nullptr)) {
          CopyMem(Buffer->Edid, Discovered->Edid, Size);
        }
        Buffer->EdidSize = Size;
        return EFI_SUCCESS;
      }
    }
    if (!PathMissing) {
      return EFI_DEVICE_ERROR;
    }
  }
  ZR_LEGACY_BIOS_PROTOCOL *Bios = LegacyBios();
  if (Bios == nullptr) {
    return (BootType() == ZR_BOOT_TYPE_LEGACY) ? EFI_NOT_FOUND : PathStatus;
  }
  return ReadLegacyEdid(Bios, Buffer);
}

extern "C" VOID EFIAPI ProcessPanelEdid(EFI_EVENT Event, VOID *)
{
  ReportCheckpoint(kStepEdid, FALSE);
  VgaTable *Table = Inventory();
  ZR_GRAPHICS_INFO_BUFFER *Buffer = GraphicsInfo();
  if (Buffer == nullptr) {
    ReportCheckpoint(kStepEdid, TRUE);
    return;
  }
  if (EFI_ERROR(AcquireEdid(Buffer))) {
    ReportCheckpoint(kStepEdid, TRUE);
    return;
  }
  UINT8(&Edid)[kEdidMaxSize] = Buffer->Edid;
  UINT8 Override[kEdidMaxSize] = {};
  UINT32 EdidSize = Buffer->EdidSize;
  EdidFixupResult Fixups = ApplyPanelEdidFixups(Edid, &EdidSize, GpuFacts(Table), Override);
  Buffer->EdidSize = EdidSize;
  if (Fixups.Repaired && (mOverrideHandle == nullptr)) {
    CopyMem(mOverrideEdid, Override, sizeof(mOverrideEdid));
    gBS->InstallProtocolInterface(&mOverrideHandle, &gEfiEdidOverrideProtocolGuid, EFI_NATIVE_INTERFACE, &mOverride);
  }
  UINT32 PanelId = EdidPanelId(Zr::ByteView(Edid));
  Buffer->PanelFlagSdc4145 = (PanelId == kPanelSdc4145) ? 1 : 0;
  UpdateGfxInitSetup(kGfxInitPanelFlag, &Buffer->PanelFlagSdc4145, 1);
  if (PanelId == kPanelLgd0661) {
    Buffer->PanelFlagLgd0661 = 1;
  }
  if (Fixups.ExtensionCountChanged) {
    FixEdidChecksums(Edid);
  }

  Zr::PoolPtr<UINT8> Setup;
  UINTN SetupSize = 0;
  if (!EFI_ERROR(ReadGfxInitSetup(Setup.Slot(), &SetupSize)) && (SetupSize >= kGfxInitPanelId + sizeof(UINT32))) {
    UINT32 Stored = 0;
    CopyMem(&Stored, Setup.Get() + kGfxInitPanelId, sizeof(Stored));
    if (Stored != PanelId) {
      PcdSetBoolS(PcdSetupChangedAtBoot, TRUE);
    }
    CopyMem(Setup.Get() + kGfxInitPanelId, &PanelId, sizeof(PanelId));
    WriteGfxInitSetup(Setup.Get(), SetupSize);
  }
  if ((Table != nullptr) && (Table->HostBridgeIsIntel == 1)) {
    UINT8 Flag = Panel4kFlag(Zr::ByteView(Edid));
    UpdateGfxInitSetup(kGfxInit4kFlag, &Flag, 1);
  }
  DropLowRefreshTimings(Edid);
  EFI_HANDLE Ready = nullptr;
  gBS->InstallProtocolInterface(&Ready, &gZrEdidReadySignalGuid, EFI_NATIVE_INTERFACE, nullptr);
  Buffer->PanelRecord.PanelId = PanelId;
  BuildPanelRecordInBuffer(Buffer);
  gBS->CloseEvent(Event);
  ReportCheckpoint(kStepEdid, TRUE);
}

}  // namespace Display
