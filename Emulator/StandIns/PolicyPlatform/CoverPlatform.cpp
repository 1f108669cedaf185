/** @file
  The cover sensor and the store of the cover record.

  opt/zr/cover/removed   "1": the sensor has latched a removal
  opt/zr/cover/record    32 hex digits: the stored record before the first boot
  The store keeps the record in the variable ZrCoverStore of its own GUID,
  books a removal (count and time) when a pending one is processed, and
  SetCoverFlags clears the flag bits it is given.
**/

#include "PolicyPlatform.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/CoverInfoStore.h>
#include <Protocol/CoverSensor.h>
}

namespace {

constexpr EFI_GUID kStoreGuid = {0x3D7A51C2, 0x8E49, 0x4B06, {0x9A, 0x1F, 0x52, 0xC8, 0x0E, 0x6B, 0x3D, 0x94}};
constexpr UINT32 kNvBs = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

constinit BOOLEAN mRemoved = FALSE;
constinit UINT8 mRecord[16] = {};

CHAR16 *StoreName()
{
  return MutableText(u"ZrCoverStore"_c16);
}

VOID Save()
{
  EFI_GUID Guid = kStoreGuid;
  gRT->SetVariable(StoreName(), &Guid, kNvBs, sizeof(mRecord), mRecord);
  DEBUG((DEBUG_INFO, "ZR-COVER store policy=%u flags=0x%02x state=%u count=%u\n", mRecord[2], mRecord[6], mRecord[0],
         mRecord[8] | (mRecord[9] << 8)));
}

BOOLEAN EFIAPI IsCoverIntact(VOID)
{
  return !mRemoved;
}
BOOLEAN EFIAPI IsRemovalPending(VOID)
{
  return FALSE;
}
VOID EFIAPI RearmSensor(VOID)
{
  DEBUG((DEBUG_INFO, "ZR-COVER rearm\n"));
}
BOOLEAN EFIAPI QueryLockReady(VOID)
{
  return FALSE;
}
VOID EFIAPI UnlockCover(VOID) {}
VOID EFIAPI LockCover(ZR_COVER_SENSOR_PROTOCOL *) {}

EFI_STATUS EFIAPI GetCoverInfo(UINT8 Info[16])
{
  CopyMem(Info, mRecord, sizeof(mRecord));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetCoverPolicy(UINT8 Policy[4])
{
  CopyMem(&mRecord[2], Policy, 4);
  Save();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetCoverState(UINT8 State[3])
{
  mRecord[0] = State[0];
  mRecord[1] = State[1];
  if (State[2] == 1) {
    UINT32 Count = mRecord[8] | (mRecord[9] << 8) | (mRecord[10] << 16) | (static_cast<UINT32>(mRecord[11]) << 24);
    Count++;
    CopyMem(&mRecord[8], &Count, sizeof(Count));
  }
  Save();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetCoverFlags(UINT8 Flags)
{
  mRecord[6] = static_cast<UINT8>(mRecord[6] & ~Flags);
  Save();
  return EFI_SUCCESS;
}

constinit ZR_COVER_SENSOR_PROTOCOL mSensor = {1, {}, nullptr, IsCoverIntact,  IsRemovalPending, RearmSensor,
                                              0, {}, nullptr, QueryLockReady, UnlockCover,      LockCover};
constinit ZR_COVER_INFO_STORE_PROTOCOL mStore = {GetCoverInfo, SetCoverPolicy, SetCoverState, SetCoverFlags};

}  // namespace

VOID InstallCoverPlatform()
{
  CHAR8 Text[40] = {};
  UINTN Size = 0;
  if (!ReadFwCfgText("opt/zr/cover/removed", Text, sizeof(Text), &Size)) {
    return;  // no cover sensor on this board
  }
  mRemoved = (Text[0] == '1');
  EFI_GUID Guid = kStoreGuid;
  UINTN Stored = sizeof(mRecord);
  if (EFI_ERROR(gRT->GetVariable(StoreName(), &Guid, nullptr, &Stored, mRecord)) &&
      ReadFwCfgText("opt/zr/cover/record", Text, sizeof(Text), &Size) && (Size >= 32)) {
    for (UINTN Index = 0; Index < 16; Index++) {
      mRecord[Index] = static_cast<UINT8>((HexValue(Text[2 * Index]) << 4) | HexValue(Text[2 * Index + 1]));
    }
    // A removal latched by the sensor hardware: counted with its time.
    if (mRemoved) {
      UINT32 Count = 1;
      UINT32 Time = 762527655;
      CopyMem(&mRecord[8], &Count, 4);
      CopyMem(&mRecord[12], &Time, 4);
    }
  }
  EFI_HANDLE Handle = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrCoverSensorProtocolGuid, &mSensor, &gZrCoverInfoStoreProtocolGuid,
                                         &mStore, nullptr);
  DEBUG((DEBUG_INFO, "ZR-COVER sensor removed=%u policy=%u flags=0x%02x\n", mRemoved, mRecord[2], mRecord[6]));
}
