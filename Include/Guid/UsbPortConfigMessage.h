/** @file
  The "UCFG" SMM message by which the platform hands over its USB port
  configuration, and the port records of its table.
**/

#ifndef USB_PORT_CONFIG_MESSAGE_H_
#define USB_PORT_CONFIG_MESSAGE_H_

#include <Uefi.h>

#define ZR_USB_PORT_CONFIG_SMM_GUID                                                                                    \
  {                                                                                                                    \
    0x807CA9F6, 0x216C, 0x4CBC,                                                                                        \
    {                                                                                                                  \
      0x87, 0xF7, 0x3C, 0xD5, 0x55, 0x88, 0x72, 0x08                                                                   \
    }                                                                                                                  \
  }

#define USB_PORT_CONFIG_SIGNATURE SIGNATURE_32('U', 'C', 'F', 'G')
#define USB_PORT_CONFIG_WORDS     60

typedef enum {
  UsbPortConfigLoad = 16,
  UsbPortConfigChangeWord = 17,
  UsbPortConfigRefreshUsable = 18
} USB_PORT_CONFIG_COMMAND;

#pragma pack(push, 1)
typedef struct {
  UINT32 Signature;
  UINT32 Command;
  UINT64 TablePtr;
  UINT64 TableSize;
  UINT16 ConfigWords[USB_PORT_CONFIG_WORDS];  ///< Command 17: word 0 carries the new bits.
  INT32 PortIndex;
  UINT32 Reserved;
  EFI_STATUS Status;
} USB_PORT_CONFIG_MESSAGE;

typedef struct {
  UINT8 Enabled;    ///< Computed when the configuration is applied.
  INT32 WordIndex;  ///< Into the 60 port words.
  UINT8 BitPosition;
  UINT8 Usable;
  UINT8 Other[17];  ///< Carried unchanged.
} USB_PORT_RECORD;
#pragma pack(pop)

STATIC_ASSERT(sizeof(USB_PORT_CONFIG_MESSAGE) == 160, "UCFG message");
STATIC_ASSERT(OFFSET_OF(USB_PORT_CONFIG_MESSAGE, PortIndex) == 144, "UCFG port index");
STATIC_ASSERT(sizeof(USB_PORT_RECORD) == 24, "USB port record");

extern EFI_GUID gZrUsbPortConfigSmmGuid;

#endif
