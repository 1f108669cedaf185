/** @file
  Pure text work of the remote diagnostics: URL tests and percent-encoding,
  credentials in URLs, log and application names, archive entry paths and
  the bounded text fields of the settings records. Every result is a new
  pool string that the caller frees (or NULL for no memory).
**/

#ifndef REMOTE_DIAG_TEXT_H_
#define REMOTE_DIAG_TEXT_H_

#include <Zr/Pool.h>

namespace Diag {

/// The URL begins with "ftp://" or "ftps://" (case-sensitive).
BOOLEAN IsFtpUrl(const CHAR8 *Url);

/// The URL begins with "smtp://" or "smtps://".
BOOLEAN IsMailUrl(const CHAR8 *Url);

/// RFC 3986: unreserved characters stay, every other byte becomes %XX.
CHAR8 *PercentEncode(const CHAR8 *Text);

/// The text as UTF-8, percent-encoded, widened again.
CHAR16 *PercentEncodeWide(const CHAR16 *Text);

/// Base + "/" + Name.
CHAR8 *JoinUrl(const CHAR8 *Base, const CHAR8 *Name);

/// Url with "User[:Password]@" after its "scheme://"; NULL when User is
/// empty or the URL holds no '/'.
CHAR16 *InsertUrlCredentials(const CHAR16 *Url, const CHAR16 *User, const CHAR16 *Password);

/// FileName with Insert after its first '-' (a copy when it has none).
CHAR8 *InsertAtDash(const CHAR8 *Insert, const CHAR8 *FileName);

/// "\" + the last path segment of Url, its first ".tar" turned into ".efi"
/// and anything after it dropped.
CHAR16 *AppNameFromUrl(const CHAR8 *Url);

/// The log's name on the server: BaseName up to its first '_', FileName,
/// then the rest of BaseName, percent-encoded. A leading "\folder\" of
/// FileName is dropped.
CHAR8 *RemoteLogName(const CHAR8 *BaseName, const CHAR8 *FileName);

/// The archive entry Name as a volume path ('/' becomes '\').
/// EFI_SECURITY_VIOLATION for a ".." component, EFI_INVALID_PARAMETER for an
/// empty name or one that names a folder.
EFI_STATUS ArchiveEntryPath(const CHAR8 *Name, CHAR16 **Path);

/// Text fields of packed records are reached as bytes (they may sit at odd
/// offsets): Field is the field's first byte, Capacity its CHAR16 count.

/// Characters of a text field before its terminator, never more than Capacity.
UINTN FieldLength(const VOID *Field, UINTN Capacity);

/// A terminated copy of a text field that may lack its terminator.
CHAR16 *FieldCopy(const VOID *Field, UINTN Capacity);

/// Text into Field: at most Capacity - 1 characters, the rest zero.
VOID StoreField(VOID *Field, UINTN Capacity, const CHAR16 *Text);

/// The first byte of a field of a packed record.
template <typename Record>
UINT8 *FieldAt(Record *Base, UINTN Offset)
{
  return reinterpret_cast<UINT8 *>(Base) + Offset;
}

/// Zeroes a text of CHAR8 or CHAR16 up to its terminator and frees it.
template <typename Char>
VOID WipeText(Char *Text)
{
  if (Text == nullptr) {
    return;
  }
  for (Char *Each = Text; *Each != 0; Each++) {
    *reinterpret_cast<volatile Char *>(Each) = 0;
  }
  FreePool(Text);
}

/// A pool text that may hold a secret: wiped before it is freed.
template <typename Char>
class SecretText {
public:
  SecretText() = default;
  explicit SecretText(Char *Text) : mText(Text) {}
  SecretText(const SecretText &) = delete;
  SecretText &operator=(const SecretText &) = delete;
  ~SecretText() { WipeText(mText); }
  Char *Get() const { return mText; }
  explicit operator bool() const { return mText != nullptr; }
  VOID Reset(Char *Text = nullptr)
  {
    WipeText(mText);
    mText = Text;
  }

private:
  Char *mText = nullptr;
};

}  // namespace Diag

#endif
