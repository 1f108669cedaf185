/** @file
  The lock registers seen from one pad: group (pad id >> 16), dword
  (pad number >> 5) and bit (pad number & 31).
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/GpioPadAccessLib.h>
}

namespace {

UINT32 GroupIdOf(ZR_GPIO_PAD_ID Pad)
{
  return Pad >> 16;
}
UINT32 DwordOf(ZR_GPIO_PAD_ID Pad)
{
  return (Pad & 0xFFFF) >> 5;
}
UINT32 BitOf(ZR_GPIO_PAD_ID Pad)
{
  return 1u << (Pad & 31);
}

using LockReader = EFI_STATUS(EFIAPI *)(UINT32, UINT32, UINT32 *);

EFI_STATUS PadLockBit(LockReader Read, ZR_GPIO_PAD_ID Pad, UINT32 *Locked)
{
  if (Locked == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  UINT32 Value = 0;
  EFI_STATUS Status = Read(GroupIdOf(Pad), DwordOf(Pad), &Value);
  if (!EFI_ERROR(Status)) {
    *Locked = ((Value & BitOf(Pad)) != 0) ? 1 : 0;
  }
  return Status;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI GetGpioPadCfgLock(ZR_GPIO_PAD_ID Pad, UINT32 *Locked)
{
  return PadLockBit(ReadGpioPadCfgLock, Pad, Locked);
}

extern "C" EFI_STATUS EFIAPI GetGpioPadCfgLockTx(ZR_GPIO_PAD_ID Pad, UINT32 *Locked)
{
  return PadLockBit(ReadGpioPadCfgLockTx, Pad, Locked);
}

extern "C" EFI_STATUS EFIAPI UnlockGpioPad(ZR_GPIO_PAD_ID Pad)
{
  return UnlockGpioPadCfg(GroupIdOf(Pad), DwordOf(Pad), BitOf(Pad));
}

extern "C" EFI_STATUS EFIAPI LockGpioPad(ZR_GPIO_PAD_ID Pad)
{
  return LockGpioPadCfg(GroupIdOf(Pad), DwordOf(Pad), BitOf(Pad));
}

extern "C" EFI_STATUS EFIAPI UnlockGpioPadTx(ZR_GPIO_PAD_ID Pad)
{
  return UnlockGpioPadCfgTx(GroupIdOf(Pad), DwordOf(Pad), BitOf(Pad));
}

extern "C" EFI_STATUS EFIAPI LockGpioPadTx(ZR_GPIO_PAD_ID Pad)
{
  return LockGpioPadCfgTx(GroupIdOf(Pad), DwordOf(Pad), BitOf(Pad));
}
