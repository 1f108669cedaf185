/** @file
  Fuzz target of the PD controller image: metadata tables of both layouts,
  checksums, version records and the version byte. Records handed out must
  lie inside the payload.

  Input layout: byte 0 picks the layout (bit 0: single image), the rest is
  the payload.
**/

#include <cstddef>
#include <cstdint>

#include "PdImageLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
  if (Size < 1) {
    return 0;
  }
  BOOLEAN Single = (Data[0] & 1) != 0;
  Zr::ByteView Payload(Data + 1, Size - 1);
  constexpr PdImage::Table kTables[] = {PdImage::Table::Single, PdImage::Table::DualA, PdImage::Table::DualB};
  for (PdImage::Table Which : kTables) {
    PdImage::MetadataTable Table = PdImage::ReadTable(Payload, Which);
    (void)PdImage::ChecksumMatches(Payload, Table);
  }
  (void)PdImage::ImageChecksumsMatch(Payload, Single);
  Zr::ByteView Record = PdImage::VersionRecord(Payload, Single);
  if ((Record.Size() != 0) && ((Record.Size() != PdImage::kVersionRecordSize) || (Record.Data() < Payload.Data()) ||
                               (Record.Data() + Record.Size() > Payload.Data() + Payload.Size()))) {
    __builtin_trap();
  }
  UINT16 Version[4] = {};
  UINT16 Current[4] = {1, 2, 0, 3};
  if (PdImage::ImageVersion(Payload, Single, Version)) {
    (void)PdImage::CompareVersions(Current, Version);
    (void)PdImage::ManagerVersion(Version);
  }
  (void)PdImage::ImageVersionByte(Payload, Single);
  return 0;
}
