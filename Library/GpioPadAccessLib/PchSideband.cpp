/** @file
  One P2SB sideband transaction.
**/

#include "GpioGroupTables.h"

extern "C" {
#include <Library/IoLib.h>
}

namespace {

constexpr UINT8 kAcceptedOpcodes[] = {0x00, 0x01, 0x04, 0x05, 0x06, 0x07, ZR_P2SB_OPCODE_GPIO_LOCK};
constexpr UINT16 kSourcePortId = 0xF000;  // SBIRID
constexpr UINT16 kStatusKeepMask = 0x7F;  // posted bit 7 and the opcode cleared

UINTN P2sbRegister(UINT32 Offset)
{
  return ZR_PCH_P2SB_CONFIG_BASE + Offset;
}

BOOLEAN WaitWhileBusy()
{
  for (UINT32 Read = 0; Read < ZR_P2SB_POLL_LIMIT; Read++) {
    if ((MmioRead16(P2sbRegister(ZR_P2SB_SBISTAT)) & ZR_P2SB_SBISTAT_BUSY) == 0) {
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI WritePchSidebandRegister(UINT8 PortId, UINT32 Offset, UINT32 *Data, UINT8 *Response,
                                                      UINT8 Opcode)
{
  BOOLEAN Accepted = FALSE;
  for (UINT8 Allowed : kAcceptedOpcodes) {
    Accepted = Accepted || (Allowed == Opcode);
  }
  if (!Accepted || (Data == nullptr) || (Response == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if (MmioRead16(ZR_PCH_P2SB_CONFIG_BASE) == 0xFFFF) {
    return EFI_DEVICE_ERROR;  // P2SB hidden
  }
  if (!WaitWhileBusy()) {
    return EFI_TIMEOUT;
  }

  *Response = 4;
  MmioWrite32(P2sbRegister(ZR_P2SB_SBIADDR), (static_cast<UINT32>(PortId) << 24) | (Offset & 0xFFFF));
  MmioWrite32(P2sbRegister(ZR_P2SB_SBIEXTADDR), Offset >> 16);
  UINT16 Status = MmioRead16(P2sbRegister(ZR_P2SB_SBISTAT));
  MmioWrite16(P2sbRegister(ZR_P2SB_SBISTAT),
              static_cast<UINT16>((Status & kStatusKeepMask) | (static_cast<UINT16>(Opcode) << 8)));
  MmioWrite16(P2sbRegister(ZR_P2SB_SBIRID), kSourcePortId);
  MmioWrite32(P2sbRegister(ZR_P2SB_SBIDATA), *Data);
  MmioOr16(P2sbRegister(ZR_P2SB_SBISTAT), ZR_P2SB_SBISTAT_BUSY);

  if (!WaitWhileBusy()) {
    return EFI_TIMEOUT;
  }
  *Response = static_cast<UINT8>((MmioRead16(P2sbRegister(ZR_P2SB_SBISTAT)) & ZR_P2SB_SBISTAT_RESPONSE) >> 1);
  return (*Response != 0) ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}
