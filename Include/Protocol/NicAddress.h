/** @file
  The platform's view of a network interface's addresses, on the
  interface's handle.
**/

#ifndef ZR_PROTOCOL_NIC_ADDRESS_H_
#define ZR_PROTOCOL_NIC_ADDRESS_H_

#include <Uefi.h>

#define ZR_NIC_ADDRESS_PROTOCOL_GUID                                                                                   \
  {                                                                                                                    \
    0x897FE5BE, 0x81DF, 0x4E41,                                                                                        \
    {                                                                                                                  \
      0xA9, 0xAC, 0xE0, 0xB0, 0xB4, 0x20, 0x30, 0x28                                                                   \
    }                                                                                                                  \
  }

typedef struct ZR_NIC_ADDRESS_PROTOCOL ZR_NIC_ADDRESS_PROTOCOL;

typedef EFI_STATUS(EFIAPI *ZR_NIC_GET_ADDRESS_INFO)(ZR_NIC_ADDRESS_PROTOCOL *This, EFI_IPv4_ADDRESS *Address,
                                                    EFI_IPv4_ADDRESS *Mask, EFI_IPv4_ADDRESS *Gateway);

typedef EFI_STATUS(EFIAPI *ZR_NIC_GET_DNS_SERVERS)(ZR_NIC_ADDRESS_PROTOCOL *This, BOOLEAN *HasSecond,
                                                   EFI_IPv4_ADDRESS *First, EFI_IPv4_ADDRESS *Second);

/// Ends a configuration; called once after every one.
typedef EFI_STATUS(EFIAPI *ZR_NIC_RELEASE_ADDRESS)(ZR_NIC_ADDRESS_PROTOCOL *This);

struct ZR_NIC_ADDRESS_PROTOCOL {
  ZR_NIC_GET_ADDRESS_INFO GetAddressInfo;    ///< slot 0
  ZR_NIC_GET_DNS_SERVERS GetDnsServers;      ///< slot 1
  ZR_NIC_RELEASE_ADDRESS ReleaseNicAddress;  ///< slot 2
};

extern EFI_GUID gZrNicAddressProtocolGuid;

#endif
