/** @file
  Battery safety mode: at each boot the battery's CT number is looked up in
  the recall list when the battery or the firmware changed; a recalled
  battery asks the user to accept the safety mode, which takes effect
  through a full power cycle.
**/

#include "BatteryRecall.h"

#include <Zr/Pool.h>
#include <Zr/Protocols.h>

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <IndustryStandard/SmBios.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/EcRamAccessLib.h>
#include <Library/HiiLib.h>
#include <Library/PcdLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/BatteryRecallList.h>
#include <Protocol/ConsoleOwnership.h>
#include <Protocol/PlatformEvent.h>
#include <Protocol/PlatformPower.h>
#include <Protocol/Smbios.h>
}

extern "C" UINT8 BatteryRecallPromptStrings[];

namespace Battery {
namespace {

constexpr UINT8 kEcCtNumberRegister = 0xCF;
constexpr UINT32 kNvBs = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINT32 kNvBsRt = kNvBs | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT8 kSmbiosMajorOffset = 0x14;
constexpr UINT8 kSmbiosMinorOffset = 0x15;
constexpr UINT64 kAccept = 0;

constinit VOID *mLatePostRegistration = nullptr;
constinit CHAR8 mCtNumber[kCtBufferSize] = {};

CHAR16 *Name(const char16_t *Text)
{
  return MutableText(reinterpret_cast<CONST CHAR16 *>(Text));
}

template <typename T>
BOOLEAN ReadSetup(const char16_t *Variable, T &Data)
{
  UINTN Size = sizeof(T);
  return !EFI_ERROR(gRT->GetVariable(Name(Variable), &gZrSetupVariableGuid, nullptr, &Size, &Data)) &&
         (Size == sizeof(T));
}

template <typename T>
EFI_STATUS WriteSetup(const char16_t *Variable, UINT32 Attributes, const T &Data)
{
  return gRT->SetVariable(Name(Variable), &gZrSetupVariableGuid, Attributes, sizeof(T), const_cast<T *>(&Data));
}

EFI_STATUS ReadCtNumber()
{
  ZeroMem(mCtNumber, sizeof(mCtNumber));
  for (UINTN Index = 0; Index < kCtCharacters; Index++) {
    UINT8 Character = 0;
    EFI_STATUS Status = EcReadRamByte(kEcCtNumberRegister, &Character);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    mCtNumber[Index] = static_cast<CHAR8>(Character);
  }
  return EFI_SUCCESS;
}

BOOLEAN CurrentBiosVersion(BiosVersionRecord &Version)
{
  auto *Smbios = Zr::Locate<EFI_SMBIOS_PROTOCOL>(&gEfiSmbiosProtocolGuid);
  if (Smbios == nullptr) {
    return FALSE;
  }
  EFI_SMBIOS_HANDLE Handle = SMBIOS_HANDLE_PI_RESERVED;
  EFI_SMBIOS_TYPE Type = EFI_SMBIOS_TYPE_BIOS_INFORMATION;
  EFI_SMBIOS_TABLE_HEADER *Record = nullptr;
  if (EFI_ERROR(Smbios->GetNext(Smbios, &Handle, &Type, &Record, nullptr)) || (Record == nullptr) ||
      (Record->Length <= kSmbiosMinorOffset)) {
    return FALSE;
  }
  const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Record);
  Version = {Bytes[kSmbiosMajorOffset], Bytes[kSmbiosMinorOffset], PcdGet16(PcdBiosBuildNumber)};
  return TRUE;
}

BOOLEAN BiosVersionUnchanged()
{
  BiosVersionRecord Current = {};
  BiosVersionRecord Stored = {};
  UINTN Size = sizeof(Stored);
  return CurrentBiosVersion(Current) &&
         !EFI_ERROR(gRT->GetVariable(Name(u"LastCheckedBiosVerForBatteryRecall"), &gZrSetupVariableGuid, nullptr, &Size,
                                     &Stored)) &&
         (Size == sizeof(Stored)) && (CompareMem(&Current, &Stored, sizeof(Stored)) == 0);
}

BOOLEAN BatteryUnchanged()
{
  // One byte more than the store may give: the comparison always meets a NUL.
  CHAR8 Stored[kCtBufferSize + 1] = {};
  UINTN Size = kCtBufferSize;
  if (EFI_ERROR(gRT->GetVariable(Name(u"BatteryCTNumber"), &gZrSetupVariableGuid, nullptr, &Size, Stored))) {
    return FALSE;
  }
  return (AsciiStrnCmp(mCtNumber, Stored, kCtCharacters) == 0) && BiosVersionUnchanged();
}

BOOLEAN IsBatteryRecalled()
{
  auto *Recalls = Zr::Locate<ZR_BATTERY_RECALL_LIST_PROTOCOL>(&gZrBatteryRecallListProtocolGuid);
  CHAR8 **List = nullptr;
  UINTN Count = 0;
  if ((Recalls == nullptr) || EFI_ERROR(Recalls->GetRecallList(&List, &Count)) || (List == nullptr)) {
    return FALSE;
  }
  BOOLEAN Found = FindCtNumber(mCtNumber, List, Count);
  Recalls->FreeRecallList(List, Count);
  return Found;
}

EFI_STATUS SaveBatteryCtNumber()
{
  return gRT->SetVariable(Name(u"BatteryCTNumber"), &gZrSetupVariableGuid, kNvBs, sizeof(mCtNumber), mCtNumber);
}

EFI_STATUS SaveLastCheckedBiosVersion()
{
  BiosVersionRecord Version = {};
  if (!CurrentBiosVersion(Version)) {
    return EFI_NOT_FOUND;
  }
  return WriteSetup(u"LastCheckedBiosVerForBatteryRecall", kNvBs, Version);
}

/// G3ResetPending, the platform's G3 request and a cold reset.
VOID RequestG3Reset()
{
  UINT8 Pending = 1;
  if (EFI_ERROR(WriteSetup(u"G3ResetPending", kNvBs, Pending))) {
    return;
  }
  if (auto *Power = Zr::Locate<ZR_PLATFORM_POWER_PROTOCOL>(&gZrPlatformPowerProtocolGuid)) {
    Power->RequestG3OnReset();
  }
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
}

/// Switches BatterySafetyMode from From to !From; FALSE when it was not From
/// or could not be written (a missing variable changes nothing).
BOOLEAN SwitchSafetyMode(UINT8 From)
{
  UINT8 Mode = 0;
  if (!ReadSetup(u"BatterySafetyMode", Mode) || (Mode != From)) {
    return FALSE;
  }
  UINT8 To = From ? 0 : 1;
  return !EFI_ERROR(WriteSetup(u"BatterySafetyMode", kNvBsRt, To));
}

BOOLEAN ShowBatterySafetyPrompt()
{
  UINT8 Mode = 0;
  if (InManufacturingMode() || (ReadSetup(u"BatterySafetyMode", Mode) && (Mode == 1))) {
    return TRUE;
  }
  auto *Console = Zr::Locate<ZR_CONSOLE_OWNERSHIP_PROTOCOL>(&gZrConsoleOwnershipProtocolGuid);
  if (Console != nullptr) {
    Console->AcquireConsole(&gEfiCallerIdGuid);
  }
  UINT64 Selection = MAX_UINT64;
  EFI_STATUS Status = MessageBoxByIdsFixedFlag(
    STRING_TOKEN(STR_BATTERY_TITLE), 13, 2, 0, &Selection, 0, 0, UINTN{STRING_TOKEN(STR_BATTERY_LINE_3)},
    UINTN{STRING_TOKEN(STR_BATTERY_LINE_4)}, UINTN{STRING_TOKEN(STR_BATTERY_LINE_5)},
    UINTN{STRING_TOKEN(STR_BATTERY_LINE_6)}, UINTN{STRING_TOKEN(STR_BATTERY_LINE_7)},
    UINTN{STRING_TOKEN(STR_BATTERY_LINE_8)}, UINTN{STRING_TOKEN(STR_BATTERY_LINE_9)},
    UINTN{STRING_TOKEN(STR_BATTERY_LINE_10)}, UINTN{STRING_TOKEN(STR_BATTERY_LINE_8)},
    UINTN{STRING_TOKEN(STR_BATTERY_LINE_11)}, UINTN{STRING_TOKEN(STR_BATTERY_LINE_12)},
    UINTN{STRING_TOKEN(STR_BATTERY_LINE_13)}, UINTN{STRING_TOKEN(STR_BATTERY_LINE_14)},
    UINTN{STRING_TOKEN(STR_BATTERY_ACCEPT)}, UINTN{STRING_TOKEN(STR_BATTERY_DECLINE)});
  if (Console != nullptr) {
    Console->ReleaseConsole(&gEfiCallerIdGuid);
  }
  return !EFI_ERROR(Status) && (Selection == kAccept);
}

extern "C" VOID EFIAPI OnBatteryPromptPoint(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  if (!ShowBatterySafetyPrompt()) {
    return;  // declined: nothing stored, the next boot asks again
  }
  // The battery counts as checked only once the safety mode is on; a mode
  // that could not be switched on leaves it unchecked, so the next boot asks again.
  UINT8 Mode = 0;
  BOOLEAN AlreadyOn = ReadSetup(u"BatterySafetyMode", Mode) && (Mode == 1);
  BOOLEAN SwitchedOn = !AlreadyOn && SwitchSafetyMode(0);
  if (!AlreadyOn && !SwitchedOn) {
    return;
  }
  // A record that cannot be saved only makes the next boot check again; a
  // mode that changed still takes effect through the power cycle.
  if (!EFI_ERROR(SaveBatteryCtNumber())) {
    SaveLastCheckedBiosVersion();
  }
  if (SwitchedOn) {
    RequestG3Reset();
  }
}

}  // namespace

VOID SetRecallNotice(EFI_HII_HANDLE Handle)
{
  Zr::PoolPtr<CHAR8> Languages(HiiGetSupportedLanguages(Handle));
  if (!Languages) {
    return;
  }
  auto *Address = static_cast<CONST CHAR16 *>(PcdGetPtr(PcdBatteryRecallAddress));
  // Each language keeps its own wording around the address.
  for (CHAR8 *Language = Languages.Get(); *Language != 0;) {
    CHAR8 *End = Language;
    while ((*End != 0) && (*End != ';')) {
      End++;
    }
    CHAR8 Separator = *End;
    *End = 0;
    Zr::PoolPtr<CHAR16> Template(HiiGetString(Handle, STRING_TOKEN(STR_BATTERY_LINE_11), Language));
    if (Template) {
      Zr::PoolPtr<CHAR16> Text(CatSPrint(nullptr, Template.Get(), Address));
      if (Text) {
        HiiSetString(Handle, STRING_TOKEN(STR_BATTERY_LINE_11), Text.Get(), Language);
      }
    }
    *End = Separator;
    Language = (Separator == 0) ? End : End + 1;
  }
}

}  // namespace Battery

using namespace Battery;

extern "C" EFI_STATUS EFIAPI BatterySafetyModeEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  UINT8 Pending = 0;
  if (ReadSetup(u"G3ResetPending", Pending) && (Pending == 1)) {
    UINT8 Done = 0;
    if (!EFI_ERROR(WriteSetup(u"G3ResetPending", kNvBs, Done))) {
      if (auto *Events = Zr::Locate<ZR_PLATFORM_EVENT_PROTOCOL>(&gZrPlatformEventProtocolGuid)) {
        Events->NotifyPlatformEvent(ZR_PLATFORM_EVENT_G3_RESET_DONE);
      }
    }
  }
  EFI_HII_HANDLE Strings = HiiAddPackages(&gEfiCallerIdGuid, ImageHandle, BatteryRecallPromptStrings, nullptr);
  if (Strings != nullptr) {
    SetRecallNotice(Strings);
  }
  EFI_STATUS Status = ReadCtNumber();
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (mCtNumber[0] == 0) {
    return EFI_NOT_FOUND;  // no battery data
  }
  if (BatteryUnchanged()) {
    return EFI_SUCCESS;
  }
  if (IsBatteryRecalled()) {
    return RegisterProtocolNotifyHandler(&gZrLatePostPhaseSignalGuid, TPL_CALLBACK, OnBatteryPromptPoint, nullptr,
                                         &mLatePostRegistration);
  }
  if (EFI_ERROR(Status = SaveBatteryCtNumber()) || EFI_ERROR(Status = SaveLastCheckedBiosVersion())) {
    return Status;
  }
  if (SwitchSafetyMode(1)) {
    RequestG3Reset();
  }
  return EFI_SUCCESS;
}
