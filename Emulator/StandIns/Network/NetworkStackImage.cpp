/** @file
  The network-stack image of the emulated board: the firmware's network
  drivers are already dispatched, so starting the image only says so.
**/

extern "C" {
#include <Uefi.h>
#include <Library/DebugLib.h>
}

extern "C" EFI_STATUS EFIAPI NetworkStackImageEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  DEBUG((DEBUG_INFO, "ZR-NET stack image: the firmware's network stack is already present\n"));
  return EFI_SUCCESS;
}
