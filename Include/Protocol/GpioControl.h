/** @file
  The platform's GPIO control: radio enable and reset lines, and board straps.

  Members take no This pointer.
**/

#ifndef ZR_PROTOCOL_GPIO_CONTROL_H_
#define ZR_PROTOCOL_GPIO_CONTROL_H_

#include <Uefi.h>

#define ZR_GPIO_CONTROL_PROTOCOL_GUID                                                                                  \
  {                                                                                                                    \
    0xE712CC3A, 0x968E, 0x481E,                                                                                        \
    {                                                                                                                  \
      0xA4, 0xB7, 0xC3, 0xD1, 0x76, 0xA5, 0xD5, 0xB0                                                                   \
    }                                                                                                                  \
  }

/// Mode 1 drives the pad as an output with Value.
typedef EFI_STATUS(EFIAPI *ZR_SET_GPIO_PAD)(UINT32 Group, UINT32 Pad, UINT32 Mode, UINT32 Value);
/// The pad's input value.
typedef UINT32(EFIAPI *ZR_GET_GPIO_PAD)(UINT32 Group, UINT32 Pad);

typedef struct {
  ZR_SET_GPIO_PAD SetGpioPad;
  ZR_GET_GPIO_PAD GetGpioPad;
} ZR_GPIO_CONTROL_PROTOCOL;

extern EFI_GUID gZrGpioControlProtocolGuid;

#endif
