/** @file
  Pure text work of the remote diagnostics.
**/

#include <Zr/Pool.h>
#include "DiagText.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
}

namespace Diag {
namespace {

BOOLEAN StartsWith(const CHAR8 *Text, const CHAR8 *Prefix)
{
  return AsciiStrnCmp(Text, Prefix, AsciiStrLen(Prefix)) == 0;
}

BOOLEAN IsUnreserved(CHAR8 Char)
{
  return ((Char >= 'A') && (Char <= 'Z')) || ((Char >= 'a') && (Char <= 'z')) || ((Char >= '0') && (Char <= '9')) ||
         (Char == '-') || (Char == '.') || (Char == '_') || (Char == '~');
}

/// Appends to a pool text sized in advance by a counting pass.
template <typename Char>
class TextBuilder {
public:
  explicit TextBuilder(UINTN Capacity) : mText(Zr::AllocateZeroed<Char>(Capacity + 1)), mCapacity(Capacity) {}
  VOID Put(Char Value)
  {
    if (mText && (mLength < mCapacity)) {
      mText[mLength++] = Value;
    }
  }
  template <typename Source>
  VOID Put(const Source *Text, UINTN Count)
  {
    for (UINTN Index = 0; Index < Count; Index++) {
      Put(static_cast<Char>(Text[Index]));
    }
  }
  Char *Take() { return mText.Release(); }

private:
  Zr::PoolPtr<Char> mText;
  UINTN mLength = 0;
  UINTN mCapacity;
};

/// UTF-8 bytes of a UCS-2 text; unpaired surrogates stay as three bytes.
UINTN Utf8Length(const CHAR16 *Text)
{
  UINTN Length = 0;
  for (; *Text != 0; Text++) {
    Length += (*Text < 0x80) ? 1 : (*Text < 0x800) ? 2 : 3;
  }
  return Length;
}

VOID PutUtf8(TextBuilder<CHAR8> &Out, CHAR16 Char)
{
  if (Char < 0x80) {
    Out.Put(static_cast<CHAR8>(Char));
  } else if (Char < 0x800) {
    Out.Put(static_cast<CHAR8>(0xC0 | (Char >> 6)));
    Out.Put(static_cast<CHAR8>(0x80 | (Char & 0x3F)));
  } else {
    Out.Put(static_cast<CHAR8>(0xE0 | (Char >> 12)));
    Out.Put(static_cast<CHAR8>(0x80 | ((Char >> 6) & 0x3F)));
    Out.Put(static_cast<CHAR8>(0x80 | (Char & 0x3F)));
  }
}

}  // namespace

BOOLEAN IsFtpUrl(const CHAR8 *Url)
{
  return (Url != nullptr) && (StartsWith(Url, "ftp://") || StartsWith(Url, "ftps://"));
}

BOOLEAN IsMailUrl(const CHAR8 *Url)
{
  return (Url != nullptr) && (StartsWith(Url, "smtp://") || StartsWith(Url, "smtps://"));
}

CHAR8 *PercentEncode(const CHAR8 *Text)
{
  if (Text == nullptr) {
    return nullptr;
  }
  UINTN Length = 0;
  for (const CHAR8 *Each = Text; *Each != 0; Each++) {
    Length += IsUnreserved(*Each) ? 1 : 3;
  }
  constexpr CHAR8 kHex[] = "0123456789ABCDEF";
  TextBuilder<CHAR8> Out(Length);
  for (const CHAR8 *Each = Text; *Each != 0; Each++) {
    UINT8 Byte = static_cast<UINT8>(*Each);
    if (IsUnreserved(*Each)) {
      Out.Put(*Each);
    } else {
      Out.Put('%');
      Out.Put(kHex[Byte >> 4]);
      Out.Put(kHex[Byte & 0xF]);
    }
  }
  return Out.Take();
}

CHAR16 *PercentEncodeWide(const CHAR16 *Text)
{
  if (Text == nullptr) {
    return nullptr;
  }
  // The narrow and the encoded forms may hold a secret: both are wiped.
  TextBuilder<CHAR8> Narrow(Utf8Length(Text));
  for (const CHAR16 *Each = Text; *Each != 0; Each++) {
    PutUtf8(Narrow, *Each);
  }
  SecretText<CHAR8> Utf8(Narrow.Take());
  if (!Utf8) {
    return nullptr;
  }
  SecretText<CHAR8> Encoded(PercentEncode(Utf8.Get()));
  if (!Encoded) {
    return nullptr;
  }
  UINTN Length = AsciiStrLen(Encoded.Get());
  TextBuilder<CHAR16> Wide(Length);
  Wide.Put(Encoded.Get(), Length);
  return Wide.Take();
}

CHAR8 *JoinUrl(const CHAR8 *Base, const CHAR8 *Name)
{
  if ((Base == nullptr) || (Name == nullptr)) {
    return nullptr;
  }
  UINTN BaseLength = AsciiStrLen(Base);
  UINTN NameLength = AsciiStrLen(Name);
  TextBuilder<CHAR8> Out(BaseLength + 1 + NameLength);
  Out.Put(Base, BaseLength);
  Out.Put('/');
  Out.Put(Name, NameLength);
  return Out.Take();
}

CHAR16 *InsertUrlCredentials(const CHAR16 *Url, const CHAR16 *User, const CHAR16 *Password)
{
  if ((Url == nullptr) || (User == nullptr) || (*User == 0)) {
    return nullptr;
  }
  const CHAR16 *Slash = StrStr(Url, u"/"_c16);
  if (Slash == nullptr) {
    return nullptr;
  }
  UINTN UrlLength = StrLen(Url);
  // The scheme and "//": the first slash and the character after it.
  UINTN Head = static_cast<UINTN>(Slash - Url) + 2;
  if (Head > UrlLength) {
    Head = UrlLength;
  }
  UINTN UserLength = StrLen(User);
  UINTN PasswordLength = (Password != nullptr) ? StrLen(Password) : 0;
  TextBuilder<CHAR16> Out(UrlLength + UserLength + PasswordLength + 2);
  Out.Put(Url, Head);
  Out.Put(User, UserLength);
  if (PasswordLength != 0) {
    Out.Put(u':');
    Out.Put(Password, PasswordLength);
  }
  Out.Put(u'@');
  Out.Put(Url + Head, UrlLength - Head);
  return Out.Take();
}

CHAR8 *InsertAtDash(const CHAR8 *Insert, const CHAR8 *FileName)
{
  if ((Insert == nullptr) || (FileName == nullptr)) {
    return nullptr;
  }
  UINTN NameLength = AsciiStrLen(FileName);
  UINTN InsertLength = AsciiStrLen(Insert);
  const CHAR8 *Dash = AsciiStrStr(FileName, "-");
  UINTN Head = (Dash == nullptr) ? NameLength : static_cast<UINTN>(Dash - FileName) + 1;
  TextBuilder<CHAR8> Out(NameLength + InsertLength);
  Out.Put(FileName, Head);
  if (Dash != nullptr) {
    Out.Put(Insert, InsertLength);
  }
  Out.Put(FileName + Head, NameLength - Head);
  return Out.Take();
}

CHAR16 *AppNameFromUrl(const CHAR8 *Url)
{
  if (Url == nullptr) {
    return nullptr;
  }
  const CHAR8 *Segment = Url;
  for (const CHAR8 *Each = Url; *Each != 0; Each++) {
    if (*Each == '/') {
      Segment = Each + 1;
    }
  }
  UINTN Length = AsciiStrLen(Segment);
  const CHAR8 *Tar = AsciiStrStr(Segment, ".tar");
  UINTN Keep = (Tar == nullptr) ? Length : static_cast<UINTN>(Tar - Segment);
  TextBuilder<CHAR16> Out(1 + Keep + 4);
  Out.Put(u'\\');
  Out.Put(Segment, Keep);
  if (Tar != nullptr) {
    Out.Put(".efi", 4);
  }
  return Out.Take();
}

CHAR8 *RemoteLogName(const CHAR8 *BaseName, const CHAR8 *FileName)
{
  if ((BaseName == nullptr) || (FileName == nullptr)) {
    return nullptr;
  }
  // "\Logs\factory.csv" goes up as factory.csv.
  if (FileName[0] == '\\') {
    const CHAR8 *Next = AsciiStrStr(FileName + 1, "\\");
    FileName = (Next != nullptr) ? Next + 1 : FileName + 1;
  }
  UINTN BaseLength = AsciiStrLen(BaseName);
  UINTN NameLength = AsciiStrLen(FileName);
  const CHAR8 *Underscore = AsciiStrStr(BaseName, "_");
  UINTN Head = (Underscore == nullptr) ? 0 : static_cast<UINTN>(Underscore - BaseName) + 1;
  // The '_' stands both before and after the file name.
  TextBuilder<CHAR8> Out(BaseLength + NameLength + 1);
  Out.Put(BaseName, Head);
  Out.Put(FileName, NameLength);
  if (Underscore != nullptr) {
    Out.Put(Underscore, BaseLength - (Head - 1));
  } else {
    Out.Put(BaseName, BaseLength);
  }
  Zr::PoolPtr<CHAR8> Plain(Out.Take());
  return Plain ? PercentEncode(Plain.Get()) : nullptr;
}

EFI_STATUS ArchiveEntryPath(const CHAR8 *Name, CHAR16 **Path)
{
  if ((Name == nullptr) || (Path == nullptr) || (*Name == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN Length = AsciiStrLen(Name);
  if ((Name[Length - 1] == '/') || (Name[Length - 1] == '\\')) {
    return EFI_INVALID_PARAMETER;
  }
  // Each component between separators; ".." would climb out of the volume.
  UINTN Start = 0;
  for (UINTN Index = 0; Index <= Length; Index++) {
    if ((Index == Length) || (Name[Index] == '/') || (Name[Index] == '\\')) {
      if ((Index - Start == 2) && (Name[Start] == '.') && (Name[Start + 1] == '.')) {
        return EFI_SECURITY_VIOLATION;
      }
      Start = Index + 1;
    }
  }
  TextBuilder<CHAR16> Out(Length);
  for (UINTN Index = 0; Index < Length; Index++) {
    Out.Put((Name[Index] == '/') ? u'\\' : static_cast<CHAR16>(static_cast<UINT8>(Name[Index])));
  }
  *Path = Out.Take();
  return (*Path == nullptr) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

UINTN FieldLength(const VOID *Field, UINTN Capacity)
{
  const UINT8 *Bytes = static_cast<const UINT8 *>(Field);
  UINTN Length = 0;
  while ((Length < Capacity) && ((Bytes[2 * Length] | Bytes[2 * Length + 1]) != 0)) {
    Length++;
  }
  return Length;
}

CHAR16 *FieldCopy(const VOID *Field, UINTN Capacity)
{
  UINTN Length = FieldLength(Field, Capacity);
  Zr::PoolPtr<CHAR16> Copy = Zr::AllocateZeroed<CHAR16>(Length + 1);
  if (Copy) {
    CopyMem(Copy.Get(), Field, Length * sizeof(CHAR16));
  }
  return Copy.Release();
}

VOID StoreField(VOID *Field, UINTN Capacity, const CHAR16 *Text)
{
  if (Capacity == 0) {
    return;
  }
  UINTN Length = 0;
  while ((Text != nullptr) && (Length < Capacity - 1) && (Text[Length] != 0)) {
    Length++;
  }
  ZeroMem(Field, Capacity * sizeof(CHAR16));
  if (Length != 0) {
    CopyMem(Field, Text, Length * sizeof(CHAR16));
  }
}

}  // namespace Diag
