/** @file
  The maker's boot policy: list switches, per-option switches, device class
  and the hidden flag.
**/

#include "BootPolicy.h"
#include <Zr/DevicePathNodes.h>

namespace Zr {

BootOptionFacts FactsOf(const ZR_LOAD_OPTION_RECORD &Option)
{
  BootOptionFacts Facts;
  Facts.OptionNumber = Option.OptionNumber;
  Facts.Attributes = Option.Attributes;
  Facts.Trailer = Option.Trailer;
  ByteView Path = PathBytes(Option.FilePath);
  PathNode First = NodeAt(Path, 0);
  Facts.IsBbs = First.Is(kBbsNode);
  if (Facts.IsBbs) {
    ReadLe(First.Bytes(), OFFSET_OF(BBS_BBS_DEVICE_PATH, DeviceType), &Facts.BbsDeviceType);
  }
  Facts.HasBbsIndex = ReadLe(ByteView(Option.OptionalData, Option.OptionalDataSize), 0, &Facts.BbsIndex);
  Facts.HasUsbNode = ContainsNode(Path, kUsbNode) || ContainsNode(Path, kUsbClassNode);
  PathNode Last = LastNode(Path);
  Facts.IsIp = Last.Is(kIpv4Node) || Last.Is(kIpv6Node);
  return Facts;
}

BOOLEAN IsAllowedByDeviceClass(const BootPolicyView &Policy, const BootOptionFacts &Option)
{
  BOOLEAN NetworkBbs = Option.IsBbs && (Option.BbsDeviceType == kBbsTypeNetwork);
  BOOLEAN Removable = (Option.IsBbs && Option.HasBbsIndex && (Option.BbsIndex >= kFirstUsbBbsIndex) &&
                       (Option.BbsIndex <= kLastUsbBbsIndex)) ||
                      Option.HasUsbNode;
  if (Removable) {
    return (Policy.Read() && (Policy.BootOptions[ZR_BOOT_OPTIONS_USB_BOOT] != 0)) || Option.IsIp || NetworkBbs;
  }
  if ((Option.Trailer.Flags & ZR_BOOT_FLAG_DEVICE_CLASS) != ZR_BOOT_FLAG_CLASS_OPTICAL) {
    return TRUE;
  }
  return NetworkBbs || Option.IsIp || (Policy.Read() && (Policy.BootOptions[ZR_BOOT_OPTIONS_OPTICAL_BOOT] != 0));
}

BOOLEAN IsAllowedByPolicy(const BootPolicyView &Policy, const BootOptionFacts &Option)
{
  const ZR_BOOT_ORDER_RECORD *List = Option.IsBbs ? Policy.Legacy : Policy.Uefi;
  if ((Option.Attributes & kCategoryApplication) == 0) {
    if (!Policy.Read() || (List->ListEnabled == 0)) {
      return FALSE;
    }
  }
  if (Policy.Read() && (Option.OptionNumber <= MAX_UINT16)) {
    UINTN Count = (List->Count <= ZR_BOOT_ORDER_MAX_ENTRIES) ? List->Count : 0;
    for (UINTN Index = 0; Index < Count; Index++) {
      if ((List->OptionNumber[Index] == Option.OptionNumber) && (List->OptionEnabled[Index] == 0)) {
        return FALSE;
      }
    }
  }
  if (!IsAllowedByDeviceClass(Policy, Option)) {
    return FALSE;
  }
  return !((Option.Trailer.Magic == ZR_BOOT_OPTION_MAGIC) && ((Option.Trailer.Flags & ZR_BOOT_FLAG_HIDDEN) != 0));
}

}  // namespace Zr
