/** @file
  The SMM variable registry: providers register the setup variables that
  carry their settings, with defaults, so that the registry can create,
  reset and copy them.
**/

#ifndef ZR_PROTOCOL_VARIABLE_REGISTRY_H_
#define ZR_PROTOCOL_VARIABLE_REGISTRY_H_

#include <Uefi.h>

#define ZR_VARIABLE_REGISTRY_PROTOCOL_GUID                                                                             \
  {                                                                                                                    \
    0x3D6A1546, 0x80E9, 0x46FD,                                                                                        \
    {                                                                                                                  \
      0xA7, 0xCA, 0xCC, 0xDF, 0x1F, 0xA6, 0x32, 0xC0                                                                   \
    }                                                                                                                  \
  }

/// EFI_INVALID_PARAMETER for Flag FALSE or a NULL pointer; else a new pool buffer the caller owns.
typedef EFI_STATUS(EFIAPI *ZR_VARIABLE_DEFAULT_PROVIDER)(BOOLEAN Flag, UINT8 **Data, UINTN *Size);

#pragma pack(push, 1)
typedef struct {
  CHAR16 *VariableName;
  EFI_GUID *VendorGuid;
  UINT8 *DefaultData;
  UINTN DefaultSize;
  ZR_VARIABLE_DEFAULT_PROVIDER Provider;  ///< NULL when DefaultData is used.
  UINT64 Reserved0;
  UINT64 Reserved1;
} ZR_VARIABLE_RECORD;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_VARIABLE_RECORD) == 16 + 5 * sizeof(VOID *), "variable record");

typedef struct ZR_VARIABLE_REGISTRY_PROTOCOL ZR_VARIABLE_REGISTRY_PROTOCOL;

typedef EFI_STATUS(EFIAPI *ZR_REGISTER_VARIABLES)(ZR_VARIABLE_RECORD *Records, UINTN Count);
typedef EFI_STATUS(EFIAPI *ZR_RUN_VARIABLE_OP)(UINT16 *Arg, ZR_VARIABLE_RECORD *Records, UINTN Count,
                                               ZR_VARIABLE_REGISTRY_PROTOCOL *Registry);

struct ZR_VARIABLE_REGISTRY_PROTOCOL {
  ZR_REGISTER_VARIABLES RegisterVariables;
  ZR_RUN_VARIABLE_OP RunVariableOp0;
  ZR_RUN_VARIABLE_OP RunVariableOp4;
  ZR_RUN_VARIABLE_OP RunVariableOp1;
  ZR_RUN_VARIABLE_OP RunVariableOp2;
};

extern EFI_GUID gZrVariableRegistryProtocolGuid;

#endif
