/** @file
  Entry point of the setup forms driver: publishes the four formsets, the
  message strings and the two lookup protocols.
**/

#include "ConfigForms.h"
#include <Zr/Pool.h>

extern "C" {
#include <Guid/ZrSetupFormsets.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/DevicePath.h>

extern unsigned char UefiDriversFormsetBin[];
extern unsigned char AdvancedFormsetBin[];
extern unsigned char SecurityFormsetBin[];
extern unsigned char MainFormsetBin[];
extern unsigned char ConfigFormsStrings[];
}

constinit SetupFormsetPrivate *gSetupFormsets = nullptr;
constinit EFI_HII_HANDLE gSetupMessageHiiHandle = nullptr;
constinit BOOLEAN gPasswordChanged = FALSE;
constinit EFI_HANDLE gConfigFormsImageHandle = nullptr;

namespace {

struct FormsetRow {
  EFI_GUID *FormsetGuid;
  unsigned char *Ifr;
};

// Registration order binds: UEFI Drivers, Advanced, Security, Main.
constinit const FormsetRow FormsetTable[SetupFormsetCount] = {
  {&gZrUefiDriversFormsetGuid, UefiDriversFormsetBin},
  {&gZrAdvancedFormsetGuid, AdvancedFormsetBin},
  {&gZrSecurityFormsetGuid, SecurityFormsetBin},
  {&gZrMainFormsetGuid, MainFormsetBin},
};

#pragma pack(push, 1)
struct FormsetDevicePath {
  VENDOR_DEVICE_PATH Vendor;
  EFI_DEVICE_PATH_PROTOCOL End;
};
#pragma pack(pop)
static_assert(sizeof(FormsetDevicePath) == 24, "vendor node and end node");

EFI_HII_HANDLE EFIAPI GetFormsetHiiHandle(EFI_GUID *FormsetGuid)
{
  if ((FormsetGuid == nullptr) || (gSetupFormsets == nullptr)) {
    return nullptr;
  }
  for (UINTN Index = 0; Index < SetupFormsetCount; Index++) {
    if (CompareGuid(FormsetGuid, &gSetupFormsets[Index].FormsetGuid)) {
      return gSetupFormsets[Index].HiiHandle;
    }
  }
  return nullptr;
}

constinit ZR_SETUP_FORMSET_HANDLE_PROTOCOL FormsetHandleProtocol = {GetFormsetHiiHandle};
constinit ZR_SETUP_ITEM_STRING_MAP_PROTOCOL ItemStringMapProtocol = {LookupItemString};

EFI_STATUS PublishFormset(SetupFormsetPrivate &Record, const FormsetRow &Row)
{
  auto *Path = static_cast<FormsetDevicePath *>(AllocateZeroPool(sizeof(FormsetDevicePath)));
  if (Path == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  Path->Vendor.Header.Type = HARDWARE_DEVICE_PATH;
  Path->Vendor.Header.SubType = HW_VENDOR_DP;
  SetDevicePathNodeLength(&Path->Vendor.Header, sizeof(VENDOR_DEVICE_PATH));
  CopyGuid(&Path->Vendor.Guid, Row.FormsetGuid);
  SetDevicePathEndNode(&Path->End);

  Record.Signature = SetupFormsetSignature;
  Record.ConfigAccess.ExtractConfig = SetupExtractConfig;
  Record.ConfigAccess.RouteConfig = SetupRouteConfig;
  Record.ConfigAccess.Callback = SetupCallback;
  CopyGuid(&Record.FormsetGuid, Row.FormsetGuid);

  EFI_STATUS Status =
    gBS->InstallMultipleProtocolInterfaces(&Record.DriverHandle, &gEfiDevicePathProtocolGuid, Path,
                                           &gEfiHiiConfigAccessProtocolGuid, &Record.ConfigAccess, nullptr);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Record.HiiHandle = HiiAddPackages(Row.FormsetGuid, Record.DriverHandle, ConfigFormsStrings, Row.Ifr, nullptr);
  return (Record.HiiHandle == nullptr) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

}  // namespace

// Defined with the system-information page.
EFI_STATUS RefreshDisplayFlags();
EFI_STATUS RegisterSystemInformationEvents();

extern "C" EFI_STATUS EFIAPI ConfigFormsEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *)
{
  gConfigFormsImageHandle = ImageHandle;
  gSetupFormsets =
    static_cast<SetupFormsetPrivate *>(AllocateZeroPool(SetupFormsetCount * sizeof(SetupFormsetPrivate)));
  if (gSetupFormsets == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }

  EFI_STATUS Status = EFI_SUCCESS;
  for (UINTN Index = 0; Index < SetupFormsetCount; Index++) {
    Status = PublishFormset(gSetupFormsets[Index], FormsetTable[Index]);
    if (EFI_ERROR(Status)) {
      break;
    }
  }
  BOOLEAN AllPublished = !EFI_ERROR(Status);

  // Without the message list the dialogs show no texts; setup still runs.
  gSetupMessageHiiHandle = HiiAddPackages(&gZrSetupMessageStringsGuid, nullptr, ConfigFormsStrings, nullptr);

  EFI_HANDLE LookupHandle = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&LookupHandle, &gZrSetupFormsetHandleProtocolGuid, &FormsetHandleProtocol,
                                         &gZrSetupItemStringMapProtocolGuid, &ItemStringMapProtocol, nullptr);

  RefreshDisplayFlags();

  if (!AllPublished) {
    return Status;
  }
  return RegisterSystemInformationEvents();
}
