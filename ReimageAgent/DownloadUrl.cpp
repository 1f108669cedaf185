/** @file
  The base URL of the network source.
**/

#include "DownloadUrl.h"

namespace Recovery {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

UINTN AsciiLength(CONST CHAR8 *Text)
{
  UINTN Length = 0;
  while ((Text != nullptr) && (Text[Length] != 0)) {
    Length++;
  }
  return Length;
}

constexpr BOOLEAN IsAlpha(CHAR8 Character)
{
  return ((Character >= 'a') && (Character <= 'z')) || ((Character >= 'A') && (Character <= 'Z'));
}

constexpr BOOLEAN IsDigit(CHAR8 Character)
{
  return (Character >= '0') && (Character <= '9');
}

/// RFC 3986 unreserved characters and the sub-delimiters that a user-info
/// part may carry as they are; everything else is encoded.
constexpr BOOLEAN IsUserInfoCharacter(CHAR8 Character)
{
  if (IsAlpha(Character) || IsDigit(Character)) {
    return TRUE;
  }
  switch (Character) {
  case '-':
  case '.':
  case '_':
  case '~':
  case '!':
  case '$':
  case '&':
  case '\'':
  case '(':
  case ')':
  case '*':
  case '+':
  case ',':
  case ';':
  case '=': return TRUE;
  default: return FALSE;
  }
}

class UrlWriter {
public:
  UrlWriter(CHAR8 *Out, UINTN Capacity) : mOut(Out), mCapacity(Capacity) {}

  VOID Put(CHAR8 Character)
  {
    if (mLength + 1 < mCapacity) {
      mOut[mLength] = Character;
    } else {
      mOverflow = TRUE;
    }
    mLength++;
  }

  VOID PutText(CONST CHAR8 *Text, UINTN Length)
  {
    for (UINTN Index = 0; Index < Length; Index++) {
      Put(Text[Index]);
    }
  }

  VOID PutUserInfo(CONST CHAR8 *Text)
  {
    for (UINTN Index = 0; Text[Index] != 0; Index++) {
      UINT8 Character = static_cast<UINT8>(Text[Index]);
      if (IsUserInfoCharacter(static_cast<CHAR8>(Character))) {
        Put(static_cast<CHAR8>(Character));
      } else {
        Put('%');
        Put(kHexDigits[Character >> 4]);
        Put(kHexDigits[Character & 0xF]);
      }
    }
  }

  EFI_STATUS Finish()
  {
    if (mOverflow || (mCapacity == 0)) {
      return EFI_BUFFER_TOO_SMALL;
    }
    mOut[mLength] = 0;
    return EFI_SUCCESS;
  }

private:
  CHAR8 *mOut;
  UINTN mCapacity;
  UINTN mLength = 0;
  BOOLEAN mOverflow = FALSE;
};

}  // namespace

UINTN SchemePrefixLength(CONST CHAR8 *Url)
{
  if ((Url == nullptr) || !IsAlpha(Url[0])) {
    return 0;
  }
  UINTN Index = 1;
  while (IsAlpha(Url[Index]) || IsDigit(Url[Index]) || (Url[Index] == '+') || (Url[Index] == '-') ||
         (Url[Index] == '.')) {
    Index++;
  }
  if ((Url[Index] == ':') && (Url[Index + 1] == '/') && (Url[Index + 2] == '/')) {
    return Index + 3;
  }
  return 0;
}

UINTN DownloadUrlCapacity(CONST CHAR8 *Url, CONST CHAR8 *UserName, CONST CHAR8 *Password)
{
  // Every credential character may grow to three; colon, at sign, terminator.
  return AsciiLength(Url) + 3 * (AsciiLength(UserName) + AsciiLength(Password)) + 3;
}

EFI_STATUS BuildDownloadUrl(CONST CHAR8 *Url, CONST CHAR8 *UserName, CONST CHAR8 *Password, CHAR8 *Out, UINTN Capacity)
{
  if ((Url == nullptr) || (Out == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  UrlWriter Writer(Out, Capacity);
  UINTN Scheme = SchemePrefixLength(Url);
  Writer.PutText(Url, Scheme);
  if ((UserName != nullptr) && (UserName[0] != 0)) {
    Writer.PutUserInfo(UserName);
    Writer.Put(':');
    if (Password != nullptr) {
      Writer.PutUserInfo(Password);
    }
    Writer.Put('@');
  }
  Writer.PutText(Url + Scheme, AsciiLength(Url + Scheme));
  return Writer.Finish();
}

}  // namespace Recovery
