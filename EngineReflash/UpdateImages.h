/** @file
  The images that the update manager hands to EngineReflash: where the ME
  and ISH payloads lie, and the entries of a sensor-calibration bundle.
  Pure functions; the header's sizes are outside input.
**/

#ifndef ENGINE_REFLASH_UPDATE_IMAGES_H_
#define ENGINE_REFLASH_UPDATE_IMAGES_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/UpdateImageHeader.h>
}

namespace UpdateImages {

/// The ISH payload: a signature, the signed data behind it and, from 1024
/// on, the ISHC partition image.
constexpr UINTN kIshSignatureSize = 256;
constexpr UINTN kIshPartitionOffset = 1024;

/// The whole image as its header describes it; empty when the header does
/// not describe itself (image smaller than the header).
Zr::ByteView ImageBytes(CONST ZR_UPDATE_IMAGE_HEADER *Image);

/// Bytes from HeaderSize to ImageSize; empty when HeaderSize lies outside
/// the image or below the header itself.
Zr::ByteView PayloadAfterHeader(CONST ZR_UPDATE_IMAGE_HEADER *Image);

struct PdtEntry {
  UINT32 Strap;       ///< the entry's Version field: the board strap it is for
  Zr::ByteView Data;  ///< from its HeaderSize to its ImageSize, at least 2 bytes
};

enum class WalkStep { Entry, End, Broken };

/// Entries of a sensor-calibration bundle lie back to back from offset 288.
/// Offset starts at 0 and is advanced by each call. Broken for an entry of
/// size 0, one that leaves the bundle, or one without a version byte.
WalkStep NextPdtEntry(Zr::ByteView Bundle, UINTN *Offset, PdtEntry *Entry);

/// TRUE when every entry of the bundle is sound (checked before anything is
/// written to the sensor hub).
BOOLEAN IsPdtBundleSound(Zr::ByteView Bundle);

}  // namespace UpdateImages

#endif
