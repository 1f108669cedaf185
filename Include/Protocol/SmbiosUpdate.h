/** @file
  The platform's SMBIOS completion service: adds records from the board
  data driver's templates and changes fields of existing records. No This
  pointer; Offset is the SMBIOS structure offset of the field.

  Templates (packed): type 8 ZR_SMBIOS_PORT_TEMPLATE, type 9
  ZR_SMBIOS_SLOT_TEMPLATE, type 41 ZR_SMBIOS_ONBOARD_DEVICE_TEMPLATE. Field
  data: strings are NUL-terminated CHAR8 texts; the type 17 locator fields
  take a table of four entries, one per memory device in table order
  (offset 16: ZR_MEMORY_LOCATOR_ENTRY[4]; offset 17: CHAR8 *[4]).
**/

#ifndef ZR_PROTOCOL_SMBIOS_UPDATE_H_
#define ZR_PROTOCOL_SMBIOS_UPDATE_H_

#include <Uefi.h>

#define ZR_SMBIOS_UPDATE_PROTOCOL_GUID                                                                                 \
  {                                                                                                                    \
    0x8A2B6868, 0x453A, 0xA8FC,                                                                                        \
    {                                                                                                                  \
      0xB4, 0xC9, 0x16, 0x98, 0x5E, 0x1D, 0x6D, 0xAD                                                                   \
    }                                                                                                                  \
  }

#define ZR_MEMORY_LOCATOR_COUNT 4

#pragma pack(push, 1)

typedef struct {
  CHAR8 InternalReference[32];
  UINT8 InternalConnectorType;
  CHAR8 ExternalReference[32];
  UINT8 ExternalConnectorType;
  UINT8 PortType;
} ZR_SMBIOS_PORT_TEMPLATE;

typedef struct {
  CHAR8 Designation[32];
  UINT8 SlotType;
  UINT8 DataBusWidth;
  UINT8 CurrentUsage;
  UINT8 SlotLength;
  UINT16 SlotId;
  UINT8 Characteristics1;
  UINT8 Characteristics2;
  UINT16 SegmentGroup;
  UINT8 Bus;
  UINT8 DeviceFunction;
} ZR_SMBIOS_SLOT_TEMPLATE;

typedef struct {
  CHAR8 ReferenceDesignation[32];
  UINT8 DeviceType;
  UINT8 DeviceTypeInstance;
  UINT16 SegmentGroup;
  UINT8 Bus;
  UINT8 DeviceFunction;
} ZR_SMBIOS_ONBOARD_DEVICE_TEMPLATE;

/// One memory device's locator: Text NULL leaves the device's text alone.
typedef struct {
  CONST CHAR8 *Text;
  UINT8 Instance;
} ZR_MEMORY_LOCATOR_ENTRY;

#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_SMBIOS_PORT_TEMPLATE) == 67, "port template");
STATIC_ASSERT(sizeof(ZR_SMBIOS_SLOT_TEMPLATE) == 44, "slot template");
STATIC_ASSERT(sizeof(ZR_SMBIOS_ONBOARD_DEVICE_TEMPLATE) == 38, "on-board device template");
STATIC_ASSERT(sizeof(ZR_MEMORY_LOCATOR_ENTRY) == sizeof(VOID *) + 1, "memory locator entry");

typedef EFI_STATUS(EFIAPI *ZR_ADD_SMBIOS_RECORD)(UINT8 Type, VOID *Template);
typedef EFI_STATUS(EFIAPI *ZR_UPDATE_SMBIOS_FIELD)(UINT8 Type, UINTN Offset, VOID *Data);

typedef struct {
  ZR_ADD_SMBIOS_RECORD AddSmbiosRecord;
  ZR_UPDATE_SMBIOS_FIELD UpdateSmbiosField;
} ZR_SMBIOS_UPDATE_PROTOCOL;

extern EFI_GUID gZrSmbiosUpdateProtocolGuid;

#endif
