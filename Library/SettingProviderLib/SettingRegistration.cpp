/** @file
  Descriptor rules and registration: a provider's rules only flip the
  Present and ReadOnly bytes; what is registered follows from them.
**/

#include <Zr/Cxx.h>
#include <Zr/Pool.h>

extern "C" {
#include <Library/SettingProviderLib.h>
#include <Protocol/VariableRecordOps.h>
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

extern "C" EFI_STATUS EFIAPI RegisterVariableRecord(ZR_VARIABLE_REGISTRY_PROTOCOL *Registry, ZR_VARIABLE_RECORD *Record,
                                                    CONST ZR_VARIABLE_RECORD_OPS_PROTOCOL *Slots,
                                                    EFI_INSTALL_PROTOCOL_INTERFACE Install)
{
  if ((Registry == nullptr) || (Registry->RegisterVariables == nullptr)) {
    return EFI_NOT_FOUND;
  }
  if ((Record == nullptr) || (Slots == nullptr) || (Install == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS Status = Registry->RegisterVariables(Record, 1);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // The registry keeps calling through the table for the life of SMM.
  Zr::PoolPtr<ZR_VARIABLE_RECORD_OPS_PROTOCOL> Ops = Zr::AllocateZeroed<ZR_VARIABLE_RECORD_OPS_PROTOCOL>();
  if (!Ops) {
    return EFI_OUT_OF_RESOURCES;
  }
  *Ops.Get() = *Slots;
  EFI_HANDLE Handle = nullptr;
  Status = Install(&Handle, &gZrVariableRecordOpsProtocolGuid, EFI_NATIVE_INTERFACE, Ops.Get());
  if (!EFI_ERROR(Status)) {
    Ops.Release();
  }
  return Status;
}
