/** @file
  Dotted-decimal IPv4 text and the checks of a static configuration.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/ZrNetworkSetupLib.h>
}

namespace {

constexpr BOOLEAN IsDigit(CHAR8 Character)
{
  return (Character >= '0') && (Character <= '9');
}

/// A decimal number no larger than Limit at Text[*Index]; it must begin with a digit.
BOOLEAN ReadNumber(CONST CHAR8 *Text, UINTN *Index, UINT32 Limit, UINT32 *Value)
{
  if (!IsDigit(Text[*Index])) {
    return FALSE;
  }
  UINT32 Result = 0;
  while (IsDigit(Text[*Index])) {
    Result = Result * 10 + static_cast<UINT32>(Text[*Index] - '0');
    if (Result > Limit) {
      return FALSE;
    }
    (*Index)++;
  }
  *Value = Result;
  return TRUE;
}

constexpr UINT32 ToHostOrder(CONST EFI_IPv4_ADDRESS &Address)
{
  return (static_cast<UINT32>(Address.Addr[0]) << 24) | (static_cast<UINT32>(Address.Addr[1]) << 16) |
         (static_cast<UINT32>(Address.Addr[2]) << 8) | Address.Addr[3];
}

}  // namespace

extern "C" EFI_STATUS EFIAPI ParseIpv4Address(CONST CHAR8 *Text, EFI_IPv4_ADDRESS *Address)
{
  if ((Text == nullptr) || (Address == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT8 Bytes[4];
  UINTN Index = 0;
  for (UINTN Part = 0; Part < 4; Part++) {
    if ((Part != 0) && (Text[Index++] != '.')) {
      return EFI_INVALID_PARAMETER;
    }
    UINT32 Value = 0;
    if (!ReadNumber(Text, &Index, 255, &Value)) {
      return EFI_INVALID_PARAMETER;
    }
    Bytes[Part] = static_cast<UINT8>(Value);
  }
  if (Text[Index] == '/') {
    Index++;
    UINT32 PrefixLength = 0;  // validated, not used
    if (!ReadNumber(Text, &Index, 32, &PrefixLength)) {
      return EFI_INVALID_PARAMETER;
    }
  }
  if (Text[Index] != 0) {
    return EFI_INVALID_PARAMETER;
  }
  for (UINTN Part = 0; Part < 4; Part++) {
    Address->Addr[Part] = Bytes[Part];
  }
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI CheckStaticIpv4Config(CONST EFI_IPv4_ADDRESS *Address, CONST EFI_IPv4_ADDRESS *Mask,
                                                   CONST EFI_IPv4_ADDRESS *Gateway)
{
  if ((Address == nullptr) || (Mask == nullptr) || (Gateway == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT32 Station = ToHostOrder(*Address);
  UINT32 Subnet = ToHostOrder(*Mask);
  UINT32 Router = ToHostOrder(*Gateway);
  UINT32 HostBits = ~Subnet;
  // Ones then zeros: the host bits plus one is a power of two.
  if ((Subnet == 0) || (Subnet == MAX_UINT32) || (((HostBits + 1) & HostBits) != 0)) {
    return ZR_NET_STATUS_BAD_MASK;
  }
  if (((Station & HostBits) == 0) || ((Station & HostBits) == HostBits)) {
    return ZR_NET_STATUS_ADDRESS_RESERVED;
  }
  if (((Router & HostBits) == 0) || ((Router & HostBits) == HostBits)) {
    return ZR_NET_STATUS_GATEWAY_RESERVED;
  }
  if ((Router & Subnet) != (Station & Subnet)) {
    return ZR_NET_STATUS_GATEWAY_OUTSIDE;
  }
  return EFI_SUCCESS;
}
