/** @file
  Reads the standard defaults out of the setup formsets' IFR.
**/

#include "FormDefaults.h"
#include <Zr/Pool.h>

extern "C" {
#include <Guid/ZrSetupFormsets.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiHiiServicesLib.h>
#include <Protocol/SetupFormsetHandle.h>
#include <Uefi/UefiInternalFormRepresentation.h>
}

namespace SetupPlatform {

namespace {

struct OpenQuestion {
  BOOLEAN Open;
  BOOLEAN HasDefault;
  UINT16 VarstoreId;
  UINT16 Offset;
  UINT8 Width;
  UINTN Patch;  ///< patch that holds the default once one is seen
};

struct ScanState {
  UINT16 VarstoreIds[kMaxVarstores];  ///< the formset's own ids, by table index
  OpenQuestion Question;
};

UINTN FindVarstore(const FormDefaults &Defaults, const EFI_GUID &Guid, CONST CHAR16 *Name)
{
  for (UINTN Index = 0; Index < Defaults.VarstoreCount; Index++) {
    if (CompareGuid(&Defaults.Varstores[Index].Guid, &Guid) && (StrCmp(Defaults.Varstores[Index].Name, Name) == 0)) {
      return Index;
    }
  }
  return MAX_UINTN;
}

VOID AddVarstore(Zr::ByteView Op, BOOLEAN Security, FormDefaults &Defaults, ScanState &State)
{
  if (Op.Size() < sizeof(EFI_IFR_VARSTORE)) {
    return;
  }
  EFI_IFR_VARSTORE Store;
  CopyMem(&Store, Op.Data(), sizeof(Store));
  CHAR16 Name[kMaxNameLength] = {};
  UINTN Length = 0;
  for (UINTN At = OFFSET_OF(EFI_IFR_VARSTORE, Name); (At < Op.Size()) && (Op[At] != 0); At++) {
    if (Length + 1 == kMaxNameLength) {
      return;
    }
    Name[Length++] = Op[At];
  }
  UINTN Index = FindVarstore(Defaults, Store.Guid, Name);
  if (Index == MAX_UINTN) {
    if (Defaults.VarstoreCount == kMaxVarstores) {
      return;
    }
    Index = Defaults.VarstoreCount++;
    VarstoreInfo &Info = Defaults.Varstores[Index];
    CopyGuid(&Info.Guid, &Store.Guid);
    CopyMem(Info.Name, Name, sizeof(Name));
    Info.Size = Store.Size;
    Info.Security = Security;
  }
  State.VarstoreIds[Index] = Store.VarStoreId;
}

UINTN VarstoreOfId(const FormDefaults &Defaults, const ScanState &State, UINT16 Id)
{
  for (UINTN Index = 0; Index < Defaults.VarstoreCount; Index++) {
    if (State.VarstoreIds[Index] == Id) {
      return Index;
    }
  }
  return MAX_UINTN;
}

UINT64 ReadValue(Zr::ByteView Op, UINTN Offset, UINT8 Width)
{
  UINT64 Value = 0;
  for (UINTN Byte = 0; (Byte < Width) && Op.Holds(Offset + Byte, 1); Byte++) {
    Value |= static_cast<UINT64>(Op[Offset + Byte]) << (8 * Byte);
  }
  return Value;
}

/// Opens a question and gives it the value it has before any default.
VOID OpenValueQuestion(Zr::ByteView Op, const FormDefaults &Defaults, ScanState &State, FormDefaults &Out)
{
  State.Question.Open = FALSE;
  if (Op.Size() < sizeof(EFI_IFR_OP_HEADER) + sizeof(EFI_IFR_QUESTION_HEADER) + 1) {
    return;
  }
  EFI_IFR_QUESTION_HEADER Question;
  CopyMem(&Question, Op.Data() + sizeof(EFI_IFR_OP_HEADER), sizeof(Question));
  UINTN FlagsAt = sizeof(EFI_IFR_OP_HEADER) + sizeof(EFI_IFR_QUESTION_HEADER);
  UINT8 Flags = Op[FlagsAt];
  UINT8 OpCode = Op[0];
  UINT8 Width = (OpCode == EFI_IFR_CHECKBOX_OP) ? 1 : static_cast<UINT8>(1u << (Flags & EFI_IFR_NUMERIC_SIZE));
  UINT64 Initial = 0;
  if (OpCode == EFI_IFR_CHECKBOX_OP) {
    Initial = (Flags & EFI_IFR_CHECKBOX_DEFAULT) ? 1 : 0;
  } else if (OpCode == EFI_IFR_NUMERIC_OP) {
    Initial = ReadValue(Op, FlagsAt + 1, Width);  // the minimum
  }
  UINTN Store = VarstoreOfId(Defaults, State, Question.VarStoreId);
  if ((Store == MAX_UINTN) || (Out.PatchCount == kMaxPatches)) {
    return;
  }
  UINT16 Offset = Question.VarStoreInfo.VarOffset;
  if (static_cast<UINTN>(Offset) + Width > Defaults.Varstores[Store].Size) {
    return;
  }
  State.Question = {TRUE, FALSE, Question.VarStoreId, Offset, Width, Out.PatchCount};
  Out.Patches[Out.PatchCount++] = {static_cast<UINT16>(Store), Offset, Width, Initial};
}

}  // namespace

VOID ScanFormDefaults(Zr::ByteView Ifr, BOOLEAN Security, FormDefaults &Defaults)
{
  ScanState State = {};
  SetMem(State.VarstoreIds, sizeof(State.VarstoreIds), 0xFF);
  for (UINTN At = 0; Ifr.Holds(At, sizeof(EFI_IFR_OP_HEADER));) {
    UINT8 Length = Ifr[At + 1] & 0x7F;
    if ((Length < sizeof(EFI_IFR_OP_HEADER)) || !Ifr.Holds(At, Length)) {
      return;
    }
    Zr::ByteView Op = Ifr.Sub(At, Length);
    switch (Op[0]) {
    case EFI_IFR_VARSTORE_OP: AddVarstore(Op, Security, Defaults, State); break;
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_CHECKBOX_OP: OpenValueQuestion(Op, Defaults, State, Defaults); break;
    case EFI_IFR_DEFAULT_OP:
      if (State.Question.Open && (Op.Size() >= OFFSET_OF(EFI_IFR_DEFAULT, Value)) && (ReadValue(Op, 2, 2) == 0)) {
        Defaults.Patches[State.Question.Patch].Value =
          ReadValue(Op, OFFSET_OF(EFI_IFR_DEFAULT, Value), State.Question.Width);
        State.Question.HasDefault = TRUE;
      }
      break;
    case EFI_IFR_ONE_OF_OPTION_OP:
      if (State.Question.Open && !State.Question.HasDefault && (Op.Size() > OFFSET_OF(EFI_IFR_ONE_OF_OPTION, Value)) &&
          ((Op[OFFSET_OF(EFI_IFR_ONE_OF_OPTION, Flags)] & EFI_IFR_OPTION_DEFAULT) != 0)) {
        Defaults.Patches[State.Question.Patch].Value =
          ReadValue(Op, OFFSET_OF(EFI_IFR_ONE_OF_OPTION, Value), State.Question.Width);
        State.Question.HasDefault = TRUE;
      }
      break;
    default: break;
    }
    At += Length;
  }
}

EFI_STATUS LoadFormDefaults(FormDefaults &Defaults)
{
  const EFI_GUID *Formsets[] = {&gZrUefiDriversFormsetGuid, &gZrAdvancedFormsetGuid, &gZrSecurityFormsetGuid,
                                &gZrMainFormsetGuid};
  // The setup driver knows its handles; a search by GUID would export every package list of the database.
  ZR_SETUP_FORMSET_HANDLE_PROTOCOL *Published = nullptr;
  if (EFI_ERROR(
        gBS->LocateProtocol(&gZrSetupFormsetHandleProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Published)))) {
    return EFI_NOT_READY;
  }
  Defaults.VarstoreCount = 0;
  Defaults.PatchCount = 0;
  for (const EFI_GUID *Formset : Formsets) {
    EFI_HII_HANDLE Handle = Published->GetFormsetHiiHandle(const_cast<EFI_GUID *>(Formset));
    if (Handle == nullptr) {
      return EFI_NOT_READY;
    }
    UINTN Size = 0;
    if (gHiiDatabase->ExportPackageLists(gHiiDatabase, Handle, &Size, nullptr) != EFI_BUFFER_TOO_SMALL) {
      continue;
    }
    Zr::PoolPtr<UINT8> List(static_cast<UINT8 *>(AllocatePool(Size)));
    if (!List || EFI_ERROR(gHiiDatabase->ExportPackageLists(
                   gHiiDatabase, Handle, &Size, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(List.Get())))) {
      continue;
    }
    Zr::ByteView Bytes(List.Get(), Size);
    for (UINTN At = sizeof(EFI_HII_PACKAGE_LIST_HEADER); Bytes.Holds(At, sizeof(EFI_HII_PACKAGE_HEADER));) {
      EFI_HII_PACKAGE_HEADER Package;
      CopyMem(&Package, Bytes.Data() + At, sizeof(Package));
      if ((Package.Length < sizeof(Package)) || !Bytes.Holds(At, Package.Length)) {
        break;
      }
      if (Package.Type == EFI_HII_PACKAGE_FORMS) {
        ScanFormDefaults(Bytes.Sub(At + sizeof(Package), Package.Length - sizeof(Package)),
                         CompareGuid(Formset, &gZrSecurityFormsetGuid), Defaults);
      }
      At += Package.Length;
    }
  }
  return EFI_SUCCESS;
}

VOID ApplyDefaultPatches(const FormDefaults &Defaults, UINTN Index, UINT8 *Buffer, UINTN Size)
{
  for (UINTN Patch = 0; Patch < Defaults.PatchCount; Patch++) {
    const DefaultPatch &Row = Defaults.Patches[Patch];
    if ((Row.Varstore != Index) || (static_cast<UINTN>(Row.Offset) + Row.Width > Size)) {
      continue;
    }
    for (UINTN Byte = 0; Byte < Row.Width; Byte++) {
      Buffer[Row.Offset + Byte] = static_cast<UINT8>(Row.Value >> (8 * Byte));
    }
  }
}

}  // namespace SetupPlatform
