/** @file
  The platform's console owner: a deliverable brackets its dialogs with
  AcquireConsole and ReleaseConsole, naming itself by its file GUID.
**/

#ifndef ZR_PROTOCOL_CONSOLE_OWNERSHIP_H_
#define ZR_PROTOCOL_CONSOLE_OWNERSHIP_H_

#include <Uefi.h>

#define ZR_CONSOLE_OWNERSHIP_PROTOCOL_GUID                                                                             \
  {                                                                                                                    \
    0x73C12846, 0x1516, 0x4EF7,                                                                                        \
    {                                                                                                                  \
      0xB0, 0x03, 0xE0, 0x69, 0x33, 0x24, 0x90, 0x2E                                                                   \
    }                                                                                                                  \
  }

typedef EFI_STATUS(EFIAPI *ZR_CONSOLE_OWNERSHIP_CALL)(EFI_GUID *Caller);

typedef struct {
  ZR_CONSOLE_OWNERSHIP_CALL AcquireConsole;
  ZR_CONSOLE_OWNERSHIP_CALL ReleaseConsole;
} ZR_CONSOLE_OWNERSHIP_PROTOCOL;

extern EFI_GUID gZrConsoleOwnershipProtocolGuid;

#endif
