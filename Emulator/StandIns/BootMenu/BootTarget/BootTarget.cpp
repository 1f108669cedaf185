/** @file
  Boot target of the board's disks: prints the device it was loaded from and
  its load options' size, then returns.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Protocol/LoadedImage.h>
}

extern "C" EFI_STATUS EFIAPI BootTargetEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  EFI_LOADED_IMAGE_PROTOCOL *Self = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(ImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Self)))) {
    return EFI_SUCCESS;
  }
  CHAR16 *Device = ConvertDevicePathToText(DevicePathFromHandle(Self->DeviceHandle), FALSE, FALSE);
  CHAR16 *File = ConvertDevicePathToText(Self->FilePath, FALSE, FALSE);
  CONST CHAR16 *Unknown = u"?"_c16;
  Print(u"ZR-BOOT-TARGET started from %s %s (load options %u bytes)\n"_c16, (Device != nullptr) ? Device : Unknown,
        (File != nullptr) ? File : Unknown, Self->LoadOptionsSize);
  DEBUG((DEBUG_INFO, "ZR-BOOT-TARGET started from %s %s (load options %u bytes)\n",
         (Device != nullptr) ? Device : Unknown, (File != nullptr) ? File : Unknown, Self->LoadOptionsSize));
  if (Device != nullptr) {
    FreePool(Device);
  }
  if (File != nullptr) {
    FreePool(File);
  }
  gBS->Stall(2000000);  // long enough to be seen on the screen
  return EFI_SUCCESS;
}
