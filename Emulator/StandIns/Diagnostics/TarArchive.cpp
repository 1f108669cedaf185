/** @file
  Reading archives made by GNU tar.
**/

#include "TarArchive.h"

namespace Board::Tar {
namespace {

constexpr UINTN kNameOffset = 0;
constexpr UINTN kNameSize = 100;
constexpr UINTN kSizeOffset = 124;
constexpr UINTN kSizeSize = 12;
constexpr UINTN kChecksumOffset = 148;
constexpr UINTN kChecksumSize = 8;
constexpr UINTN kTypeOffset = 156;
constexpr UINTN kMagicOffset = 257;
constexpr UINTN kPrefixOffset = 345;
constexpr UINTN kPrefixSize = 155;

UINTN BoundedLength(const UINT8 *Text, UINTN Capacity)
{
  UINTN Length = 0;
  while ((Length < Capacity) && (Text[Length] != 0)) {
    Length++;
  }
  return Length;
}

/// An octal field, or GNU's base-256 form when its first byte has bit 7.
BOOLEAN ReadNumber(const UINT8 *Field, UINTN Size, UINT64 *Value)
{
  UINT64 Result = 0;
  if ((Field[0] & 0x80) != 0) {
    for (UINTN Index = 1; Index < Size; Index++) {
      if ((Result >> 56) != 0) {
        return FALSE;
      }
      Result = (Result << 8) | Field[Index];
    }
    *Value = Result;
    return (Field[0] & 0x7F) == 0;
  }
  UINTN Index = 0;
  while ((Index < Size) && (Field[Index] == ' ')) {
    Index++;
  }
  for (; (Index < Size) && (Field[Index] >= '0') && (Field[Index] <= '7'); Index++) {
    if ((Result >> 61) != 0) {
      return FALSE;
    }
    Result = (Result << 3) | (Field[Index] - '0');
  }
  for (; Index < Size; Index++) {
    if ((Field[Index] != 0) && (Field[Index] != ' ')) {
      return FALSE;
    }
  }
  *Value = Result;
  return TRUE;
}

BOOLEAN ChecksumHolds(const UINT8 *Header)
{
  UINT64 Stored = 0;
  if (!ReadNumber(Header + kChecksumOffset, kChecksumSize, &Stored)) {
    return FALSE;
  }
  UINT64 Sum = 0;
  for (UINTN Index = 0; Index < kBlock; Index++) {
    BOOLEAN InField = (Index >= kChecksumOffset) && (Index < kChecksumOffset + kChecksumSize);
    Sum += InField ? ' ' : Header[Index];
  }
  return Sum == Stored;
}

BOOLEAN IsZeroBlock(const UINT8 *Header)
{
  for (UINTN Index = 0; Index < kBlock; Index++) {
    if (Header[Index] != 0) {
      return FALSE;
    }
  }
  return TRUE;
}

/// The "path" value of a pax record set, if any.
BOOLEAN FindPaxPath(const UINT8 *Records, UINTN Size, const CHAR8 **Path, UINTN *Length)
{
  UINTN At = 0;
  while (At < Size) {
    UINT64 RecordLength = 0;
    UINTN Digits = At;
    while ((Digits < Size) && (Records[Digits] >= '0') && (Records[Digits] <= '9') && (RecordLength < Size)) {
      RecordLength = RecordLength * 10 + (Records[Digits] - '0');
      Digits++;
    }
    if ((Digits == At) || (Digits >= Size) || (Records[Digits] != ' ') || (RecordLength <= Digits - At + 1) ||
        (RecordLength > Size - At)) {
      return FALSE;
    }
    const UINT8 *Key = Records + Digits + 1;
    const UINTN Rest = At + static_cast<UINTN>(RecordLength) - (Digits + 1);  // key=value\n
    if ((Rest > 6) && (Key[0] == 'p') && (Key[1] == 'a') && (Key[2] == 't') && (Key[3] == 'h') && (Key[4] == '=')) {
      *Path = reinterpret_cast<const CHAR8 *>(Key + 5);
      *Length = Rest - 6;  // without "path=" and the newline
      return TRUE;
    }
    At += static_cast<UINTN>(RecordLength);
  }
  return FALSE;
}

}  // namespace

EFI_STATUS Walk(Zr::ByteView Archive, MemberSink Sink, VOID *Context)
{
  const UINT8 *Bytes = Archive.Data();
  const CHAR8 *LongName = nullptr;
  UINTN LongLength = 0;
  UINTN Offset = 0;
  BOOLEAN SawHeader = FALSE;
  while (Archive.Holds(Offset, kBlock)) {
    const UINT8 *Header = Bytes + Offset;
    if (IsZeroBlock(Header)) {
      return SawHeader ? EFI_SUCCESS : EFI_VOLUME_CORRUPTED;
    }
    UINT64 Size = 0;
    if (!ChecksumHolds(Header) || !ReadNumber(Header + kSizeOffset, kSizeSize, &Size)) {
      return EFI_VOLUME_CORRUPTED;
    }
    SawHeader = TRUE;
    const UINTN DataOffset = Offset + kBlock;
    if (!Archive.Holds(DataOffset, 0) || (Size > Archive.Size() - DataOffset)) {
      return EFI_VOLUME_CORRUPTED;
    }
    const UINTN Padded = static_cast<UINTN>((Size + kBlock - 1) / kBlock * kBlock);
    const UINT8 Type = Header[kTypeOffset];

    if ((Type == 'L') || (Type == 'x')) {
      // The name of the next member: GNU's long-name block or a pax record.
      const UINT8 *Data = Bytes + DataOffset;
      if (Type == 'L') {
        LongName = reinterpret_cast<const CHAR8 *>(Data);
        LongLength = BoundedLength(Data, static_cast<UINTN>(Size));
      } else if (!FindPaxPath(Data, static_cast<UINTN>(Size), &LongName, &LongLength)) {
        LongName = nullptr;
      }
    } else {
      if ((Type == '0') || (Type == 0) || (Type == '7')) {
        Member File = {};
        File.DataOffset = DataOffset;
        File.Size = static_cast<UINTN>(Size);
        if (LongName != nullptr) {
          File.Name = LongName;
          File.NameLength = LongLength;
        } else {
          // ustar keeps a prefix for long paths; GNU's own format does not.
          static constexpr UINT8 kUstar[] = {'u', 's', 't', 'a', 'r', 0};
          BOOLEAN Posix = TRUE;
          for (UINTN Index = 0; Index < sizeof(kUstar); Index++) {
            Posix = Posix && (Header[kMagicOffset + Index] == kUstar[Index]);
          }
          if (Posix) {
            File.Prefix = reinterpret_cast<const CHAR8 *>(Header + kPrefixOffset);
            File.PrefixLength = BoundedLength(Header + kPrefixOffset, kPrefixSize);
          }
          File.Name = reinterpret_cast<const CHAR8 *>(Header + kNameOffset);
          File.NameLength = BoundedLength(Header + kNameOffset, kNameSize);
        }
        EFI_STATUS Status = Sink(File, Context);
        if (EFI_ERROR(Status)) {
          return Status;
        }
      }
      LongName = nullptr;
    }
    if (Padded > Archive.Size() - DataOffset) {
      return EFI_VOLUME_CORRUPTED;
    }
    Offset = DataOffset + Padded;
  }
  // GNU tar always ends with zero blocks; running out of bytes is a cut archive.
  return EFI_VOLUME_CORRUPTED;
}

}  // namespace Board::Tar
