/** @file
  Reads and writes one field of a setup variable on behalf of the setting
  registry; it owns the validation of values and of the caller's buffer.
**/

#ifndef ZR_PROTOCOL_VARIABLE_FIELD_ACCESS_H_
#define ZR_PROTOCOL_VARIABLE_FIELD_ACCESS_H_

#include <Uefi.h>
#include <Library/BufferWriterLib.h>

#define ZR_VARIABLE_FIELD_ACCESS_PROTOCOL_GUID                                                                         \
  {                                                                                                                    \
    0x50D7BA75, 0xBAD3, 0x47B5,                                                                                        \
    {                                                                                                                  \
      0xAB, 0x7C, 0xA2, 0x10, 0xE8, 0x2A, 0x8C, 0xB0                                                                   \
    }                                                                                                                  \
  }

#pragma pack(push, 1)
/// Passed through unchanged from the registry to the variable services.
typedef struct {
  UINT32 Flags;
  UINT32 Reserved0;
  UINT64 Reserved1;
} ZR_VARIABLE_ACCESS_CONTEXT;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_VARIABLE_ACCESS_CONTEXT) == 16, "variable access context");

#define ZR_ACCESS_FLAG_FACTORY_WRITE 0x01
#define ZR_ACCESS_FLAG_SETUP_READ    0x20

/// Get appends the field's value to Obj; Set takes the new value from the end of Obj.
typedef EFI_STATUS(EFIAPI *ZR_VARIABLE_FIELD_OP)(ZR_BUFFER_WRITER *Obj, CHAR16 *VariableName, EFI_GUID *VendorGuid,
                                                 UINTN Offset, UINT32 Kind, UINTN Size,
                                                 ZR_VARIABLE_ACCESS_CONTEXT *Context);

typedef struct {
  ZR_VARIABLE_FIELD_OP GetField;
  ZR_VARIABLE_FIELD_OP SetField;
} ZR_VARIABLE_FIELD_ACCESS_PROTOCOL;

extern EFI_GUID gZrVariableFieldAccessProtocolGuid;

#endif
