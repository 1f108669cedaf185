/** @file
  The error signal of the board data driver: a POST code, an LED code in the
  embedded controller and a beep pattern. The call has no This pointer and
  blocks until the pattern has played.
**/

#ifndef ZR_PROTOCOL_ERROR_SIGNAL_H_
#define ZR_PROTOCOL_ERROR_SIGNAL_H_

#include <Uefi.h>

#define ZR_ERROR_SIGNAL_PROTOCOL_GUID                                                                                  \
  {                                                                                                                    \
    0x08DD58BA, 0x19DC, 0x4422,                                                                                        \
    {                                                                                                                  \
      0xB1, 0xB9, 0x4F, 0xED, 0x8E, 0x9E, 0x2D, 0xB6                                                                   \
    }                                                                                                                  \
  }

/// Major long beeps and the high LED digit, Minor short beeps and the low
/// digit; (0, 0) clears the LED code. Always EFI_SUCCESS.
typedef EFI_STATUS(EFIAPI *ZR_SIGNAL_ERROR_CODE)(UINT32 Major, UINT32 Minor);

typedef struct {
  ZR_SIGNAL_ERROR_CODE SignalErrorCode;
} ZR_ERROR_SIGNAL_PROTOCOL;

extern EFI_GUID gZrErrorSignalProtocolGuid;

#endif
