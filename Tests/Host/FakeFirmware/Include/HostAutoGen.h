/** @file
  The host build's AutoGen.h: forced into every EDK II and product source so
  that they see the caller id, every package GUID and the PCDs as they would
  in firmware. The PCDs are plain variables that tests may set; the fixture
  puts them back to their package defaults before each test.
**/

#ifndef ZR_HOST_AUTOGEN_H_
#define ZR_HOST_AUTOGEN_H_

#ifdef __cplusplus
extern "C" {
#endif

#include <PiDxe.h>
#include <Library/PcdLib.h>

extern GUID gEfiCallerIdGuid;
extern CHAR8 *gEfiCallerBaseName;

#include "HostGuids.h"

static inline RETURN_STATUS ZrHostPcdStoreBOOL(BOOLEAN *Storage, BOOLEAN Value)
{
  *Storage = Value;
  return RETURN_SUCCESS;
}
static inline RETURN_STATUS ZrHostPcdStore8(UINT8 *Storage, UINT8 Value)
{
  *Storage = Value;
  return RETURN_SUCCESS;
}
static inline RETURN_STATUS ZrHostPcdStore16(UINT16 *Storage, UINT16 Value)
{
  *Storage = Value;
  return RETURN_SUCCESS;
}
static inline RETURN_STATUS ZrHostPcdStore32(UINT32 *Storage, UINT32 Value)
{
  *Storage = Value;
  return RETURN_SUCCESS;
}
static inline RETURN_STATUS ZrHostPcdStore64(UINT64 *Storage, UINT64 Value)
{
  *Storage = Value;
  return RETURN_SUCCESS;
}

#include "HostPcds.h"

/// The storage behind a PCD, for tests: ZR_HOST_PCD (PcdPlatformId) = 0x7E1A00B5.
/// FixedPcdGet* stays the package default, as it is a build-time constant.
#define ZR_HOST_PCD(TokenName) _gZrHostPcd_##TokenName

#ifdef __cplusplus
}
#endif

#endif
