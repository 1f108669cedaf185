/** @file
  The platform's wireless connection service. Members take no This.
**/

#ifndef ZR_PROTOCOL_WIRELESS_CONNECT_H_
#define ZR_PROTOCOL_WIRELESS_CONNECT_H_

#include <Uefi.h>

#define ZR_WIRELESS_CONNECT_PROTOCOL_GUID                                                                              \
  {                                                                                                                    \
    0x61AC1E6C, 0x4ECA, 0x4925,                                                                                        \
    {                                                                                                                  \
      0x8C, 0xF8, 0x11, 0x30, 0xE7, 0x9C, 0x10, 0x49                                                                   \
    }                                                                                                                  \
  }

/// Named events around ConnectWireless.
#define ZR_WIRELESS_CONNECT_BEGIN_GUID                                                                                 \
  {                                                                                                                    \
    0x61F76D61, 0x030F, 0x4716,                                                                                        \
    {                                                                                                                  \
      0xB5, 0x06, 0x93, 0x4C, 0xEB, 0x88, 0xE2, 0x3F                                                                   \
    }                                                                                                                  \
  }
#define ZR_WIRELESS_CONNECT_END_GUID                                                                                   \
  {                                                                                                                    \
    0xA4C6EA9A, 0x1A5E, 0x4F4E,                                                                                        \
    {                                                                                                                  \
      0x9F, 0x40, 0x88, 0xF1, 0x9B, 0x94, 0x62, 0x35                                                                   \
    }                                                                                                                  \
  }

/// EFI_SUCCESS when a wireless network is connected.
typedef EFI_STATUS(EFIAPI *ZR_CONNECT_WIRELESS)(UINT64 *Result, BOOLEAN Interactive);
typedef EFI_STATUS(EFIAPI *ZR_WIRELESS_RESERVED)(VOID);
typedef EFI_STATUS(EFIAPI *ZR_PREPARE_CONNECTION)(VOID);
typedef EFI_STATUS(EFIAPI *ZR_SET_CONNECTION_STATE)(BOOLEAN State);

typedef struct {
  ZR_CONNECT_WIRELESS ConnectWireless;         ///< slot 0
  ZR_WIRELESS_RESERVED Reserved1;              ///< slot 1
  ZR_PREPARE_CONNECTION PrepareConnection;     ///< slot 2
  ZR_SET_CONNECTION_STATE SetConnectionState;  ///< slot 3
} ZR_WIRELESS_CONNECT_PROTOCOL;

extern EFI_GUID gZrWirelessConnectProtocolGuid;
extern EFI_GUID gZrWirelessConnectBeginGuid;
extern EFI_GUID gZrWirelessConnectEndGuid;

#endif
