/** @file
  Single bytes of embedded-controller RAM through the ACPI EC interface.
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

/// EC readiness register: 0 ready, 2 failed, anything else busy.
#define ZR_EC_READY_REGISTER 0x50
#define ZR_EC_READY          0
#define ZR_EC_READY_FAILED   2
#define ZR_EC_READY_ATTEMPTS 100
#define ZR_EC_READY_RETRY_US 100000u

#ifdef __cplusplus
extern "C" {
#endif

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
