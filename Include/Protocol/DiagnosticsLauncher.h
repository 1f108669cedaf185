/** @file
  The platform's launcher of the diagnostics application: checks the
  application's signature and starts it. Members take no This pointer.
**/

#ifndef ZR_PROTOCOL_DIAGNOSTICS_LAUNCHER_H_
#define ZR_PROTOCOL_DIAGNOSTICS_LAUNCHER_H_

#include <Uefi.h>

#define ZR_DIAGNOSTICS_LAUNCHER_PROTOCOL_GUID                                                                          \
  {                                                                                                                    \
    0xFEA2BC49, 0x33D1, 0x4D3C,                                                                                        \
    {                                                                                                                  \
      0x9B, 0x22, 0x8B, 0x0D, 0x4A, 0x79, 0x81, 0x9B                                                                   \
    }                                                                                                                  \
  }

typedef EFI_STATUS(EFIAPI *ZR_LAUNCHER_RESERVED)(VOID);

/// Verifies AppPath on the volume of FileSystem and starts it with the
/// load options; the remote-diagnostics codes 0xC2000000000000NN tell why not.
typedef EFI_STATUS(EFIAPI *ZR_LAUNCH_VERIFIED_APP)(EFI_HANDLE FileSystem, CHAR16 *AppPath, VOID *LoadOptions,
                                                   UINTN LoadOptionsSize);

typedef struct {
  ZR_LAUNCHER_RESERVED Reserved0;            ///< slot 0
  ZR_LAUNCHER_RESERVED Reserved1;            ///< slot 1
  ZR_LAUNCHER_RESERVED Reserved2;            ///< slot 2
  ZR_LAUNCH_VERIFIED_APP LaunchVerifiedApp;  ///< slot 3
} ZR_DIAGNOSTICS_LAUNCHER_PROTOCOL;

extern EFI_GUID gZrDiagnosticsLauncherProtocolGuid;

#endif
