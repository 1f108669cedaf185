/** @file
  The platform's network stack switch.
**/

#ifndef ZR_PROTOCOL_NETWORK_STACK_H_
#define ZR_PROTOCOL_NETWORK_STACK_H_

#include <Uefi.h>

#define ZR_NETWORK_STACK_PROTOCOL_GUID                                                                                 \
  {                                                                                                                    \
    0xD712FB9D, 0x82CC, 0x446A,                                                                                        \
    {                                                                                                                  \
      0x82, 0xA7, 0x0D, 0x88, 0x78, 0x4F, 0x5D, 0x42                                                                   \
    }                                                                                                                  \
  }

typedef EFI_STATUS(EFIAPI *ZR_START_NETWORK_STACK)(VOID);
typedef EFI_STATUS(EFIAPI *ZR_STOP_NETWORK_STACK)(VOID);

typedef struct {
  ZR_START_NETWORK_STACK StartNetworkStack;  ///< slot 0
  ZR_STOP_NETWORK_STACK StopNetworkStack;    ///< slot 1
} ZR_NETWORK_STACK_PROTOCOL;

extern EFI_GUID gZrNetworkStackProtocolGuid;

#endif
