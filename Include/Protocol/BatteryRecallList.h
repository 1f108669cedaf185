/** @file
  The platform's list of recalled batteries: CT numbers in ascending ASCII
  order. The list belongs to the provider and goes back through FreeRecallList.
**/

#ifndef ZR_PROTOCOL_BATTERY_RECALL_LIST_H_
#define ZR_PROTOCOL_BATTERY_RECALL_LIST_H_

#include <Uefi.h>

#define ZR_BATTERY_RECALL_LIST_PROTOCOL_GUID                                                                           \
  {                                                                                                                    \
    0xD11E8890, 0x2BEB, 0x43B9,                                                                                        \
    {                                                                                                                  \
      0xAA, 0x44, 0x26, 0x50, 0x48, 0x84, 0x18, 0x08                                                                   \
    }                                                                                                                  \
  }

typedef EFI_STATUS(EFIAPI *ZR_GET_RECALL_LIST)(CHAR8 ***List, UINTN *Count);
typedef VOID(EFIAPI *ZR_FREE_RECALL_LIST)(CHAR8 **List, UINTN Count);

typedef struct {
  ZR_GET_RECALL_LIST GetRecallList;
  ZR_FREE_RECALL_LIST FreeRecallList;
} ZR_BATTERY_RECALL_LIST_PROTOCOL;

extern EFI_GUID gZrBatteryRecallListProtocolGuid;

#endif
