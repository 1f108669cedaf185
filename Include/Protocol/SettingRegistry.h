/** @file
  The SMM setting registry of the platform: providers describe their
  settings to it, and it calls the providers' handler tables back.
**/

#ifndef ZR_PROTOCOL_SETTING_REGISTRY_H_
#define ZR_PROTOCOL_SETTING_REGISTRY_H_

#include <Uefi.h>

#define ZR_SETTING_REGISTRY_PROTOCOL_GUID                                                                              \
  {                                                                                                                    \
    0xBFFC73FE, 0x39BA, 0x4A73,                                                                                        \
    {                                                                                                                  \
      0x8B, 0x23, 0x67, 0x61, 0x3B, 0xCF, 0x61, 0xD3                                                                   \
    }                                                                                                                  \
  }

#pragma pack(push, 1)
typedef struct {
  UINT64 Reserved0;
  CHAR16 *DisplayName;
  CHAR16 *SetupPath;
  UINT64 SettingId;  ///< The registry's number of the setting.
  UINT64 Reserved1;
  UINT64 Reserved2;
  UINT8 Present;
  UINT8 Reserved3;
  UINT8 ReadOnly;
  UINT8 Reserved4[5];
  EFI_GUID *HandlerGuid;  ///< Names the provider's ZR_SETTING_HANDLER_PROTOCOL.
  UINT64 Key;             ///< The provider's own index, passed back to its handlers.
} ZR_SETTING_DESCRIPTOR;

/// The byte stored in the variable is the index into Values.
typedef struct {
  CHAR16 **Values;
  UINT64 Count;
} ZR_SETTING_VALUE_LIST;

typedef struct {
  UINT32 MinLength;
  UINT32 MaxLength;
} ZR_TEXT_SETTING_LIMITS;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_SETTING_DESCRIPTOR) == 48 + 3 * sizeof(VOID *), "setting descriptor");
STATIC_ASSERT(sizeof(ZR_SETTING_VALUE_LIST) == 8 + sizeof(VOID *), "value list");
STATIC_ASSERT(sizeof(ZR_TEXT_SETTING_LIMITS) == 8, "text limits");

typedef EFI_STATUS(EFIAPI *ZR_REGISTER_ENUM_SETTINGS)(ZR_SETTING_DESCRIPTOR *Descriptors, ZR_SETTING_VALUE_LIST *Lists,
                                                      UINTN Count);
typedef EFI_STATUS(EFIAPI *ZR_REGISTER_TEXT_SETTINGS)(ZR_SETTING_DESCRIPTOR *Descriptors,
                                                      ZR_TEXT_SETTING_LIMITS *Limits, UINTN Count);

typedef struct {
  ZR_REGISTER_ENUM_SETTINGS RegisterEnumSettings;
  VOID *Reserved1;
  ZR_REGISTER_TEXT_SETTINGS RegisterTextSettings;
} ZR_SETTING_REGISTRY_PROTOCOL;

extern EFI_GUID gZrSettingRegistryProtocolGuid;

#endif
