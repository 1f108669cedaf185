/** @file
  The plan of a bank-wise update, worked out from the image and flash
  sector 0 before anything is written.
**/

#ifndef CAMERA_DUAL_BANK_UPDATE_H_
#define CAMERA_DUAL_BANK_UPDATE_H_

#include "CameraImageFormat.h"

namespace Camera {

struct DualBankPlan {
  UINT8 ImageKind;
  UINT8 NextBank;
  UINT32 Version;         ///< of the image
  UINT32 BankStart;       ///< flash address of the bank written
  UINTN Base;             ///< image offset of the bank's first byte
  UINTN WriteLength;      ///< W: bytes programmed into the bank
  UINT32 ExplicitLength;  ///< N: the image's own write length, 0 = none
  UINTN EraseSectors;
  UINT32 ExtraStart;  ///< L: the extra region (image offset = flash address)
  BOOLEAN WideErase;  ///< image byte 0x0B is 1
  BOOLEAN HasExtraBlock;
  UINT32 ExtraBlock;                ///< Y
  UINT8 NewHeader[kBankTableSize];  ///< sector 0's table during the update, as stored
};

/// Checks every length, offset, bank count and bank start, and refuses a
/// locked bank (EFI_ACCESS_DENIED) or an older version (EFI_SECURITY_VIOLATION).
/// EFI_OUT_OF_RESOURCES: sector 0 holds no bank table.
EFI_STATUS PlanDualBankUpdate(Zr::ByteView Image, Zr::ByteView Sector0, DualBankPlan *Plan);

}  // namespace Camera

#endif
