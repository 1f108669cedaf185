/** @file
  Custom and factory defaults: the snapshot of the browser's data of every
  buffer varstore into <name>_CUSTOM_BS variables, and the three Main
  formset handlers that hand the work to the platform's defaults service.
**/

#include "ConfigForms.h"
#include "IfrScan.h"
#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiHiiServicesLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/SettingsDefaults.h>
}

namespace {

constexpr UINT32 VarstoreEntrySignature = SIGNATURE_32('V', 'S', 'T', 'G');
constexpr char16_t CustomSuffix[] = u"_CUSTOM_BS";

struct VarstoreEntry {
  UINT32 Signature;
  LIST_ENTRY Link;
  EFI_GUID VendorGuid;
  CHAR16 *Name;
  UINT16 Size;
};

VarstoreEntry *EntryOf(LIST_ENTRY *Link)
{
  return BASE_CR(Link, VarstoreEntry, Link);
}

VOID FreeList(LIST_ENTRY *List)
{
  while (!IsListEmpty(List)) {
    VarstoreEntry *Entry = EntryOf(GetFirstNode(List));
    RemoveEntryList(&Entry->Link);
    FreePool(Entry->Name);
    FreePool(Entry);
  }
  FreePool(List);
}

/// Adds one varstore unless the list holds the same name and GUID.
VOID AddVarstore(const IfrVarstore &Varstore, VOID *Context)
{
  auto *List = static_cast<LIST_ENTRY *>(Context);
  Zr::PoolPtr<CHAR16> Name(static_cast<CHAR16 *>(AllocateZeroPool((Varstore.Name.Size() + 1) * sizeof(CHAR16))));
  if (!Name) {
    return;
  }
  for (UINTN Index = 0; Index < Varstore.Name.Size(); Index++) {
    Name.Get()[Index] = Varstore.Name[Index];
  }
  for (LIST_ENTRY *Link = GetFirstNode(List); !IsNull(List, Link); Link = GetNextNode(List, Link)) {
    VarstoreEntry *Known = EntryOf(Link);
    if (CompareGuid(&Known->VendorGuid, &Varstore.Guid) && (StrCmp(Known->Name, Name.Get()) == 0)) {
      return;
    }
  }
  auto *Entry = static_cast<VarstoreEntry *>(AllocateZeroPool(sizeof(VarstoreEntry)));
  if (Entry == nullptr) {
    return;
  }
  Entry->Signature = VarstoreEntrySignature;
  CopyGuid(&Entry->VendorGuid, &Varstore.Guid);
  Entry->Name = Name.Release();
  Entry->Size = Varstore.Size;
  InsertTailList(List, &Entry->Link);
}

/// Every varstore of every package list in the HII database; nullptr when
/// the list head cannot be allocated.
LIST_ENTRY *ScanIfrVarstores()
{
  auto *List = static_cast<LIST_ENTRY *>(AllocateZeroPool(sizeof(LIST_ENTRY)));
  if (List == nullptr) {
    return nullptr;
  }
  InitializeListHead(List);
  Zr::PoolPtr<EFI_HII_HANDLE> Handles(HiiGetHiiHandles(nullptr));
  for (UINTN Index = 0; Handles && (Handles.Get()[Index] != nullptr); Index++) {
    UINTN Size = 0;
    VOID *Ifr = nullptr;
    if (!EFI_ERROR(GetFormsetIfr(Handles.Get()[Index], &Size, &Ifr))) {
      WalkIfrVarstores(Zr::ByteView(static_cast<CONST UINT8 *>(Ifr), Size), AddVarstore, List);
      FreePool(Ifr);
    }
  }
  return List;
}

VOID SnapshotCustomDefaults()
{
  LIST_ENTRY *List = ScanIfrVarstores();
  if (List != nullptr) {
    for (LIST_ENTRY *Link = GetFirstNode(List); !IsNull(List, Link); Link = GetNextNode(List, Link)) {
      VarstoreEntry *Entry = EntryOf(Link);
      Zr::PoolPtr<UINT8> Data(static_cast<UINT8 *>(AllocateZeroPool(Entry->Size)));
      if (!Data || !HiiGetBrowserData(&Entry->VendorGuid, Entry->Name, Entry->Size, Data.Get())) {
        continue;
      }
      UINTN NameSize = StrSize(Entry->Name) + sizeof(CustomSuffix);
      Zr::PoolPtr<CHAR16> Name(static_cast<CHAR16 *>(AllocateZeroPool(NameSize)));
      if (!Name) {
        continue;
      }
      StrCpyS(Name.Get(), NameSize / sizeof(CHAR16), Entry->Name);
      StrCatS(Name.Get(), NameSize / sizeof(CHAR16), reinterpret_cast<CONST CHAR16 *>(CustomSuffix));
      gRT->SetVariable(Name.Get(), &Entry->VendorGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, Entry->Size, Data.Get());
    }
    FreeList(List);
  }
  CallSettingsDefaults(ZR_SETTINGS_DEFAULTS_SAVE_CUSTOM, nullptr);
}

}  // namespace

EFI_STATUS GetFormsetIfr(EFI_HII_HANDLE Handle, UINTN *Size, VOID **Ifr)
{
  if ((Handle == nullptr) || (Size == nullptr) || (Ifr == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN ListSize = 0;
  EFI_STATUS Status = gHiiDatabase->ExportPackageLists(gHiiDatabase, Handle, &ListSize, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
  }
  Zr::PoolPtr<UINT8> List(static_cast<UINT8 *>(AllocateZeroPool(ListSize)));
  if (!List) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = gHiiDatabase->ExportPackageLists(gHiiDatabase, Handle, &ListSize,
                                            reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(List.Get()));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Zr::ByteView Forms = FindFormsetIfr(Zr::ByteView(List.Get(), ListSize));
  if (Forms.Empty()) {
    return EFI_NOT_FOUND;
  }
  *Ifr = AllocateCopyPool(Forms.Size(), Forms.Data());
  if (*Ifr == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  *Size = Forms.Size();
  return EFI_SUCCESS;
}

EFI_STATUS CallSettingsDefaults(UINTN Member, VOID *Credential)
{
  ZR_SETTINGS_DEFAULTS_PROTOCOL *Defaults = nullptr;
  EFI_STATUS Status =
    gBS->LocateProtocol(&gZrSettingsDefaultsProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Defaults));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // One request data record serves every call.
  static constinit ZR_DEFAULTS_REQUEST_DATA RequestData = {};
  RequestData.Type = ZR_DEFAULTS_REQUEST_TYPE;
  RequestData.Credential = Credential;
  ZR_DEFAULTS_REQUEST Request;
  ZeroMem(&Request, sizeof(Request));
  Request.Kind = ZR_DEFAULTS_REQUEST_KIND;
  Request.Data = &RequestData;
  ZR_DEFAULTS_ACTION Actions[] = {Defaults->ApplyFactoryDefaults, Defaults->ApplyCustomDefaults,
                                  Defaults->SaveCustomDefaults, Defaults->RestoreSecurityDefaults};
  Status = (Member < ARRAY_SIZE(Actions)) ? Actions[Member](&Request) : EFI_INVALID_PARAMETER;
  RequestData.Credential = nullptr;
  return Status;
}

extern "C" EFI_STATUS EFIAPI OnSaveCustomDefaults(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if ((Block == nullptr) || (Block->QuestionId != 0x1003)) {
    return EFI_INVALID_PARAMETER;
  }
  SnapshotCustomDefaults();
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI OnApplyCustomDefaults(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if ((Block == nullptr) || (Block->QuestionId != 0x1004)) {
    return EFI_INVALID_PARAMETER;
  }
  CallSettingsDefaults(ZR_SETTINGS_DEFAULTS_APPLY_CUSTOM, nullptr);
  ColdReset();
}

extern "C" EFI_STATUS EFIAPI OnApplyFactoryDefaults(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if ((Block == nullptr) || (Block->QuestionId != 0x1005)) {
    return EFI_INVALID_PARAMETER;
  }
  CallSettingsDefaults(ZR_SETTINGS_DEFAULTS_APPLY_FACTORY, nullptr);
  ColdReset();
}
