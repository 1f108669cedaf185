/** @file
  Shared state of the network setup library.
**/

#ifndef ZR_NETWORK_SETUP_INTERNAL_H_
#define ZR_NETWORK_SETUP_INTERNAL_H_

#include <Uefi.h>
#include <Protocol/Ip4Config2.h>
#include <Protocol/NetworkClient.h>
#include <Protocol/NicAddress.h>

extern EFI_GUID gZrNetworkConfigBackupGuid;

/// Sets (1) or deletes SuppressNetworkConfigBackup.
VOID ZrSetSuppressNetworkConfigBackup(BOOLEAN Set);

/// The protocols of the interface being configured; NULL until looked up.
typedef struct {
  EFI_HANDLE Interface;
  ZR_NIC_ADDRESS_PROTOCOL *NicAddress;
  EFI_IP4_CONFIG2_PROTOCOL *Ip4Config2;
  ZR_NETWORK_CLIENT_PROTOCOL *Client;
} ZR_NETWORK_SETUP_STATE;

extern ZR_NETWORK_SETUP_STATE gZrNetworkSetup;

#endif
