/** @file
  Reading a whole variable into new pool, for the providers' rules.
**/

#include <Zr/Cxx.h>
#include <Zr/Pool.h>

extern "C" {
#include <Library/SettingProviderLib.h>
}

extern "C" EFI_STATUS EFIAPI ReadVariableAlloc(EFI_GET_VARIABLE GetVariable, CONST CHAR16 *Name, EFI_GUID *Guid,
                                               UINTN MinimumSize, VOID **Data, UINTN *Size)
{
  if ((Data != nullptr) && (*Data != nullptr)) {
    return EFI_INVALID_PARAMETER;  // never overwrite a buffer the caller still owns
  }
  if ((GetVariable == nullptr) || (Name == nullptr) || (Guid == nullptr) || (Data == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN Length = 0;
  EFI_STATUS Status = GetVariable(MutableText(Name), Guid, nullptr, &Length, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
  }
  // A variable shorter than its record is as good as absent: its bytes would be read past its end.
  if (Length < MinimumSize) {
    return EFI_BAD_BUFFER_SIZE;
  }
  Zr::PoolPtr<UINT8> Buffer = Zr::AllocateZeroed<UINT8>(Length);
  if (!Buffer) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINTN Read = Length;
  Status = GetVariable(MutableText(Name), Guid, nullptr, &Read, Buffer.Get());
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Read < MinimumSize) {
    return EFI_BAD_BUFFER_SIZE;
  }
  if (Size != nullptr) {
    *Size = Read;
  }
  *Data = Buffer.Release();
  return EFI_SUCCESS;
}
