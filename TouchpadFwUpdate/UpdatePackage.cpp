/** @file
  The walk over the update package "Firmware.BIN" for the touchpad's entry.
  Sizes come from the file: an entry that would not advance or that reaches
  past the file ends the walk, and nothing of it is used.
**/

#include "TouchpadFwUpdate.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
}

namespace Touchpad {

namespace {

constexpr UINTN kFirstEntry = 0x200;
constexpr UINTN kSystemEntrySize = 0x10;
constexpr UINTN kImageSize = 0x18;
constexpr UINTN kSystemEntryExtra = 0x200;

}  // namespace

BOOLEAN FindPackageEntry(Zr::ByteView Package, CONST EFI_GUID &Wanted, CONST EFI_GUID &SystemFirmware,
                         Zr::ByteView *Entry)
{
  for (UINTN Offset = kFirstEntry; Offset < Package.Size();) {
    EFI_GUID Guid;
    UINT32 SystemSize = 0;
    UINT32 ImageSize = 0;
    if (!Package.Holds(Offset, sizeof Guid) || !Zr::ReadLe(Package, Offset + kSystemEntrySize, &SystemSize) ||
        !Zr::ReadLe(Package, Offset + kImageSize, &ImageSize)) {
      return FALSE;
    }
    CopyMem(&Guid, Package.Data() + Offset, sizeof Guid);
    UINT64 Step = ImageSize;
    if (!IsZeroGuid(&SystemFirmware) && CompareGuid(&Guid, &SystemFirmware)) {
      Step = static_cast<UINT64>(SystemSize) + kSystemEntryExtra;
    } else if (CompareGuid(&Guid, &Wanted)) {
      if ((ImageSize < sizeof(ZR_UPDATE_IMAGE_HEADER)) || !Package.Holds(Offset, ImageSize)) {
        return FALSE;
      }
      *Entry = Package.Sub(Offset, ImageSize);
      return TRUE;
    }
    if ((Step == 0) || (Step > Package.Size() - Offset)) {
      return FALSE;
    }
    Offset += static_cast<UINTN>(Step);
  }
  return FALSE;
}

}  // namespace Touchpad
