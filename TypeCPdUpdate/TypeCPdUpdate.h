/** @file
  What the parts of TypeCPdUpdate share: the controller inventory, the
  image being updated, the flash requests to SMM and the update flow.
**/

#ifndef TYPEC_PD_UPDATE_H_
#define TYPEC_PD_UPDATE_H_

#include <Zr/Pool.h>

extern "C" {
#include <Guid/UpdateImageHeader.h>
#include <Protocol/PdControllerInventory.h>
}

namespace TypeCPd {

// EC RAM handshake bytes.
constexpr UINT8 kEcHandshakeRegister = 0x65;
constexpr UINT8 kEcUpdateFlags = 0x7B;
constexpr UINT8 kEcControllersBack = 0xEB;
constexpr UINT8 kHandshakeCallback = 0x15;
constexpr UINT8 kHandshakeEnd = 0x16;
constexpr UINT8 kHandshakeBefore = 0x17;
constexpr UINT8 kHandshakeAfter = 0x18;
constexpr UINT8 kHandshakeFinish = 0x19;

/// The image of the running update callback.
struct LoadedImage {
  ZR_UPDATE_IMAGE_HEADER *Image;
  Zr::ByteView Payload;     ///< from 288 to the image's end
  Zr::PoolPtr<UINT8> Copy;  ///< reserved-memory copy handed to SMM
};
extern LoadedImage gLoaded;
extern UINT32 gDetailCode;
extern BOOLEAN gHandshakeStarted;

EFI_STATUS GetControllersCached(UINTN *Count, ZR_PD_CONTROLLER_RECORD **Records);
EFI_STATUS RegisterPdDevices(UINTN Count, ZR_PD_CONTROLLER_RECORD *Records);
EFI_STATUS InstallPdFirmwareUpdateProtocol();
VOID HandshakeAround(const ZR_PD_CONTROLLER_RECORD &Record, UINT8 Value);

EFI_STATUS EFIAPI GetCurrentVersion(UINT8 Index, UINT16 Version[4]);
EFI_STATUS EFIAPI GetImageVersion(UINT8 Index, UINT16 Version[4]);
EFI_STATUS EFIAPI StartUpdate(UINT8 Index);
EFI_STATUS EFIAPI GetProgress(UINT8 Index, UINT8 *Percent);
EFI_STATUS ReadPdDeviceMode(const ZR_PD_CONTROLLER_RECORD &Record, UINT8 *Mode);
CHAR16 *AsciiToWideCopy(CONST CHAR8 *Text);

// Strings of the update screens.
enum : UINT16 {
  kStrTitle = 2,
  kStrName = 3,
  kStrFailedBelow = 4,
};

/// A controller whose progress stands still this long has stopped.
constexpr UINTN kProgressStallLimitUs = 30'000'000;
constexpr UINTN kUnchangedPollStallUs = 10'000;

/// Polls the controller's progress and draws it until 100: EFI_TIMEOUT when
/// it stops advancing, a failed poll's status otherwise. Reached is the last
/// percentage read.
EFI_STATUS FollowProgress(UINT8 Index, CHAR16 *CurrentText, CHAR16 *NewText, UINT8 *Reached);

EFI_STATUS EFIAPI PdUpdateCallback(ZR_UPDATE_IMAGE_HEADER *Image);
VOID ScheduleRecovery();

}  // namespace TypeCPd

#endif
