/** @file
  The SMBIOS tables as debug-log lines, for dmidecode on the host:
    ZR-SMBIOS-DUMP entry <hex>       the entry point structure
    ZR-SMBIOS-DUMP table <offset> <hex>  the structure table, 32 bytes a line
**/

#include "BoardPlatformDxe.h"

extern "C" {
#include <Guid/SmBios.h>
#include <IndustryStandard/SmBios.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiLib.h>
}

namespace {

constexpr UINTN kBytesPerLine = 32;

VOID DumpBytes(const CHAR8 *Label, UINTN Offset, const UINT8 *Bytes, UINTN Count, BOOLEAN WithOffset)
{
  constexpr CHAR8 kHex[] = "0123456789abcdef";
  CHAR8 Line[2 * kBytesPerLine + 1] = {};
  for (UINTN Index = 0; Index < Count; Index++) {
    Line[2 * Index] = kHex[Bytes[Index] >> 4];
    Line[2 * Index + 1] = kHex[Bytes[Index] & 0xF];
  }
  if (WithOffset) {
    DEBUG((DEBUG_INFO, "ZR-SMBIOS-DUMP %a %05x %a\n", Label, (UINT32)Offset, Line));
  } else {
    DEBUG((DEBUG_INFO, "ZR-SMBIOS-DUMP %a %a\n", Label, Line));
  }
}

}  // namespace

VOID DumpSmbiosTables()
{
  VOID *Entry = nullptr;
  const UINT8 *Table = nullptr;
  UINTN TableSize = 0;
  UINTN EntrySize = 0;
  if (!EFI_ERROR(EfiGetSystemConfigurationTable(&gEfiSmbios3TableGuid, &Entry)) && (Entry != nullptr)) {
    auto *Entry3 = static_cast<SMBIOS_TABLE_3_0_ENTRY_POINT *>(Entry);
    EntrySize = Entry3->EntryPointLength;
    Table = reinterpret_cast<const UINT8 *>(static_cast<UINTN>(Entry3->TableAddress));
    TableSize = Entry3->TableMaximumSize;
  } else if (!EFI_ERROR(EfiGetSystemConfigurationTable(&gEfiSmbiosTableGuid, &Entry)) && (Entry != nullptr)) {
    auto *Entry2 = static_cast<SMBIOS_TABLE_ENTRY_POINT *>(Entry);
    EntrySize = Entry2->EntryPointLength;
    Table = reinterpret_cast<const UINT8 *>(static_cast<UINTN>(Entry2->TableAddress));
    TableSize = Entry2->TableLength;
  }
  if ((Table == nullptr) || (EntrySize == 0) || (EntrySize > kBytesPerLine)) {
    DEBUG((DEBUG_INFO, "ZR-SMBIOS-DUMP none\n"));
    return;
  }
  DumpBytes("entry", 0, static_cast<const UINT8 *>(Entry), EntrySize, FALSE);
  for (UINTN Offset = 0; Offset < TableSize; Offset += kBytesPerLine) {
    DumpBytes("table", Offset, Table + Offset, MIN(kBytesPerLine, TableSize - Offset), TRUE);
  }
  DEBUG((DEBUG_INFO, "ZR-SMBIOS-DUMP end %u\n", (UINT32)TableSize));
}
