/** @file
  The platform's defaults service: factory, custom and security defaults
  of the setup settings. Members take no This pointer; every call takes a
  request record that points at shared request data.
**/

#ifndef ZR_PROTOCOL_SETTINGS_DEFAULTS_H_
#define ZR_PROTOCOL_SETTINGS_DEFAULTS_H_

#include <Uefi.h>

#define ZR_SETTINGS_DEFAULTS_PROTOCOL_GUID                                                                             \
  {                                                                                                                    \
    0xB62097BB, 0x458D, 0x48FE,                                                                                        \
    {                                                                                                                  \
      0xB1, 0x0E, 0x17, 0x73, 0xB0, 0x43, 0x5B, 0x52                                                                   \
    }                                                                                                                  \
  }

#define ZR_DEFAULTS_REQUEST_KIND 1
#define ZR_DEFAULTS_REQUEST_TYPE 4

#pragma pack(push, 1)

/// Shared by all requests of a caller.
typedef struct {
  UINT32 Type;  ///< ZR_DEFAULTS_REQUEST_TYPE
  UINT32 Reserved;
  VOID *Credential;  ///< CHAR16 administrator password, or NULL when none was asked
} ZR_DEFAULTS_REQUEST_DATA;

typedef struct {
  UINT8 Kind;  ///< ZR_DEFAULTS_REQUEST_KIND
  UINT8 Reserved[7];
  ZR_DEFAULTS_REQUEST_DATA *Data;
} ZR_DEFAULTS_REQUEST;

#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_DEFAULTS_REQUEST) == 16, "defaults request");
STATIC_ASSERT(sizeof(ZR_DEFAULTS_REQUEST_DATA) == 8 + sizeof(VOID *), "defaults request data");

typedef EFI_STATUS(EFIAPI *ZR_DEFAULTS_ACTION)(ZR_DEFAULTS_REQUEST *Request);

typedef struct {
  ZR_DEFAULTS_ACTION ApplyFactoryDefaults;     ///< slot 0
  ZR_DEFAULTS_ACTION ApplyCustomDefaults;      ///< slot 1
  ZR_DEFAULTS_ACTION SaveCustomDefaults;       ///< slot 2: takes the <name>_CUSTOM_BS snapshots
  ZR_DEFAULTS_ACTION RestoreSecurityDefaults;  ///< slot 3
} ZR_SETTINGS_DEFAULTS_PROTOCOL;

extern EFI_GUID gZrSettingsDefaultsProtocolGuid;

#endif
