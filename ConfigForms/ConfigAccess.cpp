/** @file
  ExtractConfig and RouteConfig of the setup formsets: every varstore is
  a plain UEFI variable of the same name and vendor. FactoryConfigFlags is
  never written; FactoryConfig and BuildId go to the factory-data SMM
  handler instead of SetVariable; unchanged contents are not written.
**/

#include "ConfigForms.h"
#include "SetupSmmRequests.h"
#include <Zr/Pool.h>

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HiiLib.h>
#include <Library/UefiHiiServicesLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
}

namespace {

BOOLEAN NameIs(CONST CHAR16 *Name, CONST CHAR16 *Expected)
{
  return StrCmp(Name, Expected) == 0;
}

BOOLEAN HoldsOffset(CONST CHAR16 *Request)
{
  return StrStr(Request, u"OFFSET"_c16) != nullptr;
}

/// Puts a variable's current contents into the browser's copy.
VOID RefreshBrowserCopy(CONST CHAR16 *Name, UINTN Size)
{
  Zr::PoolPtr<UINT8> Buffer = Zr::AllocateZeroed<UINT8>(Size);
  if (!Buffer) {
    return;
  }
  UINTN ReadSize = Size;
  if (!EFI_ERROR(gRT->GetVariable(MutableText(Name), &gZrSetupVariableGuid, nullptr, &ReadSize, Buffer.Get())) &&
      (ReadSize == Size)) {
    HiiSetBrowserData(&gZrSetupVariableGuid, Name, Size, Buffer.Get(), nullptr);
  }
}

}  // namespace

extern "C" EFI_STATUS EFIAPI SetupExtractConfig(CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *, CONST EFI_STRING Request,
                                                EFI_STRING *Progress, EFI_STRING *Results)
{
  if ((Progress == nullptr) || (Results == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if (Request == nullptr) {
    return EFI_NOT_FOUND;
  }
  *Progress = Request;
  EFI_GUID Guid;
  Zr::PoolPtr<CHAR16> Name;
  EFI_STATUS Status = ParseConfigHeader(Request, StrLen(Request), &Guid, Name.Slot());
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Zr::PoolPtr<UINT8> Data;
  UINTN Size = 0;
  Status = GetVariable2(Name.Get(), &Guid, Data.VoidSlot(), &Size);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = gHiiConfigRouting->BlockToConfig(gHiiConfigRouting, Request, Data.Get(), Size, Results, Progress);
  if (!EFI_ERROR(Status) && !HoldsOffset(Request)) {
    *Progress = Request + StrLen(Request);
  }
  return Status;
}

extern "C" EFI_STATUS EFIAPI SetupRouteConfig(CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *, CONST EFI_STRING Configuration,
                                              EFI_STRING *Progress)
{
  if ((Configuration == nullptr) || (Progress == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  *Progress = Configuration;
  EFI_GUID Guid;
  Zr::PoolPtr<CHAR16> Name;
  EFI_STATUS Status = ParseConfigHeader(Configuration, StrLen(Configuration), &Guid, Name.Slot());
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (NameIs(Name.Get(), u"FactoryConfigFlags"_c16)) {
    return EFI_SUCCESS;
  }

  // A variable that does not exist is not created here.
  UINTN Size = 0;
  UINT32 Attributes = 0;
  Status = gRT->GetVariable(Name.Get(), &Guid, &Attributes, &Size, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return Status;
  }
  Zr::PoolPtr<UINT8> Data = Zr::AllocateZeroed<UINT8>(Size);
  Zr::PoolPtr<UINT8> Old = Zr::AllocateZeroed<UINT8>(Size);
  if (!Data || !Old) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINTN ReadSize = Size;
  Status = gRT->GetVariable(Name.Get(), &Guid, &Attributes, &ReadSize, Data.Get());
  if (EFI_ERROR(Status)) {
    return Status;
  }
  CopyMem(Old.Get(), Data.Get(), Size);

  UINTN BlockSize = Size;
  Status = gHiiConfigRouting->ConfigToBlock(gHiiConfigRouting, Configuration, Data.Get(), &BlockSize, Progress);
  if (EFI_ERROR(Status)) {
    return Status;
  }

  if (CompareMem(Data.Get(), Old.Get(), Size) != 0) {
    if (NameIs(Name.Get(), u"FactoryConfig"_c16) || NameIs(Name.Get(), u"BuildId"_c16)) {
      // The SMM handler stores the text; it is never also written here.
      // The buffer is the variable itself, so terminate the text inside it.
      UINTN Characters = Size / sizeof(CHAR16);
      if (Characters == 0) {
        return EFI_BAD_BUFFER_SIZE;
      }
      reinterpret_cast<CHAR16 *>(Data.Get())[Characters - 1] = 0;
      FactoryDataRequest Request = {};
      Request.Function = NameIs(Name.Get(), u"BuildId"_c16) ? FactoryDataApplyBuildId : FactoryDataApplyFeatureByte;
      Request.Data = reinterpret_cast<CHAR16 *>(Data.Get());
      Status = SendFactoryDataSmmRequest(&Request);
      if (Request.Function == FactoryDataApplyFeatureByte) {
        RefreshBrowserCopy(u"TpmOptions"_c16, 4);
        RefreshBrowserCopy(u"ZrNvr"_c16, 4);
      }
    } else {
      Status = gRT->SetVariable(Name.Get(), &Guid, Attributes, Size, Data.Get());
    }
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }

  if (gPasswordChanged) {
    SyncCredentialChanges(1);
    gPasswordChanged = FALSE;
  }
  return Status;
}
