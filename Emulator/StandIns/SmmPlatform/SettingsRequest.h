/** @file
  The board's request to its SMM setting registry, for callers outside
  SMM: how many settings, one setting's description, its value (live or
  "F10Repset") and a new value.
**/

#ifndef SETTINGS_REQUEST_H_
#define SETTINGS_REQUEST_H_

#include <Uefi.h>

#define ZR_BOARD_SETTINGS_REQUEST_GUID                                                                                 \
  {                                                                                                                    \
    0x3E8C1B57, 0x62A4, 0x4D19,                                                                                        \
    {                                                                                                                  \
      0x9B, 0x7E, 0x05, 0xC3, 0xD8, 0x21, 0x6F, 0xA4                                                                   \
    }                                                                                                                  \
  }

#define ZR_BOARD_SETTING_NAME_LENGTH 48

typedef enum { SettingsCount = 1, SettingDescribe = 2, SettingGet = 3, SettingSet = 4 } ZR_BOARD_SETTINGS_COMMAND;

#pragma pack(push, 1)
typedef struct {
  UINT32 Command;
  UINT32 Index;  ///< in registration order
  UINT8 Repset;  ///< the "F10Repset" companion instead of the live variable
  UINT8 Value;   ///< Get: out; Set: in
  UINT8 Present;
  UINT8 ReadOnly;
  UINT32 Count;  ///< Count: out
  UINT64 SettingId;
  CHAR16 Name[ZR_BOARD_SETTING_NAME_LENGTH];
  EFI_STATUS Status;
} ZR_BOARD_SETTINGS_REQUEST;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_BOARD_SETTINGS_REQUEST) == 24 + 2 * ZR_BOARD_SETTING_NAME_LENGTH + 8, "settings request");

#endif
