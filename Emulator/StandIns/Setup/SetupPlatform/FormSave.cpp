/** @file
  The form save: submits the browser's changes of every formset and
  commits the pending password changes; the setup driver then restarts.
**/

#include "SetupPlatform.h"

#include <Zr/Pool.h>

extern "C" {
#include <Guid/ZrFactoryVariables.h>
#include <Guid/ZrSetupFormsets.h>
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiHiiServicesLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/FormBrowserEx2.h>
#include <Protocol/SetupFormsetHandle.h>
}

namespace SetupPlatform {

namespace {

// Texts that the setup driver edits in its own dialogs change the
// browser's copy of these varstores but no question's value, and the
// browser submits only varstores with a changed question: the save routes
// them to the driver itself (which writes only what changed).
struct DialogStore {
  EFI_GUID *Formset;
  const char16_t *Name;
  EFI_GUID *Guid;
  UINTN Size;
};
constexpr DialogStore kDialogStores[] = {
  {&gZrMainFormsetGuid, u"ZR_TAGS", &gZrSetupVariableGuid, sizeof(ZR_TAGS)},
  {&gZrMainFormsetGuid, u"ZR_MUD", &gZrFactoryConfigGuid, sizeof(ZR_MUD)},
  {&gZrMainFormsetGuid, u"FactoryConfig", &gZrFactoryConfigGuid, sizeof(ZR_FACTORY_CONFIG)},
  {&gZrMainFormsetGuid, u"BuildId", &gZrFactoryConfigGuid, sizeof(ZR_BUILD_ID)},
  {&gZrMainFormsetGuid, u"E83D2AA9", &gZrFactoryConfigGuid, sizeof(ZR_SMBIOS_UUID)},
  {&gZrAdvancedFormsetGuid, u"ZrRemoteDiagnosticsSettings", &gZrSetupVariableGuid,
   sizeof(ZR_REMOTE_DIAGNOSTICS_SETTINGS)},
};

EFI_HANDLE FormsetDriverHandle(EFI_GUID *Formset)
{
  ZR_SETUP_FORMSET_HANDLE_PROTOCOL *Formsets = nullptr;
  if (EFI_ERROR(
        gBS->LocateProtocol(&gZrSetupFormsetHandleProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Formsets)))) {
    return nullptr;
  }
  EFI_HII_HANDLE Handle = Formsets->GetFormsetHiiHandle(Formset);
  EFI_HANDLE DriverHandle = nullptr;
  if ((Handle == nullptr) || EFI_ERROR(gHiiDatabase->GetPackageListHandle(gHiiDatabase, Handle, &DriverHandle))) {
    return nullptr;
  }
  return DriverHandle;
}

VOID CommitDialogStores()
{
  for (const DialogStore &Store : kDialogStores) {
    EFI_HANDLE DriverHandle = FormsetDriverHandle(Store.Formset);
    if (DriverHandle == nullptr) {
      continue;
    }
    auto *Name = reinterpret_cast<CONST CHAR16 *>(Store.Name);
    // The browser hands back only the bytes its questions cover: the rest
    // keeps what the variable holds, so routing the whole block loses nothing.
    Zr::PoolPtr<UINT8> Data(static_cast<UINT8 *>(AllocateZeroPool(Store.Size)));
    UINTN Size = Store.Size;
    if (!Data || EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(Name), Store.Guid, nullptr, &Size, Data.Get())) ||
        (Size != Store.Size) || !HiiGetBrowserData(Store.Guid, Name, Store.Size, Data.Get())) {
      continue;  // not stored or not loaded: nothing edited
    }
    Zr::PoolPtr<CHAR16> Header(HiiConstructConfigHdr(Store.Guid, Name, DriverHandle));
    if (!Header) {
      continue;
    }
    UINTN RequestChars = StrLen(Header.Get()) + 32;
    Zr::PoolPtr<CHAR16> Request(static_cast<CHAR16 *>(AllocateZeroPool(RequestChars * sizeof(CHAR16))));
    if (!Request) {
      continue;
    }
    UnicodeSPrint(Request.Get(), RequestChars * sizeof(CHAR16), u"%s&OFFSET=0&WIDTH=%x"_c16, Header.Get(), Store.Size);
    Zr::PoolPtr<CHAR16> Response;
    EFI_STRING Progress = nullptr;
    EFI_STATUS Status = gHiiConfigRouting->BlockToConfig(gHiiConfigRouting, Request.Get(), Data.Get(), Store.Size,
                                                         reinterpret_cast<EFI_STRING *>(Response.Slot()), &Progress);
    if (!EFI_ERROR(Status)) {
      Status = gHiiConfigRouting->RouteConfig(gHiiConfigRouting, Response.Get(), &Progress);
    }
    DEBUG((DEBUG_INFO, "ZR-SETUP dialog texts of %s committed: %r\n", Name, Status));
  }
}

BOOLEAN SubmitAll()
{
  CommitDialogStores();

  EDKII_FORM_BROWSER_EXTENSION2_PROTOCOL *Browser = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEdkiiFormBrowserEx2ProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Browser)))) {
    return FALSE;
  }
  EFI_STATUS Status = Browser->ExecuteAction(BROWSER_ACTION_SUBMIT, 0);
  DEBUG((DEBUG_INFO, "ZR-SETUP changes submitted: %r\n", Status));
  if (EFI_ERROR(Status)) {
    return FALSE;
  }
  FinishPendingCredentials(TRUE);
  return TRUE;
}

BOOLEAN EFIAPI SaveChanges(ZR_FORM_SAVE_PROTOCOL *)
{
  return SubmitAll();
}

BOOLEAN EFIAPI SaveChangesForRestart()
{
  return SubmitAll();
}

}  // namespace

constinit ZR_FORM_SAVE_PROTOCOL gFormSave = {SaveChanges, SaveChangesForRestart};

}  // namespace SetupPlatform
