/** @file
  The platform side of the integrated graphics output driver: its policy
  (lid state and VBT), the VBT chosen by platform id, the GOP version in the
  silicon policy and the OpRegion, and the 1024 x 768 picture kept in setup
  across the GOP's own output switches.
**/

#include "DisplayBringup.h"

#include <Zr/Pool.h>

extern "C" {
#include <Guid/EventGroup.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DxeServicesLib.h>
#include <Library/IoLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/PolicyConfigBlockLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/EcRegister.h>
#include <Protocol/EdidActive.h>
#include <Protocol/IgdOpRegion.h>
#include <Protocol/PciIo.h>
#include <Protocol/PlatformGopPolicy.h>
}

namespace Display {
namespace {

constexpr UINT32 kStepPolicy = 0x30A;
constexpr UINT32 kStepVbt = 0x30B;
constexpr UINT32 kStepSetupEnter = 0x30D;
constexpr UINTN kIgdConfigBase = 0xF0010000;  // bus 0, device 2, function 0
constexpr UINT32 kSystemTableRevision2 = 0x1FFFF;
constexpr UINT8 kFrameKeepIdle = 0;
constexpr UINT8 kFrameKeepSetup = 1;
constexpr UINT8 kFrameKeepDone = 0xFF;

struct VbtChoice {
  UINT32 PlatformId;
  EFI_GUID *File;
};

struct FrameKeep {
  UINT8 Mode;
  BOOLEAN OutputLost;
  UINT32 LidAtOutputLoss;
  BOOLEAN FrameSaved;
  UINT8 *SavedFrame;
  UINTN SavedSize;
  UINT32 SavedPanelAdr;
  UINT32 KeptWidth;
  UINT32 KeptHeight;
};

constinit FrameKeep mKeep = {};
constinit BOOLEAN mLidRemembered = FALSE;
constinit UINT32 mLidStatus = ZR_LID_STATUS_OPEN;
constinit VOID *mGopNameRegistration = nullptr;
constinit VOID *mInventoryRegistration = nullptr;
constinit VOID *mSetupRegistration = nullptr;
constinit ZR_PLATFORM_GOP_POLICY_PROTOCOL mPolicy = {};

EFI_GUID *VbtFileFor(UINT32 PlatformId)
{
  const VbtChoice Choices[] = {
    {0x7E1A00B5, &gZrVbtFilePlatformB5Guid},
    {0x7E1A00B6, &gZrVbtFilePlatformB6Guid},
    {0x7E1A00B7, &gZrVbtFilePlatformB7Guid},
  };
  for (const VbtChoice &Choice : Choices) {
    if (Choice.PlatformId == PlatformId) {
      return Choice.File;
    }
  }
  return &gZrVbtFileGuid;
}

ZR_GRAPHICS_DXE_CONFIG *GraphicsConfig()
{
  VOID *Policy = LocateInterface(&gZrSaPolicyProtocolGuid);
  VOID *Block = nullptr;
  if ((Policy == nullptr) || EFI_ERROR(FindPolicyConfigBlock(Policy, &gZrGraphicsDxeConfigGuid, &Block))) {
    return nullptr;
  }
  // A block too short for the fields is not written.
  UINT16 Length = 0;
  Zr::ReadLe(Zr::ByteView(static_cast<CONST UINT8 *>(Block), ZR_CONFIG_BLOCK_HEADER_SIZE), ZR_CONFIG_BLOCK_SIZE_OFFSET,
             &Length);
  return (Length < sizeof(ZR_GRAPHICS_DXE_CONFIG)) ? nullptr : static_cast<ZR_GRAPHICS_DXE_CONFIG *>(Block);
}

BOOLEAN ReadVbtAddress(UINT64 *Address)
{
  UINTN Size = sizeof(*Address);
  return !EFI_ERROR(gRT->GetVariable(MutableText(u"IntelVbtStartAddress"_c16), &gZrVbtAddressVariableGuid, nullptr,
                                     &Size, Address)) &&
         (Size == sizeof(*Address));
}

BOOLEAN ReadVbtSize(UINT32 *VbtSize)
{
  UINTN Size = sizeof(*VbtSize);
  return !EFI_ERROR(
           gRT->GetVariable(MutableText(u"IntelVbtSize"_c16), &gZrVbtSizeVariableGuid, nullptr, &Size, VbtSize)) &&
         (Size == sizeof(*VbtSize));
}

VOID SelectVbt()
{
  VOID *Vbt = nullptr;
  UINTN Size = 0;
  if (EFI_ERROR(GetSectionFromFv(VbtFileFor(PcdGet32(PcdPlatformId)), EFI_SECTION_RAW, 0, &Vbt, &Size))) {
    return;
  }
  UINT64 Address = static_cast<UINT64>(reinterpret_cast<UINTN>(Vbt));
  UINT32 Size32 = static_cast<UINT32>(Size);
  gRT->SetVariable(MutableText(u"IntelVbtStartAddress"_c16), &gZrVbtAddressVariableGuid,
                   EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(Address), &Address);
  gRT->SetVariable(MutableText(u"IntelVbtSize"_c16), &gZrVbtSizeVariableGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS,
                   sizeof(Size32), &Size32);
  PcdSetBoolS(PcdIntelLidSwitchMode, VbtLidSwitchMode(Zr::ByteView(static_cast<CONST UINT8 *>(Vbt), Size)));
}

extern "C" VOID EFIAPI PrepareIntelVbt(EFI_EVENT, VOID *)
{
  ReportCheckpoint(kStepVbt, FALSE);
  VgaTable *Table = Inventory();
  UINTN Index = 0;
  if (EFI_ERROR(FindControllerBySlotKind(Table, ZR_SLOT_KIND_BUS0, &Index)) ||
      (Table->Controllers[Index].VendorId != ZR_PCI_VENDOR_INTEL)) {
    return;
  }
  VgaRecord &Igpu = Table->Controllers[Index];
  auto *PciIo = reinterpret_cast<EFI_PCI_IO_PROTOCOL *>(static_cast<UINTN>(Igpu.PciIo));
  if (PciIo != nullptr) {
    PciIo->RomImage = nullptr;
    PciIo->RomSize = 0;
  }
  Igpu.RomImage = 0;
  Igpu.RomSize = 0;
  SelectVbt();
  ZR_GRAPHICS_DXE_CONFIG *Config = GraphicsConfig();
  UINT64 Address = 0;
  UINT32 Size = 0;
  if ((Config != nullptr) && ReadVbtAddress(&Address)) {
    Config->VbtAddress = Address;
  }
  if ((Config != nullptr) && ReadVbtSize(&Size)) {
    Config->Size = Size;
  }
  ReportCheckpoint(kStepVbt, TRUE);
}

extern "C" VOID EFIAPI PublishGopVersion(EFI_EVENT, VOID *)
{
  auto *Name = Locate<ZR_GOP_COMPONENT_NAME2_PROTOCOL>(&gZrGopComponentName2ProtocolGuid);
  CHAR16 *Version = nullptr;
  if ((Name == nullptr) || (Name->GetDriverVersion == nullptr) ||
      EFI_ERROR(Name->GetDriverVersion(Name, const_cast<CHAR8 *>("en-US"), &Version)) || (Version == nullptr)) {
    return;
  }
  // Both fields hold 16 characters; a longer version is cut.
  CHAR16 Field[ZR_GOP_VERSION_CHARS];
  CopyVersionText(Field, ZR_GOP_VERSION_CHARS, Version);
  ZR_GRAPHICS_DXE_CONFIG *Config = GraphicsConfig();
  if (Config != nullptr) {
    CopyMem(Config->GopVersion, Field, sizeof(Field));
  }
  auto *OpRegion = Locate<ZR_IGD_OPREGION_PROTOCOL>(&gZrIgdOpRegionProtocolGuid);
  if ((OpRegion != nullptr) && (OpRegion->OpRegion != nullptr)) {
    CopyMem(OpRegion->OpRegion + ZR_OPREGION_DVER_OFFSET, Field, sizeof(Field));
  }
}

extern "C" VOID EFIAPI EndFrameKeep(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  mKeep.Mode = kFrameKeepDone;
}

extern "C" VOID EFIAPI BeginFrameKeep(EFI_EVENT, VOID *)
{
  ReportCheckpoint(kStepSetupEnter, FALSE);
  mKeep.Mode = kFrameKeepSetup;
  ReportCheckpoint(kStepSetupEnter, TRUE);
}

extern "C" EFI_STATUS EFIAPI GetPlatformLidStatus(UINT32 *LidStatus)
{
  *LidStatus = PlatformLidStatus();
  if (PcdGetBool(PcdIntelLidSwitchMode)) {
    RunSetupFrameKeep(*LidStatus);
  }
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI GetVbtData(UINT64 *VbtAddress, UINT32 *VbtSize)
{
  UINT64 Address = 0;
  UINT32 Size = 0;
  if ((VbtAddress != nullptr) && ReadVbtAddress(&Address)) {
    *VbtAddress = Address;
  }
  if ((VbtSize != nullptr) && ReadVbtSize(&Size)) {
    *VbtSize = Size;
  }
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI GetPlatformDockStatus(VOID *)
{
  return EFI_UNSUPPORTED;
}

BOOLEAN ShowsKeptMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop)
{
  return (Gop != nullptr) && (Gop->Mode != nullptr) && (Gop->Mode->Info != nullptr) &&
         (Gop->Mode->Info->HorizontalResolution == kKeptWidth) && (Gop->Mode->Info->VerticalResolution == kKeptHeight);
}

}  // namespace

UINT32 PlatformLidStatus()
{
  UINT8 Closed = 0;
  UINTN Size = sizeof(Closed);
  if (!EFI_ERROR(
        gRT->GetVariable(MutableText(u"LidClosedState"_c16), &gZrLidStateVariableGuid, nullptr, &Size, &Closed))) {
    mLidStatus = (Closed == 0) ? ZR_LID_STATUS_OPEN : ZR_LID_STATUS_CLOSED;
    mLidRemembered = TRUE;
  } else if (!mLidRemembered) {
    UINT8 Value = 0;
    // Without the EC the lid counts as open, so the panel keeps its picture.
    mLidStatus = (EFI_ERROR(ReadLidState(&Value)) || ((Value & ZR_EC_LID_OPEN_BIT) != 0)) ? ZR_LID_STATUS_OPEN
                                                                                          : ZR_LID_STATUS_CLOSED;
    mLidRemembered = TRUE;
  }
  if ((mLidStatus == ZR_LID_STATUS_CLOSED) && (LocateInterface(&gZrLidClosedAtBootMarkerGuid) != nullptr)) {
    return ZR_LID_STATUS_OPEN;
  }
  return mLidStatus;
}

VOID RunSetupFrameKeep(UINT32 LidStatus)
{
  if (mKeep.Mode == kFrameKeepDone) {
    FreeAndNull(reinterpret_cast<VOID **>(&mKeep.SavedFrame));
    return;
  }
  if (mKeep.Mode != kFrameKeepSetup) {
    return;
  }
  OutputList Active = {};
  ListOutputs(&gEfiEdidActiveProtocolGuid, Active);
  if (Active.Count == 0) {
    if (!mKeep.OutputLost) {
      mKeep.LidAtOutputLoss = LidStatus;
    }
    mKeep.OutputLost = TRUE;
    return;
  }
  CurrentOutput Current = {};
  if (!FindCurrentOutput(Current)) {
    return;
  }
  if (!mKeep.FrameSaved) {
    mKeep.SavedPanelAdr = Current.Adr;
  }
  if (mKeep.SavedFrame == nullptr) {
    UINT32 Mode = 0;
    if ((mKeep.KeptWidth == 0) && FindKeptMode(Current.Gop, &Mode)) {
      mKeep.KeptWidth = kKeptWidth;
      mKeep.KeptHeight = kKeptHeight;
    }
    mKeep.SavedSize = static_cast<UINTN>(mKeep.KeptWidth) * mKeep.KeptHeight * 4;
    if (mKeep.SavedSize != 0) {
      mKeep.SavedFrame = static_cast<UINT8 *>(AllocateZeroPool(mKeep.SavedSize));
    }
  }
  if (mKeep.OutputLost) {
    if (mKeep.FrameSaved && (Current.Adr == mKeep.SavedPanelAdr) && (LidStatus == mKeep.LidAtOutputLoss)) {
      if (SetKeptMode(Current.Gop)) {
        RestorePicture(Current.Gop, mKeep.SavedFrame);
      }
    } else if (Current.Adr != mKeep.SavedPanelAdr) {
      mKeep.SavedPanelAdr = Current.Adr;
    }
    mKeep.OutputLost = FALSE;
  }
  if (ShowsKeptMode(Current.Gop) && (mKeep.SavedFrame != nullptr)) {
    UINTN Bytes = kPictureBytes;
    Bytes = (Bytes > mKeep.SavedSize) ? mKeep.SavedSize : Bytes;
    Bytes = (Bytes > Current.Gop->Mode->FrameBufferSize) ? Current.Gop->Mode->FrameBufferSize : Bytes;
    CopyMem(mKeep.SavedFrame, reinterpret_cast<VOID *>(static_cast<UINTN>(Current.Gop->Mode->FrameBufferBase)), Bytes);
    mKeep.FrameSaved = TRUE;
  } else {
    mKeep.FrameSaved = FALSE;
  }
}

EFI_STATUS InstallPlatformGopPolicy()
{
  if (MmioRead16(kIgdConfigBase) != ZR_PCI_VENDOR_INTEL) {
    return EFI_UNSUPPORTED;
  }
  ReportCheckpoint(kStepPolicy, FALSE);
  if (BootType(0xFF) != ZR_BOOT_TYPE_UEFI) {
    return EFI_UNSUPPORTED;
  }
  RegisterProtocolNotifyHandler(&gZrGopComponentName2ProtocolGuid, TPL_CALLBACK, PublishGopVersion, nullptr,
                                &mGopNameRegistration);
  RegisterProtocolNotifyHandler(&gZrVgaInventoryReadySignalGuid, TPL_CALLBACK, PrepareIntelVbt, nullptr,
                                &mInventoryRegistration);
  if (gST->Hdr.Revision > kSystemTableRevision2) {
    EFI_EVENT Event = nullptr;
    gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, EndFrameKeep, nullptr, &gEfiEventReadyToBootGuid, &Event);
  }
  RegisterProtocolNotifyHandler(&gZrSetupEnterSignalGuid, TPL_CALLBACK, BeginFrameKeep, nullptr, &mSetupRegistration);
  mPolicy.Revision = ZR_PLATFORM_GOP_POLICY_REVISION;
  mPolicy.GetPlatformLidStatus = GetPlatformLidStatus;
  mPolicy.GetVbtData = GetVbtData;
  mPolicy.GetPlatformDockStatus = GetPlatformDockStatus;
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status =
    gBS->InstallProtocolInterface(&Handle, &gZrPlatformGopPolicyProtocolGuid, EFI_NATIVE_INTERFACE, &mPolicy);
  ReportCheckpoint(kStepPolicy, TRUE);
  return Status;
}

}  // namespace Display
