/** @file
  Board-specific EC registers programmed from the platform's HOBs.
**/

#include "BoardData.h"

extern "C" {
#include <Guid/BoardInfoHobs.h>
#include <Guid/ZrPlatformIds.h>
#include <Library/EcRamAccessLib.h>
#include <Library/ErrorSignalLib.h>
#include <Library/HobLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
}

namespace BoardData {
namespace {

constexpr UINT8 kEcBoardFeatures = 0xEC;
constexpr UINT8 kEcBoardFeatureBits = 0x84;
constexpr UINT8 kEcFanProfile = 0x17;
constexpr UINT8 kEcFanProfileValue = 0x20;
constexpr UINT8 kEcFanZone = 0x18;
constexpr UINT8 kEcFanLimit = 0xBC;
constexpr UINT8 kEcFanLimitHigh = 0xBD;
constexpr UINT8 kEcFanLimitUnread = 90;

constinit ZR_PLATFORM_SUPPORT_PROTOCOL mPlatformSupport = {GetPlatformSupport};

/// A byte of a GUID HOB's data, or Default when the HOB or the byte is absent.
template <typename T>
T HobValue(CONST VOID *Hob, UINTN Offset, T Default)
{
  if (Hob == nullptr) {
    return Default;
  }
  Zr::ByteView Data(static_cast<CONST UINT8 *>(GET_GUID_HOB_DATA(Hob)), GET_GUID_HOB_DATA_SIZE(Hob));
  T Value = Default;
  return Zr::ReadLe(Data, Offset, &Value) ? Value : Default;
}

UINT8 ReadEcOr(UINT8 Address, UINT8 Default)
{
  UINT8 Value = Default;
  return EFI_ERROR(EcReadRamByte(Address, &Value)) ? Default : Value;
}

}  // namespace

EFI_STATUS InstallPlatformSupport()
{
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status =
    gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrPlatformSupportProtocolGuid, &mPlatformSupport, nullptr);
  PcdSetBoolS(PcdBoardDataReady, TRUE);

  CONST VOID *PlatformInfo = GetFirstGuidHob(&gZrPlatformInfoHobGuid);
  CONST VOID *BoardConfig = GetFirstGuidHob(&gZrBoardConfigHobGuid);
  if (PlatformInfo == nullptr) {
    return Status;
  }
  UINT32 PlatformId = HobValue<UINT32>(PlatformInfo, ZR_PLATFORM_INFO_HOB_PLATFORM_ID_OFFSET, 0);
  UINT16 DgpuId = HobValue<UINT16>(BoardConfig, ZR_BOARD_CONFIG_HOB_DGPU_ID_OFFSET, 0xFFFF);
  UINT8 LowFan = HobValue<UINT8>(BoardConfig, ZR_BOARD_CONFIG_HOB_LOW_FAN_OFFSET, 0);

  // A failed read of 0xEC or 0xD8 sets the bits onto 0.
  UINT8 Features = ReadEcOr(kEcBoardFeatures, 0);
  UINT8 FanLimit = ReadEcOr(kEcFanLimit, kEcFanLimitUnread);
  ReadEcOr(kEcFanLimitHigh, 0);

  if ((PlatformId == ZR_PLATFORM_ID_B5) || (PlatformId == ZR_PLATFORM_ID_B6)) {
    EcWriteRamByte(kEcFanProfile, kEcFanProfileValue);
    EcWriteRamByte(kEcFanZone, (PlatformId == ZR_PLATFORM_ID_B5) ? 2 : 1);
  }
  if (ZR_IS_KNOWN_PLATFORM(PlatformId)) {
    EcWriteRamByte(ZR_EC_BOARD_CONTROL_REGISTER,
                   static_cast<UINT8>(ReadEcOr(ZR_EC_BOARD_CONTROL_REGISTER, 0) | ZR_EC_ERROR_SIGNAL_ARMED));
    if ((Features | kEcBoardFeatureBits) != Features) {
      EcWriteRamByte(kEcBoardFeatures, static_cast<UINT8>(Features | kEcBoardFeatureBits));
    }
  }
  UINT8 BoardValue = BoardFanValue(PlatformId, LowFan, DgpuId);
  if (BoardValue != FanLimit) {
    EcWriteRamByte(kEcFanLimit, BoardValue);
    EcWriteRamByte(kEcFanLimitHigh, 0);
  }
  return Status;
}

}  // namespace BoardData
