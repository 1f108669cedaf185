/** @file
  Result codes of the ME update client. 0 is success; callers outside the
  client only tell success from failure and turn the rest into
  EFI_DEVICE_ERROR.
**/

#ifndef ENGINE_REFLASH_ME_CLIENT_CODES_H_
#define ENGINE_REFLASH_ME_CLIENT_CODES_H_

#include <Uefi.h>

namespace MeClient {

using Code = UINT32;

enum : Code {
  kOk = 0,
  kInvalidArgument = 3,  ///< also an ME status missing from its table
  kOutOfMemory = 5,
  kTransportFailed = 23,
  kClientNotFound = 28,
  kDisconnectFailed = 29,
  kFlowControlFailed = 32,
  kMessageTooLarge = 35,
  kCopyTargetTooSmall = 40,
  kConfigReadFailed = 51,
  kWrongLength = 240,
  kWrongCommand = 325,
  kPartitionNotFound = 326,
  kNoPartitionTable = 327,
  kMissingName = 330,
  kNotListedByMe = 331,
  kImageTooSmall = 505,
  kBrokenLayout = 506,
  kNotFtpr = 507,
  kNotUpdatableAlone = 508,
  kRequiredMissing = 509,
  kTooManyPartitions = 510,
  kManifestMissing = 512,
  kExtensionOutside = 513,
  kFileWriteRefused = 521,
};

}  // namespace MeClient

#endif
