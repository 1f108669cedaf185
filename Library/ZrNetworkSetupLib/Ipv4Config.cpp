/** @file
  The IPv4 configuration of the chosen interface: static or DHCP, the DNS
  servers for the network client, and the saved configuration.
**/

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrNetworkSetupLib.h>
#include "NetworkSetupInternal.h"
}

constinit ZR_NETWORK_SETUP_STATE gZrNetworkSetup = {};

namespace {

/// The configuration found before the first change of a download. Plain
/// pointers: a global may have no destructor.
struct SavedIp4Config {
  UINT32 Policy;
  EFI_IP4_CONFIG2_INTERFACE_INFO *Info;
  UINT8 *Gateways;
  UINTN GatewaysSize;
  UINT8 *DnsServers;
  UINTN DnsServersSize;
};

constexpr UINT32 kNothingSaved = 2;

constinit SavedIp4Config gSaved = {kNothingSaved, nullptr, nullptr, 0, nullptr, 0};

VOID FreeSaved(VOID *Buffer)
{
  if (Buffer != nullptr) {
    FreePool(Buffer);
  }
}

/// GetData of a variable-size item into a new pool buffer.
EFI_STATUS ReadConfigItem(EFI_IP4_CONFIG2_PROTOCOL *Config, EFI_IP4_CONFIG2_DATA_TYPE Type, Zr::PoolPtr<UINT8> *Data,
                          UINTN *Size)
{
  *Size = 0;
  Data->Reset();
  EFI_STATUS Status = Config->GetData(Config, Type, Size, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
  }
  Zr::PoolPtr<UINT8> Buffer = Zr::AllocateZeroed<UINT8>(*Size);
  if (!Buffer) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = Config->GetData(Config, Type, Size, Buffer.Get());
  if (EFI_ERROR(Status)) {
    return Status;
  }
  *Data = static_cast<Zr::PoolPtr<UINT8> &&>(Buffer);
  return EFI_SUCCESS;
}

VOID ForgetSavedConfig()
{
  FreeSaved(gSaved.Info);
  FreeSaved(gSaved.Gateways);
  FreeSaved(gSaved.DnsServers);
  gSaved = {kNothingSaved, nullptr, nullptr, 0, nullptr, 0};
}

BOOLEAN IsZeroAddress(CONST EFI_IPv4_ADDRESS &Address)
{
  return (Address.Addr[0] | Address.Addr[1] | Address.Addr[2] | Address.Addr[3]) == 0;
}

EFI_STATUS SetPolicy(EFI_IP4_CONFIG2_PROTOCOL *Config, EFI_IP4_CONFIG2_POLICY Policy)
{
  return Config->SetData(Config, Ip4Config2DataTypePolicy, sizeof(Policy), &Policy);
}

/// The interface's protocols, looked up again whenever the interface changes.
EFI_STATUS BindInterface(EFI_HANDLE Interface)
{
  if ((gZrNetworkSetup.Interface != Interface) || (gZrNetworkSetup.NicAddress == nullptr) ||
      (gZrNetworkSetup.Ip4Config2 == nullptr)) {
    ZR_NIC_ADDRESS_PROTOCOL *NicAddress = nullptr;
    EFI_IP4_CONFIG2_PROTOCOL *Ip4Config2 = nullptr;
    EFI_STATUS Status =
      gBS->HandleProtocol(Interface, &gZrNicAddressProtocolGuid, reinterpret_cast<VOID **>(&NicAddress));
    if (EFI_ERROR(Status)) {
      return Status;
    }
    Status = gBS->HandleProtocol(Interface, &gEfiIp4Config2ProtocolGuid, reinterpret_cast<VOID **>(&Ip4Config2));
    if (EFI_ERROR(Status)) {
      return Status;
    }
    gZrNetworkSetup.NicAddress = NicAddress;
    gZrNetworkSetup.Ip4Config2 = Ip4Config2;
    gZrNetworkSetup.Interface = Interface;
  }
  if (gZrNetworkSetup.Client == nullptr) {
    return gBS->LocateProtocol(&gZrNetworkClientProtocolGuid, nullptr,
                               reinterpret_cast<VOID **>(&gZrNetworkSetup.Client));
  }
  return EFI_SUCCESS;
}

/// Options 20 to 22, stopping at the first failure; the rest stay 0, so that
/// the checks name what is missing (an unset mask is a bad mask).
EFI_STATUS ReadStaticConfig(EFI_IPv4_ADDRESS *Address, EFI_IPv4_ADDRESS *Mask, EFI_IPv4_ADDRESS *Gateway)
{
  EFI_STATUS Status = GetIpv4Option(ZR_NET_OPTION_STATIC_ADDRESS, Address);
  if (!EFI_ERROR(Status)) {
    Status = GetIpv4Option(ZR_NET_OPTION_STATIC_MASK, Mask);
  }
  if (!EFI_ERROR(Status)) {
    Status = GetIpv4Option(ZR_NET_OPTION_STATIC_GATEWAY, Gateway);
  }
  return (Status == EFI_INVALID_PARAMETER) ? ZR_NET_STATUS_BAD_ADDRESS : EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI GetIpv4Option(UINTN Option, EFI_IPv4_ADDRESS *Address)
{
  if ((gZrNetworkSetup.Client == nullptr) || (Address == nullptr)) {
    return EFI_NOT_READY;
  }
  Zr::PoolPtr<CHAR8> Text;
  EFI_STATUS Status = gZrNetworkSetup.Client->GetClientOption(gZrNetworkSetup.Client, Option, Text.VoidSlot());
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (!Text) {
    return EFI_SUCCESS;
  }
  return ParseIpv4Address(Text.Get(), Address);
}

extern "C" EFI_STATUS EFIAPI SetIp4Config(CONST EFI_IPv4_ADDRESS *Address, CONST EFI_IPv4_ADDRESS *Mask,
                                          CONST EFI_IPv4_ADDRESS *Gateway, BOOLEAN Static)
{
  EFI_IP4_CONFIG2_PROTOCOL *Config = gZrNetworkSetup.Ip4Config2;
  if ((Config == nullptr) || (Address == nullptr) || (Mask == nullptr) || (Gateway == nullptr)) {
    return EFI_NOT_READY;
  }
  if (!Static) {
    return SetPolicy(Config, Ip4Config2PolicyDhcp);
  }
  EFI_STATUS Status = SetPolicy(Config, Ip4Config2PolicyStatic);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  EFI_IP4_CONFIG2_MANUAL_ADDRESS Manual;
  CopyMem(&Manual.Address, Address, sizeof(*Address));
  CopyMem(&Manual.SubnetMask, Mask, sizeof(*Mask));
  // A failing manual address still lets the gateway through; its result decides.
  Config->SetData(Config, Ip4Config2DataTypeManualAddress, sizeof(Manual), &Manual);
  EFI_IPv4_ADDRESS Router = *Gateway;
  return Config->SetData(Config, Ip4Config2DataTypeGateway, sizeof(Router), &Router);
}

extern "C" EFI_STATUS EFIAPI SetDnsFromNic(VOID)
{
  ZR_NETWORK_CLIENT_PROTOCOL *Client = gZrNetworkSetup.Client;
  if ((Client == nullptr) || (gZrNetworkSetup.NicAddress == nullptr)) {
    return EFI_NOT_READY;
  }
  UINT8 FromSetup = 0;
  EFI_STATUS Status = Client->GetClientOption(Client, ZR_NET_OPTION_DNS_FROM_SETUP, &FromSetup);
  if (EFI_ERROR(Status) || (FromSetup != 0)) {
    return Status;
  }
  BOOLEAN HasSecond = FALSE;
  EFI_IPv4_ADDRESS First = {};
  EFI_IPv4_ADDRESS Second = {};
  Status = gZrNetworkSetup.NicAddress->GetDnsServers(gZrNetworkSetup.NicAddress, &HasSecond, &First, &Second);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  CHAR8 Servers[32];
  if (HasSecond) {
    AsciiSPrint(Servers, sizeof(Servers), "%d.%d.%d.%d,%d.%d.%d.%d", First.Addr[0], First.Addr[1], First.Addr[2],
                First.Addr[3], Second.Addr[0], Second.Addr[1], Second.Addr[2], Second.Addr[3]);
  } else {
    AsciiSPrint(Servers, sizeof(Servers), "%d.%d.%d.%d", First.Addr[0], First.Addr[1], First.Addr[2], First.Addr[3]);
  }
  return Client->SetClientOption(Client, ZR_NET_OPTION_DNS_SERVERS, Servers);
}

extern "C" EFI_STATUS EFIAPI ConfigureIpv4(EFI_HANDLE Interface)
{
  if (Interface == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS Status = BindInterface(Interface);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  SaveOrRestoreIp4Config(TRUE);

  ZR_NETWORK_CLIENT_PROTOCOL *Client = gZrNetworkSetup.Client;
  UINT8 Static = 0;
  Status = Client->GetClientOption(Client, ZR_NET_OPTION_STATIC_ENABLE, &Static);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  EFI_IPv4_ADDRESS Address = {};
  EFI_IPv4_ADDRESS Mask = {};
  EFI_IPv4_ADDRESS Gateway = {};
  if (Static == 1) {
    Status = ReadStaticConfig(&Address, &Mask, &Gateway);
    if (!EFI_ERROR(Status)) {
      Status = CheckStaticIpv4Config(&Address, &Mask, &Gateway);
    }
  } else {
    Status = gZrNetworkSetup.NicAddress->GetAddressInfo(gZrNetworkSetup.NicAddress, &Address, &Mask, &Gateway);
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = SetIp4Config(&Address, &Mask, &Gateway, Static != 0);
  if (!EFI_ERROR(Status) && (Static == 0)) {
    SetDnsFromNic();
  }
  gZrNetworkSetup.NicAddress->ReleaseNicAddress(gZrNetworkSetup.NicAddress);
  return Status;
}

extern "C" VOID EFIAPI SaveOrRestoreIp4Config(BOOLEAN Save)
{
  EFI_IP4_CONFIG2_PROTOCOL *Config = gZrNetworkSetup.Ip4Config2;
  if (Config == nullptr) {
    return;
  }
  if (Save) {
    if (gSaved.Info != nullptr) {
      return;  // still holding the configuration from before the first change
    }
    UINT32 Policy = 0;
    UINTN Size = sizeof(Policy);
    if (EFI_ERROR(Config->GetData(Config, Ip4Config2DataTypePolicy, &Size, &Policy))) {
      return;
    }
    Zr::PoolPtr<UINT8> Info;
    UINTN InfoSize = 0;
    if (EFI_ERROR(ReadConfigItem(Config, Ip4Config2DataTypeInterfaceInfo, &Info, &InfoSize)) ||
        (InfoSize < sizeof(EFI_IP4_CONFIG2_INTERFACE_INFO))) {
      return;
    }
    gSaved.Policy = Policy;
    gSaved.Info = reinterpret_cast<EFI_IP4_CONFIG2_INTERFACE_INFO *>(Info.Release());
    Zr::PoolPtr<UINT8> List;
    if (!EFI_ERROR(ReadConfigItem(Config, Ip4Config2DataTypeGateway, &List, &gSaved.GatewaysSize))) {
      gSaved.Gateways = List.Release();
    }
    if (!EFI_ERROR(ReadConfigItem(Config, Ip4Config2DataTypeDnsServer, &List, &gSaved.DnsServersSize))) {
      gSaved.DnsServers = List.Release();
    }
    return;
  }

  if (gSaved.Info != nullptr) {
    BOOLEAN Static = gSaved.Policy == Ip4Config2PolicyStatic;
    BOOLEAN NoStation = IsZeroAddress(gSaved.Info->StationAddress);
    if (Static && NoStation) {
      SetPolicy(Config, Ip4Config2PolicyDhcp);
    }
    SetPolicy(Config, static_cast<EFI_IP4_CONFIG2_POLICY>(gSaved.Policy));
    if (Static && !NoStation) {
      EFI_IP4_CONFIG2_MANUAL_ADDRESS Manual;
      CopyMem(&Manual.Address, &gSaved.Info->StationAddress, sizeof(Manual.Address));
      CopyMem(&Manual.SubnetMask, &gSaved.Info->SubnetMask, sizeof(Manual.SubnetMask));
      Config->SetData(Config, Ip4Config2DataTypeManualAddress, sizeof(Manual), &Manual);
      if (gSaved.Gateways != nullptr) {
        Config->SetData(Config, Ip4Config2DataTypeGateway, gSaved.GatewaysSize, gSaved.Gateways);
      }
      if (gSaved.DnsServers != nullptr) {
        Config->SetData(Config, Ip4Config2DataTypeDnsServer, gSaved.DnsServersSize, gSaved.DnsServers);
      }
    }
  }
  ForgetSavedConfig();
}
