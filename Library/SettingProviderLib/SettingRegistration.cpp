/** @file
  Descriptor rules and registration: a provider's rules only flip the
  Present and ReadOnly bytes; what is registered follows from them.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/SettingProviderLib.h>
}

extern "C" VOID EFIAPI HideSetting(ZR_SETTING_DESCRIPTOR *Descriptor, BOOLEAN Hide, BOOLEAN ReadOnly)
{
  if (Hide) {
    Descriptor->Present = 0;
  }
  if (ReadOnly) {
    Descriptor->ReadOnly = 1;
  }
}

extern "C" EFI_STATUS EFIAPI RegisterPresentSettings(ZR_SETTING_REGISTRY_PROTOCOL *Registry,
                                                     ZR_SETTING_DESCRIPTOR *Descriptors, ZR_SETTING_VALUE_LIST *Lists,
                                                     UINTN Count, BOOLEAN AsOneCall)
{
  if ((Registry == nullptr) || (Registry->RegisterEnumSettings == nullptr)) {
    return EFI_NOT_FOUND;
  }
  BOOLEAN AllPresent = TRUE;
  for (UINTN Index = 0; Index < Count; Index++) {
    AllPresent = AllPresent && (Descriptors[Index].Present != 0);
  }
  if (AsOneCall && AllPresent) {
    return Registry->RegisterEnumSettings(Descriptors, Lists, Count);
  }

  EFI_STATUS Result = EFI_SUCCESS;
  for (UINTN Index = 0; Index < Count; Index++) {
    if (Descriptors[Index].Present == 0) {
      continue;
    }
    EFI_STATUS Status = Registry->RegisterEnumSettings(&Descriptors[Index], &Lists[Index], 1);
    if (EFI_ERROR(Status) && !EFI_ERROR(Result)) {
      Result = Status;
    }
  }
  return Result;
}

extern "C" EFI_STATUS EFIAPI RunVariableRecordOp(ZR_VARIABLE_REGISTRY_PROTOCOL *Registry, ZR_VARIABLE_RECORD *Record,
                                                 UINTN Slot, UINT16 *Arg)
{
  if (Registry == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_RUN_VARIABLE_OP Op = nullptr;
  switch (Slot) {
  case 0: Op = Registry->RunVariableOp0; break;
  case 1: Op = Registry->RunVariableOp1; break;
  case 2: Op = Registry->RunVariableOp2; break;
  case 4: Op = Registry->RunVariableOp4; break;
  default: return EFI_UNSUPPORTED;
  }
  return (Op == nullptr) ? EFI_UNSUPPORTED : Op(Arg, Record, 1, Registry);
}
