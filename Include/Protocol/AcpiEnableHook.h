/** @file
  A platform step run first when the operating system enables ACPI mode.
**/

#ifndef ZR_PROTOCOL_ACPI_ENABLE_HOOK_H_
#define ZR_PROTOCOL_ACPI_ENABLE_HOOK_H_

#include <Uefi.h>

#define ZR_ACPI_ENABLE_HOOK_PROTOCOL_GUID                                                                              \
  {                                                                                                                    \
    0x1FA677CE, 0x3D9B, 0x4ACA,                                                                                        \
    {                                                                                                                  \
      0xB6, 0x3C, 0x0A, 0xFA, 0x7B, 0x68, 0x4A, 0xA8                                                                   \
    }                                                                                                                  \
  }

typedef struct {
  VOID(EFIAPI *BeforeAcpiEnable)(VOID);
} ZR_ACPI_ENABLE_HOOK_PROTOCOL;

extern EFI_GUID gZrAcpiEnableHookProtocolGuid;

#endif
