/** @file
  The image signer's 256-bit key set, supplied with the build.
**/

#include "CameraFwUpdate.h"

extern "C" {
#include <Library/PcdLib.h>
}

namespace Camera {

namespace {

constinit CameraKeySet gKey = {};
constinit BOOLEAN gLoaded = FALSE;

VOID Load(BigNumber *Number, CONST VOID *Bytes, UINTN Size)
{
  BigFromBytes(Number, static_cast<CONST UINT8 *>(Bytes), Size);
}

}  // namespace

const CameraKeySet &CameraSignerKey()
{
  if (!gLoaded) {
    gKey.Bits = 256;
    Load(&gKey.Modulus, PcdGetPtr(PcdCameraKey256Modulus), PcdGetSize(PcdCameraKey256Modulus));
    Load(&gKey.MontgomeryFactor, PcdGetPtr(PcdCameraKey256Montgomery), PcdGetSize(PcdCameraKey256Montgomery));
    Load(&gKey.RInverse, PcdGetPtr(PcdCameraKey256RInverse), PcdGetSize(PcdCameraKey256RInverse));
    gLoaded = TRUE;
  }
  return gKey;
}

}  // namespace Camera
