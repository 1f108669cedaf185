/** @file
  The BBS boot priorities of a legacy boot and the El Torito checks, as pure
  functions over the BBS table, the option facts and the sectors read.
**/

#ifndef ZR_START_CHOOSER_BBS_PRIORITIES_H_
#define ZR_START_CHOOSER_BBS_PRIORITIES_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Library/ZrBootOptionLib.h>
#include <Protocol/CsmLegacyBios.h>
}

namespace Zr {

inline constexpr UINTN kUsbOpticalBbsIndex = 18;
inline constexpr UINTN kFirstUsbBbsEntry = 18;
inline constexpr UINTN kLastUsbBbsEntry = 20;

/// A legacy option as the priority rules see it.
struct LegacyOptionFacts {
  BOOLEAN IsBbs = FALSE;
  UINT16 DeviceType = 0;
  BOOLEAN HasIndex = FALSE;  ///< Optional data holds the UINT16 BBS index.
  UINT16 BbsIndex = 0;
  UINT32 Flags = 0;
};

LegacyOptionFacts LegacyFactsOf(const ZR_LOAD_OPTION_RECORD &Option);

/// The decisions that need devices or variables.
struct BbsEnvironment {
  BOOLEAN PolicyRead = FALSE;
  BOOLEAN UsbBootAllowed = FALSE;
  BOOLEAN OpticalBootAllowed = FALSE;
  BOOLEAN (*ElToritoBootable)(VOID *Context, const ZR_BBS_TABLE_ENTRY &Entry, BOOLEAN UsbMode) = nullptr;
  BOOLEAN (*OptionEnabled)(VOID *Context, UINT16 BbsIndex) = nullptr;
  VOID *Context = nullptr;
};

/// TRUE when the entry may not boot (do-not-boot, lowest or ignore priority).
BOOLEAN IsBbsEntryDisabled(const ZR_BBS_TABLE_ENTRY &Entry);

/// Marks what the policy forbids, then gives the chosen option priority 0
/// and the other legacy options (in list order, group members after their
/// group's first option) the following priorities. EFI_NOT_FOUND when the
/// chosen option's entry does not exist in the table or may not boot.
EFI_STATUS AssignBbsPriorities(Span<ZR_BBS_TABLE_ENTRY> Table, const LegacyOptionFacts &Chosen,
                               Span<const LegacyOptionFacts> Options, const BbsEnvironment &Environment);

/// Block 17 of an El Torito medium; CatalogLba receives the boot catalog's LBA.
BOOLEAN ReadElToritoDescriptor(ByteView Block, UINT32 *CatalogLba);

/// The boot catalog's validation entry and a bootable default entry.
BOOLEAN IsBootableCatalog(ByteView Block);

}  // namespace Zr

#endif
