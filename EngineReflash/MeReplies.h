/** @file
  Answers of the ME's clients (MKHI, firmware update, file and sensor-hub
  clients), the status tables that turn ME statuses into client codes, the
  host firmware status bits and the version dword. Pure functions: a reply
  is outside input and each field is checked before it is read.
**/

#ifndef ENGINE_REFLASH_ME_REPLIES_H_
#define ENGINE_REFLASH_ME_REPLIES_H_

#include <Zr/Cxx.h>

#include "MeClientCodes.h"
#include "MeImageLayout.h"

namespace MeReply {

/// Most partitions a GET_INFO answer may list.
constexpr UINTN kMaxListedPartitions = 20;
constexpr UINTN kGetInfoReplySize = 1000;
constexpr UINTN kImageVersionReplySize = 96;
constexpr UINTN kRuleReplyMinSize = 13;
constexpr UINTN kFileWriteReplySize = 8;
constexpr UINTN kStartReplySize = 24;
constexpr UINTN kDataReplySize = 8;
constexpr UINTN kEndReplySize = 28;

/// MKHI header fields.
constexpr UINT32 MkhiHeader(UINT8 Group, UINT8 Command)
{
  return static_cast<UINT32>(Group) | (static_cast<UINT32>(Command) << 8);
}

MeClient::Code MapFirmwareUpdateStatus(UINT32 MeStatus);
MeClient::Code MapMkhiResult(UINT32 MeResult);
MeClient::Code MapSensorHubStatus(UINT32 MeStatus);

MeClient::Code ParseImageVersion(Zr::ByteView Reply, MeImage::MeVersion *Version);
MeClient::Code ParseMkhiRule(Zr::ByteView Reply, UINT32 *Rule);
MeClient::Code ParseSensorHub(Zr::ByteView Reply, UINT8 *First, UINT8 *Version);
MeClient::Code ParseFileWrite(Zr::ByteView Reply);
MeClient::Code ParseGetInfo(Zr::ByteView Reply, MeImage::ListedPartition (&Listed)[kMaxListedPartitions], UINTN *Count);
MeClient::Code ParseStart(Zr::ByteView Reply);
MeClient::Code ParseData(Zr::ByteView Reply);

/// The END answer: its status is the outcome of the whole update.
MeClient::Code ParseEnd(Zr::ByteView Reply, UINT32 *ResetType);

/// TRUE while HFSTS2 says the update runs; *Percent then is its progress.
BOOLEAN UpdateInProgress(UINT32 Hfsts2, UINT32 *Percent);

/// Four BCD digits of Value; 0 above 9999.
UINT16 DecimalToBcd16(UINT16 Value);

/// Major << 24 | Hotfix << 16 | Build / 100 << 8 | Build % 100 (low bytes).
UINT32 VersionDword(const MeImage::MeVersion &Version);

BOOLEAN SameVersion(const MeImage::MeVersion &A, const MeImage::MeVersion &B);

}  // namespace MeReply

#endif
