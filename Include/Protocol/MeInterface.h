/** @file
  The chip maker's HECI interface to the management engine. Only the five
  members below are called; they take no This pointer.
**/

#ifndef ZR_PROTOCOL_ME_INTERFACE_H_
#define ZR_PROTOCOL_ME_INTERFACE_H_

#include <Uefi.h>

#define ZR_ME_INTERFACE_PROTOCOL_GUID                                                                                  \
  {                                                                                                                    \
    0x3C7BC880, 0x41F8, 0x4869,                                                                                        \
    {                                                                                                                  \
      0xAE, 0xFC, 0x87, 0x0A, 0x3E, 0xD2, 0x82, 0x99                                                                   \
    }                                                                                                                  \
  }

/// The answer overwrites Message; ResponseLength is in bytes.
typedef EFI_STATUS(EFIAPI *ZR_ME_SEND_WITH_ACK)(UINT32 Device, UINT32 *Message, UINT32 Length, UINT32 *ResponseLength,
                                                UINT8 HostAddress, UINT8 MeAddress);

/// Length: in the buffer's size, out the message's; EFI_TIMEOUT when nothing came.
typedef EFI_STATUS(EFIAPI *ZR_ME_READ_MESSAGE)(UINT32 Device, UINT32 Blocking, UINT32 *Buffer, UINT32 *Length);

typedef EFI_STATUS(EFIAPI *ZR_ME_SEND_MESSAGE)(UINT32 Device, UINT32 *Message, UINT32 Length, UINT8 HostAddress,
                                               UINT8 MeAddress);

typedef EFI_STATUS(EFIAPI *ZR_ME_RESET_INTERFACE)(UINT32 Device);

typedef EFI_STATUS(EFIAPI *ZR_ME_GET_MODE)(UINT32 *Mode);

typedef EFI_STATUS(EFIAPI *ZR_ME_NOT_CALLED)(VOID);

typedef struct {
  ZR_ME_SEND_WITH_ACK SendWithAck;       ///< slot 0
  ZR_ME_READ_MESSAGE ReadMessage;        ///< slot 1
  ZR_ME_SEND_MESSAGE SendMessage;        ///< slot 2
  ZR_ME_RESET_INTERFACE ResetInterface;  ///< slot 3
  ZR_ME_NOT_CALLED Reserved[4];          ///< slots 4-7
  ZR_ME_GET_MODE GetMeMode;              ///< slot 8
} ZR_ME_INTERFACE_PROTOCOL;

extern EFI_GUID gZrMeInterfaceProtocolGuid;

#endif
