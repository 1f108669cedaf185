/** @file
  EC RAM reads and writes over ports 0x66 and 0x62.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/EcRamAccessLib.h>
}

namespace {

constexpr ZR_CONTROLLER_PORTS EcPorts = {ZR_EC_DATA_PORT, ZR_EC_STATUS_PORT};

}  // namespace

extern "C" EFI_STATUS EFIAPI EcWaitStatus(UINT8 Mask)
{
  return ControllerWaitStatus(&EcPorts, Mask);
}

extern "C" EFI_STATUS EFIAPI EcSendCommand(UINT8 Command)
{
  return ControllerSendCommand(&EcPorts, Command);
}

extern "C" EFI_STATUS EFIAPI EcWriteData(UINT8 Byte)
{
  return ControllerWriteData(&EcPorts, Byte);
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
  return ControllerReadData(&EcPorts, Value);
}

extern "C" EFI_STATUS EFIAPI EcWriteRamByte(UINT8 Address, UINT8 Value)
{
  EFI_STATUS Status = EcSendCommand(ZR_EC_COMMAND_WRITE_RAM);
  if (EFI_ERROR(Status) || EFI_ERROR(Status = EcWriteData(Address))) {
    return Status;
  }
  return EcWriteData(Value);
}
