/** @file
  Classification of camera flash images and the identity they carry. Every
  read is bounded by the image: an image too short for the offsets that its
  format reads cannot be an image of that format and is refused.
**/

#include "CameraImageFormat.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
}

namespace Camera {

namespace {

BOOLEAN ByteIs(Zr::ByteView Data, UINTN Offset, UINT8 Value)
{
  return (Offset < Data.Size()) && (Data[Offset] == Value);
}

BOOLEAN BytesAre(Zr::ByteView Data, UINTN Offset, const char *Text, UINTN Length)
{
  if (!Data.Holds(Offset, Length)) {
    return FALSE;
  }
  for (UINTN Index = 0; Index < Length; Index++) {
    if (Data[Offset + Index] != static_cast<UINT8>(Text[Index])) {
      return FALSE;
    }
  }
  return TRUE;
}

BOOLEAN ReadBe16(Zr::ByteView Data, UINTN Offset, UINT16 *Value)
{
  if (!Data.Holds(Offset, 2)) {
    return FALSE;
  }
  *Value = static_cast<UINT16>((Data[Offset] << 8) | Data[Offset + 1]);
  return TRUE;
}

BOOLEAN IdentityAt(Zr::ByteView Data, UINTN Offset, CameraImageIdentity *Identity)
{
  return Zr::ReadLe(Data, Offset, &Identity->VendorId) && Zr::ReadLe(Data, Offset + 2, &Identity->ProductId) &&
         Zr::ReadLe(Data, Offset + 4, &Identity->DeviceRelease);
}

BOOLEAN PatternAt(Zr::ByteView Data, UINTN Offset, CONST UINT8 *Pattern, CONST UINT8 *Alternative)
{
  if (!Data.Holds(Offset, 8)) {
    return FALSE;
  }
  for (UINTN Index = 0; Index < 8; Index++) {
    UINT8 Byte = Data[Offset + Index];
    if ((Byte != Pattern[Index]) && ((Alternative == nullptr) || (Byte != Alternative[Index]))) {
      return FALSE;
    }
  }
  return TRUE;
}

constexpr UINT8 kUsb3Descriptor[8] = {0x12, 0x01, 0x00, 0x03, 0xEF, 0x02, 0x01, 0x09};
constexpr UINT8 kUsb2Descriptor[8] = {0x12, 0x01, 0x00, 0x02, 0xEF, 0x02, 0x01, 0x40};
constexpr UINT8 kUsb2DescriptorAlt[8] = {0x12, 0x01, 0x01, 0x02, 0xEF, 0x02, 0x01, 0x40};

/// Formats g, h, i, l: a pointer chain from the header at offset 4.
EFI_STATUS IdentityByPointers(Zr::ByteView Image, UINTN PointerOffset, CameraImageIdentity *Identity)
{
  UINT16 Header = 0;
  UINT16 Pointer = 0;
  if (!ReadBe16(Image, 4, &Header) || !ReadBe16(Image, static_cast<UINTN>(Header) + PointerOffset, &Pointer) ||
      !IdentityAt(Image, static_cast<UINTN>(Pointer) + 10, Identity)) {
    return EFI_UNSUPPORTED;
  }
  return EFI_SUCCESS;
}

EFI_STATUS IdentityOfK(Zr::ByteView Image, CameraImageIdentity *Identity)
{
  UINTN Base = 0;
  CameraImageIdentity Upper = {};
  if (!BytesAre(Image, 0x100, "DZ", 2) && BytesAre(Image, 0x100, "CY", 2) && BytesAre(Image, 0x7000, "CY", 2) &&
      BytesAre(Image, 0x8100, "DZ", 2)) {
    Base = 0x8000;
    if (!IdentityAt(Image, 0x7028, &Upper)) {
      return EFI_UNSUPPORTED;
    }
  }
  if (BytesAre(Image, Base + 0x2000, "ZAMO", 4)) {
    if (Base != 0) {
      *Identity = Upper;
      return EFI_SUCCESS;
    }
    CameraImageIdentity Marked = {};
    if (IdentityAt(Image, 0x2088, &Marked) && (Marked.VendorId != 0) && (Marked.ProductId != 0) &&
        (Marked.DeviceRelease != 0)) {
      *Identity = Marked;
      return EFI_SUCCESS;
    }
  }
  if (Base + 0xFA >= Image.Size()) {
    return EFI_UNSUPPORTED;
  }
  BOOLEAN Second = Image[Base + 0xFA] >= 1;
  return FindUsb2CameraDescriptor(Image, Base, Base + 0x5000, Second, Identity) ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

EFI_STATUS IdentityOfN(Zr::ByteView Image, CameraImageIdentity *Identity)
{
  UINT8 Kind = 0;
  UINTN Base = (!EFI_ERROR(GetCameraImageKind(Image, 0x10000, &Kind)) && (Kind == kKindBankImage)) ? 0x3000 : 0;
  BOOLEAN Found = FALSE;
  UINT32 Marker = 0;
  if (ReadBe32(Image, 0x128, Base, &Marker) && BytesAre(Image, Base + Marker, "ZAMO", 4) &&
      IdentityAt(Image, Base + 0x88, Identity)) {
    Found = TRUE;
  }
  if (Base + 0xFA < Image.Size()) {
    BOOLEAN Second = Image[Base + 0xFA] != 1;
    CameraImageIdentity Searched = {};
    if (FindUsb2CameraDescriptor(Image, 0, 0x10000, Second, &Searched)) {
      *Identity = Searched;
      Found = TRUE;
    }
  }
  return Found ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

}  // namespace

UINT32 SwapBytes32Of(UINT32 Value)
{
  return SwapBytes32(Value);
}

BOOLEAN ReadBe32(Zr::ByteView Data, UINTN Offset, UINTN Base, UINT32 *Value)
{
  if ((Base > MAX_UINTN - Offset) || !Data.Holds(Base + Offset, 4)) {
    return FALSE;
  }
  CONST UINT8 *Bytes = Data.Data() + Base + Offset;
  *Value = (static_cast<UINT32>(Bytes[0]) << 24) | (static_cast<UINT32>(Bytes[1]) << 16) |
           (static_cast<UINT32>(Bytes[2]) << 8) | Bytes[3];
  return TRUE;
}

BOOLEAN FindUsb2CameraDescriptor(Zr::ByteView Data, UINTN From, UINTN To, BOOLEAN Second, CameraImageIdentity *Identity)
{
  BOOLEAN HaveFirst = FALSE;
  CameraImageIdentity First = {};
  for (UINTN Offset = From; (Offset < To) && Data.Holds(Offset, 14); Offset++) {
    if (!PatternAt(Data, Offset, kUsb2Descriptor, kUsb2DescriptorAlt)) {
      continue;
    }
    CameraImageIdentity Match = {};
    IdentityAt(Data, Offset + 8, &Match);
    if (!HaveFirst) {
      HaveFirst = TRUE;
      First = Match;
      if (!Second) {
        break;
      }
      continue;
    }
    *Identity = Match;
    return TRUE;
  }
  if (HaveFirst) {
    *Identity = First;
  }
  return HaveFirst;
}

CHAR8 DetectCameraImageFormat(Zr::ByteView Image)
{
  if (ByteIs(Image, 0x100, 0x95) && ByteIs(Image, 0x101, 0x27)) {
    return 'n';
  }
  if (ByteIs(Image, 0, 0x89) && (ByteIs(Image, 1, 0x19) || ByteIs(Image, 1, 0x1B))) {
    return 'l';
  }
  if (BytesAre(Image, 0x0B, "2630", 4)) {
    return 'j';
  }
  if (Image.Holds(0, 11)) {
    BOOLEAN HeadSet = (Image[0] != 0xFF) && (Image[1] != 0xFF) && (Image[2] != 0xFF) && (Image[3] != 0xFF);
    BOOLEAN GapBlank = TRUE;
    for (UINTN Offset = 6; Offset <= 10; Offset++) {
      GapBlank = GapBlank && (Image[Offset] == 0xFF);
    }
    if (HeadSet && GapBlank) {
      return 'j';
    }
  }
  if (ByteIs(Image, 0, 0x89)) {
    if (ByteIs(Image, 1, 0x17) || ByteIs(Image, 1, 0x18)) {
      return 'g';
    }
    if (ByteIs(Image, 1, 0x16)) {
      return ByteIs(Image, 0x6781, 0x12) ? 'e' : 'h';
    }
    if (ByteIs(Image, 1, 0x26)) {
      return 'i';
    }
  }
  if (ByteIs(Image, 0x8000, 0x12)) {
    return 'c';
  }
  if (ByteIs(Image, 0xB701, 0x12)) {
    return 'd';
  }
  if (ByteIs(Image, 0x6781, 0x12)) {
    return 'e';
  }
  if (BytesAre(Image, 0x100, "CY", 2) ||
      (ByteIs(Image, 0x100, 0) && ByteIs(Image, 0x101, 0) && BytesAre(Image, 0x6100, "CY", 2)) ||
      BytesAre(Image, 0x100, "DZ", 2)) {
    return 'k';
  }
  return 'o';
}

EFI_STATUS ParseCameraImageHeader(Zr::ByteView Image, CameraImageIdentity *Identity)
{
  if (Identity == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *Identity = {};
  switch (DetectCameraImageFormat(Image)) {
  case 'd': return IdentityAt(Image, 0xB70A, Identity) ? EFI_SUCCESS : EFI_UNSUPPORTED;
  case 'e':
    if (!(ByteIs(Image, 0, 0x89) && ByteIs(Image, 1, 0x16))) {
      return EFI_LOAD_ERROR;
    }
    return IdentityAt(Image, 0x678A, Identity) ? EFI_SUCCESS : EFI_UNSUPPORTED;
  case 'g':
  case 'h':
  case 'l': return IdentityByPointers(Image, 0x16, Identity);
  case 'i': return IdentityByPointers(Image, 0x1A, Identity);
  case 'j':
    for (UINTN Offset = 0x1000; Offset < 0x5000; Offset++) {
      if (PatternAt(Image, Offset, kUsb3Descriptor, nullptr)) {
        return IdentityAt(Image, Offset + 8, Identity) ? EFI_SUCCESS : EFI_UNSUPPORTED;
      }
    }
    return IdentityByPointers(Image, 0x1A, Identity);
  case 'k': return IdentityOfK(Image, Identity);
  case 'n': return IdentityOfN(Image, Identity);
  case 'c': return EFI_LOAD_ERROR;
  default: return EFI_UNSUPPORTED;
  }
}

EFI_STATUS GetCameraImageKind(Zr::ByteView Data, UINTN Size, UINT8 *Kind)
{
  if (Kind == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (ByteIs(Data, 0, 0x95) && ByteIs(Data, 1, 0x28)) {
    if ((Size > kKindSizeLimit) || !ByteIs(Data, 7, 0xFF)) {
      *Kind = kKindBankImage;
    } else {
      *Kind = kKindBankTable;
    }
    return EFI_SUCCESS;
  }
  if (ByteIs(Data, 0x100, 0x95) && ByteIs(Data, 0x101, 0x27) && Data.Holds(0x124, 4)) {
    BOOLEAN Zero = (Data[0x124] | Data[0x125] | Data[0x126] | Data[0x127]) == 0;
    *Kind = Zero ? kKindRegion1 : kKindRegion0;
    return EFI_SUCCESS;
  }
  return EFI_UNSUPPORTED;
}

EFI_STATUS CheckCameraImageKind(Zr::ByteView Image, UINT64 *BankStart)
{
  UINT8 Kind = 0;
  EFI_STATUS Status = GetCameraImageKind(Image, Image.Size(), &Kind);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (BankStart != nullptr) {
    *BankStart = 0;
  }
  if (Kind != kKindBankImage) {
    return EFI_SUCCESS;
  }
  if (!Image.Holds(0, kBankTableSize)) {
    return EFI_UNSUPPORTED;
  }
  UINT8 Header[kBankTableSize];
  CopyMem(Header, Image.Data(), sizeof Header);
  if (!SwapBankTableHeader(Header)) {
    return EFI_UNSUPPORTED;
  }
  const BankTableHeader &Table = *reinterpret_cast<const BankTableHeader *>(Header);
  UINT8 Bank = (Table.CurrentBank == kNoBank) ? 0 : Table.CurrentBank;
  if (Bank >= MIN(Table.BankCount, kMaxBanks)) {
    return EFI_UNSUPPORTED;
  }
  if (BankStart != nullptr) {
    *BankStart = Table.Banks[Bank].Start;
  }
  return EFI_SUCCESS;
}

BOOLEAN SwapBankTableHeader(UINT8 *Header)
{
  BankTableHeader &Table = *reinterpret_cast<BankTableHeader *>(Header);
  UINT8 First = Table.Magic[0];
  Table.Magic[0] = Table.Magic[1];
  Table.Magic[1] = First;
  Table.BootVersion = SwapBytes32(Table.BootVersion);
  UINT8 Count = MIN(Table.BankCount, kMaxBanks);
  for (UINT8 Bank = 0; Bank < Count; Bank++) {
    Table.Banks[Bank].Version = SwapBytes32(Table.Banks[Bank].Version);
    Table.Banks[Bank].Start = SwapBytes32(Table.Banks[Bank].Start);
    Table.Banks[Bank].Flags = SwapBytes32(Table.Banks[Bank].Flags);
  }
  return (Table.BankCount != 0) && (Table.BankCount <= kMaxBanks);
}

}  // namespace Camera
