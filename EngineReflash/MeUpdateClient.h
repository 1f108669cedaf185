/** @file
  EngineReflash's client of the ME: HECI bus connections to ME clients, the
  firmware-update client (full and partial updates, status), MKHI (versions,
  the local-update rule) and the file client of the sensor hub. Every call
  answers a client code (0 = success).
**/

#ifndef ENGINE_REFLASH_ME_UPDATE_CLIENT_H_
#define ENGINE_REFLASH_ME_UPDATE_CLIENT_H_

#include <Zr/Cxx.h>

#include "MeClientCodes.h"
#include "MeImageLayout.h"

extern "C" {
#include <Protocol/MeInterface.h>
}

namespace MeClient {

/// ME clients by selector.
enum Selector : UINT8 {
  kFileClient = 13,
  kMkhiClient = 20,
  kSensorHubClient = 21,
  kFirmwareUpdateClient = 23,
};

struct Connection {
  EFI_GUID Guid;
  UINT8 ProtocolVersion;
  UINT8 MeAddress;
  UINT32 MaxMessageLength;
  BOOLEAN Fixed;
  BOOLEAN Connected;
};

/// Progress of the image transfer: Done of Total.
using ProgressCallback = VOID (*)(UINTN Done, UINTN Total);

/// The ME's message interface, located on first use and kept; NULL without one.
ZR_ME_INTERFACE_PROTOCOL *MeInterface();

Code ConnectMeClient(UINT8 Selector, Connection *Client);
Code DisconnectMeClient(Connection *Client);
Code SendToMeClient(Connection *Client, Zr::ByteView Message);
Code ReceiveFromMeClient(Connection *Client, Zr::MutableByteView Buffer, UINTN *Length);

/// Connect, send, receive at least MinReply bytes, always disconnect.
Code TransactWithMeClient(UINT8 Selector, Zr::ByteView Request, Zr::MutableByteView Reply, UINTN MinReply,
                          UINTN *Length);

Code GetPartitionVersion(UINT32 Name, MeImage::MeVersion *Version);
Code GetLocalUpdateRule(UINT32 *Rule);
Code SetLocalUpdateRuleValue(UINT8 Value);
BOOLEAN IsRuleLockActive();
Code QuerySensorHub(UINT8 *First, UINT8 *Version);
Code WriteSensorHubFile(Zr::ByteView Data);

Code FwuFullUpdate(Zr::ByteView Image, ProgressCallback Progress);
Code FwuPartialUpdate(Zr::ByteView Image, UINT32 Name, UINT32 InstanceId, ProgressCallback Progress);

/// InProgress with Percent while the ME works; afterwards Status is the
/// ME's final verdict mapped to a client code (0 only for ME status 0).
Code FwuGetStatus(BOOLEAN *InProgress, UINT32 *Percent, Code *Status, UINT32 *ResetType);

}  // namespace MeClient

#endif
