/** @file
  The embedded recovery device: its services, its file system, the boot
  options that point at it, its factory switch, and moving its boot options
  to the end of the UEFI boot order.
**/

#ifndef ZR_EMBEDDED_RECOVERY_DEVICE_LIB_H_
#define ZR_EMBEDDED_RECOVERY_DEVICE_LIB_H_

#include <Uefi.h>
#include <Guid/BootOrderRecord.h>
#include <Library/ZrBootOptionLib.h>
#include <Protocol/DevicePath.h>
#include <Protocol/EmbeddedDevicePath.h>
#include <Protocol/EmbeddedRecoveryDevice.h>

#ifdef __cplusplus
extern "C" {
#endif

/// The device's service; *Device must be NULL on entry (else EFI_INVALID_PARAMETER).
EFI_STATUS EFIAPI GetEmbeddedRecoveryDevice(ZR_EMBEDDED_RECOVERY_DEVICE_PROTOCOL **Device);

/// The device-path prefix of the device's storage, owned by the service.
EFI_STATUS EFIAPI GetEmbeddedDevicePath(EFI_DEVICE_PATH_PROTOCOL **Prefix);

/// TRUE when Path (without its end node) begins with all of Prefix (without its end node).
BOOLEAN EFIAPI DevicePathStartsWith(CONST EFI_DEVICE_PATH_PROTOCOL *Prefix, CONST EFI_DEVICE_PATH_PROTOCOL *Path);

BOOLEAN EFIAPI IsEmbeddedDeviceOption(CONST ZR_LOAD_OPTION_RECORD *Option);

/// The first volume of the device that carries no ExcludedVolumeMarker.
EFI_STATUS EFIAPI FindEmbeddedDeviceFileSystem(EFI_HANDLE *Handle);

/// The factory switch: byte 0 of EMRFactoryConfigFlags; TRUE without the variable.
BOOLEAN EFIAPI IsEmbeddedDeviceEnabled(VOID);

BOOLEAN EFIAPI IsEmbeddedUpdateAllowed(VOID);

/// Moves the slots flagged in IsEmbedded (Count of them, one per used slot)
/// behind the others, each group in its former order; OptionEnabled moves
/// with its option number. FALSE when nothing moved.
BOOLEAN EFIAPI MoveFlaggedOptionsLast(ZR_BOOT_ORDER_RECORD *Record, CONST BOOLEAN *IsEmbedded);

/// MoveFlaggedOptionsLast with the flags read from the Boot#### options;
/// FALSE for a locked record or fewer than two options.
BOOLEAN EFIAPI MoveEmbeddedOptionsLast(ZR_BOOT_ORDER_RECORD *Record);

/// Notification for BootOrderReadySignal in manufacturing mode.
VOID EFIAPI OnBootOrderReady(EFI_EVENT Event, VOID *Context);

#ifdef __cplusplus
}
#endif

#endif
