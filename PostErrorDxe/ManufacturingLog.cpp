/** @file
  The manufacturing POST-error log: a ring of 16 codes with the time they
  were logged, kept in ZrMfgErrorData and shown as setup information item 130.
**/

#include "PostError.h"

#include <Zr/Pool.h>

extern "C" {
#include <Guid/ZrFactoryVariables.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/IoLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/TimerLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/SetupInfoString.h>
}

namespace PostError {
namespace {

constexpr UINT32 kLogAttributes =
  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT8 kRtcIndexPort = 0x70;
constexpr UINT8 kRtcDataPort = 0x71;
constexpr UINT8 kRtcStatusA = 0x0A;
constexpr UINT8 kRtcUpdateInProgress = BIT7;
// An update takes under 2 ms; a clock that never finishes one is read anyway.
constexpr UINT32 kRtcUpdatePolls = 2500;
constexpr UINT32 kRtcUpdatePollUs = 10;

CHAR16 *LogName()
{
  return MutableText(u"ZrMfgErrorData"_c16);
}

UINT8 ReadRtc(UINT8 Register)
{
  for (UINT32 Poll = 0; Poll < kRtcUpdatePolls; Poll++) {
    IoWrite8(kRtcIndexPort, kRtcStatusA);
    if ((IoRead8(kRtcDataPort) & kRtcUpdateInProgress) == 0) {
      break;
    }
    MicroSecondDelay(kRtcUpdatePollUs);
  }
  IoWrite8(kRtcIndexPort, Register);
  UINT8 Bcd = IoRead8(kRtcDataPort);
  return static_cast<UINT8>((Bcd & 0x0F) + 10 * (Bcd >> 4));
}

LogTime ReadRtcTime()
{
  UINT8 Minute = ReadRtc(2);
  UINT8 Hour = ReadRtc(4);
  UINT8 Day = ReadRtc(7);
  UINT8 Month = ReadRtc(8);
  UINT8 Year = ReadRtc(9);
  return {static_cast<UINT16>(2000 + Year), Month, Day, Hour, Minute};
}

/// The stored log, or an empty one.
VOID ReadLog(ZR_MFG_ERROR_LOG &Log)
{
  ZeroMem(&Log, sizeof(Log));
  UINTN Size = sizeof(Log);
  if (EFI_ERROR(gRT->GetVariable(LogName(), &gZrFactoryConfigGuid, nullptr, &Size, &Log)) || (Size != sizeof(Log))) {
    ZeroMem(&Log, sizeof(Log));
  }
  NormalizeLog(Log);
}

EFI_STATUS WriteManufacturingLog(const UINT32 (&Codes)[ZR_MFG_ERROR_LOG_ENTRIES], ZR_MFG_ERROR_LOG &Log)
{
  ReadLog(Log);
  // The seconds register is read too, as the clock's own order has it; they are not kept.
  ReadRtc(0);
  AppendLogCodes(Log, Codes, ReadRtcTime());
  return gRT->SetVariable(LogName(), &gZrFactoryConfigGuid, kLogAttributes, sizeof(Log), &Log);
}

}  // namespace

CHAR16 *BuildLogText(const ZR_MFG_ERROR_LOG &Log)
{
  ZR_MFG_ERROR_LOG Checked = Log;
  NormalizeLog(Checked);
  if (Checked.Count == 0) {
    return nullptr;
  }
  CHAR16 *Text = nullptr;
  for (UINT32 Index = 0; Index < Checked.Count; Index++) {
    UINT32 Code = Checked.Entry[Index].Code;
    Zr::PoolPtr<CHAR16> Item;
    if (!HasText(Code) || EFI_ERROR(LookupErrorMessage(Code, "en-US", nullptr, Item.Slot(), nullptr)) || !Item) {
      continue;
    }
    for (CHAR16 *At = Item.Get(); *At != 0; At++) {
      if ((*At == L'\r') || (*At == L'\n')) {
        *At = L' ';
      }
    }
    CHAR16 *Joined =
      (Text == nullptr) ? CatSPrint(nullptr, u"%s"_c16, Item.Get()) : CatSPrint(Text, u"\n%s"_c16, Item.Get());
    if (Joined == nullptr) {
      break;  // what was joined so far is kept
    }
    if (Text != nullptr) {
      FreePool(Text);
    }
    Text = Joined;
  }
  return Text;
}

BOOLEAN ManufacturingLogExists()
{
  UINTN Size = 0;
  return gRT->GetVariable(LogName(), &gZrFactoryConfigGuid, nullptr, &Size, nullptr) == EFI_BUFFER_TOO_SMALL;
}

EFI_STATUS PublishManufacturingLog(const UINT32 (&Codes)[ZR_MFG_ERROR_LOG_ENTRIES])
{
  ZR_MFG_ERROR_LOG Log;
  EFI_STATUS Status = WriteManufacturingLog(Codes, Log);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  ZR_SETUP_INFO_STRING_PROTOCOL *Info = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gZrSetupInfoStringProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Info))) &&
      (Info != nullptr)) {
    Zr::PoolPtr<CHAR16> Text(BuildLogText(Log));
    Info->SetInfoString(ZR_SETUP_INFO_MANUFACTURING_LOG, Text.Get());
  }
  return EFI_SUCCESS;
}

}  // namespace PostError
