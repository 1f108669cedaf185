/** @file
  The board's SMM setting registry: the variable and setting registries,
  field access and the variable service with context, all over the SMM
  variable service; and the request by which callers outside SMM list,
  read and write the registered settings.

  A registered record whose variable (or its "F10Repset" companion) does not
  exist yet is created with the record's defaults at EndOfDxe. A field is one byte
  appended to the caller's writer on reads and taken from its end on writes;
  a write of a byte beyond the variable is refused.
**/

#include "SettingsRequest.h"
#include "SmmPlatform.h"

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/SettingProviderLib.h>
#include <Library/SmmMemLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Protocol/PlatformStateQuery.h>
#include <Protocol/SettingHandler.h>
#include <Protocol/SettingRegistry.h>
#include <Protocol/SmmEndOfDxe.h>
#include <Protocol/SmmVariable.h>
#include <Protocol/VariableAccess.h>
#include <Protocol/VariableFieldAccess.h>
#include <Protocol/VariableRegistry.h>
}

namespace SmmPlatform {
namespace {

constexpr UINTN MaxSettings = 64;
constexpr UINTN MaxVariableSize = 512;
constexpr UINT32 SetupAttributes =
  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

struct Setting {
  ZR_SETTING_DESCRIPTOR *Descriptor;
  UINT64 ValueCount;
};

constinit Setting gSettings[MaxSettings] = {};
constinit UINTN gSettingCount = 0;
constexpr UINTN MaxRecords = 16;
constinit ZR_VARIABLE_RECORD *gRecords[MaxRecords] = {};
constinit UINTN gRecordCount = 0;
constinit EFI_SMM_VARIABLE_PROTOCOL *gVariables = nullptr;
EFI_GUID gRequestGuid = ZR_BOARD_SETTINGS_REQUEST_GUID;
// The board's own variables that stand for platform decisions.
EFI_GUID gBoardStateGuid = {0x2F6A41D0, 0x5C1B, 0x4E8B, {0x9A, 0x37, 0xC4, 0x0E, 0x61, 0x5B, 0x2D, 0x90}};

EFI_SMM_VARIABLE_PROTOCOL *Variables()
{
  if (gVariables == nullptr) {
    gSmst->SmmLocateProtocol(&gEfiSmmVariableProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gVariables));
  }
  return gVariables;
}

VOID CreateIfMissing(CHAR16 *Name, EFI_GUID *Guid, UINT8 *Data, UINTN Size)
{
  EFI_SMM_VARIABLE_PROTOCOL *V = Variables();
  UINTN Length = 0;
  if ((V == nullptr) || (Name == nullptr) || (Data == nullptr) ||
      (V->SmmGetVariable(Name, Guid, nullptr, &Length, nullptr) != EFI_NOT_FOUND)) {
    return;
  }
  V->SmmSetVariable(Name, Guid, SetupAttributes, Size, Data);
}

/// Records wait for EndOfDxe: variables cannot be written before the variable write service is up.
VOID CreateRecordVariables()
{
  for (UINTN Index = 0; Index < gRecordCount; Index++) {
    ZR_VARIABLE_RECORD &R = *gRecords[Index];
    UINT8 *Data = R.DefaultData;
    UINTN Size = R.DefaultSize;
    BOOLEAN Provided = (R.Provider != nullptr) && !EFI_ERROR(R.Provider(TRUE, &Data, &Size));
    CreateIfMissing(R.VariableName, R.VendorGuid, Data, Size);
    CHAR16 *Companion = BuildRepsetName(R.VariableName);
    if (Companion != nullptr) {
      CreateIfMissing(Companion, R.VendorGuid, Data, Size);
      FreePool(Companion);
    }
    if (Provided) {
      FreePool(Data);
    }
  }
  gRecordCount = 0;
}

EFI_STATUS EFIAPI OnSmmEndOfDxe(CONST EFI_GUID *, VOID *, EFI_HANDLE)
{
  CreateRecordVariables();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RegisterVariables(ZR_VARIABLE_RECORD *Records, UINTN Count)
{
  for (UINTN Index = 0; (Records != nullptr) && (Index < Count); Index++) {
    if (gRecordCount == MaxRecords) {
      return EFI_OUT_OF_RESOURCES;
    }
    gRecords[gRecordCount++] = &Records[Index];
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RunRecordOp(UINT16 *, ZR_VARIABLE_RECORD *, UINTN, ZR_VARIABLE_REGISTRY_PROTOCOL *)
{
  return EFI_SUCCESS;
}

EFI_STATUS Register(ZR_SETTING_DESCRIPTOR *Descriptors, UINT64 *ValueCounts, UINTN Count)
{
  if ((Descriptors == nullptr) || (gSettingCount + Count > MaxSettings)) {
    return EFI_OUT_OF_RESOURCES;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    gSettings[gSettingCount++] = {&Descriptors[Index], (ValueCounts != nullptr) ? ValueCounts[Index] : 0};
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RegisterEnumSettings(ZR_SETTING_DESCRIPTOR *Descriptors, ZR_SETTING_VALUE_LIST *Lists, UINTN Count)
{
  UINT64 Counts[MaxSettings] = {};
  for (UINTN Index = 0; (Lists != nullptr) && (Index < Count) && (Index < MaxSettings); Index++) {
    Counts[Index] = Lists[Index].Count;
  }
  return Register(Descriptors, Counts, Count);
}

EFI_STATUS EFIAPI RegisterTextSettings(ZR_SETTING_DESCRIPTOR *Descriptors, ZR_TEXT_SETTING_LIMITS *, UINTN Count)
{
  return Register(Descriptors, nullptr, Count);
}

/// The variable in a buffer of MaxVariableSize; its size in *Size.
EFI_STATUS ReadWhole(CHAR16 *Name, EFI_GUID *Guid, UINT8 (&Data)[MaxVariableSize], UINTN *Size, UINT32 *Attributes)
{
  EFI_SMM_VARIABLE_PROTOCOL *V = Variables();
  *Size = sizeof(Data);
  return (V == nullptr) ? EFI_NOT_READY : V->SmmGetVariable(Name, Guid, Attributes, Size, Data);
}

EFI_STATUS EFIAPI GetField(ZR_BUFFER_WRITER *Obj, CHAR16 *Name, EFI_GUID *Guid, UINTN Offset, UINT32, UINTN Size,
                           ZR_VARIABLE_ACCESS_CONTEXT *)
{
  UINT8 Data[MaxVariableSize];
  UINTN Length = 0;
  EFI_STATUS Status = ReadWhole(Name, Guid, Data, &Length, nullptr);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Obj == nullptr) || (Offset > Length) || (Size > Length - Offset)) {
    return EFI_INVALID_PARAMETER;
  }
  return (AppendToBuffer(Obj, Data + Offset, Size) != 0) ? EFI_BUFFER_TOO_SMALL : EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetField(ZR_BUFFER_WRITER *Obj, CHAR16 *Name, EFI_GUID *Guid, UINTN Offset, UINT32, UINTN Size,
                           ZR_VARIABLE_ACCESS_CONTEXT *)
{
  if ((Obj == nullptr) || (Obj->Base == nullptr) || (Obj->Overflow != 0) || (Obj->Used > Obj->Capacity) ||
      (Size > Obj->Used)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT8 Data[MaxVariableSize];
  UINTN Length = 0;
  UINT32 Attributes = 0;
  EFI_STATUS Status = ReadWhole(Name, Guid, Data, &Length, &Attributes);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Offset > Length) || (Size > Length - Offset)) {
    return EFI_INVALID_PARAMETER;
  }
  CopyMem(Data + Offset, Obj->Base + Obj->Used - Size, Size);
  return Variables()->SmmSetVariable(Name, Guid, Attributes, Length, Data);
}

EFI_STATUS EFIAPI ReadVariable(ZR_VARIABLE_ACCESS_CONTEXT *, CHAR16 *Name, EFI_GUID *Guid, UINT32 *Attributes,
                               UINTN *Size, VOID *Data)
{
  EFI_SMM_VARIABLE_PROTOCOL *V = Variables();
  return (V == nullptr) ? EFI_NOT_READY : V->SmmGetVariable(Name, Guid, Attributes, Size, Data);
}

EFI_STATUS EFIAPI WriteVariable(ZR_VARIABLE_ACCESS_CONTEXT *, CHAR16 *Name, EFI_GUID *Guid, UINT32 Attributes,
                                UINTN Size, VOID *Data)
{
  EFI_SMM_VARIABLE_PROTOCOL *V = Variables();
  return (V == nullptr) ? EFI_NOT_READY : V->SmmSetVariable(Name, Guid, Attributes, Size, Data);
}

/// The board variable ZrBoardPlatformState {UINT8 State} (1 = TRUE); FALSE without it.
BOOLEAN EFIAPI QueryPlatformState()
{
  EFI_SMM_VARIABLE_PROTOCOL *V = Variables();
  UINT8 State = 0;
  UINTN Size = sizeof(State);
  return (V != nullptr) &&
         !EFI_ERROR(
           V->SmmGetVariable(MutableText(u"ZrBoardPlatformState"_c16), &gBoardStateGuid, nullptr, &Size, &State)) &&
         (Size == sizeof(State)) && (State == 1);
}

constinit ZR_VARIABLE_REGISTRY_PROTOCOL gVariableRegistry = {RegisterVariables, RunRecordOp, RunRecordOp, RunRecordOp,
                                                             RunRecordOp};
constinit ZR_SETTING_REGISTRY_PROTOCOL gSettingRegistry = {RegisterEnumSettings, nullptr, RegisterTextSettings};
constinit ZR_VARIABLE_FIELD_ACCESS_PROTOCOL gFieldAccess = {GetField, SetField};
constinit ZR_VARIABLE_ACCESS_PROTOCOL gVariableAccess = {ReadVariable, WriteVariable};
constinit ZR_PLATFORM_STATE_QUERY_PROTOCOL gPlatformState = {QueryPlatformState};

ZR_SETTING_HANDLER_PROTOCOL *HandlerOf(const Setting &S)
{
  VOID *Table = nullptr;
  return EFI_ERROR(gSmst->SmmLocateProtocol(S.Descriptor->HandlerGuid, nullptr, &Table))
           ? nullptr
           : static_cast<ZR_SETTING_HANDLER_PROTOCOL *>(Table);
}

EFI_STATUS Serve(ZR_BOARD_SETTINGS_REQUEST &R)
{
  if (R.Command == SettingsCount) {
    R.Count = static_cast<UINT32>(gSettingCount);
    return EFI_SUCCESS;
  }
  if (R.Index >= gSettingCount) {
    return EFI_NOT_FOUND;
  }
  const Setting &S = gSettings[R.Index];
  ZR_SETTING_DESCRIPTOR &D = *S.Descriptor;
  if (R.Command == SettingDescribe) {
    R.SettingId = D.SettingId;
    R.Present = D.Present;
    R.ReadOnly = D.ReadOnly;
    StrnCpyS(R.Name, ZR_BOARD_SETTING_NAME_LENGTH, D.DisplayName, ZR_BOARD_SETTING_NAME_LENGTH - 1);
    return EFI_SUCCESS;
  }
  ZR_SETTING_HANDLER_PROTOCOL *Handler = HandlerOf(S);
  if (Handler == nullptr) {
    return EFI_NOT_READY;
  }
  UINT8 Byte = R.Value;
  ZR_BUFFER_WRITER Writer = {0, 0, &Byte, 1, 0};
  ZR_VARIABLE_ACCESS_CONTEXT Context = {ZR_ACCESS_FLAG_SETUP_READ, 0, 0};
  if (R.Command == SettingGet) {
    EFI_STATUS Status = (R.Repset ? Handler->GetRepsetSetting : Handler->GetSetting)(D.Key, &Writer, &Context);
    R.Value = Byte;
    return Status;
  }
  if (R.Command != SettingSet) {
    return EFI_UNSUPPORTED;
  }
  if (D.ReadOnly || ((S.ValueCount != 0) && (R.Value >= S.ValueCount))) {
    return EFI_ACCESS_DENIED;
  }
  Writer.Used = 1;
  return (R.Repset ? Handler->SetRepsetSetting : Handler->SetSetting)(D.Key, &Writer, &Context);
}

EFI_STATUS EFIAPI RequestHandler(EFI_HANDLE, CONST VOID *, VOID *CommBuffer, UINTN *CommBufferSize)
{
  if ((CommBuffer == nullptr) || (CommBufferSize == nullptr) ||
      (*CommBufferSize != sizeof(ZR_BOARD_SETTINGS_REQUEST)) ||
      !SmmIsBufferOutsideSmmValid(reinterpret_cast<UINTN>(CommBuffer), sizeof(ZR_BOARD_SETTINGS_REQUEST))) {
    return EFI_SUCCESS;
  }
  ZR_BOARD_SETTINGS_REQUEST Request;
  CopyMem(&Request, CommBuffer, sizeof(Request));
  Request.Status = Serve(Request);
  CopyMem(CommBuffer, &Request, sizeof(Request));
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS InstallSettingRegistry()
{
  struct {
    EFI_GUID *Guid;
    VOID *Interface;
  } const Protocols[] = {
    {&gZrVariableRegistryProtocolGuid, &gVariableRegistry}, {&gZrSettingRegistryProtocolGuid, &gSettingRegistry},
    {&gZrVariableFieldAccessProtocolGuid, &gFieldAccess},   {&gZrVariableAccessProtocolGuid, &gVariableAccess},
    {&gZrPlatformStateQueryProtocolGuid, &gPlatformState},
  };
  for (const auto &P : Protocols) {
    EFI_HANDLE Handle = nullptr;
    EFI_STATUS Status = gSmst->SmmInstallProtocolInterface(&Handle, P.Guid, EFI_NATIVE_INTERFACE, P.Interface);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  VOID *Registration = nullptr;
  EFI_STATUS Status = gSmst->SmmRegisterProtocolNotify(&gEfiSmmEndOfDxeProtocolGuid, OnSmmEndOfDxe, &Registration);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  EFI_HANDLE Handle = nullptr;
  return gSmst->SmiHandlerRegister(RequestHandler, &gRequestGuid, &Handle);
}

}  // namespace SmmPlatform
