/** @file
  EC RAM reads and writes over ports 0x66 and 0x62. No state, no lock:
  callers never overlap transactions.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/EcRamAccessLib.h>
#include <Library/IoLib.h>
#include <Library/TimerLib.h>
}

namespace {

UINT8 ReadStatus()
{
  return IoRead8(ZR_EC_STATUS_PORT);
}

}  // namespace

extern "C" EFI_STATUS EFIAPI EcWaitStatus(UINT8 Mask)
{
  UINT8 Wanted = (Mask == ZR_EC_WAIT_OUTPUT_FULL) ? 1 : 0;
  // The first read and the reads after the first 0x1FFFF delays may succeed.
  for (UINT32 Read = 0; Read < ZR_EC_POLL_LIMIT; Read++) {
    if (Read != 0) {
      MicroSecondDelay(ZR_EC_POLL_DELAY_US);
    }
    if ((ReadStatus() & Mask) == Wanted) {
      return EFI_SUCCESS;
    }
  }
  return EFI_TIMEOUT;
}

extern "C" EFI_STATUS EFIAPI EcSendCommand(UINT8 Command)
{
  // A byte left by an interrupted transaction would be taken for the answer.
  UINT32 Drained = 0;
  while ((ReadStatus() & ZR_EC_STATUS_OBF) != 0) {
    if (++Drained >= ZR_EC_POLL_LIMIT) {
      return EFI_TIMEOUT;
    }
    IoRead8(ZR_EC_DATA_PORT);
    MicroSecondDelay(ZR_EC_POLL_DELAY_US);
  }
  EFI_STATUS Status = EcWaitStatus(ZR_EC_WAIT_INPUT_EMPTY);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  IoWrite8(ZR_EC_STATUS_PORT, Command);
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI EcWriteData(UINT8 Byte)
{
  EFI_STATUS Status = EcWaitStatus(ZR_EC_WAIT_INPUT_EMPTY);
  if (!EFI_ERROR(Status)) {
    IoWrite8(ZR_EC_DATA_PORT, Byte);
  }
  return Status;
}

extern "C" EFI_STATUS EFIAPI EcReadRamByte(UINT8 Address, UINT8 *Value)
{
  if (Value == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS Status = EcSendCommand(ZR_EC_COMMAND_READ_RAM);
  if (EFI_ERROR(Status) || EFI_ERROR(Status = EcWriteData(Address))) {
    return Status;
  }
  Status = EcWaitStatus(ZR_EC_WAIT_OUTPUT_FULL);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  *Value = IoRead8(ZR_EC_DATA_PORT);
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI EcWriteRamByte(UINT8 Address, UINT8 Value)
{
  EFI_STATUS Status = EcSendCommand(ZR_EC_COMMAND_WRITE_RAM);
  if (EFI_ERROR(Status) || EFI_ERROR(Status = EcWriteData(Address))) {
    return Status;
  }
  return EcWriteData(Value);
}
