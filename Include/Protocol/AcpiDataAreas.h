/** @file
  ACPI-visible data areas that the ACPI-mode and sleep-entry code of SMM
  fills. Each protocol's interface is the area itself; only the bytes named
  here are ours to read or write.
**/

#ifndef ZR_PROTOCOL_ACPI_DATA_AREAS_H_
#define ZR_PROTOCOL_ACPI_DATA_AREAS_H_

#include <Uefi.h>

#define ZR_DISPLAY_DATA_AREA_PROTOCOL_GUID                                                                             \
  {                                                                                                                    \
    0x149A10A5, 0x9D06, 0x4C6B,                                                                                        \
    {                                                                                                                  \
      0xBE, 0x44, 0x08, 0x92, 0xCE, 0x20, 0x61, 0xAC                                                                   \
    }                                                                                                                  \
  }

#define ZR_CHIPSET_DATA_AREA_PROTOCOL_GUID                                                                             \
  {                                                                                                                    \
    0x1C4C501A, 0x8CDC, 0x4D1F,                                                                                        \
    {                                                                                                                  \
      0x86, 0x39, 0x27, 0xE9, 0x04, 0x94, 0x94, 0xC1                                                                   \
    }                                                                                                                  \
  }

#define ZR_SYSTEM_DATA_AREA_PROTOCOL_GUID                                                                              \
  {                                                                                                                    \
    0xC77AE556, 0x40A3, 0x41C0,                                                                                        \
    {                                                                                                                  \
      0xAC, 0xE6, 0x71, 0x43, 0x8C, 0x60, 0xF8, 0x71                                                                   \
    }                                                                                                                  \
  }

#define ZR_GPE_STATUS_DATA_AREA_PROTOCOL_GUID                                                                          \
  {                                                                                                                    \
    0xF7987EA4, 0xDDF5, 0x4364,                                                                                        \
    {                                                                                                                  \
      0x83, 0x56, 0x37, 0x45, 0x57, 0xB0, 0xF8, 0xFD                                                                   \
    }                                                                                                                  \
  }

#define ZR_DISPLAY_ID_COUNT 5

#pragma pack(push, 1)
typedef struct {
  UINT8 Reserved0[5];
  UINT8 LegacyRomMatch;  ///< 0x05: the legacy video ROM is one of the listed graphics devices
  UINT8 Reserved1[10];
  UINT8 OutputMask;  ///< 0x10
  UINT8 Reserved2[4];
  UINT8 DisplayIdCount;                    ///< 0x15
  UINT32 DisplayIds[ZR_DISPLAY_ID_COUNT];  ///< 0x16
  UINT8 Reserved3[0x7A - 0x2A];
  UINT8 AcpiEnabled;  ///< 0x7A
  UINT8 Reserved4[5];
  UINT8 BrightnessLevel;  ///< 0x80
} ZR_DISPLAY_DATA_AREA;

typedef struct {
  UINT8 Reserved0[0x18];
  UINT8 EcSleepFlag;  ///< 0x18: 1 sets bit 7 of EC register 0xE5 at sleep entry
  UINT8 Reserved1[0x26 - 0x19];
  UINT64 XhciBar;  ///< 0x26
} ZR_CHIPSET_DATA_AREA;

typedef struct {
  UINT8 Reserved0[0x0B];
  UINT8 PadState;  ///< 0x0B: GPIO group 11 pad 1 input at ACPI enable
  UINT8 Reserved1[0xAA - 0x0C];
  UINT8 PmcIpcRequest;  ///< 0xAA: 1 asks for the PMC command at ACPI enable
} ZR_SYSTEM_DATA_AREA;

typedef struct {
  UINT8 Reserved0;
  UINT8 Gpe18Status;  ///< 0x01: bit 18 of GPE0 status at ACPI enable
} ZR_GPE_STATUS_DATA_AREA;
#pragma pack(pop)

STATIC_ASSERT(OFFSET_OF(ZR_DISPLAY_DATA_AREA, DisplayIds) == 0x16, "display ids");
STATIC_ASSERT(sizeof(ZR_DISPLAY_DATA_AREA) == 0x81, "display area");
STATIC_ASSERT(OFFSET_OF(ZR_CHIPSET_DATA_AREA, XhciBar) == 0x26, "xHCI BAR");
STATIC_ASSERT(sizeof(ZR_CHIPSET_DATA_AREA) == 0x2E, "chipset area");
STATIC_ASSERT(sizeof(ZR_SYSTEM_DATA_AREA) == 0xAB, "system area");
STATIC_ASSERT(sizeof(ZR_GPE_STATUS_DATA_AREA) == 2, "GPE status area");

extern EFI_GUID gZrDisplayDataAreaProtocolGuid;
extern EFI_GUID gZrChipsetDataAreaProtocolGuid;
extern EFI_GUID gZrSystemDataAreaProtocolGuid;
extern EFI_GUID gZrGpeStatusDataAreaProtocolGuid;

#endif
