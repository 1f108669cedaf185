/** @file
  The boot manager's keys of the boot menu application: F9 starts the
  one-time boot menu, F10 the network boot menu (F11 and F12 have no
  serial-terminal keys), whose load option's first
  byte is 1. Both options live beside BootOrder, hidden from the boot
  manager's own lists.
**/

#include "StandIns.h"

extern "C" {
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootManagerLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Protocol/LoadedImage.h>
}

namespace {

/// The boot menu application's file in the firmware volume.
constexpr EFI_GUID kStartChooserFile = {0xEB6B71C3, 0x0659, 0x4A8A, {0x8A, 0xE1, 0xDA, 0xD2, 0xF5, 0x19, 0x2C, 0x62}};

constexpr UINT16 kBootMenuOption = 0x0F00;
constexpr UINT16 kNetworkMenuOption = 0x0F01;
constexpr UINT8 kNetworkMenuByte = 1;

/// The application's path: the firmware volume of this image and the file node.
EFI_DEVICE_PATH_PROTOCOL *StartChooserPath(EFI_HANDLE ImageHandle)
{
  EFI_LOADED_IMAGE_PROTOCOL *Self = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(ImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Self)))) {
    return nullptr;
  }
  MEDIA_FW_VOL_FILEPATH_DEVICE_PATH File;
  EfiInitializeFwVolDevicepathNode(&File, &kStartChooserFile);
  return AppendDevicePathNode(DevicePathFromHandle(Self->DeviceHandle),
                              reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(&File));
}

VOID RegisterMenu(UINT16 Number, CONST CHAR16 *Description, EFI_DEVICE_PATH_PROTOCOL *Path, UINT8 *Data,
                  UINT32 DataSize, UINT16 ScanCode)
{
  EFI_BOOT_MANAGER_LOAD_OPTION Option;
  EFI_STATUS Status = EfiBootManagerInitializeLoadOption(
    &Option, Number, LoadOptionTypeBoot, LOAD_OPTION_ACTIVE | LOAD_OPTION_HIDDEN | LOAD_OPTION_CATEGORY_APP,
    MutableText(Description), Path, Data, DataSize);
  if (EFI_ERROR(Status)) {
    DEBUG((DEBUG_ERROR, "ZR-BOOTMENU %s: no load option: %r\n", Description, Status));
    return;
  }
  Status = EfiBootManagerLoadOptionToVariable(&Option);
  EfiBootManagerFreeLoadOption(&Option);
  if (EFI_ERROR(Status)) {
    DEBUG((DEBUG_ERROR, "ZR-BOOTMENU %s: Boot%04x not written: %r\n", Description, Number, Status));
    return;
  }
  EFI_INPUT_KEY Key = {ScanCode, CHAR_NULL};
  Status = EfiBootManagerAddKeyOptionVariable(nullptr, Number, 0, &Key, nullptr);
  DEBUG((DEBUG_INFO, "ZR-BOOTMENU %s on scan code 0x%x as Boot%04x: %r\n", Description, ScanCode, Number, Status));
}

}  // namespace

namespace StandIn {

VOID RegisterMenuHotKeys(EFI_HANDLE ImageHandle)
{
  EFI_DEVICE_PATH_PROTOCOL *Path = StartChooserPath(ImageHandle);
  if (Path == nullptr) {
    DEBUG((DEBUG_ERROR, "ZR-BOOTMENU no path to the boot menu application\n"));
    return;
  }
  UINT8 Network = kNetworkMenuByte;
  RegisterMenu(kBootMenuOption, u"Boot Menu"_c16, Path, nullptr, 0, SCAN_F9);
  RegisterMenu(kNetworkMenuOption, u"Network Boot Menu"_c16, Path, &Network, sizeof(Network), SCAN_F10);
  FreePool(Path);
}

}  // namespace StandIn
