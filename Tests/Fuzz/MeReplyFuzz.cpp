/** @file
  Fuzz target of the ME's answers: every reply parser takes the whole input
  as a reply, the progress bits take its first dword. What a parser hands
  back must stay within the stated limits.
**/

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "MeReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
  Zr::ByteView Reply(Data, Size);
  MeImage::MeVersion Version = {};
  (void)MeReply::ParseImageVersion(Reply, &Version);
  UINT32 Rule = 0, ResetType = 0;
  (void)MeReply::ParseMkhiRule(Reply, &Rule);
  UINT8 First = 0, HubVersion = 0;
  (void)MeReply::ParseSensorHub(Reply, &First, &HubVersion);
  (void)MeReply::ParseFileWrite(Reply);
  (void)MeReply::ParseStart(Reply);
  (void)MeReply::ParseData(Reply);
  (void)MeReply::ParseEnd(Reply, &ResetType);

  MeImage::ListedPartition Listed[MeReply::kMaxListedPartitions];
  UINTN Count = 0;
  if ((MeReply::ParseGetInfo(Reply, Listed, &Count) == MeClient::kOk) && (Count > MeReply::kMaxListedPartitions)) {
    __builtin_trap();
  }

  UINT32 Hfsts2 = 0, Percent = 0;
  memcpy(&Hfsts2, Data, (Size < sizeof Hfsts2) ? Size : sizeof Hfsts2);
  if (MeReply::UpdateInProgress(Hfsts2, &Percent) && (Percent > 100)) {
    __builtin_trap();
  }
  (void)MeReply::VersionDword(Version);
  (void)MeReply::MapFirmwareUpdateStatus(Hfsts2);
  (void)MeReply::MapMkhiResult(Hfsts2);
  (void)MeReply::MapSensorHubStatus(Hfsts2);
  return 0;
}
