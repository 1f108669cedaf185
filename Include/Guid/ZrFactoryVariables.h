/** @file
  The factory variables under FactoryConfigGuid and the network settings
  backup under NetworkConfigBackupGuid, as the setup formsets declare
  them. FactoryConfig and BuildId are written only by the factory-data
  SMM handler; FactoryConfigFlags is never written by setup.

  Read by C, C++ and the form compiler (see ZrSetupVariables.h).
**/

#ifndef ZR_GUID_FACTORY_VARIABLES_H_
#define ZR_GUID_FACTORY_VARIABLES_H_

#define ZR_FACTORY_CONFIG_GUID                                                                                         \
  {                                                                                                                    \
    0x20AB3EB1, 0x3C8F, 0x4A4C,                                                                                        \
    {                                                                                                                  \
      0xB8, 0x7E, 0x37, 0x24, 0x26, 0x06, 0x6D, 0x97                                                                   \
    }                                                                                                                  \
  }

#define ZR_NETWORK_CONFIG_BACKUP_GUID                                                                                  \
  {                                                                                                                    \
    0x6718CECF, 0xD788, 0x11E3,                                                                                        \
    {                                                                                                                  \
      0xA2, 0x00, 0x78, 0xE7, 0xD1, 0xAF, 0x36, 0xD1                                                                   \
    }                                                                                                                  \
  }

#ifndef VFRCOMPILE
#include <Uefi.h>
#endif

#pragma pack(push, 1)

/// ZR_MUD: the machine-unique data.
typedef struct {
  CHAR16 SerialNumber[33];
  CHAR16 SkuNumber[49];
  CHAR16 ProductFamily[49];
  CHAR16 BoardCtNumber[15];
  CHAR16 ProductName[61];
  UINT8 SystemUuid[16];
} ZR_MUD;

/// FactoryConfig: the Feature Byte text.
typedef struct {
  CHAR16 FeatureByte[250];
} ZR_FACTORY_CONFIG;

/// BuildId.
typedef struct {
  CHAR16 BuildId[56];
} ZR_BUILD_ID;

/// FactoryConfigFlags.
typedef struct {
  UINT8 Flag[24];
  UINT8 FactoryMode;
  UINT8 Reserved;
} ZR_FACTORY_CONFIG_FLAGS;

/// E83D2AA9: the SMBIOS UUID; all 0xFF means none.
typedef struct {
  UINT8 Uuid[16];
} ZR_SMBIOS_UUID;

/// ZrNetworkTransferOptDns (NetworkConfigBackupGuid).
typedef struct {
  CHAR16 Servers[256];
} ZR_NETWORK_DNS_BACKUP;

#pragma pack(pop)

#ifndef VFRCOMPILE

STATIC_ASSERT(sizeof(ZR_MUD) == 430, "ZR_MUD size");
STATIC_ASSERT(OFFSET_OF(ZR_MUD, SkuNumber) == 66, "SKU number");
STATIC_ASSERT(OFFSET_OF(ZR_MUD, ProductFamily) == 164, "product family");
STATIC_ASSERT(OFFSET_OF(ZR_MUD, BoardCtNumber) == 262, "board CT number");
STATIC_ASSERT(OFFSET_OF(ZR_MUD, ProductName) == 292, "product name");
STATIC_ASSERT(OFFSET_OF(ZR_MUD, SystemUuid) == 414, "system UUID");
STATIC_ASSERT(sizeof(ZR_FACTORY_CONFIG) == 500, "FactoryConfig size");
STATIC_ASSERT(sizeof(ZR_BUILD_ID) == 112, "BuildId size");
STATIC_ASSERT(sizeof(ZR_FACTORY_CONFIG_FLAGS) == 26, "FactoryConfigFlags size");
STATIC_ASSERT(sizeof(ZR_SMBIOS_UUID) == 16, "SMBIOS UUID size");
STATIC_ASSERT(sizeof(ZR_NETWORK_DNS_BACKUP) == 512, "DNS backup size");

extern EFI_GUID gZrFactoryConfigGuid;
extern EFI_GUID gZrNetworkConfigBackupGuid;

#endif  // VFRCOMPILE

#endif
