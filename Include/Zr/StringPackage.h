/** @file
  HII string package lists built from constant tables, for libraries that
  carry their own texts with fixed string ids into every module that links
  them (the module's own .uni ids would shift).
**/

#ifndef ZR_STRING_PACKAGE_H_
#define ZR_STRING_PACKAGE_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
}

namespace Zr {

/// One language: Texts[i] is string id i + 1 (id 1 is the language name);
/// NULL leaves that id unused.
struct PackageLanguage {
  const char *Code;
  Span<const char16_t *const> Texts;
};

namespace StringPackageDetail {

constexpr UINT8 kBlockStringUcs2 = 0x14;  // EFI_HII_SIBT_STRING_UCS2
constexpr UINT8 kBlockSkip1 = 0x22;       // EFI_HII_SIBT_SKIP1
constexpr UINT8 kBlockEnd = 0x00;         // EFI_HII_SIBT_END
constexpr UINT8 kPackageStrings = 0x04;   // EFI_HII_PACKAGE_STRINGS
constexpr UINT8 kPackageEnd = 0xDF;       // EFI_HII_PACKAGE_END
constexpr UINTN kStringHeaderFixed = 46;  // EFI_HII_STRING_PACKAGE_HDR without Language
constexpr UINT16 kLanguageNameId = 1;

/// Appends bytes at a running offset, writing only what fits.
class Writer {
public:
  explicit Writer(MutableByteView Out) : mOut(Out) {}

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

inline UINTN AsciiSize(const char *Text)
{
  UINTN Size = 1;
  while (*Text++ != 0) {
    Size++;
  }
  return Size;
}

inline VOID WriteStringPackage(Writer &Out, const PackageLanguage &Language)
{
  UINTN Start = Out.Offset();
  UINTN HeaderSize = kStringHeaderFixed + AsciiSize(Language.Code);
  Out.U32(0);  // length and type, patched below
  Out.U32(static_cast<UINT32>(HeaderSize));
  Out.U32(static_cast<UINT32>(HeaderSize));  // StringInfoOffset
  for (UINTN Index = 0; Index < 16; Index++) {
    Out.U16(0);  // LanguageWindow
  }
  Out.U16(kLanguageNameId);
  Out.Bytes(Language.Code, AsciiSize(Language.Code));
  for (const char16_t *Text : Language.Texts) {
    if (Text == nullptr) {
      Out.U8(kBlockSkip1);
      Out.U8(1);
    } else {
      Out.U8(kBlockStringUcs2);
      Out.Ucs2(Text);
    }
  }
  Out.U8(kBlockEnd);
  Out.PatchU32(Start, static_cast<UINT32>(Out.Offset() - Start) | (static_cast<UINT32>(kPackageStrings) << 24));
}

}  // namespace StringPackageDetail

/// Writes the package list (header, one string package per language, end
/// package) into Out when it fits; returns the bytes it needs, so a pass
/// with an empty Out measures.
inline UINTN BuildStringPackageList(const EFI_GUID &ListGuid, Span<const PackageLanguage> Languages,
                                    MutableByteView Out)
{
  using namespace StringPackageDetail;
  Writer Package(Out);
  Package.Bytes(&ListGuid, sizeof(EFI_GUID));
  Package.U32(0);  // PackageLength, patched below
  for (const PackageLanguage &Language : Languages) {
    WriteStringPackage(Package, Language);
  }
  Package.U32(4 | (static_cast<UINT32>(kPackageEnd) << 24));
  Package.PatchU32(sizeof(EFI_GUID), static_cast<UINT32>(Package.Offset()));
  return Package.Offset();
}

}  // namespace Zr

#endif
