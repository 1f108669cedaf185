/** @file
  Embedded-image table walk and FirmwareUpdate entries.
**/

#include "DeviceImageLayout.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
}

namespace DevFw {

BOOLEAN SameGuid(CONST EFI_GUID &A, CONST EFI_GUID &B)
{
  // Byte-wise: GUIDs inside images and variables need not be aligned.
  return CompareMem(&A, &B, sizeof(EFI_GUID)) == 0;
}

BOOLEAN IsZeroGuid(CONST EFI_GUID &Guid)
{
  for (UINT8 Byte : Zr::BytesOf(Guid)) {
    if (Byte != 0) {
      return FALSE;
    }
  }
  return TRUE;
}

EFI_STATUS FindEmbeddedImage(Zr::ByteView Capsule, CONST EmbeddedImageQuery &Query, UINTN *Offset)
{
  if (!Capsule.Holds(0, sizeof(ZR_UPDATE_IMAGE_HEADER))) {
    return EFI_INVALID_PARAMETER;
  }
  CONST auto *Header = reinterpret_cast<CONST ZR_UPDATE_IMAGE_HEADER *>(Capsule.Data());
  if (IsZeroGuid(Query.SystemFirmwareGuid) || !SameGuid(Header->Capsule.CapsuleGuid, Query.SystemFirmwareGuid)) {
    return EFI_UNSUPPORTED;
  }
  // The table and its count must lie inside the image that claims them.
  UINTN HeaderSize = Header->Capsule.HeaderSize;
  UINTN ImageSize = Header->Capsule.CapsuleImageSize;
  UINT16 Count = 0;
  if ((ImageSize > Capsule.Size()) || (HeaderSize > ImageSize) ||
      !Zr::ReadLe(Capsule.Sub(0, ImageSize), HeaderSize, &Count)) {
    return EFI_INVALID_PARAMETER;
  }
  if ((Count == 0) || (Count >= Query.MaxCount) || !Query.SizeAllowed) {
    return EFI_INVALID_PARAMETER;
  }
  Zr::ByteView Image = Capsule.Sub(0, ImageSize);
  UINTN TableBytes = ImageSize - HeaderSize;
  UINTN Position = HeaderSize + kEmbeddedImagesOffset;
  UINTN SizesSoFar = 0;
  for (UINT16 Index = 0; Index < Count; Index++) {
    if (!Image.Holds(Position, sizeof(ZR_UPDATE_IMAGE_HEADER))) {
      break;
    }
    // Entries advance by their own sizes, so a header may lie at any byte.
    ZR_UPDATE_IMAGE_HEADER Entry;
    CopyMem(&Entry, Image.Data() + Position, sizeof Entry);
    UINTN EntrySize = Entry.Capsule.CapsuleImageSize;
    if ((EntrySize < sizeof(ZR_UPDATE_IMAGE_HEADER)) || !Image.Holds(Position, EntrySize) ||
        (EntrySize >= TableBytes - SizesSoFar)) {
      break;  // a broken entry ends the walk; nothing behind it can be trusted
    }
    if (SameGuid(Entry.Capsule.CapsuleGuid, Query.EmbeddedGuid)) {
      *Offset = Position;
      return EFI_SUCCESS;
    }
    SizesSoFar += EntrySize;
    Position += EntrySize;
  }
  return EFI_NOT_FOUND;
}

CONST FirmwareUpdateEntry *FindFirmwareUpdateEntry(Zr::ByteView Variable, CONST EFI_GUID &Device)
{
  UINT32 Count = 0;
  if (!Zr::ReadLe(Variable, 0, &Count)) {
    return nullptr;
  }
  for (UINT32 Index = 0; Index < Count; Index++) {
    Zr::ByteView Row =
      Variable.Sub(kFirmwareUpdateEntriesOffset + Index * sizeof(FirmwareUpdateEntry), sizeof(FirmwareUpdateEntry));
    if (Row.Empty()) {
      return nullptr;  // the rest of the count is not in the variable
    }
    CONST auto *Entry = reinterpret_cast<CONST FirmwareUpdateEntry *>(Row.Data());
    if (SameGuid(Entry->DeviceGuid, Device)) {
      return Entry;
    }
  }
  return nullptr;
}

BOOLEAN FileNameLength(CONST FirmwareUpdateEntry &Entry, UINTN *Length)
{
  for (UINTN Index = 0; Index < sizeof(Entry.FileName); Index++) {
    if (Entry.FileName[Index] == '\0') {
      *Length = Index;
      return TRUE;
    }
  }
  return FALSE;
}

BOOLEAN IsPlainFileName(CONST CHAR8 *Name, UINTN Length)
{
  for (UINTN Index = 0; Index < Length; Index++) {
    if ((Name[Index] == '\\') || (Name[Index] == '/')) {
      return FALSE;
    }
    if ((Name[Index] == '.') && (Index + 1 < Length) && (Name[Index + 1] == '.')) {
      return FALSE;
    }
  }
  return TRUE;
}

}  // namespace DevFw
