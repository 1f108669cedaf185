/** @file
  EC mailbox commands with their acquire/release bracket, EC RAM with the
  port fallback, CMOS reads and the PCI capability walk.
**/

#include "KbcEcAccess.h"

extern "C" {
#include <Library/EcRamAccessLib.h>
#include <Library/IoLib.h>
#include <Library/TimerLib.h>
}

namespace Kbc {

constinit ZR_EC_ACCESS_PROTOCOL *gEc = nullptr;

namespace {

constexpr UINT8 CapabilitiesListBit = BIT4;
constexpr UINTN StatusRegister = 0x06;
constexpr UINTN CapabilityPointer = 0x34;
constexpr UINT8 PmCapabilityId = 1;
constexpr UINT8 FirstCapability = 0x40;
constexpr UINTN MaxCapabilities = (256 - 0x40) / 4;  ///< more entries than fit means a cycle

constexpr UINT8 CmosClockRegisters = 14;

BOOLEAN MailboxOwned()
{
  return (gEc != nullptr) && (gEc->IsMailboxOwned != nullptr) && gEc->IsMailboxOwned();
}

/// Up to three tries of writing Command and waiting for the EC to take it.
EFI_STATUS MailboxHandshake(UINT8 Command)
{
  EFI_STATUS Status = EFI_DEVICE_ERROR;
  for (UINTN Attempt = 0; Attempt < MailboxAttempts; Attempt++) {
    Status = WriteEcMailbox(MailboxCommand, Command);
    if (!EFI_ERROR(Status)) {
      Status = EcWaitIdle();
    }
    if (!EFI_ERROR(Status)) {
      break;
    }
  }
  return Status;
}

EFI_STATUS Release()
{
  if ((gEc != nullptr) && (gEc->IsMailboxOwned != nullptr) && !gEc->IsMailboxOwned()) {
    return EFI_SUCCESS;
  }
  EFI_STATUS Status = MailboxHandshake(EcRelease);
  if (!EFI_ERROR(Status) && (gEc != nullptr) && (gEc->MailboxReleased != nullptr)) {
    gEc->MailboxReleased();
  }
  return Status;
}

EFI_STATUS KeepFirst(EFI_STATUS First, EFI_STATUS Next)
{
  return EFI_ERROR(First) ? First : Next;
}

}  // namespace

EFI_STATUS WriteEcMailbox(UINT8 Index, UINT8 Value)
{
  if ((gEc == nullptr) || (gEc->WriteEcMailbox == nullptr)) {
    return EFI_UNSUPPORTED;
  }
  return (Index > MailboxLastIndex) ? EFI_INVALID_PARAMETER : gEc->WriteEcMailbox(Index, Value);
}

EFI_STATUS ReadEcMailbox(UINT8 Index, UINT8 *Value)
{
  if ((gEc == nullptr) || (gEc->ReadEcMailbox == nullptr)) {
    return EFI_UNSUPPORTED;
  }
  return (Index > MailboxLastIndex) ? EFI_INVALID_PARAMETER : gEc->ReadEcMailbox(Index, Value);
}

EFI_STATUS EcWaitIdle()
{
  for (UINTN Poll = 0; Poll < IdlePolls; Poll++) {
    UINT8 Command = 0;
    ReadEcMailbox(MailboxCommand, &Command);  // a failed read counts as idle
    if (Command == 0) {
      return EFI_SUCCESS;
    }
    MicroSecondDelay(IdlePollUs);
  }
  return EFI_TIMEOUT;
}

EFI_STATUS EcCommand(UINT8 Command, UINT8 *Data1, UINT8 *Data2)
{
  if (Command == EcRelease) {
    return Release();
  }
  BOOLEAN Acquired = FALSE;
  if (!MailboxOwned()) {
    EFI_STATUS Status = MailboxHandshake(EcAcquire);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    Acquired = TRUE;
    if (gEc->MailboxAcquired != nullptr) {
      gEc->MailboxAcquired();
    }
  }

  EFI_STATUS Status = EFI_SUCCESS;
  if (Data1 != nullptr) {
    Status = KeepFirst(Status, WriteEcMailbox(MailboxData1, *Data1));
  }
  if (Data2 != nullptr) {
    Status = KeepFirst(Status, WriteEcMailbox(MailboxData2, *Data2));
  }
  Status = KeepFirst(Status, WriteEcMailbox(MailboxCommand, Command));
  Status = KeepFirst(Status, EcWaitIdle());
  if (Data1 != nullptr) {
    Status = KeepFirst(Status, ReadEcMailbox(MailboxData1, Data1));
  }
  if (Data2 != nullptr) {
    Status = KeepFirst(Status, ReadEcMailbox(MailboxData2, Data2));
  }
  if (Acquired) {
    Status = KeepFirst(Status, Release());  // what this call acquired it gives back
  }
  return Status;
}

EFI_STATUS EcReadRegister(UINT8 Address, UINT8 *Value)
{
  if (Value == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  UINT8 Data = Address;
  EFI_STATUS Status = EcCommand(EcReadRam, &Data, nullptr);
  if (Status == EFI_UNSUPPORTED) {
    return EcReadRamByte(Address, Value);
  }
  if (!EFI_ERROR(Status)) {
    *Value = Data;
  }
  return Status;
}

EFI_STATUS EcWriteRegister(UINT8 Address, UINT8 Value)
{
  UINT8 Data1 = Address;
  UINT8 Data2 = Value;
  EFI_STATUS Status = EcCommand(EcWriteRam, &Data1, &Data2);
  return (Status == EFI_UNSUPPORTED) ? EcWriteRamByte(Address, Value) : Status;
}

UINT8 FindPciPmCapability(Zr::ByteView ConfigSpace)
{
  UINT8 Status = 0;
  UINT8 Next = 0;
  if (!Zr::ReadLe(ConfigSpace, StatusRegister, &Status) || ((Status & CapabilitiesListBit) == 0) ||
      !Zr::ReadLe(ConfigSpace, CapabilityPointer, &Next)) {
    return 0;
  }
  for (UINTN Step = 0; (Step < MaxCapabilities) && (Next != 0) && (Next != 0xFF); Step++) {
    UINT8 Offset = static_cast<UINT8>(Next & ~3u);
    UINT8 Id = 0;
    if ((Offset < FirstCapability) || !Zr::ReadLe(ConfigSpace, Offset, &Id) ||
        !Zr::ReadLe(ConfigSpace, Offset + 1u, &Next)) {
      return 0;
    }
    if (Id == PmCapabilityId) {
      return Offset;
    }
  }
  return 0;
}

EFI_STATUS PmcIpcCommand(CONST UINT32 (&Data)[4])
{
  constexpr UINTN StatusOffset = 4;
  constexpr UINTN DataOffset = 0x80;
  constexpr UINT32 Busy = BIT0;
  constexpr UINT32 Failed = BIT1;
  for (UINTN Index = 0; Index < 4; Index++) {
    MmioWrite32(PmcIpcBase + DataOffset + 4 * Index, Data[Index]);
  }
  MmioWrite32(PmcIpcBase, PmcIpcCommandValue);
  for (UINTN Poll = 0; Poll < PmcIpcPolls; Poll++) {
    UINT32 Status = MmioRead32(PmcIpcBase + StatusOffset);
    if ((Status & Busy) == 0) {
      return ((Status & Failed) != 0) ? EFI_DEVICE_ERROR : EFI_SUCCESS;
    }
    MicroSecondDelay(PmcIpcPollUs);
  }
  return EFI_TIMEOUT;
}

UINT8 CmosRead(UINT8 Index)
{
  if (Index < CmosClockRegisters) {
    return 0xFF;
  }
  UINT16 IndexPort = (Index & BIT7) ? 0x72 : 0x70;
  IoWrite8(IndexPort, Index);
  return IoRead8(static_cast<UINT16>(IndexPort + 1));
}

}  // namespace Kbc
