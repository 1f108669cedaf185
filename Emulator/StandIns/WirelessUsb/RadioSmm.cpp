/** @file
  The platform's SMM receivers of the wireless and USB port options: the
  radio handler told that the radio state is final, and the keeper of the
  per-port setup strings, which copies the table and its English texts
  during the call (the texts are freed after it).

  What they receive appears in the debug log as
    ZR-RADIO smm ready-to-boot data=<d>
    ZR-USBPORT smm strings rows=<n> title=<id>
    ZR-USBPORT smm row <i> group=<g> port=<p> own=<id> advanced=<id> "<text>"
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/RadioSmmMessages.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/SmmMemLib.h>
#include <Library/SmmServicesTableLib.h>
}

namespace {

constexpr UINTN kRows = 20;
constexpr UINTN kTextCharacters = 64;

#pragma pack(push, 1)
struct PortStringEntry {
  UINT8 Group;
  UINT8 Port;
  UINT8 Reserved2[6];
  UINT64 OwnPackage;
  UINT16 OwnStringId;
  UINT16 AdvancedStringId;
  UINT8 Reserved20[4];
  UINT64 Text;
};

struct PortStringTable {
  PortStringEntry Row[kRows];
  UINT16 TitleStringId;
  UINT8 RowCount;
  UINT8 Reserved[5];
};
#pragma pack(pop)
static_assert(sizeof(PortStringEntry) == 32, "port string entry");
static_assert(sizeof(PortStringTable) == 648, "port string table");

/// The copies kept for the boot.
constinit PortStringTable mTable = {};
constinit CHAR16 mTexts[kRows][kTextCharacters] = {};

BOOLEAN ValidBuffer(CONST VOID *Buffer, CONST UINTN *Size, UINTN Needed)
{
  return (Buffer != nullptr) && (Size != nullptr) && (*Size >= Needed) &&
         SmmIsBufferOutsideSmmValid(reinterpret_cast<UINTN>(Buffer), *Size);
}

/// Copies a text from outside SMRAM, one checked character at a time.
VOID CopyText(UINT64 Address, CHAR16 (&Text)[kTextCharacters])
{
  UINTN Length = 0;
  for (; (Address != 0) && (Length + 1 < kTextCharacters); Length++) {
    UINTN At = static_cast<UINTN>(Address) + Length * sizeof(CHAR16);
    if (!SmmIsBufferOutsideSmmValid(At, sizeof(CHAR16))) {
      break;
    }
    CHAR16 Character = *reinterpret_cast<CONST CHAR16 *>(At);
    if (Character == 0) {
      break;
    }
    Text[Length] = Character;
  }
  Text[Length] = 0;
}

EFI_STATUS EFIAPI OnRadioReadyToBoot(EFI_HANDLE, CONST VOID *, VOID *CommBuffer, UINTN *CommBufferSize)
{
  if (ValidBuffer(CommBuffer, CommBufferSize, 1)) {
    DEBUG((DEBUG_INFO, "ZR-RADIO smm ready-to-boot data=%u\n", *static_cast<CONST UINT8 *>(CommBuffer)));
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI OnUsbPortStrings(EFI_HANDLE, CONST VOID *, VOID *CommBuffer, UINTN *CommBufferSize)
{
  if (!ValidBuffer(CommBuffer, CommBufferSize, sizeof(PortStringTable))) {
    return EFI_SUCCESS;
  }
  CopyMem(&mTable, CommBuffer, sizeof(mTable));
  UINTN Rows = (mTable.RowCount < kRows) ? mTable.RowCount : kRows;
  DEBUG((DEBUG_INFO, "ZR-USBPORT smm strings rows=%u title=%u\n", mTable.RowCount, mTable.TitleStringId));
  for (UINTN Row = 0; Row < Rows; Row++) {
    CONST PortStringEntry &Entry = mTable.Row[Row];
    CopyText(Entry.Text, mTexts[Row]);
    DEBUG((DEBUG_INFO, "ZR-USBPORT smm row %u group=%u port=%u own=%u advanced=%u \"%s\"\n", Row, Entry.Group,
           Entry.Port, Entry.OwnStringId, Entry.AdvancedStringId, mTexts[Row]));
  }
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI RadioSmmEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = gSmst->SmiHandlerRegister(OnRadioReadyToBoot, &gZrRadioReadyToBootSmmGuid, &Handle);
  if (!EFI_ERROR(Status)) {
    Status = gSmst->SmiHandlerRegister(OnUsbPortStrings, &gZrUsbPortStringsSmmGuid, &Handle);
  }
  return Status;
}
