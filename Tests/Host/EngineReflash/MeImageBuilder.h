/** @file
  Builds ME firmware images for the tests: code partitions with a manifest
  and a partition-info extension, and full images with a flash partition
  table. Every field can be spoiled afterwards through Bytes.
**/

#ifndef TESTS_ENGINE_REFLASH_ME_IMAGE_BUILDER_H_
#define TESTS_ENGINE_REFLASH_ME_IMAGE_BUILDER_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace MeTestImage {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes &B, size_t Offset, uint32_t Value)
{
  if (B.size() < Offset + 4) {
    B.resize(Offset + 4);
  }
  for (int I = 0; I < 4; I++) {
    B[Offset + I] = static_cast<uint8_t>(Value >> (8 * I));
  }
}

inline void Put16(Bytes &B, size_t Offset, uint16_t Value)
{
  if (B.size() < Offset + 2) {
    B.resize(Offset + 2);
  }
  B[Offset] = static_cast<uint8_t>(Value);
  B[Offset + 1] = static_cast<uint8_t>(Value >> 8);
}

inline uint32_t Name(const char *Text)
{
  return uint32_t(uint8_t(Text[0])) | uint32_t(uint8_t(Text[1])) << 8 | uint32_t(uint8_t(Text[2])) << 16 |
         uint32_t(uint8_t(Text[3])) << 24;
}

struct Version {
  uint16_t Major, Minor, Hotfix, Build;
};

/// Offsets inside a built code partition.
constexpr size_t kDirectoryEntry = 16;
constexpr size_t kManifest = 64;
constexpr size_t kManifestSize = 256;
constexpr size_t kExtension = kManifest + 128;

/// "$CPD" with one entry "NAME.man" pointing at a 256-byte "$MN2" manifest
/// whose partition-info extension gives the partition's size and instance;
/// Body bytes of payload follow.
inline Bytes CodePartition(const char *PartitionName, Version V, uint32_t Instance = 1, size_t Body = 64)
{
  Bytes B(kManifest + kManifestSize + Body, 0);
  Put32(B, 0, 0x44504324);
  Put32(B, 4, 1);
  B[10] = 16;
  Put32(B, 12, Name(PartitionName));
  std::memcpy(&B[kDirectoryEntry], PartitionName, 4);
  std::memcpy(&B[kDirectoryEntry + 4], ".man", 4);
  Put32(B, kDirectoryEntry + 12, kManifest);
  Put32(B, kDirectoryEntry + 16, kManifestSize);
  Put32(B, kManifest + 4, 32);                  // header: 128 bytes
  Put32(B, kManifest + 24, kManifestSize / 4);  // manifest size in dwords
  Put32(B, kManifest + 28, 0x324E4D24);
  Put16(B, kManifest + 36, V.Major);
  Put16(B, kManifest + 38, V.Minor);
  Put16(B, kManifest + 40, V.Hotfix);
  Put16(B, kManifest + 42, V.Build);
  Put32(B, kExtension, 22);
  Put32(B, kExtension + 4, 128);  // fills the manifest
  Put32(B, kExtension + 12, static_cast<uint32_t>(B.size()));
  Put32(B, kExtension + 24, Instance);
  for (size_t I = kManifest + kManifestSize; I < B.size(); I++) {
    B[I] = static_cast<uint8_t>(I * 7 + Name(PartitionName));
  }
  return B;
}

struct Partition {
  const char *Name;
  Bytes Data;
};

constexpr size_t kFptEntries = 48;

/// "$FPT" at 16 with one 32-byte entry per partition from 48; the partitions
/// follow the table in order, then Trailer (free-standing code partitions).
inline Bytes FullImage(const std::vector<Partition> &Partitions, const Bytes &Trailer = {})
{
  Bytes B(kFptEntries + 32 * Partitions.size(), 0);
  Put32(B, 16, 0x54504624);
  Put32(B, 20, static_cast<uint32_t>(Partitions.size()));
  size_t Offset = B.size();
  for (size_t I = 0; I < Partitions.size(); I++) {
    Put32(B, kFptEntries + 32 * I, Name(Partitions[I].Name));
    Put32(B, kFptEntries + 32 * I + 8, static_cast<uint32_t>(Offset));
    Put32(B, kFptEntries + 32 * I + 12, static_cast<uint32_t>(Partitions[I].Data.size()));
    Offset += Partitions[I].Data.size();
  }
  for (const Partition &P : Partitions) {
    B.insert(B.end(), P.Data.begin(), P.Data.end());
  }
  B.insert(B.end(), Trailer.begin(), Trailer.end());
  return B;
}

inline Bytes Concat(std::vector<Bytes> Parts)
{
  Bytes Out;
  for (const Bytes &P : Parts) {
    Out.insert(Out.end(), P.begin(), P.end());
  }
  return Out;
}

/// The three partitions every full update needs, at version V.
inline std::vector<Partition> RequiredPartitions(Version V)
{
  return {{"FTPR", CodePartition("FTPR", V)}, {"NFTP", CodePartition("NFTP", V)}, {"RBEP", CodePartition("RBEP", V)}};
}

}  // namespace MeTestImage

#endif
