/** @file
  A string package list built from a constant table.
**/

#include "StringPackage.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
}

namespace Zr {

namespace {

constexpr UINT8 kBlockStringUcs2 = 0x14;  // EFI_HII_SIBT_STRING_UCS2
constexpr UINT8 kBlockSkip1 = 0x22;       // EFI_HII_SIBT_SKIP1
constexpr UINT8 kBlockEnd = 0x00;         // EFI_HII_SIBT_END
constexpr UINT8 kPackageStrings = 0x04;   // EFI_HII_PACKAGE_STRINGS
constexpr UINT8 kPackageEnd = 0xDF;       // EFI_HII_PACKAGE_END
constexpr UINTN kStringHeaderFixed = 46;  // EFI_HII_STRING_PACKAGE_HDR without Language
constexpr UINT16 kLanguageNameId = 1;

/// Appends bytes at a running offset, writing only what fits.
class PackageWriter {
public:
  explicit PackageWriter(MutableByteView Out) : mOut(Out) {}

  UINTN Offset() const { return mOffset; }
  VOID Bytes(const VOID *Data, UINTN Size)
  {
    if (mOut.Holds(mOffset, Size)) {
      CopyMem(mOut.Data() + mOffset, Data, Size);
    }
    mOffset += Size;
  }
  VOID U8(UINT8 Value) { Bytes(&Value, 1); }
  VOID U16(UINT16 Value) { Bytes(&Value, 2); }
  VOID U32(UINT32 Value) { Bytes(&Value, 4); }
  VOID PatchU32(UINTN At, UINT32 Value)
  {
    if (mOut.Holds(At, 4)) {
      CopyMem(mOut.Data() + At, &Value, 4);
    }
  }
  VOID Ucs2(const char16_t *Text)
  {
    do {
      U16(static_cast<UINT16>(*Text));
    } while (*Text++ != 0);
  }

private:
  MutableByteView mOut;
  UINTN mOffset = 0;
};

UINTN AsciiSize(const char *Text)
{
  UINTN Size = 1;
  while (*Text++ != 0) {
    Size++;
  }
  return Size;
}

VOID WriteStringPackage(PackageWriter &Writer, const PackageLanguage &Language)
{
  UINTN Start = Writer.Offset();
  UINTN HeaderSize = kStringHeaderFixed + AsciiSize(Language.Code);
  Writer.U32(0);  // length and type, patched below
  Writer.U32(static_cast<UINT32>(HeaderSize));
  Writer.U32(static_cast<UINT32>(HeaderSize));  // StringInfoOffset
  for (UINTN Index = 0; Index < 16; Index++) {
    Writer.U16(0);  // LanguageWindow
  }
  Writer.U16(kLanguageNameId);
  Writer.Bytes(Language.Code, AsciiSize(Language.Code));
  for (const char16_t *Text : Language.Texts) {
    if (Text == nullptr) {
      Writer.U8(kBlockSkip1);
      Writer.U8(1);
    } else {
      Writer.U8(kBlockStringUcs2);
      Writer.Ucs2(Text);
    }
  }
  Writer.U8(kBlockEnd);
  UINTN Length = Writer.Offset() - Start;
  Writer.PatchU32(Start, static_cast<UINT32>(Length) | (static_cast<UINT32>(kPackageStrings) << 24));
}

}  // namespace

UINTN BuildStringPackageList(const EFI_GUID &ListGuid, Span<const PackageLanguage> Languages, MutableByteView Out)
{
  PackageWriter Writer(Out);
  Writer.Bytes(&ListGuid, sizeof(EFI_GUID));
  Writer.U32(0);  // PackageLength, patched below
  for (const PackageLanguage &Language : Languages) {
    WriteStringPackage(Writer, Language);
  }
  Writer.U32(4 | (static_cast<UINT32>(kPackageEnd) << 24));
  Writer.PatchU32(sizeof(EFI_GUID), static_cast<UINT32>(Writer.Offset()));
  return Writer.Offset();
}

}  // namespace Zr
