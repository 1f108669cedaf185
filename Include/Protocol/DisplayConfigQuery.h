/** @file
  The platform-to-driver configuration query that the discrete GOP asks for
  the outputs to light, shaped like EFI_PLATFORM_TO_DRIVER_CONFIGURATION.
**/

#ifndef ZR_PROTOCOL_DISPLAY_CONFIG_QUERY_H_
#define ZR_PROTOCOL_DISPLAY_CONFIG_QUERY_H_

#include <Uefi.h>

#define ZR_DISPLAY_CONFIG_QUERY_PROTOCOL_GUID                                                                          \
  {                                                                                                                    \
    0x913732DD, 0xBC06, 0x4B0C,                                                                                        \
    {                                                                                                                  \
      0x8D, 0x56, 0x8D, 0x74, 0x89, 0xD7, 0xCE, 0x1E                                                                   \
    }                                                                                                                  \
  }

typedef struct ZR_DISPLAY_CONFIG_QUERY_PROTOCOL ZR_DISPLAY_CONFIG_QUERY_PROTOCOL;

typedef EFI_STATUS(EFIAPI *ZR_QUERY_DISPLAY_CONFIG)(ZR_DISPLAY_CONFIG_QUERY_PROTOCOL *This, EFI_HANDLE Controller,
                                                    EFI_HANDLE Child, UINTN *Instance, EFI_GUID **ParameterType,
                                                    VOID **ParameterBlock, UINTN *BlockSize);
typedef EFI_STATUS(EFIAPI *ZR_RESPOND_DISPLAY_CONFIG)(ZR_DISPLAY_CONFIG_QUERY_PROTOCOL *This, EFI_HANDLE Controller,
                                                      EFI_HANDLE Child, UINTN *Instance, EFI_GUID *ParameterType,
                                                      VOID *ParameterBlock, UINTN BlockSize, UINTN Action);

struct ZR_DISPLAY_CONFIG_QUERY_PROTOCOL {
  ZR_QUERY_DISPLAY_CONFIG QueryDisplayConfig;
  ZR_RESPOND_DISPLAY_CONFIG RespondDisplayConfig;
};

#pragma pack(push, 1)
/// The output list handed out for instance 0 (caller frees it).
typedef struct {
  UINT32 Reserved0;
  UINT32 OutputAdr[6];  ///< 4: 0x80010304 .. 0x80010300, then 0x80010400
  UINT8 Reserved28[24];
  UINT32 OutputListValid;  ///< 52: 1
  UINT8 Reserved56[12];
} ZR_AMD_DISPLAY_LIST_PARAMETER;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_AMD_DISPLAY_LIST_PARAMETER) == 68, "display list block");
STATIC_ASSERT(OFFSET_OF(ZR_AMD_DISPLAY_LIST_PARAMETER, OutputListValid) == 52, "valid flag at 52");

extern EFI_GUID gZrDisplayConfigQueryProtocolGuid;

#endif
