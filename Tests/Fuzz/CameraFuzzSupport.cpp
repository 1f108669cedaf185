/** @file
  What the camera flashing code calls beyond the common fuzz support: boot
  services that only wait or find nothing, and the few library routines.
**/

extern "C" {
#include <Uefi.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Protocol/UsbIo.h>
}

#include "HostLibc.h"

namespace {

EFI_STATUS EFIAPI Stall(UINTN)
{
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE, EFI_GUID *, VOID *, UINTN *Count, EFI_HANDLE **Buffer)
{
  *Count = 0;
  *Buffer = nullptr;
  return EFI_NOT_FOUND;  // a camera that left the bus is not found again
}

EFI_STATUS EFIAPI HandleProtocol(EFI_HANDLE, EFI_GUID *, VOID **Interface)
{
  *Interface = nullptr;
  return EFI_UNSUPPORTED;
}

EFI_BOOT_SERVICES gServices = [] {
  EFI_BOOT_SERVICES Services = {};
  Services.Stall = Stall;
  Services.LocateHandleBuffer = LocateHandleBuffer;
  Services.HandleProtocol = HandleProtocol;
  return Services;
}();

}  // namespace

extern "C" {
EFI_BOOT_SERVICES *gBS = &gServices;
EFI_GUID gEfiUsbIoProtocolGuid = EFI_USB_IO_PROTOCOL_GUID;
EFI_GUID gEfiDevicePathProtocolGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
}

extern "C" VOID *EFIAPI SetMem(VOID *Buffer, UINTN Length, UINT8 Value)
{
  return (Length == 0) ? Buffer : memset(Buffer, Value, Length);
}

extern "C" VOID *EFIAPI AllocateCopyPool(UINTN Size, CONST VOID *Buffer)
{
  VOID *Copy = malloc((Size == 0) ? 1 : Size);
  return (Size == 0) ? Copy : memmove(Copy, Buffer, Size);
}

extern "C" UINT32 EFIAPI SwapBytes32(UINT32 Value)
{
  return __builtin_bswap32(Value);
}

extern "C" RETURN_STATUS EFIAPI StrnCpyS(CHAR16 *Destination, UINTN DestMax, CONST CHAR16 *Source, UINTN Length)
{
  UINTN Index = 0;
  for (; (Index < Length) && (Index + 1 < DestMax) && (Source[Index] != 0); Index++) {
    Destination[Index] = Source[Index];
  }
  Destination[Index] = 0;
  return RETURN_SUCCESS;
}

extern "C" INTN EFIAPI StrCmp(CONST CHAR16 *First, CONST CHAR16 *Second)
{
  while ((*First != 0) && (*First == *Second)) {
    First++;
    Second++;
  }
  return *First - *Second;
}

extern "C" CHAR16 *EFIAPI ConvertDevicePathToText(CONST EFI_DEVICE_PATH_PROTOCOL *, BOOLEAN, BOOLEAN)
{
  return nullptr;
}
