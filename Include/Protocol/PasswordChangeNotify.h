/** @file
  The platform's notice that a setup password was set (Set 1) or cleared
  (Set 0). No This pointer.
**/

#ifndef ZR_PROTOCOL_PASSWORD_CHANGE_NOTIFY_H_
#define ZR_PROTOCOL_PASSWORD_CHANGE_NOTIFY_H_

#include <Uefi.h>

#define ZR_PASSWORD_CHANGE_NOTIFY_PROTOCOL_GUID                                                                        \
  {                                                                                                                    \
    0x5CEE1652, 0x7C4E, 0x4A1D,                                                                                        \
    {                                                                                                                  \
      0x8A, 0x77, 0x8A, 0x77, 0xBF, 0x5F, 0x1D, 0x2E                                                                   \
    }                                                                                                                  \
  }

typedef VOID(EFIAPI *ZR_NOTIFY_PASSWORD_CHANGED)(CHAR16 *Name, UINT8 Set);

typedef struct {
  ZR_NOTIFY_PASSWORD_CHANGED NotifyPasswordChanged;
} ZR_PASSWORD_CHANGE_NOTIFY_PROTOCOL;

extern EFI_GUID gZrPasswordChangeNotifyProtocolGuid;

#endif
