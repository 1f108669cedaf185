/** @file
  Registers the board's extra glyphs: a simple font package, kept in the
  firmware volume as a raw file, for the characters of the translated texts
  that the console's own Latin glyphs lack.
**/

#include <Zr/Cxx.h>
#include <Zr/Pool.h>

#include "WideConsole.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DxeServicesLib.h>
#include <Library/UefiHiiServicesLib.h>
#include <Protocol/HiiDatabase.h>
}

namespace {

// The raw file that holds the package, and the package list it goes into.
constexpr EFI_GUID kFontFileGuid = {0xCD0CB1A9, 0x6A14, 0x4ECD, {0xBD, 0xD9, 0xAE, 0x67, 0xBF, 0xE5, 0xEE, 0xFC}};
constexpr EFI_GUID kFontListGuid = {0x7E782BB5, 0xD170, 0x4499, {0xA8, 0xCD, 0xFD, 0xE0, 0xA2, 0xBA, 0xC8, 0xA4}};

static_assert(sizeof(EFI_HII_SIMPLE_FONT_PACKAGE_HDR) == 8);
static_assert(sizeof(EFI_NARROW_GLYPH) == 22);
static_assert(sizeof(EFI_WIDE_GLYPH) == 44);

constinit Zr::Fonts::WideSet mWide = {};

/// TRUE when Package is one whole simple font package: its header's length
/// is the view's and its glyph counts fill exactly that length.
BOOLEAN IsSimpleFontPackage(Zr::ByteView Package)
{
  UINT32 Header = 0;
  UINT16 Narrow = 0;
  UINT16 Wide = 0;
  if (!Zr::ReadLe(Package, 0, &Header) || !Zr::ReadLe(Package, 4, &Narrow) || !Zr::ReadLe(Package, 6, &Wide)) {
    return FALSE;
  }
  UINTN Length = Header & 0xFFFFFF;
  UINTN Glyphs = UINTN{Narrow} * sizeof(EFI_NARROW_GLYPH) + UINTN{Wide} * sizeof(EFI_WIDE_GLYPH);
  return ((Header >> 24) == EFI_HII_PACKAGE_SIMPLE_FONTS) && (Length == Package.Size()) &&
         (Length == sizeof(EFI_HII_SIMPLE_FONT_PACKAGE_HDR) + Glyphs);
}

/// The characters of the package's wide glyphs (a package IsSimpleFontPackage took).
VOID CollectWide(Zr::ByteView Package, Zr::Fonts::WideSet *Set)
{
  UINT16 Narrow = 0;
  UINT16 Wide = 0;
  Zr::ReadLe(Package, 4, &Narrow);
  Zr::ReadLe(Package, 6, &Wide);
  UINTN First = sizeof(EFI_HII_SIMPLE_FONT_PACKAGE_HDR) + UINTN{Narrow} * sizeof(EFI_NARROW_GLYPH);
  for (UINTN Index = 0; Index < Wide; Index++) {
    UINT16 Char = 0;
    if (Zr::ReadLe(Package, First + Index * sizeof(EFI_WIDE_GLYPH), &Char)) {
      Set->Add(Char);
    }
  }
}

}  // namespace

extern "C" EFI_STATUS EFIAPI FontsDxeEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  Zr::PoolPtr<UINT8> Package;
  UINTN Size = 0;
  EFI_STATUS Status = GetSectionFromAnyFv(&kFontFileGuid, EFI_SECTION_RAW, 0, Package.VoidSlot(), &Size);
  if (EFI_ERROR(Status)) {
    DEBUG((DEBUG_ERROR, "ZR-FONT no glyph file: %r\n", Status));
    return Status;
  }
  if (!IsSimpleFontPackage(Zr::ByteView(Package.Get(), Size))) {
    DEBUG((DEBUG_ERROR, "ZR-FONT glyph file is not a simple font package\n"));
    return EFI_VOLUME_CORRUPTED;
  }

  // List header, the package, the end marker.
  UINTN ListSize = sizeof(EFI_HII_PACKAGE_LIST_HEADER) + Size + sizeof(EFI_HII_PACKAGE_HEADER);
  auto List = Zr::AllocateZeroed<UINT8>(ListSize);
  if (!List) {
    return EFI_OUT_OF_RESOURCES;
  }
  auto *Header = reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(List.Get());
  CopyGuid(&Header->PackageListGuid, &kFontListGuid);
  Header->PackageLength = static_cast<UINT32>(ListSize);
  CopyMem(List.Get() + sizeof(*Header), Package.Get(), Size);
  auto *End = reinterpret_cast<EFI_HII_PACKAGE_HEADER *>(List.Get() + sizeof(*Header) + Size);
  End->Length = sizeof(*End);
  End->Type = EFI_HII_PACKAGE_END;

  EFI_HII_HANDLE Handle = nullptr;
  Status = gHiiDatabase->NewPackageList(gHiiDatabase, Header, nullptr, &Handle);
  DEBUG((DEBUG_INFO, "ZR-FONT glyphs registered: %r\n", Status));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  CollectWide(Zr::ByteView(Package.Get(), Size), &mWide);
  return Zr::Fonts::MarkWideRunsOnGraphicsConsoles(&mWide);
}
