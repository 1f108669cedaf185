/** @file
  Network interface setup for downloads: choosing the interface, its IPv4
  configuration (static from the network client's options, or DHCP), the
  DNS servers for the client, and saving and restoring the configuration
  that was there before.

  The chosen interface's protocols are kept between calls; they are looked
  up again when another interface is chosen.
**/

#ifndef ZR_NETWORK_SETUP_LIB_H_
#define ZR_NETWORK_SETUP_LIB_H_

#include <Uefi.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Result codes of the network setup.
#define ZR_NET_STATUS_BAD_ADDRESS      0xC000000000010093ULL  ///< not dotted decimal
#define ZR_NET_STATUS_GATEWAY_OUTSIDE  0xC000000000010094ULL  ///< gateway outside the subnet
#define ZR_NET_STATUS_ADDRESS_RESERVED 0xC000000000010095ULL  ///< network or broadcast address
#define ZR_NET_STATUS_BAD_MASK         0xC000000000010096ULL
#define ZR_NET_STATUS_GATEWAY_RESERVED 0xC000000000010097ULL
#define ZR_NET_STATUS_NO_MNP_HANDLES   0xC00000000001010EULL
#define ZR_NET_STATUS_NO_INTERFACE     0xC00000000001010FULL

/// SuppressNetworkConfigBackup: 1 while a transient change is made.
#define ZR_SUPPRESS_NETWORK_CONFIG_BACKUP_NAME L"SuppressNetworkConfigBackup"

/// Four decimal numbers 0..255 separated by single dots, optionally "/" and
/// a prefix length 0..32 (checked, not used), nothing after. Address is
/// written only on success.
EFI_STATUS EFIAPI ParseIpv4Address(CONST CHAR8 *Text, EFI_IPv4_ADDRESS *Address);

/// The checks of a static configuration, in order: the mask, the address's
/// host part, the gateway's host part, the gateway's subnet.
EFI_STATUS EFIAPI CheckStaticIpv4Config(CONST EFI_IPv4_ADDRESS *Address, CONST EFI_IPv4_ADDRESS *Mask,
                                        CONST EFI_IPv4_ADDRESS *Gateway);

/// Chooses an interface (a wired one with link, else the wireless one unless
/// Prepared, else the first that cannot tell its link) and configures it.
EFI_STATUS EFIAPI SelectNic(BOOLEAN Interactive, BOOLEAN Prepared);

/// Connects the first Wi-Fi interface among Handles through the platform's
/// wireless service; Index is set only on success.
VOID EFIAPI ConnectWirelessNic(EFI_HANDLE *Handles, UINTN Count, BOOLEAN Interactive, UINTN *Index);

EFI_STATUS EFIAPI ConfigureIpv4(EFI_HANDLE Interface);

EFI_STATUS EFIAPI SetIp4Config(CONST EFI_IPv4_ADDRESS *Address, CONST EFI_IPv4_ADDRESS *Mask,
                               CONST EFI_IPv4_ADDRESS *Gateway, BOOLEAN Static);

/// Reads a string option of the network client and parses it; an unset
/// (NULL) string leaves Address as it is.
EFI_STATUS EFIAPI GetIpv4Option(UINTN Option, EFI_IPv4_ADDRESS *Address);

EFI_STATUS EFIAPI SetDnsFromNic(VOID);

/// Save keeps the interface's IPv4 configuration; restore puts it back.
VOID EFIAPI SaveOrRestoreIp4Config(BOOLEAN Save);

#ifdef __cplusplus
}
#endif

#endif
