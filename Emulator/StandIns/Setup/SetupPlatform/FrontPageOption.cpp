/** @file
  The front page's boot option: F10 opens setup, and a scenario that asks
  for it (fw_cfg opt/zr/setup-at-boot) gets setup at every boot through
  BootNext.
**/

#include "SetupPlatform.h"

extern "C" {
#include <Guid/GlobalVariable.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/QemuFwCfgSimpleParserLib.h>
#include <Library/UefiBootManagerLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/LoadedImage.h>
}

namespace SetupPlatform {

namespace {

/// The front page application's file in the firmware volume.
constexpr EFI_GUID kFrontPageFile = {0x4A1F7E36, 0x2C85, 0x4B9D, {0xA6, 0x0E, 0x73, 0xD1, 0x58, 0xC2, 0x94, 0x2B}};
constexpr UINT16 kFrontPageOption = 0x0F10;

EFI_DEVICE_PATH_PROTOCOL *FrontPagePath(EFI_HANDLE ImageHandle)
{
  EFI_LOADED_IMAGE_PROTOCOL *Self = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(ImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Self)))) {
    return nullptr;
  }
  MEDIA_FW_VOL_FILEPATH_DEVICE_PATH File;
  EfiInitializeFwVolDevicepathNode(&File, &kFrontPageFile);
  return AppendDevicePathNode(DevicePathFromHandle(Self->DeviceHandle),
                              reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(&File));
}

}  // namespace

VOID RegisterFrontPageOption(EFI_HANDLE ImageHandle)
{
  EFI_DEVICE_PATH_PROTOCOL *Path = FrontPagePath(ImageHandle);
  if (Path == nullptr) {
    return;
  }
  EFI_BOOT_MANAGER_LOAD_OPTION Option;
  EFI_STATUS Status = EfiBootManagerInitializeLoadOption(
    &Option, kFrontPageOption, LoadOptionTypeBoot, LOAD_OPTION_ACTIVE | LOAD_OPTION_HIDDEN | LOAD_OPTION_CATEGORY_APP,
    MutableText(u"Setup"_c16), Path, nullptr, 0);
  FreePool(Path);
  if (EFI_ERROR(Status)) {
    return;
  }
  Status = EfiBootManagerLoadOptionToVariable(&Option);
  EfiBootManagerFreeLoadOption(&Option);
  if (EFI_ERROR(Status)) {
    DEBUG((DEBUG_ERROR, "ZR-SETUP Boot%04x not written: %r\n", kFrontPageOption, Status));
    return;
  }
  EFI_INPUT_KEY Key = {SCAN_F10, CHAR_NULL};
  EfiBootManagerAddKeyOptionVariable(nullptr, kFrontPageOption, 0, &Key, nullptr);

  // The clear-password jumper, for the SMM setup query.
  BOOLEAN Removed = FALSE;
  if (!RETURN_ERROR(QemuFwCfgParseBool("opt/zr/password-jumper-removed", &Removed)) && Removed) {
    UINT8 Byte = 1;
    gRT->SetVariable(MutableText(u"ZrPasswordJumperRemoved"_c16), const_cast<EFI_GUID *>(&kCredentialStoreGuid),
                     EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(Byte), &Byte);
  }

  BOOLEAN AtBoot = FALSE;
  if (!RETURN_ERROR(QemuFwCfgParseBool("opt/zr/setup-at-boot", &AtBoot)) && AtBoot) {
    UINT16 Next = kFrontPageOption;
    Status = gRT->SetVariable(MutableText(u"BootNext"_c16), &gEfiGlobalVariableGuid,
                              EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                              sizeof(Next), &Next);
    DEBUG((DEBUG_INFO, "ZR-SETUP setup at this boot (BootNext %04x): %r\n", Next, Status));
  }
}

}  // namespace SetupPlatform
