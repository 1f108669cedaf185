/** @file
  The platform side of the integrated graphics output driver: its policy
  interface (lid state, VBT, dock state; no This), the silicon policy's
  graphics config block and the GOP's version interface.
**/

#ifndef ZR_PROTOCOL_PLATFORM_GOP_POLICY_H_
#define ZR_PROTOCOL_PLATFORM_GOP_POLICY_H_

#include <Uefi.h>

#define ZR_PLATFORM_GOP_POLICY_PROTOCOL_GUID                                                                           \
  {                                                                                                                    \
    0xEC2E931B, 0x3281, 0x48A5,                                                                                        \
    {                                                                                                                  \
      0x81, 0x07, 0xDF, 0x8A, 0x8B, 0xED, 0x3C, 0x5D                                                                   \
    }                                                                                                                  \
  }

#define ZR_GOP_COMPONENT_NAME2_PROTOCOL_GUID                                                                           \
  {                                                                                                                    \
    0x651B7EBD, 0xCE13, 0x41D0,                                                                                        \
    {                                                                                                                  \
      0x82, 0xE5, 0xA0, 0x63, 0xAB, 0xBE, 0x9B, 0xB6                                                                   \
    }                                                                                                                  \
  }

#define ZR_SA_POLICY_PROTOCOL_GUID                                                                                     \
  {                                                                                                                    \
    0x4C635CAF, 0x2258, 0x4FEC,                                                                                        \
    {                                                                                                                  \
      0xA1, 0x14, 0xD0, 0xE9, 0x1D, 0xA9, 0x68, 0xF9                                                                   \
    }                                                                                                                  \
  }

#define ZR_PLATFORM_GOP_POLICY_REVISION 3
#define ZR_LID_STATUS_CLOSED            0
#define ZR_LID_STATUS_OPEN              1

typedef EFI_STATUS(EFIAPI *ZR_GET_PLATFORM_LID_STATUS)(UINT32 *LidStatus);
typedef EFI_STATUS(EFIAPI *ZR_GET_VBT_DATA)(UINT64 *VbtAddress, UINT32 *VbtSize);
typedef EFI_STATUS(EFIAPI *ZR_GET_PLATFORM_DOCK_STATUS)(VOID *DockStatus);

/// 48 bytes, zeroed before the members are set.
typedef struct {
  UINT32 Revision;
  UINT32 Reserved4;
  ZR_GET_PLATFORM_LID_STATUS GetPlatformLidStatus;
  ZR_GET_VBT_DATA GetVbtData;
  ZR_GET_PLATFORM_DOCK_STATUS GetPlatformDockStatus;
  UINT8 Reserved32[16];
} ZR_PLATFORM_GOP_POLICY_PROTOCOL;

STATIC_ASSERT(sizeof(ZR_PLATFORM_GOP_POLICY_PROTOCOL) == 48, "GOP policy");

#define ZR_GOP_VERSION_CHARS 16

#pragma pack(push, 1)
/// The graphics block of the silicon policy's config-block table.
typedef struct {
  UINT8 Header[28];
  UINT32 Size;  ///< VBT size
  UINT64 VbtAddress;
  UINT8 Reserved40[8];
  CHAR16 GopVersion[ZR_GOP_VERSION_CHARS];
} ZR_GRAPHICS_DXE_CONFIG;
#pragma pack(pop)

STATIC_ASSERT(OFFSET_OF(ZR_GRAPHICS_DXE_CONFIG, VbtAddress) == 32, "VBT address at 32");
STATIC_ASSERT(OFFSET_OF(ZR_GRAPHICS_DXE_CONFIG, GopVersion) == 48, "GOP version at 48");

typedef struct ZR_GOP_COMPONENT_NAME2_PROTOCOL ZR_GOP_COMPONENT_NAME2_PROTOCOL;

typedef EFI_STATUS(EFIAPI *ZR_GOP_GET_DRIVER_VERSION)(ZR_GOP_COMPONENT_NAME2_PROTOCOL *This, CHAR8 *Language,
                                                      CHAR16 **Version);

struct ZR_GOP_COMPONENT_NAME2_PROTOCOL {
  VOID *GetDriverName;
  ZR_GOP_GET_DRIVER_VERSION GetDriverVersion;  ///< slot 1
};

/// IGD OpRegion fields that the graphics driver writes.
#define ZR_OPREGION_DVER_OFFSET 0x64
#define ZR_OPREGION_BCLP_OFFSET 0x310
#define ZR_OPREGION_CBLV_OFFSET 0x318

extern EFI_GUID gZrPlatformGopPolicyProtocolGuid;
extern EFI_GUID gZrGopComponentName2ProtocolGuid;
extern EFI_GUID gZrSaPolicyProtocolGuid;

#endif
