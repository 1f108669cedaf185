/** @file
  The embedded recovery device's services, storage and factory switch.
**/

#include <Zr/Pool.h>

extern "C" {
#include <Guid/OsRecoveryVariables.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/EmbeddedRecoveryDeviceLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
}

namespace {

constinit ZR_EMBEDDED_RECOVERY_DEVICE_PROTOCOL *gDevice = nullptr;
constinit ZR_EMBEDDED_DEVICE_PATH_PROTOCOL *gDevicePath = nullptr;

/// Bytes of a device path without its end node; 0 for NULL.
UINTN PathSizeWithoutEnd(CONST EFI_DEVICE_PATH_PROTOCOL *Path)
{
  UINTN Size = GetDevicePathSize(Path);
  return (Size >= END_DEVICE_PATH_LENGTH) ? Size - END_DEVICE_PATH_LENGTH : 0;
}

BOOLEAN IsPciNode(CONST EFI_DEVICE_PATH_PROTOCOL *Node)
{
  return (DevicePathType(Node) == HARDWARE_DEVICE_PATH) && (DevicePathSubType(Node) == HW_PCI_DP) &&
         (DevicePathNodeLength(Node) == sizeof(PCI_DEVICE_PATH));
}

BOOLEAN PciNodeMatches(CONST EFI_DEVICE_PATH_PROTOCOL *Node, CONST UINT8 *Location)
{
  auto *Pci = reinterpret_cast<CONST PCI_DEVICE_PATH *>(Node);
  return (Pci->Device == Location[ZR_EMBEDDED_LOCATION_DEVICE]) &&
         (Pci->Function == Location[ZR_EMBEDDED_LOCATION_FUNCTION]);
}

EFI_STATUS ReadLocation(UINT8 *Location)
{
  ZR_EMBEDDED_RECOVERY_DEVICE_PROTOCOL *Device = nullptr;
  EFI_STATUS Status = GetEmbeddedRecoveryDevice(&Device);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return Device->GetEmbeddedDeviceLocation(Location);
}

BOOLEAN IsExcludedVolume(EFI_HANDLE Handle)
{
  VOID *Marker = nullptr;
  return !EFI_ERROR(gBS->HandleProtocol(Handle, &gZrExcludedVolumeMarkerGuid, &Marker));
}

}  // namespace

extern "C" EFI_STATUS EFIAPI GetEmbeddedRecoveryDevice(ZR_EMBEDDED_RECOVERY_DEVICE_PROTOCOL **Device)
{
  if ((Device == nullptr) || (*Device != nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if (gDevice == nullptr) {
    EFI_STATUS Status =
      gBS->LocateProtocol(&gZrEmbeddedRecoveryDeviceProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gDevice));
    if (EFI_ERROR(Status)) {
      gDevice = nullptr;
      return Status;
    }
  }
  *Device = gDevice;
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI GetEmbeddedDevicePath(EFI_DEVICE_PATH_PROTOCOL **Prefix)
{
  if (Prefix == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (gDevicePath == nullptr) {
    EFI_STATUS Status =
      gBS->LocateProtocol(&gZrEmbeddedDevicePathProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gDevicePath));
    if (EFI_ERROR(Status)) {
      gDevicePath = nullptr;
      return Status;
    }
  }
  return gDevicePath->GetPrefixDevicePath(Prefix);
}

extern "C" BOOLEAN EFIAPI DevicePathStartsWith(CONST EFI_DEVICE_PATH_PROTOCOL *Prefix,
                                               CONST EFI_DEVICE_PATH_PROTOCOL *Path)
{
  if ((Prefix == nullptr) || (Path == nullptr)) {
    return FALSE;
  }
  UINTN PrefixSize = PathSizeWithoutEnd(Prefix);
  return (PathSizeWithoutEnd(Path) >= PrefixSize) && (CompareMem(Path, Prefix, PrefixSize) == 0);
}

extern "C" BOOLEAN EFIAPI IsEmbeddedDeviceOption(CONST ZR_LOAD_OPTION_RECORD *Option)
{
  if ((Option == nullptr) || (Option->FilePath == nullptr)) {
    return FALSE;
  }
  EFI_DEVICE_PATH_PROTOCOL *Prefix = nullptr;
  if (!EFI_ERROR(GetEmbeddedDevicePath(&Prefix))) {
    return DevicePathStartsWith(Prefix, Option->FilePath);
  }
  UINT8 Location[ZR_EMBEDDED_LOCATION_SIZE] = {};
  if (EFI_ERROR(ReadLocation(Location))) {
    return FALSE;
  }
  for (CONST EFI_DEVICE_PATH_PROTOCOL *Node = Option->FilePath; !IsDevicePathEnd(Node);
       Node = NextDevicePathNode(Node)) {
    if (IsPciNode(Node) && PciNodeMatches(Node, Location)) {
      return TRUE;
    }
  }
  return FALSE;
}

extern "C" EFI_STATUS EFIAPI FindEmbeddedDeviceFileSystem(EFI_HANDLE *Handle)
{
  if (Handle == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_DEVICE_PATH_PROTOCOL *Prefix = nullptr;
  UINT8 Location[ZR_EMBEDDED_LOCATION_SIZE] = {};
  if (EFI_ERROR(GetEmbeddedDevicePath(&Prefix))) {
    Prefix = nullptr;
    EFI_STATUS Status = ReadLocation(Location);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(
        gBS->LocateHandleBuffer(ByProtocol, &gEfiSimpleFileSystemProtocolGuid, nullptr, &Count, Handles.Slot()))) {
    return EFI_NOT_FOUND;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    EFI_DEVICE_PATH_PROTOCOL *Path = DevicePathFromHandle(Handles[Index]);
    if (Path == nullptr) {
      continue;
    }
    BOOLEAN OnDevice = FALSE;
    if (Prefix != nullptr) {
      OnDevice = DevicePathStartsWith(Prefix, Path);
    } else {
      for (EFI_DEVICE_PATH_PROTOCOL *Node = Path; !IsDevicePathEnd(Node); Node = NextDevicePathNode(Node)) {
        if ((DevicePathType(Node) == HARDWARE_DEVICE_PATH) && (DevicePathSubType(Node) == HW_PCI_DP)) {
          OnDevice = IsPciNode(Node) && PciNodeMatches(Node, Location);
          break;  // only the first PCI node counts
        }
      }
    }
    if (OnDevice && !IsExcludedVolume(Handles[Index])) {
      *Handle = Handles[Index];
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

extern "C" BOOLEAN EFIAPI IsEmbeddedDeviceEnabled(VOID)
{
  UINT8 Flags[1] = {};
  UINTN Size = sizeof(Flags);
  EFI_STATUS Status =
    gRT->GetVariable(MutableText(u"EMRFactoryConfigFlags"_c16), &gZrEmbeddedRecoveryFactoryGuid, nullptr, &Size, Flags);
  if (Status == EFI_BUFFER_TOO_SMALL) {
    // Only byte 0 matters; read the whole variable to get at it.
    Zr::PoolPtr<UINT8> Whole = Zr::AllocateZeroed<UINT8>(Size);
    if (!Whole) {
      return TRUE;
    }
    Status = gRT->GetVariable(MutableText(u"EMRFactoryConfigFlags"_c16), &gZrEmbeddedRecoveryFactoryGuid, nullptr,
                              &Size, Whole.Get());
    Flags[0] = Whole[0];
  }
  if (EFI_ERROR(Status) || (Size == 0)) {
    return TRUE;
  }
  return Flags[0] != 0;
}

extern "C" BOOLEAN EFIAPI IsEmbeddedUpdateAllowed(VOID)
{
  if (!IsEmbeddedDeviceEnabled()) {
    return FALSE;
  }
  ZR_EMBEDDED_RECOVERY_DEVICE_PROTOCOL *Device = nullptr;
  if (EFI_ERROR(GetEmbeddedRecoveryDevice(&Device))) {
    return FALSE;
  }
  return Device->IsEmbeddedUpdateAllowed();
}

extern "C" BOOLEAN EFIAPI MoveEmbeddedOptionsLast(ZR_BOOT_ORDER_RECORD *Record)
{
  if ((Record == nullptr) || (Record->OrderLocked != 0) || (Record->Count < 2)) {
    return FALSE;
  }
  UINTN Count = (Record->Count > ZR_BOOT_ORDER_MAX_ENTRIES) ? ZR_BOOT_ORDER_MAX_ENTRIES : Record->Count;
  BOOLEAN IsEmbedded[ZR_BOOT_ORDER_MAX_ENTRIES] = {};
  for (UINTN Slot = 0; Slot < Count; Slot++) {
    ZR_LOAD_OPTION_RECORD Option;
    ZeroMem(&Option, sizeof(Option));
    if (!EFI_ERROR(ReadBootOptionByNumber(Record->OptionNumber[Slot], &Option))) {
      IsEmbedded[Slot] = IsEmbeddedDeviceOption(&Option);
      FreeLoadOption(&Option);
    }
  }
  return MoveFlaggedOptionsLast(Record, IsEmbedded);
}

extern "C" VOID EFIAPI OnBootOrderReady(EFI_EVENT Event, VOID *Context)
{
  (void)Event;
  (void)Context;
  ZR_EMBEDDED_RECOVERY_DEVICE_PROTOCOL *Device = nullptr;
  if (EFI_ERROR(GetEmbeddedRecoveryDevice(&Device))) {
    return;
  }
  ZR_BOOT_ORDER_RECORD Record;
  UINTN Size = sizeof(Record);
  if (EFI_ERROR(
        gRT->GetVariable(MutableText(u"ZR_UefiBootOrder"_c16), &gZrSetupVariableGuid, nullptr, &Size, &Record)) ||
      (Size != sizeof(Record))) {
    return;
  }
  if (MoveEmbeddedOptionsLast(&Record)) {
    gRT->SetVariable(MutableText(u"ZR_UefiBootOrder"_c16), &gZrSetupVariableGuid,
                     EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                     sizeof(Record), &Record);
  }
}
