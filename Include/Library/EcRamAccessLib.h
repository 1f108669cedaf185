/** @file
  Single bytes of embedded-controller RAM through the ACPI EC interface,
  and the command/data port handshake beneath it, which the keyboard
  controller at 0x64/0x60 answers too.
**/

#ifndef ZR_EC_RAM_ACCESS_LIB_H_
#define ZR_EC_RAM_ACCESS_LIB_H_

#include <Uefi.h>

#define ZR_EC_STATUS_PORT       0x66  ///< read: status; write: command
#define ZR_EC_DATA_PORT         0x62
#define ZR_EC_STATUS_OBF        BIT0  ///< output buffer full
#define ZR_EC_STATUS_IBF        BIT1  ///< input buffer full
#define ZR_EC_COMMAND_READ_RAM  0x80
#define ZR_EC_COMMAND_WRITE_RAM 0x81
#define ZR_EC_WAIT_OUTPUT_FULL  1
#define ZR_EC_WAIT_INPUT_EMPTY  2
#define ZR_EC_POLL_LIMIT        0x20000
#define ZR_EC_POLL_DELAY_US     15

#define ZR_KBC_STATUS_PORT 0x64  ///< read: status; write: command
#define ZR_KBC_DATA_PORT   0x60

/// EC readiness register: 0 ready, 2 failed, anything else busy.
#define ZR_EC_READY_REGISTER 0x50
#define ZR_EC_READY          0
#define ZR_EC_READY_FAILED   2
#define ZR_EC_READY_ATTEMPTS 100
#define ZR_EC_READY_RETRY_US 100000u

#ifdef __cplusplus
extern "C" {
#endif

/// A controller's port pair: commands and status on StatusPort, bytes on DataPort.
typedef struct {
  UINT16 DataPort;
  UINT16 StatusPort;
} ZR_CONTROLLER_PORTS;

/// Waits for ZR_EC_WAIT_OUTPUT_FULL or ZR_EC_WAIT_INPUT_EMPTY: ZR_EC_POLL_LIMIT reads, ZR_EC_POLL_DELAY_US apart.
EFI_STATUS EFIAPI ControllerWaitStatus(CONST ZR_CONTROLLER_PORTS *Ports, UINT8 Mask);

/// Drains stale output, waits for room and writes Command to the status port.
EFI_STATUS EFIAPI ControllerSendCommand(CONST ZR_CONTROLLER_PORTS *Ports, UINT8 Command);

/// Waits for room and writes Byte to the data port.
EFI_STATUS EFIAPI ControllerWriteData(CONST ZR_CONTROLLER_PORTS *Ports, UINT8 Byte);

/// Waits for output and reads it; *Value is written only on success.
EFI_STATUS EFIAPI ControllerReadData(CONST ZR_CONTROLLER_PORTS *Ports, UINT8 *Value);

/// *Value is written only on success; NULL is refused before any port access.
EFI_STATUS EFIAPI EcReadRamByte(UINT8 Address, UINT8 *Value);
EFI_STATUS EFIAPI EcWriteRamByte(UINT8 Address, UINT8 Value);

/// Waits for ZR_EC_WAIT_OUTPUT_FULL or ZR_EC_WAIT_INPUT_EMPTY.
EFI_STATUS EFIAPI EcWaitStatus(UINT8 Mask);

/// Drains stale output, waits for room and writes Command.
EFI_STATUS EFIAPI EcSendCommand(UINT8 Command);

/// Waits for room and writes an address or data byte to the data port.
EFI_STATUS EFIAPI EcWriteData(UINT8 Byte);

/// Polls the readiness register until the EC reports ready or failed.
EFI_STATUS EFIAPI EcWaitReady(VOID);

#ifdef __cplusplus
}
#endif

#endif
