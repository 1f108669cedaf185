/** @file
  The EC mailbox of the board: EC RAM commands reach the EC model over its
  ACPI ports; a sleep command is logged and completes at once.
**/

#include "SmmPlatform.h"

extern "C" {
#include <Library/DebugLib.h>
#include <Library/EcRamAccessLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Protocol/EcAccess.h>
}

namespace SmmPlatform {
namespace {

enum Register : UINT8 { Status = 11, Command = 12, Data1 = 13, Data2 = 14, RegisterCount = 16 };
enum MailboxCommand : UINT8 { Acquire = 1, Release = 2, ReadRam = 7, WriteRam = 8, EnterS3 = 22, EnterS4S5 = 23 };
constexpr UINT8 SleepDone = BIT6;

struct Mailbox {
  UINT8 Registers[RegisterCount];
  BOOLEAN Owned;
};

constinit Mailbox gMailbox = {};

VOID RunCommand(UINT8 Value)
{
  UINT8 *R = gMailbox.Registers;
  switch (Value) {
  case Acquire: gMailbox.Owned = TRUE; break;
  case Release: gMailbox.Owned = FALSE; break;
  case ReadRam: EcReadRamByte(R[Data1], &R[Data1]); break;
  case WriteRam: EcWriteRamByte(R[Data1], R[Data2]); break;
  case EnterS3:
  case EnterS4S5:
    R[Status] |= SleepDone;
    DEBUG((DEBUG_INFO, "ZR-SMM ec-sleep command=%d\n", Value));
    break;
  default: break;
  }
  R[Command] = 0;
}

VOID EFIAPI PrepareForSleep(UINT8 *Scratch)
{
  gMailbox.Registers[Status] &= static_cast<UINT8>(~SleepDone);
  if (Scratch != nullptr) {
    *Scratch = 0;
  }
}

EFI_STATUS EFIAPI ReadMailbox(UINT8 Index, UINT8 *Value)
{
  if ((Index >= RegisterCount) || (Value == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  *Value = gMailbox.Registers[Index];
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI WriteMailbox(UINT8 Index, UINT8 Value)
{
  if (Index >= RegisterCount) {
    return EFI_INVALID_PARAMETER;
  }
  gMailbox.Registers[Index] = Value;
  if (Index == Command) {
    RunCommand(Value);
  }
  return EFI_SUCCESS;
}

BOOLEAN EFIAPI IsOwned()
{
  return gMailbox.Owned;
}

VOID EFIAPI Acquired() {}
VOID EFIAPI Released() {}

constinit ZR_EC_ACCESS_PROTOCOL gEcAccess = {PrepareForSleep, ReadMailbox, WriteMailbox, IsOwned, Acquired, Released};

}  // namespace

EFI_STATUS InstallEcMailbox()
{
  EFI_HANDLE Handle = nullptr;
  return gSmst->SmmInstallProtocolInterface(&Handle, &gZrEcAccessProtocolGuid, EFI_NATIVE_INTERFACE, &gEcAccess);
}

}  // namespace SmmPlatform
