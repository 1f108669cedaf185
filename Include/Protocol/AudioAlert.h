/** @file
  The platform's audible alert, sounded before a POST-error dialog and after
  a password entry in setup.
**/

#ifndef ZR_PROTOCOL_AUDIO_ALERT_H_
#define ZR_PROTOCOL_AUDIO_ALERT_H_

#include <Uefi.h>

#define ZR_AUDIO_ALERT_PROTOCOL_GUID                                                                                   \
  {                                                                                                                    \
    0xB4E3E727, 0xA140, 0x4F8E,                                                                                        \
    {                                                                                                                  \
      0xBC, 0xD5, 0x2D, 0x71, 0xD3, 0xDD, 0x52, 0x41                                                                   \
    }                                                                                                                  \
  }

typedef struct ZR_AUDIO_ALERT_PROTOCOL ZR_AUDIO_ALERT_PROTOCOL;

typedef EFI_STATUS(EFIAPI *ZR_PLAY_ALERT)(ZR_AUDIO_ALERT_PROTOCOL *This);
/// The tone of an accepted entry; takes no arguments.
typedef EFI_STATUS(EFIAPI *ZR_PLAY_CONFIRM_ALERT)(VOID);

struct ZR_AUDIO_ALERT_PROTOCOL {
  ZR_PLAY_ALERT PlayAlert;                 ///< slot 0
  ZR_PLAY_CONFIRM_ALERT PlayConfirmAlert;  ///< slot 1
};

extern EFI_GUID gZrAudioAlertProtocolGuid;

#endif
