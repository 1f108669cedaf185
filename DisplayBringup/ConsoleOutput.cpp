/** @file
  The primary controller as the console: the vendor's GOP driver from the
  driver's own firmware volume, the ConOut path, the PCI command bits at
  ReadyToBoot and the reset preparation of one panel.
**/

#include "DisplayBringup.h"

#include <Zr/Pool.h>

extern "C" {
#include <Guid/GlobalVariable.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/HobLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/PciIo.h>
#include <Protocol/ResetNotification.h>
}

namespace Display {
namespace {

constexpr UINT32 kStepLoadGop = 0x309;
constexpr UINT32 kStepConsoleOutput = 0x307;
constexpr UINT16 kCommandRegister = 0x04;
constexpr UINT16 kCommandDecode = BIT0 | BIT1 | BIT2;  // I/O, memory, bus master
constexpr UINT32 kConOutAttributes =
  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

struct ResetQuirk {
  UINT8 PanelFlag;
  EFI_HANDLE Primary;
  UINT16 VendorId;
  UINT8 BootType;
};

constinit ResetQuirk mQuirk = {};

EFI_GUID *GopFileFor(const VgaRecord &Primary)
{
  switch (Primary.VendorId) {
  case ZR_PCI_VENDOR_INTEL: return &gZrIntelGopDriverFileGuid;
  case ZR_PCI_VENDOR_AMD:
    return ((Primary.AddInCard == 1) || PcdGetBool(PcdSkipAmdGopLoad)) ? nullptr : &gZrAmdGopDriverFileGuid;
  case ZR_PCI_VENDOR_NVIDIA:
    return ((Primary.AddInCard == 1) || PcdGetBool(PcdSkipNvidiaGopLoad)) ? nullptr : &gZrNvidiaGopDriverFileGuid;
  default: return nullptr;
  }
}

EFI_STATUS StartDriverFromOwnVolume(EFI_GUID *FileGuid)
{
  EFI_LOADED_IMAGE_PROTOCOL *Image = nullptr;
  EFI_STATUS Status =
    gBS->HandleProtocol(gImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Image));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  MEDIA_FW_VOL_FILEPATH_DEVICE_PATH FileNode;
  EfiInitializeFwVolDevicepathNode(&FileNode, FileGuid);
  EFI_DEVICE_PATH_PROTOCOL End;
  SetDevicePathEndNode(&End);
  Zr::PoolPtr<EFI_DEVICE_PATH_PROTOCOL> Node(
    AppendDevicePathNode(&End, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(&FileNode)));
  Zr::PoolPtr<EFI_DEVICE_PATH_PROTOCOL> Path(AppendDevicePath(DevicePathOf(Image->DeviceHandle), Node.Get()));
  if (!Path) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_HANDLE Driver = nullptr;
  Status = gBS->LoadImage(TRUE, gImageHandle, Path.Get(), nullptr, 0, &Driver);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return gBS->StartImage(Driver, nullptr, nullptr);
}

const VgaRecord *PrimaryRecord(const VgaTable *Table)
{
  UINTN Index = 0;
  return EFI_ERROR(FindPrimaryController(Table, &Index)) ? nullptr : &Table->Controllers[Index];
}

template <typename T>
T *FromAddress(UINT64 Address)
{
  return reinterpret_cast<T *>(static_cast<UINTN>(Address));
}

extern "C" VOID EFIAPI OnResetNotify(EFI_RESET_TYPE ResetType, EFI_STATUS, UINTN, VOID *)
{
  if ((mQuirk.PanelFlag != 1) || ((ResetType != EfiResetCold) && (ResetType != EfiResetWarm))) {
    return;
  }
  if (mQuirk.BootType == ZR_BOOT_TYPE_UEFI) {
    gBS->DisconnectController(mQuirk.Primary, nullptr, nullptr);
  } else if ((mQuirk.BootType == ZR_BOOT_TYPE_LEGACY) && (mQuirk.VendorId == ZR_PCI_VENDOR_NVIDIA)) {
    ZR_LEGACY_REGISTER_SET Regs = {};
    Regs.X.AX = 0x4F14;
    Regs.X.BX = 0x0695;
    VideoBiosCall(LegacyBios(), Regs);
  }
}

}  // namespace

extern "C" VOID EFIAPI LoadGopDriver(EFI_EVENT, VOID *)
{
  ReportCheckpoint(kStepLoadGop, FALSE);
  const VgaRecord *Primary = PrimaryRecord(Inventory());
  if (Primary == nullptr) {
    return;
  }
  EFI_GUID *File = GopFileFor(*Primary);
  if (File != nullptr) {
    EFI_STATUS Status = StartDriverFromOwnVolume(File);
    if ((Primary->VendorId == ZR_PCI_VENDOR_INTEL) && !EFI_ERROR(Status)) {
      SignalProtocol(&gZrIntelGopStartedSignalGuid);
    }
  }
  ReportCheckpoint(kStepLoadGop, TRUE);
}

extern "C" VOID EFIAPI SetConsoleOutput(EFI_EVENT, VOID *)
{
  ReportCheckpoint(kStepConsoleOutput, FALSE);
  const VgaRecord *Primary = PrimaryRecord(Inventory());
  if (Primary != nullptr) {
    PcdSet16S(PcdVideoModeNumber, Primary->ModeNumber);
    Zr::PoolPtr<EFI_DEVICE_PATH_PROTOCOL> Path(
      AppendDevicePath(FromAddress<EFI_DEVICE_PATH_PROTOCOL>(Primary->DevicePath),
                       FromAddress<EFI_DEVICE_PATH_PROTOCOL>(Primary->PanelAdrNode)));
    if (Path && !EFI_ERROR(gRT->SetVariable(MutableText(u"ConOut"_c16), &gEfiGlobalVariableGuid, kConOutAttributes,
                                            GetDevicePathSize(Path.Get()), Path.Get()))) {
      SignalProtocol(&gZrConOutUpdatedSignalGuid);
    }
  }
  ReportCheckpoint(kStepConsoleOutput, TRUE);
}

extern "C" VOID EFIAPI SetVgaCommand(EFI_EVENT Event, VOID *)
{
  VgaTable *Table = Inventory();
  for (UINTN Index = 0; (Table != nullptr) && (Index < ZR_VGA_MAX_CONTROLLERS); Index++) {
    const VgaRecord &Record = Table->Controllers[Index];
    auto *PciIo = FromAddress<EFI_PCI_IO_PROTOCOL>(Record.PciIo);
    if ((Record.Present != 1) || (PciIo == nullptr) || (Record.Primary > 1)) {
      continue;
    }
    UINT16 Command = 0;
    PciIo->Pci.Read(PciIo, EfiPciIoWidthUint16, kCommandRegister, 1, &Command);
    if (Record.Primary == 1) {
      if ((Command & kCommandDecode) != kCommandDecode) {
        Command |= kCommandDecode;
        PciIo->Pci.Write(PciIo, EfiPciIoWidthUint16, kCommandRegister, 1, &Command);
      }
    } else {
      Command = static_cast<UINT16>((Command & ~BIT0) | BIT1 | BIT2);
      PciIo->Pci.Write(PciIo, EfiPciIoWidthUint16, kCommandRegister, 1, &Command);
    }
  }
  gBS->CloseEvent(Event);
  SignalProtocol(&gZrVgaCommandSetSignalGuid);
}

extern "C" VOID EFIAPI PrepareResetQuirk(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  mQuirk.BootType = BootType(0xFF);
  mQuirk.PanelFlag = 0;
  VgaTable *Table = Inventory();
  if ((Table != nullptr) && (Table->HostBridgeIsIntel == 1)) {
    LegacyBios();
    ZR_GRAPHICS_INFO_BUFFER *Buffer = GraphicsInfo();
    if (Buffer != nullptr) {
      mQuirk.PanelFlag = Buffer->PanelFlagSdc4145;
    }
  }
  const VgaRecord *Primary = PrimaryRecord(Table);
  if ((mQuirk.PanelFlag == 1) && (Primary != nullptr)) {
    mQuirk.Primary = FromAddress<VOID>(Primary->Handle);
    mQuirk.VendorId = Primary->VendorId;
  }
}

extern "C" VOID EFIAPI RegisterResetPreparation(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  auto *Reset = Locate<EFI_RESET_NOTIFICATION_PROTOCOL>(&gEfiResetNotificationProtocolGuid);
  if (Reset != nullptr) {
    Reset->RegisterResetNotify(Reset, OnResetNotify);
  }
}

}  // namespace Display
