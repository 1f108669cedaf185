/** @file
  The maker's boot-option manager: Boot#### and Driver#### variables with the
  8-byte trailer, the boot policy variables, device-path expansion and
  connection, and booting a load option.

  Every Boot#### and Driver#### that this library writes ends in a trailer
  {Flags, Magic}. Records and the buffers they point to are pool memory owned
  by the caller, released with FreeLoadOption or FreeLoadOptions.
**/

#ifndef ZR_BOOT_OPTION_LIB_H_
#define ZR_BOOT_OPTION_LIB_H_

#include <Uefi.h>
#include <Guid/BootOrderRecord.h>
#include <Guid/RecoveryRequestRecord.h>
#include <Protocol/DevicePath.h>
#include <Protocol/InteractiveMode.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/UsbIo.h>

#ifdef __cplusplus
extern "C" {
#endif

/// "ZRSI" with Z in the most significant byte.
#define ZR_BOOT_OPTION_MAGIC 0x5A525349

/// Option number of a record that has none yet.
#define ZR_LOAD_OPTION_NUMBER_UNASSIGNED 0x10000

#define ZR_LOAD_OPTION_TYPE_BOOT   0
#define ZR_LOAD_OPTION_TYPE_DRIVER 1

/// Trailer flags.
#define ZR_BOOT_FLAG_GROUP_MEMBER   BIT0        ///< Legacy: member of a device group.
#define ZR_BOOT_FLAG_NOT_GROUPABLE  BIT1        ///< Legacy: never grouped.
#define ZR_BOOT_FLAG_DEVICE_CLASS   0x000007F8  ///< Device-class code in bits 3..10.
#define ZR_BOOT_FLAG_CLASS_OPTICAL  0x00000008  ///< Device class 1: optical disc.
#define ZR_BOOT_FLAG_GROUP_IDENTITY 0x07FFF800  ///< Legacy: group identity in bits 11..26.
#define ZR_BOOT_FLAG_HIDDEN         BIT27       ///< Never listed or booted.

#pragma pack(push, 1)
/// The 8 bytes at the end of every Boot#### and Driver#### this library writes.
typedef struct {
  UINT32 Flags;
  UINT32 Magic;  ///< ZR_BOOT_OPTION_MAGIC
} ZR_BOOT_OPTION_TRAILER;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_BOOT_OPTION_TRAILER) == 8, "BootOptionTrailer is 8 bytes");

/// One load option in memory. Arrays of records are contiguous.
typedef struct {
  UINT64 OptionNumber;                 ///< 0..0xFFFF, or ZR_LOAD_OPTION_NUMBER_UNASSIGNED.
  UINT32 OptionType;                   ///< ZR_LOAD_OPTION_TYPE_*
  UINT32 Attributes;                   ///< LOAD_OPTION_* attributes.
  CHAR16 *Description;                 ///< Pool copy, NUL-terminated.
  EFI_DEVICE_PATH_PROTOCOL *FilePath;  ///< Pool copy.
  UINT8 *OptionalData;                 ///< Pool copy or NULL.
  UINT32 OptionalDataSize;             ///< 0 exactly when OptionalData is NULL.
  ZR_BOOT_OPTION_TRAILER Trailer;      ///< Magic always set in memory.
  UINT8 IsBootNext;                    ///< 1: loaded as the BootNext target.
  EFI_STATUS Status;                   ///< Result of the last boot attempt.
  CHAR16 *ExitData;
  UINTN ExitDataSize;
} ZR_LOAD_OPTION_RECORD;

//
// Load options and the policy variables.
//

EFI_STATUS EFIAPI InitializeLoadOption(ZR_LOAD_OPTION_RECORD *Option, UINT64 OptionNumber, UINT32 OptionType,
                                       UINT32 Attributes, CONST CHAR16 *Description,
                                       CONST EFI_DEVICE_PATH_PROTOCOL *FilePath, CONST UINT8 *OptionalData,
                                       UINT32 OptionalDataSize, CONST ZR_BOOT_OPTION_TRAILER *Trailer OPTIONAL);

/// Frees the record's buffers; EFI_NOT_FOUND for NULL.
EFI_STATUS EFIAPI FreeLoadOption(ZR_LOAD_OPTION_RECORD *Option);

/// Frees every record's buffers and the array; EFI_NOT_FOUND for NULL.
EFI_STATUS EFIAPI FreeLoadOptions(ZR_LOAD_OPTION_RECORD *Options, UINTN Count);

/// Reads the Boot#### or Driver#### named VariableName.
EFI_STATUS EFIAPI ReadLoadOptionVariable(CONST CHAR16 *VariableName, ZR_LOAD_OPTION_RECORD *Option);

EFI_STATUS EFIAPI ReadBootOptionByNumber(UINT16 OptionNumber, ZR_LOAD_OPTION_RECORD *Option);

/// The BootNext option (when set) followed by the BootOrder options; entries
/// whose Boot#### is missing or malformed are dropped from the orders.
ZR_LOAD_OPTION_RECORD *EFIAPI LoadBootOptions(UINTN *Count);

/// The number of the stored boot option equal to Option, or
/// ZR_LOAD_OPTION_NUMBER_UNASSIGNED.
UINT64 EFIAPI FindExistingOptionNumber(CONST ZR_LOAD_OPTION_RECORD *Option);

/// Index of the first record equal to Option, or -1.
INTN EFIAPI FindMatchingOption(CONST ZR_LOAD_OPTION_RECORD *Option, CONST ZR_LOAD_OPTION_RECORD *Options, UINTN Count);

/// The lowest number used neither in BootOrder nor as BootNext.
EFI_STATUS EFIAPI GetFreeOptionNumber(ZR_LOAD_OPTION_RECORD *Option);

EFI_STATUS EFIAPI WriteLoadOptionVariable(CONST ZR_LOAD_OPTION_RECORD *Option);

/// Removes the number from BootOrder (or DriverOrder) and from ZR_UefiBootOrder.
EFI_STATUS EFIAPI DeleteOptionFromOrder(UINT64 OptionNumber, UINT32 OptionType);

/// Pool copy of an EFI-global variable, or NULL with Size 0.
VOID *EFIAPI ReadGlobalVariable(CONST CHAR16 *Name, UINTN *Size);

/// TRUE when ZR_LegacyBootOrder, ZR_UefiBootOrder and ZR_BootOptions are cached.
BOOLEAN EFIAPI LoadBootPolicyVariables(VOID);

/// The cached policy copies; NULL until LoadBootPolicyVariables succeeded.
CONST ZR_BOOT_ORDER_RECORD *EFIAPI GetUefiBootOrderPolicy(VOID);
CONST ZR_BOOT_ORDER_RECORD *EFIAPI GetLegacyBootOrderPolicy(VOID);
CONST UINT8 *EFIAPI GetBootOptionsPolicy(VOID);

//
// Device paths.
//

/// The image of the option's path in a pool buffer; FilePath is replaced by
/// the full path, or freed and set to NULL when nothing loadable was found.
VOID *EFIAPI GetLoadOptionBuffer(EFI_DEVICE_PATH_PROTOCOL **FilePath, UINTN *FileSize);

EFI_DEVICE_PATH_PROTOCOL *EFIAPI ExpandPartitionPath(CONST EFI_DEVICE_PATH_PROTOCOL *ShortForm);
EFI_DEVICE_PATH_PROTOCOL *EFIAPI ExpandHardDrivePath(CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath);
EFI_DEVICE_PATH_PROTOCOL *EFIAPI AdjustFvFilePath(EFI_DEVICE_PATH_PROTOCOL **FilePath);
EFI_HANDLE *EFIAPI FindUsbDevices(CONST EFI_DEVICE_PATH_PROTOCOL *Path, UINTN PrefixSize, UINTN *Count);
BOOLEAN EFIAPI MatchUsbClass(EFI_USB_IO_PROTOCOL *UsbIo, CONST EFI_DEVICE_PATH_PROTOCOL *Node);
BOOLEAN EFIAPI MatchUsbWwid(EFI_USB_IO_PROTOCOL *UsbIo, CONST EFI_DEVICE_PATH_PROTOCOL *Node);
BOOLEAN EFIAPI MatchPartitionNode(CONST EFI_DEVICE_PATH_PROTOCOL *BlockIoPath,
                                  CONST EFI_DEVICE_PATH_PROTOCOL *HardDriveNode);
EFI_DEVICE_PATH_PROTOCOL *EFIAPI DeletePartitionInstance(CONST EFI_DEVICE_PATH_PROTOCOL *MultiInstance,
                                                         CONST EFI_DEVICE_PATH_PROTOCOL *Single);
BOOLEAN EFIAPI PathContainsInstance(CONST EFI_DEVICE_PATH_PROTOCOL *MultiInstance,
                                    CONST EFI_DEVICE_PATH_PROTOCOL *Single);
EFI_HANDLE EFIAPI FindRemovableMediaHandle(CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath);
EFI_STATUS EFIAPI CheckDefaultLoaderImage(EFI_HANDLE Volume, UINT8 *DosHeader, UINT8 *PeHeader);
EFI_STATUS EFIAPI ConnectDevicePath(CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath);
EFI_STATUS EFIAPI ConnectAllControllers(VOID);
EFI_STATUS EFIAPI ConnectUsbShortFormPath(CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath);
EFI_STATUS EFIAPI ConnectUsbHostControllers(VOID);
BOOLEAN EFIAPI IsUsbDevicePath(CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath);
BOOLEAN EFIAPI IsIpBootOption(CONST ZR_LOAD_OPTION_RECORD *Option);
BOOLEAN EFIAPI IsBbsDevicePath(CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath);

//
// Booting.
//

/// Handler that boots a legacy (BBS) option; its result goes to Option->Status.
typedef VOID(EFIAPI *ZR_LEGACY_BOOT_HANDLER)(ZR_LOAD_OPTION_RECORD *Option);

/// Registers the module's legacy boot handler (NULL: none).
VOID EFIAPI RegisterLegacyBootHandler(ZR_LEGACY_BOOT_HANDLER Handler);

/// Sets the request record that the launch record carries; NULL clears it.
VOID EFIAPI SetLaunchRequestRecord(CONST ZR_RECOVERY_REQUEST_RECORD *Request OPTIONAL);

/// Clears the screen around BootLoadOption; starts the network stack first for an IP option.
VOID EFIAPI LaunchBootOption(ZR_LOAD_OPTION_RECORD *Option);

/// Boots the option; the outcome is in Option->Status.
VOID EFIAPI BootLoadOption(ZR_LOAD_OPTION_RECORD *Option);

BOOLEAN EFIAPI IsBootAllowedByPolicy(CONST ZR_LOAD_OPTION_RECORD *Option);
BOOLEAN EFIAPI IsBitLockerBootOption(CONST ZR_LOAD_OPTION_RECORD *Option);
VOID EFIAPI UpdateMemoryTypeInformation(VOID);
VOID EFIAPI BootImageNotAuthenticatedPrompt(VOID);
VOID EFIAPI ReplaceLaunchOptions(EFI_LOADED_IMAGE_PROTOCOL *LoadedImage);
VOID EFIAPI SetLargestGraphicsMode(VOID);

/// Sets the console's first graphics mode of Width x Height; nothing when it has none.
VOID EFIAPI SetGraphicsModeOfSize(UINT32 Width, UINT32 Height);
EFI_STATUS EFIAPI GetInteractiveModeProtocol(ZR_INTERACTIVE_MODE_PROTOCOL **Interface);
EFI_STATUS EFIAPI SetVariableAndReport(CONST CHAR16 *Name, CONST EFI_GUID *Guid, UINT32 Attributes, UINTN Size,
                                       CONST VOID *Data);

#ifdef __cplusplus
}
#endif

#endif
