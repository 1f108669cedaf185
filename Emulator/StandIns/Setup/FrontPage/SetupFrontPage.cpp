/** @file
  The board's setup front page: offers the Main, Security, Advanced and
  UEFI Drivers formsets on EDK II's form browser. While the browser runs
  the setup-active marker is installed; entering setup is signalled first.
  A reset that the browser asks for is carried out.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Uefi.h>
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/FormBrowser2.h>

extern unsigned char FrontPageBin[];
extern unsigned char SetupFrontPageStrings[];
}

namespace {

constexpr EFI_GUID kFrontPagePackageList = {
  0x7D2E5B84, 0x1A63, 0x4F0C, {0x9E, 0x47, 0xB3, 0x28, 0x6C, 0xD1, 0x05, 0xAF}};

VOID SignalSetupEnter()
{
  EFI_HANDLE Handle = nullptr;
  if (!EFI_ERROR(gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrSetupEnterSignalGuid, nullptr, nullptr))) {
    gBS->UninstallMultipleProtocolInterfaces(Handle, &gZrSetupEnterSignalGuid, nullptr, nullptr);
  }
}

}  // namespace

extern "C" EFI_STATUS EFIAPI SetupFrontPageMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *)
{
  EFI_FORM_BROWSER2_PROTOCOL *Browser = nullptr;
  EFI_STATUS Status = gBS->LocateProtocol(&gEfiFormBrowser2ProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Browser));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  EFI_HII_HANDLE Hii =
    HiiAddPackages(&kFrontPagePackageList, ImageHandle, SetupFrontPageStrings, FrontPageBin, nullptr);
  if (Hii == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  SignalSetupEnter();
  EFI_HANDLE Marker = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&Marker, &gZrSetupActiveMarkerGuid, nullptr, nullptr);
  DEBUG((DEBUG_INFO, "ZR-SETUP front page\n"));

  EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
  Status = Browser->SendForm(Browser, &Hii, 1, nullptr, 0, nullptr, &Request);

  if (Marker != nullptr) {
    gBS->UninstallMultipleProtocolInterfaces(Marker, &gZrSetupActiveMarkerGuid, nullptr, nullptr);
  }
  HiiRemovePackages(Hii);
  DEBUG((DEBUG_INFO, "ZR-SETUP front page left: %r, request %u\n", Status, Request));
  if (Request == EFI_BROWSER_ACTION_REQUEST_RESET) {
    gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  }
  return Status;
}
