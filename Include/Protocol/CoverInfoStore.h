/** @file
  The platform's persistent store of the cover record (the 16 bytes of
  LidguardInfo). Members take no This pointer.
**/

#ifndef ZR_PROTOCOL_COVER_INFO_STORE_H_
#define ZR_PROTOCOL_COVER_INFO_STORE_H_

#include <Uefi.h>

#define ZR_COVER_INFO_STORE_PROTOCOL_GUID                                                                              \
  {                                                                                                                    \
    0xDC82C547, 0xA16B, 0x4C15,                                                                                        \
    {                                                                                                                  \
      0x95, 0xFD, 0x30, 0xF3, 0x19, 0x04, 0x2F, 0xD2                                                                   \
    }                                                                                                                  \
  }

/// Record byte 6.
#define ZR_COVER_FLAG_REPORT_NOTICE    BIT0
#define ZR_COVER_FLAG_RTC_POWER_LOSS   BIT1
#define ZR_COVER_FLAG_POWERED_OFF      BIT2
#define ZR_COVER_FLAG_CLEAR_TPM        BIT3
#define ZR_COVER_FLAG_TREAT_AS_REMOVED BIT4

/// Record byte 2.
#define ZR_COVER_POLICY_DISABLED         0
#define ZR_COVER_POLICY_NOTIFY           1
#define ZR_COVER_POLICY_ADMIN_PASSWORD   2
#define ZR_COVER_POLICY_ADMIN_CREDENTIAL 3

typedef EFI_STATUS(EFIAPI *ZR_GET_COVER_INFO)(UINT8 Info[16]);
typedef EFI_STATUS(EFIAPI *ZR_SET_COVER_POLICY)(UINT8 Policy[4]);  ///< record bytes 2..5
typedef EFI_STATUS(EFIAPI *ZR_SET_COVER_STATE)(UINT8 State[3]);    ///< bytes 0, 1 and Process
typedef EFI_STATUS(EFIAPI *ZR_SET_COVER_FLAGS)(UINT8 Flags);       ///< clears the flag bits given

typedef struct {
  ZR_GET_COVER_INFO GetCoverInfo;
  ZR_SET_COVER_POLICY SetCoverPolicy;
  ZR_SET_COVER_STATE SetCoverState;
  ZR_SET_COVER_FLAGS SetCoverFlags;
} ZR_COVER_INFO_STORE_PROTOCOL;

extern EFI_GUID gZrCoverInfoStoreProtocolGuid;

#endif
