/** @file
  Messages of the wireless and USB port options to their SMM handlers.
**/

#ifndef ZR_GUID_RADIO_SMM_MESSAGES_H_
#define ZR_GUID_RADIO_SMM_MESSAGES_H_

#include <Uefi.h>

/// One data byte 0: the radio state is final for this boot.
#define ZR_RADIO_READY_TO_BOOT_SMM_GUID                                                                                \
  {                                                                                                                    \
    0xA5D96A1F, 0x7A02, 0x9240,                                                                                        \
    {                                                                                                                  \
      0x8D, 0x56, 0x07, 0xC1, 0x95, 0x07, 0x9E, 0xDE                                                                   \
    }                                                                                                                  \
  }

/// The 648-byte table of the per-port setup strings.
#define ZR_USB_PORT_STRINGS_SMM_GUID                                                                                   \
  {                                                                                                                    \
    0x1AD9B513, 0x5E5E, 0x4242,                                                                                        \
    {                                                                                                                  \
      0x80, 0x2A, 0x98, 0x19, 0x12, 0x92, 0xA7, 0xC2                                                                   \
    }                                                                                                                  \
  }

extern EFI_GUID gZrRadioReadyToBootSmmGuid;
extern EFI_GUID gZrUsbPortStringsSmmGuid;

#endif
