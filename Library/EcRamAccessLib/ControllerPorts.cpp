/** @file
  The handshake of a controller behind a command/status port and a data
  port: the ACPI EC at 0x66/0x62 and the keyboard controller at 0x64/0x60
  answer it alike. No state, no lock: callers never overlap transactions.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/EcRamAccessLib.h>
#include <Library/IoLib.h>
#include <Library/TimerLib.h>
}

namespace {

UINT8 ReadStatus(CONST ZR_CONTROLLER_PORTS *Ports)
{
  return IoRead8(Ports->StatusPort);
}

}  // namespace

extern "C" EFI_STATUS EFIAPI ControllerWaitStatus(CONST ZR_CONTROLLER_PORTS *Ports, UINT8 Mask)
{
  UINT8 Wanted = (Mask == ZR_EC_WAIT_OUTPUT_FULL) ? 1 : 0;
  // The first read and the reads after the first 0x1FFFF delays may succeed.
  for (UINT32 Read = 0; Read < ZR_EC_POLL_LIMIT; Read++) {
    if (Read != 0) {
      MicroSecondDelay(ZR_EC_POLL_DELAY_US);
    }
    if ((ReadStatus(Ports) & Mask) == Wanted) {
      return EFI_SUCCESS;
    }
  }
  return EFI_TIMEOUT;
}

extern "C" EFI_STATUS EFIAPI ControllerSendCommand(CONST ZR_CONTROLLER_PORTS *Ports, UINT8 Command)
{
  // A byte left by an interrupted transaction would be taken for the answer.
  UINT32 Drained = 0;
  while ((ReadStatus(Ports) & ZR_EC_STATUS_OBF) != 0) {
    if (++Drained >= ZR_EC_POLL_LIMIT) {
      return EFI_TIMEOUT;
    }
    IoRead8(Ports->DataPort);
    MicroSecondDelay(ZR_EC_POLL_DELAY_US);
  }
  EFI_STATUS Status = ControllerWaitStatus(Ports, ZR_EC_WAIT_INPUT_EMPTY);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  IoWrite8(Ports->StatusPort, Command);
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI ControllerWriteData(CONST ZR_CONTROLLER_PORTS *Ports, UINT8 Byte)
{
  EFI_STATUS Status = ControllerWaitStatus(Ports, ZR_EC_WAIT_INPUT_EMPTY);
  if (!EFI_ERROR(Status)) {
    IoWrite8(Ports->DataPort, Byte);
  }
  return Status;
}

extern "C" EFI_STATUS EFIAPI ControllerReadData(CONST ZR_CONTROLLER_PORTS *Ports, UINT8 *Value)
{
  if (Value == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS Status = ControllerWaitStatus(Ports, ZR_EC_WAIT_OUTPUT_FULL);
  if (!EFI_ERROR(Status)) {
    *Value = IoRead8(Ports->DataPort);
  }
  return Status;
}
