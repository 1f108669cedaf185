/** @file
  Payloads of the handed-over images and the sensor-calibration bundle walk.
**/

#include "UpdateImages.h"

namespace UpdateImages {

namespace {

constexpr UINTN kPdtVersionByte = 1;

}  // namespace

Zr::ByteView ImageBytes(CONST ZR_UPDATE_IMAGE_HEADER *Image)
{
  if ((Image == nullptr) || (Image->Capsule.CapsuleImageSize < sizeof(ZR_UPDATE_IMAGE_HEADER))) {
    return Zr::ByteView();
  }
  return Zr::ByteView(reinterpret_cast<CONST UINT8 *>(Image), Image->Capsule.CapsuleImageSize);
}

Zr::ByteView PayloadAfterHeader(CONST ZR_UPDATE_IMAGE_HEADER *Image)
{
  Zr::ByteView Bytes = ImageBytes(Image);
  if (Bytes.Empty() || (Image->Capsule.HeaderSize < sizeof(ZR_UPDATE_IMAGE_HEADER))) {
    return Zr::ByteView();
  }
  return Bytes.From(Image->Capsule.HeaderSize);
}

WalkStep NextPdtEntry(Zr::ByteView Bundle, UINTN *Offset, PdtEntry *Entry)
{
  if (*Offset == 0) {
    *Offset = ZR_UPDATE_IMAGE_FIXED_PAYLOAD_OFFSET;
  }
  if (*Offset >= Bundle.Size()) {
    return WalkStep::End;
  }
  Zr::ByteView Rest = Bundle.From(*Offset);
  if (!Rest.Holds(0, sizeof(ZR_UPDATE_IMAGE_HEADER))) {
    return WalkStep::Broken;
  }
  UINT32 HeaderSize = 0, ImageSize = 0, Strap = 0;
  Zr::ReadLe(Rest, OFFSET_OF(EFI_CAPSULE_HEADER, HeaderSize), &HeaderSize);
  Zr::ReadLe(Rest, OFFSET_OF(EFI_CAPSULE_HEADER, CapsuleImageSize), &ImageSize);
  Zr::ReadLe(Rest, OFFSET_OF(ZR_UPDATE_IMAGE_HEADER, Version), &Strap);
  // An entry must hold its own header and a version byte, and stay inside.
  if ((HeaderSize < sizeof(ZR_UPDATE_IMAGE_HEADER)) || (ImageSize < HeaderSize) ||
      (ImageSize - HeaderSize <= kPdtVersionByte) || !Rest.Holds(0, ImageSize)) {
    return WalkStep::Broken;
  }
  Entry->Strap = Strap;
  Entry->Data = Rest.Sub(HeaderSize, ImageSize - HeaderSize);
  *Offset += ImageSize;
  return WalkStep::Entry;
}

BOOLEAN IsPdtBundleSound(Zr::ByteView Bundle)
{
  UINTN Offset = 0;
  PdtEntry Entry;
  for (;;) {
    switch (NextPdtEntry(Bundle, &Offset, &Entry)) {
    case WalkStep::Entry: continue;
    case WalkStep::End: return !Bundle.Empty();
    case WalkStep::Broken: return FALSE;
    }
  }
}

}  // namespace UpdateImages
