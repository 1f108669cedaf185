/** @file
  The pieces of the board identification PEIM.
**/

#ifndef BOARD_ID_PEI_H_
#define BOARD_ID_PEI_H_

#include <Zr/Cxx.h>

extern "C" {
#include <PiPei.h>
#include <Library/GpioPadAccessLib.h>
}

/// Strap pads by group index and pad number.
#define BOARD_STRAP_S0_GROUP 5
#define BOARD_STRAP_S0_PAD   12
#define BOARD_STRAP_S1_GROUP 5
#define BOARD_STRAP_S1_PAD   13
#define BOARD_STRAP_S2_GROUP 2
#define BOARD_STRAP_S2_PAD   10
#define BOARD_STRAP_S3_GROUP 2
#define BOARD_STRAP_S3_PAD   11

/// Mode value of SetGpioPadMode that selects pad mode 0 (GPIO).
#define BOARD_STRAP_GPIO_MODE 1

extern "C" {

/// The input level of a strap pad, configured as GPIO input; failures read 0.
UINT8 ReadBoardStrap(UINT32 Group, UINT32 Pad);

/// Sets PcdPlatformId and PcdBoardId from the straps.
EFI_STATUS DetectBoardId(VOID);

EFI_STATUS EFIAPI SignalErrorCodePei(UINT32 Major, UINT32 Minor);

EFI_STATUS EFIAPI OnSiliconPolicyReady(EFI_PEI_SERVICES **PeiServices, EFI_PEI_NOTIFY_DESCRIPTOR *Descriptor,
                                       VOID *Ppi);
EFI_STATUS EFIAPI OnBoardConfigReady(EFI_PEI_SERVICES **PeiServices, EFI_PEI_NOTIFY_DESCRIPTOR *Descriptor, VOID *Ppi);
EFI_STATUS EFIAPI OnDgpuInfo(EFI_PEI_SERVICES **PeiServices, EFI_PEI_NOTIFY_DESCRIPTOR *Descriptor, VOID *Ppi);
}

#endif
