/** @file
  The maker's boot policy variables under the setup vendor GUID:
  ZR_UefiBootOrder and ZR_LegacyBootOrder (one record layout for both lists)
  and ZR_BootOptions.
**/

#ifndef ZR_GUID_BOOT_ORDER_RECORD_H_
#define ZR_GUID_BOOT_ORDER_RECORD_H_

#ifndef VFRCOMPILE
#include <Uefi.h>
#endif

#define ZR_UEFI_BOOT_ORDER_VARIABLE_NAME   L"ZR_UefiBootOrder"
#define ZR_LEGACY_BOOT_ORDER_VARIABLE_NAME L"ZR_LegacyBootOrder"
#define ZR_BOOT_OPTIONS_VARIABLE_NAME      L"ZR_BootOptions"

#define ZR_BOOT_ORDER_MAX_ENTRIES 25

#pragma pack(push, 1)

/// One boot list as setup shows it. Position[k] is the 1-based index into
/// OptionNumber of the option shown at place k (0: no entry).
typedef struct {
  UINT16 Count;  ///< Used entries, at most 25.
  UINT8 Position[ZR_BOOT_ORDER_MAX_ENTRIES];
  UINT16 OptionNumber[ZR_BOOT_ORDER_MAX_ENTRIES];
  UINT8 ListEnabled;  ///< Nonzero: booting from this list is allowed.
  UINT8 OrderLocked;
  UINT8 OptionEnabled[ZR_BOOT_ORDER_MAX_ENTRIES];  ///< 0: the option is disabled.
} ZR_BOOT_ORDER_RECORD;

#pragma pack(pop)

#ifndef VFRCOMPILE
STATIC_ASSERT(sizeof(ZR_BOOT_ORDER_RECORD) == 104, "BootOrderRecord is 104 bytes");
STATIC_ASSERT(OFFSET_OF(ZR_BOOT_ORDER_RECORD, OptionNumber) == 27, "OptionNumber at 27");
STATIC_ASSERT(OFFSET_OF(ZR_BOOT_ORDER_RECORD, ListEnabled) == 77, "ListEnabled at 77");
STATIC_ASSERT(OFFSET_OF(ZR_BOOT_ORDER_RECORD, OptionEnabled) == 79, "OptionEnabled at 79");
#endif

/// ZR_BootOptions: 6 bytes; the boot option library reads the two media bytes.
#define ZR_BOOT_OPTIONS_SIZE          6
#define ZR_BOOT_OPTIONS_NETWORK_BOOT  0
#define ZR_BOOT_OPTIONS_FAST_BOOT     2
#define ZR_BOOT_OPTIONS_STARTUP_DELAY 3
#define ZR_BOOT_OPTIONS_OPTICAL_BOOT  4
#define ZR_BOOT_OPTIONS_USB_BOOT      5

#ifndef VFRCOMPILE
extern EFI_GUID gZrSetupVariableGuid;
#endif

#endif
