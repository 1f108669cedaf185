/** @file
  The platform's SMM variable service with an access context: the setting
  providers read and write setup and factory variables through it.
**/

#ifndef ZR_PROTOCOL_VARIABLE_ACCESS_H_
#define ZR_PROTOCOL_VARIABLE_ACCESS_H_

#include <Uefi.h>
#include <Protocol/VariableFieldAccess.h>

#define ZR_VARIABLE_ACCESS_PROTOCOL_GUID                                                                               \
  {                                                                                                                    \
    0xFD4E7631, 0x3558, 0x4C24,                                                                                        \
    {                                                                                                                  \
      0xAD, 0xD3, 0xC4, 0x7E, 0xBE, 0xAB, 0x92, 0x67                                                                   \
    }                                                                                                                  \
  }

typedef EFI_STATUS(EFIAPI *ZR_READ_VARIABLE)(ZR_VARIABLE_ACCESS_CONTEXT *Context, CHAR16 *Name, EFI_GUID *Guid,
                                             UINT32 *Attributes, UINTN *Size, VOID *Data);

typedef EFI_STATUS(EFIAPI *ZR_WRITE_VARIABLE)(ZR_VARIABLE_ACCESS_CONTEXT *Context, CHAR16 *Name, EFI_GUID *Guid,
                                              UINT32 Attributes, UINTN Size, VOID *Data);

typedef struct {
  ZR_READ_VARIABLE ReadVariable;
  ZR_WRITE_VARIABLE WriteVariable;
} ZR_VARIABLE_ACCESS_PROTOCOL;

extern EFI_GUID gZrVariableAccessProtocolGuid;

#endif
