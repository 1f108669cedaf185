/** @file
  The maker's boot policy as a pure decision over the option's facts and the
  policy variables.
**/

#ifndef ZR_BOOT_OPTION_BOOT_POLICY_H_
#define ZR_BOOT_OPTION_BOOT_POLICY_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Library/ZrBootOptionLib.h>
}

namespace Zr {

inline constexpr UINT32 kCategoryMask = 0x1F00;
inline constexpr UINT32 kCategoryApplication = 0x100;
inline constexpr UINT16 kFirstUsbBbsIndex = 18;
inline constexpr UINT16 kLastUsbBbsIndex = 20;
inline constexpr UINT16 kBbsTypeNetwork = 6;

/// The policy variables; all NULL when they could not be read.
struct BootPolicyView {
  const ZR_BOOT_ORDER_RECORD *Uefi = nullptr;
  const ZR_BOOT_ORDER_RECORD *Legacy = nullptr;
  const UINT8 *BootOptions = nullptr;  ///< ZR_BOOT_OPTIONS_SIZE bytes.

  BOOLEAN Read() const { return (Uefi != nullptr) && (Legacy != nullptr) && (BootOptions != nullptr); }
};

/// What the policy needs to know of an option.
struct BootOptionFacts {
  UINT64 OptionNumber = ZR_LOAD_OPTION_NUMBER_UNASSIGNED;
  UINT32 Attributes = 0;
  ZR_BOOT_OPTION_TRAILER Trailer = {0, 0};
  BOOLEAN IsBbs = FALSE;
  UINT16 BbsDeviceType = 0;     ///< From the BBS node.
  BOOLEAN HasBbsIndex = FALSE;  ///< Optional data holds at least a UINT16.
  UINT16 BbsIndex = 0;
  BOOLEAN HasUsbNode = FALSE;  ///< USB (3/5) or USB class (3/15) node on the path.
  BOOLEAN IsIp = FALSE;
};

/// The facts of a record; the path walks are bounded by the path's bytes.
BootOptionFacts FactsOf(const ZR_LOAD_OPTION_RECORD &Option);

BOOLEAN IsAllowedByDeviceClass(const BootPolicyView &Policy, const BootOptionFacts &Option);

BOOLEAN IsAllowedByPolicy(const BootPolicyView &Policy, const BootOptionFacts &Option);

}  // namespace Zr

#endif
