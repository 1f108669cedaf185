/** @file
  fw_cfg through the selector port 0x510 and the data port 0x511.
**/

#include <Zr/Cxx.h>

#include "FwCfgPorts.h"

extern "C" {
#include <Library/IoLib.h>
}

namespace Zr::Probe {

namespace {

constexpr UINTN kSelectorPort = 0x510;
constexpr UINTN kDataPort = 0x511;
constexpr UINT16 kSignatureItem = 0x0000;
constexpr UINT16 kFileDirectoryItem = 0x0019;
constexpr UINT8 kSignature[] = {'Q', 'E', 'M', 'U'};

#pragma pack(push, 1)
/// One entry of the file directory; numbers are big-endian.
struct FileEntry {
  UINT8 Size[4];
  UINT8 Select[2];
  UINT8 Reserved[2];
  CHAR8 Name[56];
};
#pragma pack(pop)
static_assert(sizeof(FileEntry) == 64);

VOID Select(UINT16 Item)
{
  IoWrite16(kSelectorPort, Item);
}

VOID ReadBytes(VOID *Buffer, UINTN Size)
{
  UINT8 *Bytes = static_cast<UINT8 *>(Buffer);
  for (UINTN Index = 0; Index < Size; Index++) {
    Bytes[Index] = IoRead8(kDataPort);
  }
}

UINT32 BigEndian32(const UINT8 (&Bytes)[4])
{
  return (static_cast<UINT32>(Bytes[0]) << 24) | (static_cast<UINT32>(Bytes[1]) << 16) |
         (static_cast<UINT32>(Bytes[2]) << 8) | Bytes[3];
}

BOOLEAN SameName(const CHAR8 (&Entry)[56], CONST CHAR8 *Name)
{
  for (UINTN Index = 0; Index < sizeof(Entry); Index++) {
    if (Entry[Index] != Name[Index]) {
      return FALSE;
    }
    if (Name[Index] == '\0') {
      return TRUE;
    }
  }
  return FALSE;  // an entry name fills all 56 bytes without its terminator
}

}  // namespace

BOOLEAN ReadFwCfgFile(CONST CHAR8 *Name, CHAR8 *Buffer, UINTN Capacity, UINTN *Size)
{
  UINT8 Signature[sizeof(kSignature)];
  Select(kSignatureItem);
  ReadBytes(Signature, sizeof(Signature));
  for (UINTN Index = 0; Index < sizeof(kSignature); Index++) {
    if (Signature[Index] != kSignature[Index]) {
      return FALSE;  // no fw_cfg here
    }
  }

  UINT8 CountBytes[4];
  Select(kFileDirectoryItem);
  ReadBytes(CountBytes, sizeof(CountBytes));
  UINT32 Count = BigEndian32(CountBytes);
  for (UINT32 Index = 0; Index < Count; Index++) {
    FileEntry Entry;
    ReadBytes(&Entry, sizeof(Entry));
    if (!SameName(Entry.Name, Name)) {
      continue;
    }
    UINT32 Length = BigEndian32(Entry.Size);
    if (Length > Capacity) {
      return FALSE;
    }
    Select(static_cast<UINT16>((Entry.Select[0] << 8) | Entry.Select[1]));
    ReadBytes(Buffer, Length);
    *Size = Length;
    return TRUE;
  }
  return FALSE;
}

}  // namespace Zr::Probe
