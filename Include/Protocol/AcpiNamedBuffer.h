/** @file
  The platform's publication of ACPI memory buffers under four-character
  names. Only RegisterBuffer is used.
**/

#ifndef ZR_PROTOCOL_ACPI_NAMED_BUFFER_H_
#define ZR_PROTOCOL_ACPI_NAMED_BUFFER_H_

#include <Uefi.h>

#define ZR_ACPI_NAMED_BUFFER_PROTOCOL_GUID                                                                             \
  {                                                                                                                    \
    0x2251CA8F, 0x02B4, 0x49F3,                                                                                        \
    {                                                                                                                  \
      0xAD, 0x67, 0x52, 0x4E, 0xDC, 0xB3, 0xD5, 0xBB                                                                   \
    }                                                                                                                  \
  }

typedef struct ZR_ACPI_NAMED_BUFFER_PROTOCOL ZR_ACPI_NAMED_BUFFER_PROTOCOL;

typedef EFI_STATUS(EFIAPI *ZR_REGISTER_ACPI_BUFFER)(ZR_ACPI_NAMED_BUFFER_PROTOCOL *This, UINT32 Signature,
                                                    UINT32 Address, UINT32 Size);

struct ZR_ACPI_NAMED_BUFFER_PROTOCOL {
  VOID *Reserved0;                         ///< slot 0
  ZR_REGISTER_ACPI_BUFFER RegisterBuffer;  ///< slot 1
};

extern EFI_GUID gZrAcpiNamedBufferProtocolGuid;

#endif
