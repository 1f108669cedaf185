/** @file
  Small services the graphics driver's pieces share: status codes, signals,
  protocol and HOB lookups, device paths, the lid and the setup variable.
**/

#include "DisplayBringup.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/HobLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/ReportStatusCodeLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/EcRegister.h>
}

namespace Display {

namespace {

constexpr UINT32 kCheckpointBegin = 0xF0F08000;
constexpr UINT32 kCheckpointEnd = 0xF0F09000;
constexpr UINT32 kSetupAttributes =
  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

constinit ZR_EC_REGISTER_PROTOCOL *mEc = nullptr;

}  // namespace

VOID ReportCheckpoint(UINT32 Step, BOOLEAN End)
{
  ReportStatusCodeEx(EFI_PROGRESS_CODE, (End ? kCheckpointEnd : kCheckpointBegin) | Step, 0, &gEfiCallerIdGuid, nullptr,
                     nullptr, 0);
}

VOID ReportProgress(UINT32 Value)
{
  ReportStatusCodeEx(EFI_PROGRESS_CODE, Value, 0, &gEfiCallerIdGuid, nullptr, nullptr, 0);
}

VOID SignalProtocol(EFI_GUID *Guid)
{
  EFI_HANDLE Handle = nullptr;
  if (!EFI_ERROR(gBS->InstallProtocolInterface(&Handle, Guid, EFI_NATIVE_INTERFACE, nullptr))) {
    gBS->UninstallProtocolInterface(Handle, Guid, nullptr);
  }
}

VOID *LocateInterface(EFI_GUID *Guid)
{
  VOID *Interface = nullptr;
  return EFI_ERROR(gBS->LocateProtocol(Guid, nullptr, &Interface)) ? nullptr : Interface;
}

UINT8 BootType(UINT8 Fallback)
{
  VOID *Hob = GetFirstGuidHob(&gZrBootTypeHobGuid);
  if ((Hob == nullptr) || (GET_GUID_HOB_DATA_SIZE(Hob) <= ZR_BOOT_TYPE_HOB_OFFSET)) {
    return Fallback;
  }
  UINT8 Type = static_cast<UINT8 *>(GET_GUID_HOB_DATA(Hob))[ZR_BOOT_TYPE_HOB_OFFSET];
  return (Type == 0xFF) ? Fallback : Type;
}

BOOLEAN HybridGraphics()
{
  return (PcdGet8(PcdHybridGraphicsMode) == 1) && PcdGetBool(PcdHybridGraphicsEnabled);
}

VgaTable *Inventory()
{
  return Locate<VgaTable>(&gZrVgaInventoryProtocolGuid);
}

ZR_GRAPHICS_INFO_BUFFER *GraphicsInfo()
{
  return Locate<ZR_GRAPHICS_INFO_BUFFER>(&gZrGraphicsInfoProtocolGuid);
}

ZR_LEGACY_BIOS_PROTOCOL *LegacyBios()
{
  return Locate<ZR_LEGACY_BIOS_PROTOCOL>(&gZrLegacyBiosProtocolGuid);
}

BOOLEAN VideoBiosCall(ZR_LEGACY_BIOS_PROTOCOL *Bios, ZR_LEGACY_REGISTER_SET &Regs)
{
  if ((Bios == nullptr) || (Bios->Int86 == nullptr)) {
    return FALSE;
  }
  return !Bios->Int86(Bios, 0x10, &Regs);
}

EFI_DEVICE_PATH_PROTOCOL *DevicePathOf(EFI_HANDLE Handle)
{
  VOID *Path = nullptr;
  if ((Handle == nullptr) || EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiDevicePathProtocolGuid, &Path))) {
    return nullptr;
  }
  return static_cast<EFI_DEVICE_PATH_PROTOCOL *>(Path);
}

Zr::ByteView PathBytes(CONST EFI_DEVICE_PATH_PROTOCOL *Path)
{
  return (Path == nullptr) ? Zr::ByteView()
                           : Zr::ByteView(reinterpret_cast<CONST UINT8 *>(Path), GetDevicePathSize(Path));
}

BOOLEAN DevicePathsEqual(CONST EFI_DEVICE_PATH_PROTOCOL *A, CONST EFI_DEVICE_PATH_PROTOCOL *B)
{
  if ((A == nullptr) || (B == nullptr)) {
    return FALSE;
  }
  if (A == B) {
    return TRUE;
  }
  UINTN Size = GetDevicePathSize(A);
  return (Size == GetDevicePathSize(B)) && (CompareMem(A, B, Size) == 0);
}

EFI_DEVICE_PATH_PROTOCOL *AppendAdrNode(CONST EFI_DEVICE_PATH_PROTOCOL *Base, UINT32 Adr)
{
  AdrPath Node = MakeAdrPath(Adr);
  return AppendDevicePath(Base, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(&Node));
}

AdrPath MakeAdrPath(UINT32 Adr)
{
  AdrPath Path = {};
  Path.Adr.Header.Type = ACPI_DEVICE_PATH;
  Path.Adr.Header.SubType = ACPI_ADR_DP;
  SetDevicePathNodeLength(&Path.Adr.Header, sizeof(ACPI_ADR_DEVICE_PATH));
  Path.Adr.ADR = Adr;
  SetDevicePathEndNode(&Path.End);
  return Path;
}

EFI_STATUS ReadLidState(UINT8 *Value)
{
  if (mEc == nullptr) {
    mEc = Locate<ZR_EC_REGISTER_PROTOCOL>(&gZrEcRegisterProtocolGuid);
  }
  if ((mEc == nullptr) || (mEc->ReadEcRegister == nullptr)) {
    return EFI_UNSUPPORTED;
  }
  return mEc->ReadEcRegister(ZR_EC_LID_REGISTER, Value);
}

BOOLEAN LidIsClosed()
{
  UINT8 Value = ZR_EC_LID_OPEN_BIT;
  return !EFI_ERROR(ReadLidState(&Value)) && ((Value & ZR_EC_LID_OPEN_BIT) == 0);
}

EFI_STATUS ReadGfxInitSetup(UINT8 **Buffer, UINTN *Size)
{
  UINTN Needed = 0;
  EFI_STATUS Status =
    gRT->GetVariable(MutableText(u"GfxInitSetup"_c16), &gZrSetupVariableGuid, nullptr, &Needed, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
  }
  Zr::PoolPtr<UINT8> Data = Zr::AllocateZeroed<UINT8>(Needed);
  if (!Data) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = gRT->GetVariable(MutableText(u"GfxInitSetup"_c16), &gZrSetupVariableGuid, nullptr, &Needed, Data.Get());
  if (EFI_ERROR(Status)) {
    return Status;
  }
  *Buffer = Data.Release();
  *Size = Needed;
  return EFI_SUCCESS;
}

VOID WriteGfxInitSetup(CONST UINT8 *Buffer, UINTN Size)
{
  gRT->SetVariable(MutableText(u"GfxInitSetup"_c16), &gZrSetupVariableGuid, kSetupAttributes,
                   (Size < kGfxInitSetupSize) ? Size : kGfxInitSetupSize, const_cast<UINT8 *>(Buffer));
}

VOID UpdateGfxInitSetup(UINTN Offset, CONST VOID *Data, UINTN Size)
{
  Zr::PoolPtr<UINT8> Setup;
  UINTN SetupSize = 0;
  // The variable belongs to setup: never created here, and a short one is left alone.
  if (EFI_ERROR(ReadGfxInitSetup(Setup.Slot(), &SetupSize)) || (SetupSize < Offset + Size)) {
    return;
  }
  CopyMem(Setup.Get() + Offset, Data, Size);
  WriteGfxInitSetup(Setup.Get(), SetupSize);
}

}  // namespace Display
