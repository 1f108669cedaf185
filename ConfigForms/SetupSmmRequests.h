/** @file
  The two SMM requests of the setup driver: factory data (Feature Byte and
  Build ID) and the setup query. Their receivers are platform handlers.
**/

#ifndef SETUP_SMM_REQUESTS_H_
#define SETUP_SMM_REQUESTS_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Uefi.h>
#include <Protocol/SmmCommunication.h>
}

enum FactoryDataFunction : UINT8 {
  FactoryDataValidateFeatureByte = 0,
  FactoryDataApplyFeatureByte = 1,
  FactoryDataApplyBuildId = 2,
};

#pragma pack(push, 1)
/// The 24-byte message behind the communicate header.
struct FactoryDataMessage {
  UINT8 Function;
  UINT8 Reserved[7];
  UINT64 Data;    ///< address of a NUL-terminated CHAR16 copy in the region
  UINT64 Status;  ///< preset EFI_INVALID_PARAMETER; the handler's answer
};

struct FactoryDataCommBuffer {
  EFI_GUID HeaderGuid;
  UINT64 MessageLength;
  FactoryDataMessage Message;
};

struct SetupQueryCommBuffer {
  EFI_GUID HeaderGuid;
  UINT64 MessageLength;
  UINT8 Command;
  UINT8 Result;
};
#pragma pack(pop)

static_assert(sizeof(FactoryDataMessage) == 24, "factory data message");
static_assert(sizeof(FactoryDataCommBuffer) == 48, "factory data buffer");
static_assert(sizeof(SetupQueryCommBuffer) == 26, "setup query buffer");

struct FactoryDataRequest {
  UINT8 Function;
  CHAR16 *Data;
  EFI_STATUS Status;
};

enum SetupQueryCommand : UINT8 {
  SetupQueryPlatformSupportByte = 0,
  SetupQueryPasswordJumperRemoved = 1,
};

EFI_STATUS SendFactoryDataSmmRequest(FactoryDataRequest *Request);

/// Buffer[0] the command, Buffer[1] the result; unchanged when no buffer is free.
VOID SendSetupSmmQuery(UINT8 Buffer[2]);

#endif
