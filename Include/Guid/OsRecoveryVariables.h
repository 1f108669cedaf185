/** @file
  The OS-recovery variables: the requests and results under
  OsRecoveryVariableGuid, the configuration published for the OS-side
  recovery agent under OsRecoveryAgentVariableGuid, the info log, and the
  factory switch of the embedded recovery device.
**/

#ifndef ZR_GUID_OS_RECOVERY_VARIABLES_H_
#define ZR_GUID_OS_RECOVERY_VARIABLES_H_

#include <Uefi.h>

#define ZR_OS_RECOVERY_VARIABLE_GUID                                                                                   \
  {                                                                                                                    \
    0xB4D7EC15, 0x4C55, 0x44CF,                                                                                        \
    {                                                                                                                  \
      0x8F, 0x08, 0x7D, 0xE5, 0xC2, 0x0E, 0x4E, 0xD0                                                                   \
    }                                                                                                                  \
  }
#define ZR_OS_RECOVERY_AGENT_VARIABLE_GUID                                                                             \
  {                                                                                                                    \
    0x43B9C282, 0xA6F5, 0x4C36,                                                                                        \
    {                                                                                                                  \
      0xB8, 0xDE, 0xC8, 0x73, 0x8F, 0x97, 0x9C, 0x65                                                                   \
    }                                                                                                                  \
  }
#define ZR_OS_RECOVERY_INFO_LOG_GUID                                                                                   \
  {                                                                                                                    \
    0xEC8FEB88, 0xB1D1, 0x4F0F,                                                                                        \
    {                                                                                                                  \
      0xAB, 0x9F, 0x86, 0xCD, 0xB5, 0x3E, 0xA4, 0x45                                                                   \
    }                                                                                                                  \
  }
#define ZR_EMBEDDED_RECOVERY_FACTORY_GUID                                                                              \
  {                                                                                                                    \
    0x3338E310, 0x34B9, 0x42A6,                                                                                        \
    {                                                                                                                  \
      0xA0, 0x6E, 0x94, 0xC1, 0xB5, 0x45, 0xFE, 0x26                                                                   \
    }                                                                                                                  \
  }

// Under OsRecoveryVariableGuid.
#define ZR_OS_RECOVERY_NEEDED_NAME          L"OsRecoveryNeeded"
#define ZR_OS_RECOVERY_PENDING_TRIGGER_NAME L"OsRecoveryPendingTrigger"
#define ZR_OS_RECOVERY_STATUS_NAME          L"OsRecoveryStatus"
#define ZR_OS_RECOVERY_UPDATE_EMR_NAME      L"OsRecoveryUpdateEmr"
#define ZR_OS_RECOVERY_AGENT_VER_NAME       L"OsRecoveryAgentVer"

// Under OsRecoveryAgentVariableGuid, BS+RT.
#define ZR_OS_RECOVERY_IMAGE_SRC_NAME     L"OsRecoveryOSImageSrc"
#define ZR_OS_RECOVERY_USERNAME_NAME      L"OsRecoveryUsername"
#define ZR_OS_RECOVERY_PASSWORD_NAME      L"OsRecoveryPassword"
#define ZR_OS_RECOVERY_IMAGE_SIGN_NAME    L"OsRecoveryImageSign"
#define ZR_OS_RECOVERY_MANAGED_NAME       L"OsRecoveryManaged"
#define ZR_OS_RECOVERY_TRIGGER_FLAGS_NAME L"OsRecoveryTriggerFlags"
#define ZR_OS_RECOVERY_CONFIG_FLAGS_NAME  L"OsRecoveryConfigFlags"

#define ZR_OS_RECOVERY_INFO_LOG_NAME     L"OsRecoveryInfoLog"
#define ZR_EMR_FACTORY_CONFIG_FLAGS_NAME L"EMRFactoryConfigFlags"

#define ZR_OS_RECOVERY_MAX_MANIFESTS 4

/// Failure stages of the info log.
#define ZR_RECOVERY_STAGE_NO_MANIFEST     1
#define ZR_RECOVERY_STAGE_COPY_FILES      2
#define ZR_RECOVERY_STAGE_EMBEDDED_UPDATE 3
#define ZR_RECOVERY_STAGE_PUBLISH         4
#define ZR_RECOVERY_STAGE_BOOT_OPTION     5

#pragma pack(push, 1)

typedef struct {
  UINT16 AgentVersion;
  UINT32 Source;  ///< 0 network, 1 embedded recovery device, 3 local recovery volume
} ZR_OS_RECOVERY_INFO_LOG_MANIFEST;

/// OsRecoveryInfoLog, created outside the firmware; rewritten with its own size.
typedef struct {
  UINT8 Count;
  ZR_OS_RECOVERY_INFO_LOG_MANIFEST Manifest[ZR_OS_RECOVERY_MAX_MANIFESTS];
  UINT8 Reserved1[15];
  UINT8 EmbeddedDeviceUpdated;
  UINT8 Reserved2[3];
  UINT32 FailureStage;
} ZR_OS_RECOVERY_INFO_LOG;

#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_OS_RECOVERY_INFO_LOG) == 48, "OsRecoveryInfoLog record is 48 bytes");
STATIC_ASSERT(OFFSET_OF(ZR_OS_RECOVERY_INFO_LOG, EmbeddedDeviceUpdated) == 40, "EmbeddedDeviceUpdated at 40");
STATIC_ASSERT(OFFSET_OF(ZR_OS_RECOVERY_INFO_LOG, FailureStage) == 44, "FailureStage at 44");

extern EFI_GUID gZrOsRecoveryVariableGuid;
extern EFI_GUID gZrOsRecoveryAgentVariableGuid;
extern EFI_GUID gZrOsRecoveryInfoLogGuid;
extern EFI_GUID gZrEmbeddedRecoveryFactoryGuid;

#endif
