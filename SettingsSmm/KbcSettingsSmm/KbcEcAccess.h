/** @file
  The embedded controller, PMC, CMOS and PCI power-management helpers of
  the sleep-entry code.
**/

#ifndef KBC_EC_ACCESS_H_
#define KBC_EC_ACCESS_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Protocol/EcAccess.h>
}

namespace Kbc {

enum MailboxRegister : UINT8 { MailboxStatus = 11, MailboxCommand = 12, MailboxData1 = 13, MailboxData2 = 14 };
constexpr UINT8 MailboxLastIndex = 15;

enum EcMailboxCommand : UINT8 {
  EcAcquire = 1,
  EcRelease = 2,
  EcReadRam = 7,
  EcWriteRam = 8,
  EcEnterS3 = 22,
  EcEnterS4S5 = 23,
};

constexpr UINTN IdlePolls = 65536;
constexpr UINTN IdlePollUs = 15;
constexpr UINTN MailboxAttempts = 3;

/// The mailbox in use; NULL when the platform has none.
extern constinit ZR_EC_ACCESS_PROTOCOL *gEc;

EFI_STATUS WriteEcMailbox(UINT8 Index, UINT8 Value);
EFI_STATUS ReadEcMailbox(UINT8 Index, UINT8 *Value);
EFI_STATUS EcWaitIdle();

/**
  Runs Command through the mailbox. The mailbox is acquired unless it is
  already owned, and an acquisition made here is released again before
  returning, so other EC users are never locked out.
**/
EFI_STATUS EcCommand(UINT8 Command, UINT8 *Data1, UINT8 *Data2);

/// EC RAM through the mailbox, or through the ACPI EC ports without one.
EFI_STATUS EcReadRegister(UINT8 Address, UINT8 *Value);
EFI_STATUS EcWriteRegister(UINT8 Address, UINT8 Value);

/**
  Offset of the power-management capability (id 1) in a function's
  configuration space, or 0. The walk ends on a cyclic or out-of-range list.
**/
UINT8 FindPciPmCapability(Zr::ByteView ConfigSpace);

/// The TX state of an output pad: EFI_INVALID_PARAMETER for Value 2 or more or an invalid pad,
/// EFI_UNSUPPORTED for a pad the host does not own.
EFI_STATUS SetGpioPadOutput(UINT32 Pad, UINT32 Value);

/// PME wake on or off for the WLAN device behind its root port and the integrated network function.
VOID SetWakePme(BOOLEAN Enable);

/// The PMC's IPC window: four data dwords, the command, then the busy poll.
constexpr UINTN PmcIpcBase = 0xFE000000;
constexpr UINT32 PmcIpcCommandValue = 0x000810AA;
constexpr UINTN PmcIpcPolls = 100000;
constexpr UINTN PmcIpcPollUs = 10;

/// EFI_DEVICE_ERROR when the PMC flags an error, EFI_TIMEOUT when it stays busy.
EFI_STATUS PmcIpcCommand(CONST UINT32 (&Data)[4]);

/// CMOS byte: 0x70/0x71 below 0x80, 0x72/0x73 above; 0xFF for the clock registers 0 to 13.
UINT8 CmosRead(UINT8 Index);

}  // namespace Kbc

#endif
