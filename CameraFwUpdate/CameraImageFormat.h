/** @file
  Camera flash images for the direct update: format by signature bytes, the
  USB identity the image gives the camera, the image kind and the bank
  table that heads kind 2 and 3 images and flash sector 0.
**/

#ifndef CAMERA_IMAGE_FORMAT_H_
#define CAMERA_IMAGE_FORMAT_H_

#include <Zr/Cxx.h>

namespace Camera {

struct CameraImageIdentity {
  UINT16 VendorId;
  UINT16 ProductId;
  UINT16 DeviceRelease;
};

#pragma pack(push, 1)
struct BankEntry {
  UINT32 Version;
  UINT32 Start;
  UINT32 Flags;  ///< low byte 0: not writable
  UINT8 Digest[32];
};
struct BankTableHeader {
  UINT8 Magic[2];
  UINT32 BootVersion;
  UINT8 BankCount;
  UINT8 CurrentBank;
  UINT8 PreviousBank;
  UINT8 ImageFlags[3];  ///< ImageFlags[2] == 1 selects the wide erase range
  BankEntry Banks[2];
};
#pragma pack(pop)
static_assert(sizeof(BankEntry) == 44, "bank entry");
static_assert(sizeof(BankTableHeader) == 100, "bank table header");
static_assert(OFFSET_OF(BankTableHeader, Banks) == 12, "banks at 12");

constexpr UINT8 kNoBank = 0xFF;
constexpr UINT8 kMaxBanks = 2;
constexpr UINTN kBankTableSize = sizeof(BankTableHeader);
constexpr UINTN kKindSizeLimit = 0x3000;

enum : UINT8 {
  kKindRegion0 = 0,
  kKindRegion1 = 1,
  kKindBankTable = 2,
  kKindBankImage = 3,
};

/// One letter: c, d, e, g, h, i, j, k, l, n, or o (not recognised).
CHAR8 DetectCameraImageFormat(Zr::ByteView Image);
EFI_STATUS ParseCameraImageHeader(Zr::ByteView Image, CameraImageIdentity *Identity);

/// Kind of an image or of flash sector 0; Size is the length the rules test,
/// the bytes read come from Data only.
EFI_STATUS GetCameraImageKind(Zr::ByteView Data, UINTN Size, UINT8 *Kind);
EFI_STATUS CheckCameraImageKind(Zr::ByteView Image, UINT64 *BankStart);

/// Converts the big-endian fields of a bank table in place (either way).
/// FALSE when its bank count is outside the table.
BOOLEAN SwapBankTableHeader(UINT8 *Header);

/// The big-endian word at Data[Base + Offset]; FALSE when it does not fit.
BOOLEAN ReadBe32(Zr::ByteView Data, UINTN Offset, UINTN Base, UINT32 *Value);
UINT32 SwapBytes32Of(UINT32 Value);

/// USB 2 device descriptor of a video camera (class EF/02/01, packet size 64)
/// in Data[From, To): the first (Second FALSE) or the second match, else
/// the first; FALSE when there is none.
BOOLEAN FindUsb2CameraDescriptor(Zr::ByteView Data, UINTN From, UINTN To, BOOLEAN Second,
                                 CameraImageIdentity *Identity);

}  // namespace Camera

#endif
