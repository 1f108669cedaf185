/** @file
  The PD controller image: metadata tables, checksums and version records,
  the version comparison and the codes the update flow turns results into.
  Pure functions; offsets are from the payload (288 bytes into the image),
  and every number read from the image is checked against its size.
**/

#ifndef TYPEC_PD_IMAGE_LAYOUT_H_
#define TYPEC_PD_IMAGE_LAYOUT_H_

#include <Zr/Cxx.h>

namespace PdImage {

constexpr UINT16 kTableSignature = 0x4359;
constexpr UINTN kVersionRecordOffset = 216;
constexpr UINTN kVersionRecordSize = 16;
constexpr UINTN kMaxImageSize = 0x200000;
constexpr UINTN kMinPayloadAfterHeader = 1024;

enum class Table { Single, DualA, DualB };

struct MetadataTable {
  BOOLEAN Signed;  ///< signature 0x4359 present
  UINTN Start;     ///< where the image begins; 0 without a signature
  UINT32 Count;    ///< bytes the checksum covers
  UINT8 Checksum;
  BOOLEAN Readable;  ///< the fields lie inside the payload
};

MetadataTable ReadTable(Zr::ByteView Payload, Table Which);

/// The negated byte sum of Count bytes from the table's start equals its
/// checksum byte. FALSE when those bytes leave the payload.
BOOLEAN ChecksumMatches(Zr::ByteView Payload, const MetadataTable &Table);

/// Checksums of the one image (single) or of both images (two-image).
BOOLEAN ImageChecksumsMatch(Zr::ByteView Payload, BOOLEAN SingleImage);

/// The 16-byte version record of the single image or of table B's image;
/// empty when it does not lie inside the payload.
Zr::ByteView VersionRecord(Zr::ByteView Payload, BOOLEAN SingleImage);

/// Version[0] major, [1] minor, [2] 0, [3] the third number; FALSE without
/// a record.
BOOLEAN ImageVersion(Zr::ByteView Payload, BOOLEAN SingleImage, UINT16 (&Version)[4]);

/// Byte 15 of the second image's record for two-image controllers, else 0.
UINT8 ImageVersionByte(Zr::ByteView Payload, BOOLEAN SingleImage);

enum class Order { Newer, Older, Same };

/// Words 0, 1 and 2, in that order; the first difference decides.
Order CompareVersions(CONST UINT16 (&Current)[4], CONST UINT16 (&New)[4]);

/// (BCD(Version[0]) << 8) | BCD(Version[1]) for the update manager.
UINT32 ManagerVersion(CONST UINT16 (&Version)[4]);

/// ESRT last-attempt status of an update result.
UINT32 LastAttemptStatus(EFI_STATUS Status);

/// Info string id for a detail code (5, the empty string, for others).
UINT16 DetailInfoStringId(UINT32 DetailCode);

}  // namespace PdImage

#endif
