/** @file
  Booting BBS options through the compatibility support module: the BBS
  table's priorities follow the boot policy and the chosen option.
**/

#include "BbsPriorities.h"
#include "LegacyBoot.h"
#include <Zr/DevicePathNodes.h>
#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/BlockIo.h>
#include <Protocol/DiskInfo.h>
}

namespace {

using Zr::ByteView;

constexpr EFI_LBA kVolumeDescriptorBlock = 17;
constexpr UINT8 kInquiryCdrom = 5;
constexpr UINT8 kInquiryOptical = 7;

struct LegacyOrderCache {
  BOOLEAN Read;
  BOOLEAN Present;
  ZR_BOOT_ORDER_RECORD Record;
};

// ZR_LegacyBootOrder is read once for the life of the image.
constinit LegacyOrderCache gLegacyOrder = {};

const LegacyOrderCache &LegacyOrder()
{
  if (!gLegacyOrder.Read) {
    gLegacyOrder.Read = TRUE;
    UINTN Size = sizeof(gLegacyOrder.Record);
    UINT32 Attributes = 0;
    EFI_STATUS Status = gRT->GetVariable(MutableText(u"ZR_LegacyBootOrder"_c16), &gZrSetupVariableGuid, &Attributes,
                                         &Size, &gLegacyOrder.Record);
    gLegacyOrder.Present = !EFI_ERROR(Status) && (Size == sizeof(gLegacyOrder.Record)) &&
                           (gLegacyOrder.Record.Count <= ZR_BOOT_ORDER_MAX_ENTRIES);
  }
  return gLegacyOrder;
}

BOOLEAN IsLegacyOptionEnabled(VOID *, UINT16 BbsIndex)
{
  const LegacyOrderCache &Order = LegacyOrder();
  if (!Order.Present) {
    return TRUE;
  }
  for (UINTN Index = 0; Index < Order.Record.Count; Index++) {
    ZR_LOAD_OPTION_RECORD Option;
    if (EFI_ERROR(ReadBootOptionByNumber(Order.Record.OptionNumber[Index], &Option))) {
      continue;
    }
    Zr::LegacyOptionFacts Facts = Zr::LegacyFactsOf(Option);
    FreeLoadOption(&Option);
    if (Facts.IsBbs && Facts.HasIndex && (Facts.BbsIndex == BbsIndex)) {
      return Order.Record.OptionEnabled[Index] != 0;
    }
  }
  return TRUE;
}

/// TRUE when the node after the controller's PCI node names the BBS entry's device.
BOOLEAN DeviceNodeMatches(Zr::PathNode Node, const ZR_BBS_TABLE_ENTRY &Entry, BOOLEAN UsbMode)
{
  if (UsbMode && Node.Is(Zr::kUsbNode)) {
    return TRUE;
  }
  UINT16 Port = 0;
  return Node.Is(Zr::kSataNode) && ((Entry.IBV1 & ZR_BBS_IBV1_SATA_PORT) != 0) &&
         Zr::ReadLe(Node.Bytes(), OFFSET_OF(SATA_DEVICE_PATH, HBAPortNumber), &Port) &&
         ((Entry.IBV1 & ~static_cast<UINT32>(ZR_BBS_IBV1_SATA_PORT)) == Port);
}

BOOLEAN PathNamesEntry(ByteView Path, const ZR_BBS_TABLE_ENTRY &Entry, BOOLEAN UsbMode)
{
  BOOLEAN AfterPci = FALSE;
  BOOLEAN Found = FALSE;
  Zr::ForEachNode(Path, [&](Zr::PathNode Node, UINTN) -> BOOLEAN {
    if (AfterPci && DeviceNodeMatches(Node, Entry, UsbMode)) {
      Found = TRUE;
      return FALSE;
    }
    if (Node.Is(Zr::kPciNode) && (Node.Size() >= sizeof(PCI_DEVICE_PATH))) {
      AfterPci = (Node.Bytes()[OFFSET_OF(PCI_DEVICE_PATH, Device)] == static_cast<UINT8>(Entry.Device)) &&
                 (Node.Bytes()[OFFSET_OF(PCI_DEVICE_PATH, Function)] == static_cast<UINT8>(Entry.Function));
    }
    return TRUE;
  });
  return Found;
}

BOOLEAN IsUsbOpticalDrive(EFI_HANDLE Handle)
{
  EFI_DISK_INFO_PROTOCOL *DiskInfo = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiDiskInfoProtocolGuid, reinterpret_cast<VOID **>(&DiskInfo))) ||
      !CompareGuid(&DiskInfo->Interface, &gEfiDiskInfoUsbInterfaceGuid)) {
    return FALSE;
  }
  UINT8 Inquiry[36] = {};
  UINT32 Size = sizeof(Inquiry);
  if (EFI_ERROR(DiskInfo->Inquiry(DiskInfo, Inquiry, &Size)) || (Size == 0)) {
    return FALSE;
  }
  return (Inquiry[0] == kInquiryCdrom) || (Inquiry[0] == kInquiryOptical);
}

EFI_BLOCK_IO_PROTOCOL *FindBbsBlockIo(const ZR_BBS_TABLE_ENTRY &Entry, BOOLEAN UsbMode)
{
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiBlockIoProtocolGuid, nullptr, &Count, Handles.Slot()))) {
    return nullptr;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    EFI_BLOCK_IO_PROTOCOL *BlockIo = nullptr;
    if (!PathNamesEntry(Zr::PathBytes(DevicePathFromHandle(Handles[Index])), Entry, UsbMode) ||
        EFI_ERROR(gBS->HandleProtocol(Handles[Index], &gEfiBlockIoProtocolGuid, reinterpret_cast<VOID **>(&BlockIo)))) {
      continue;
    }
    BOOLEAN Accepted = UsbMode ? IsUsbOpticalDrive(Handles[Index]) : BlockIo->Media->RemovableMedia;
    if (Accepted) {
      return BlockIo;
    }
  }
  return nullptr;
}

EFI_STATUS ReadOneBlock(EFI_BLOCK_IO_PROTOCOL *BlockIo, EFI_LBA Lba, UINT8 *Block)
{
  return BlockIo->ReadBlocks(BlockIo, BlockIo->Media->MediaId, Lba, BlockIo->Media->BlockSize, Block);
}

BOOLEAN IsElToritoBootable(VOID *, const ZR_BBS_TABLE_ENTRY &Entry, BOOLEAN UsbMode)
{
  EFI_BLOCK_IO_PROTOCOL *BlockIo = FindBbsBlockIo(Entry, UsbMode);
  if ((BlockIo == nullptr) || !BlockIo->Media->RemovableMedia || (BlockIo->Media->BlockSize == 0)) {
    return FALSE;
  }
  UINT32 BlockSize = BlockIo->Media->BlockSize;
  Zr::PoolPtr<UINT8> Block = Zr::AllocateZeroed<UINT8>(BlockSize);
  if (!Block) {
    return FALSE;
  }
  // A disc changed since the last access answers once with EFI_MEDIA_CHANGED
  // and a new media id.
  EFI_STATUS Status = ReadOneBlock(BlockIo, kVolumeDescriptorBlock, Block.Get());
  if (Status == EFI_MEDIA_CHANGED) {
    Status = ReadOneBlock(BlockIo, kVolumeDescriptorBlock, Block.Get());
  }
  UINT32 CatalogLba = 0;
  if (EFI_ERROR(Status) || !Zr::ReadElToritoDescriptor(ByteView(Block.Get(), BlockSize), &CatalogLba) ||
      EFI_ERROR(ReadOneBlock(BlockIo, CatalogLba, Block.Get()))) {
    return FALSE;
  }
  return Zr::IsBootableCatalog(ByteView(Block.Get(), BlockSize));
}

EFI_STATUS PrepareBbsPriorities(ZR_LEGACY_BIOS_PROTOCOL *LegacyBios, const ZR_LOAD_OPTION_RECORD &Option)
{
  UINT16 HddCount = 0;
  VOID *HddInfo = nullptr;
  UINT16 BbsCount = 0;
  ZR_BBS_TABLE_ENTRY *BbsTable = nullptr;
  EFI_STATUS Status = LegacyBios->GetBbsInfo(LegacyBios, &HddCount, &HddInfo, &BbsCount, &BbsTable);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (BbsTable == nullptr) {
    return EFI_NOT_FOUND;
  }
  Zr::BbsEnvironment Environment;
  Environment.PolicyRead = LoadBootPolicyVariables();
  if (Environment.PolicyRead) {
    Environment.UsbBootAllowed = GetBootOptionsPolicy()[ZR_BOOT_OPTIONS_USB_BOOT] != 0;
    Environment.OpticalBootAllowed = GetBootOptionsPolicy()[ZR_BOOT_OPTIONS_OPTICAL_BOOT] != 0;
  }
  Environment.ElToritoBootable = IsElToritoBootable;
  Environment.OptionEnabled = IsLegacyOptionEnabled;

  UINTN Count = 0;
  ZR_LOAD_OPTION_RECORD *Options = LoadBootOptions(&Count);
  Zr::PoolPtr<Zr::LegacyOptionFacts> Facts = Zr::AllocateZeroed<Zr::LegacyOptionFacts>(Count);
  for (UINTN Index = 0; Facts && (Index < Count); Index++) {
    Facts[Index] = Zr::LegacyFactsOf(Options[Index]);
  }
  FreeLoadOptions(Options, Count);
  if ((Count != 0) && !Facts) {
    return EFI_OUT_OF_RESOURCES;
  }
  return Zr::AssignBbsPriorities(Zr::Span<ZR_BBS_TABLE_ENTRY>(BbsTable, BbsCount), Zr::LegacyFactsOf(Option),
                                 Zr::Span<const Zr::LegacyOptionFacts>(Facts.Get(), Count), Environment);
}

}  // namespace

extern "C" VOID EFIAPI LegacyBootHandler(ZR_LOAD_OPTION_RECORD *Option)
{
  if (Option == nullptr) {
    return;
  }
  ZR_LEGACY_BIOS_PROTOCOL *LegacyBios = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrLegacyBiosProtocolGuid, nullptr, reinterpret_cast<VOID **>(&LegacyBios)))) {
    Option->Status = EFI_UNSUPPORTED;
    return;
  }
  EFI_STATUS Status = PrepareBbsPriorities(LegacyBios, *Option);
  if (EFI_ERROR(Status)) {
    Option->Status = Status;
    return;
  }
  Option->Status = LegacyBios->LegacyBoot(LegacyBios, Option->FilePath, Option->OptionalDataSize, Option->OptionalData);
}
