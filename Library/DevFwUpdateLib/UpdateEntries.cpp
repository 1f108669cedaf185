/** @file
  Per-device entries of the FirmwareUpdate variable: the device's file name
  and whether a backup copy is kept.
**/

#include "DevFwUpdateInternal.h"

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseLib.h>
#include <Library/UefiLib.h>
}

namespace {

constexpr char16_t kBackupSuffix[] = u".bin";

}  // namespace

namespace DevFw {

FirmwareUpdateVariable ReadFirmwareUpdateVariable()
{
  FirmwareUpdateVariable Variable;
  VOID *Data = nullptr;
  if (!EFI_ERROR(GetVariable2(MutableText(u"FirmwareUpdate"_c16), &gZrSetupVariableGuid, &Data, &Variable.Size))) {
    Variable.Data.Reset(static_cast<UINT8 *>(Data));
  } else {
    Variable.Size = 0;
  }
  return Variable;
}

}  // namespace DevFw

extern "C" EFI_STATUS EFIAPI GetDeviceFileName(ZR_UPDATE_IMAGE_HEADER *Image, CHAR16 **Name)
{
  if ((Name == nullptr) || (*Name != nullptr) || (Image == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  DevFw::FirmwareUpdateVariable Variable = DevFw::ReadFirmwareUpdateVariable();
  CONST DevFw::FirmwareUpdateEntry *Entry = DevFw::FindFirmwareUpdateEntry(Variable.View(), Image->Capsule.CapsuleGuid);
  UINTN Length = 0;
  if ((Entry == nullptr) || !DevFw::FileNameLength(*Entry, &Length)) {
    return EFI_NOT_FOUND;
  }
  Zr::PoolPtr<CHAR16> Wide = Zr::AllocateZeroed<CHAR16>(Length + 1);
  if (!Wide) {
    return EFI_OUT_OF_RESOURCES;
  }
  for (UINTN Index = 0; Index < Length; Index++) {
    Wide[Index] = static_cast<UINT8>(Entry->FileName[Index]);
  }
  *Name = Wide.Release();
  return EFI_SUCCESS;
}

extern "C" CHAR16 *EFIAPI GetBackupFileName(ZR_UPDATE_IMAGE_HEADER *Image)
{
  if (Image == nullptr) {
    return nullptr;
  }
  DevFw::FirmwareUpdateVariable Variable = DevFw::ReadFirmwareUpdateVariable();
  CONST DevFw::FirmwareUpdateEntry *Entry = DevFw::FindFirmwareUpdateEntry(Variable.View(), Image->Capsule.CapsuleGuid);
  UINTN Length = 0;
  if ((Entry == nullptr) || ((Entry->Flags & DevFw::kKeepBackupFlag) == 0) || !DevFw::FileNameLength(*Entry, &Length)) {
    return nullptr;
  }
  // The name comes from a variable: it must stay one file in the DEVFW folder.
  if (!DevFw::IsPlainFileName(Entry->FileName, Length)) {
    return nullptr;
  }
  Zr::PoolPtr<CHAR16> Name;
  if (EFI_ERROR(GetDeviceFileName(Image, Name.Slot()))) {
    return nullptr;
  }
  return ConcatenateStrings(Name.Get(), StrSize(Name.Get()), reinterpret_cast<CONST CHAR16 *>(kBackupSuffix),
                            sizeof kBackupSuffix);
}

extern "C" CHAR16 *EFIAPI ConcatenateStrings(CONST CHAR16 *A, UINTN SizeA, CONST CHAR16 *B, UINTN SizeB)
{
  if ((A == nullptr) || (B == nullptr) || (SizeA == 0) || (SizeB == 0) || (SizeA > MAX_UINTN - SizeB)) {
    return nullptr;
  }
  UINTN Characters = (SizeA + SizeB) / sizeof(CHAR16);
  Zr::PoolPtr<CHAR16> Joined(static_cast<CHAR16 *>(AllocateZeroPool(SizeA + SizeB)));
  if (!Joined || EFI_ERROR(StrCpyS(Joined.Get(), Characters, A)) || EFI_ERROR(StrCatS(Joined.Get(), Characters, B))) {
    return nullptr;
  }
  return Joined.Release();
}
